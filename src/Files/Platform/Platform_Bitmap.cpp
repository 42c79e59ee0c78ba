// TBitmap, its BMP reader, and BitmapLoader.
#include "Files/Platform/Platform_Bitmap.h"

#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace {

// Field offsets inside a block (a BMP file's offsets minus the two magic bytes).
constexpr size_t kFieldDataOffset = 8;
// Each field sits two bytes before its BMP file offset; the width here at 16 is the value
// ReadBmpLayout reads at file offset 18.
constexpr size_t kFieldInfoSize = 12;
constexpr size_t kFieldWidth = 16;
constexpr size_t kFieldHeight = 20;
constexpr size_t kFieldPlanes = 24;
constexpr size_t kFieldBits = 26;
constexpr size_t kFieldCompression = 28;
// The smallest info header accepted; the 12 header bytes left after the magic plus these 40 make
// the 52 bytes of kBitmapHeaderSize.
constexpr uint32_t kInfoHeaderSize = 40;

// In a BMP file: the 14-byte file header, then the info header.
constexpr size_t kFileHeaderSize = 14;
// Standard BMP compression codes; ReadBmpLayout accepts no others.
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;

// BMP fields are little-endian, so the first byte is the lowest.
uint16_t ReadU16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t ReadU32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void WriteU16(uint8_t *p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void WriteU32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Maps format numbers 1 to 7 onto the table by position, so kBitmapFormat24 (6) gives kBits[5] =
// 24; any other number gives 32, as SetFormat also falls back to kBitmapFormat32.
uint16_t BitsFromFormat(int32_t format) {
    static constexpr uint16_t kBits[] = {1, 4, 8, 15, 16, 24, 32};
    return format >= kBitmapFormat1 && format <= kBitmapFormat32 ? kBits[format - 1] : 32;
}

// Bytes per row with no padding; a negative width counts as 0, giving stride 0. For example, a
// width of 10 gives 30 bytes at kBitmapFormat24 and 40 at kBitmapFormat32.
int64_t StrideOf(int32_t format, int32_t width) {
    int64_t w = std::max(width, 0);
    switch (format) {
    case kBitmapFormat1:
        return w / 8;
    case kBitmapFormat4:
        return w / 2;
    case kBitmapFormat8:
        return w;
    case kBitmapFormat15:
    case kBitmapFormat16:
        return 2 * w;
    case kBitmapFormat24:
        return 3 * w;
    default:
        return 4 * w;
    }
}

// The data offset lets TakeBlock later find the rows; compression is always written as none
// because rows are stored raw.
void WriteHeader(uint8_t *block, int32_t width, int32_t height, uint16_t bits, uint32_t dataOffset) {
    WriteU32(block + kFieldDataOffset, dataOffset);
    WriteU32(block + kFieldInfoSize, kInfoHeaderSize);
    WriteU32(block + kFieldWidth, static_cast<uint32_t>(width));
    WriteU32(block + kFieldHeight, static_cast<uint32_t>(height));
    WriteU16(block + kFieldPlanes, 1);
    WriteU16(block + kFieldBits, bits);
    WriteU32(block + kFieldCompression, 0);
}

uint8_t *AllocBlock(size_t size) {
    return static_cast<uint8_t *>(MemoryManager::Alloc(size, __FILE__, __LINE__, true));
}

// What the BMP reader needs of a file, checked against its size.
struct BmpLayout {
    int32_t width = 0;
    int32_t height = 0;
    bool topDown = false;
    uint32_t bits = 0;
    size_t dataOffset = 0;
    size_t fileStride = 0; // rows in the file are padded to 4 bytes
    size_t paletteOffset = 0;
    size_t paletteCount = 0;
};

// 32-bit bit-field files load like plain ones only with the usual masks.
bool HasPlainMasks(const uint8_t *data, size_t size) {
    // The three masks follow the 40-byte info header at file offset 54, so 12 more bytes must be
    // present; the usual masks lay the channels out exactly as a plain 32-bit file does.
    constexpr size_t kMasks = kFileHeaderSize + kInfoHeaderSize;
    return size >= kMasks + 12 && ReadU32(data + kMasks) == 0x00FF0000 &&
           ReadU32(data + kMasks + 4) == 0x0000FF00 && ReadU32(data + kMasks + 8) == 0x000000FF;
}

// Reads at file offsets because data still starts with the magic; nothing is written to out's size
// fields until the checks on width, height, bits and compression pass.
bool ReadBmpLayout(const uint8_t *data, size_t size, BmpLayout *out) {
    if (size < kFileHeaderSize + kInfoHeaderSize)
        return false;
    uint32_t infoSize = ReadU32(data + 14);
    // Sign-extended so that a negative height, which marks a top-down file, survives.
    int64_t width = static_cast<int32_t>(ReadU32(data + 18));
    int64_t height = static_cast<int32_t>(ReadU32(data + 22));
    uint32_t bits = ReadU16(data + 28);
    uint32_t compression = ReadU32(data + 30);
    uint32_t colours = ReadU32(data + 46);
    if (infoSize < kInfoHeaderSize || infoSize > size)
        return false; // the old 12-byte core header is not read
    out->topDown = height < 0;
    height = height < 0 ? -height : height;
    if (!TBitmap::SizeAllowed(width, height))
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    bool plain = compression == kCompressionNone ||
                 (compression == kCompressionBitFields && bits == 32 && HasPlainMasks(data, size));
    if (!plain)
        return false;
    out->width = static_cast<int32_t>(width);
    out->height = static_cast<int32_t>(height);
    out->bits = bits;
    // File rows are padded to whole 32-bit words: 10 pixels at 24 bits give (240 + 31) / 32 * 4 =
    // 32 bytes.
    out->fileStride = static_cast<size_t>((width * bits + 31) / 32 * 4);
    out->dataOffset = ReadU32(data + 10);
    // Divides rather than multiplies so that a huge height cannot overflow; fileStride is at least
    // 4 because width is at least 1.
    if (out->dataOffset > size || (size - out->dataOffset) / out->fileStride < static_cast<size_t>(height))
        return false; // truncated
    if (bits <= 8) {
        // A colour count of 0, or one at least 2^bits, means a full palette; 8 bits with a count
        // of 16 gives 16 entries.
        size_t wanted = colours != 0 && colours < (1u << bits) ? colours : (1u << bits);
        // The palette follows the info header; each entry takes 4 bytes.
        out->paletteOffset = kFileHeaderSize + infoSize;
        size_t paletteEnd = std::min(out->dataOffset, size);
        // Entries are counted only up to the pixel data, so a palette cut short shrinks and the
        // missing indices become black.
        size_t available = paletteEnd > out->paletteOffset ? (paletteEnd - out->paletteOffset) / 4 : 0;
        out->paletteCount = std::min(wanted, available);
    }
    return true;
}

// One row of palette indices to opaque 32-bit pixels; an index past the palette is black.
void ExpandPaletteRow(const uint8_t *src, uint8_t *dst, const BmpLayout &bmp, const uint8_t *palette) {
    // Earlier pixels sit in the higher bits. At 4 bits, byte 0x3A gives index 3 for even x and 10
    // for odd x; at 1 bit, the top bit is x = 0.
    for (int32_t x = 0; x < bmp.width; x++) {
        uint32_t index;
        if (bmp.bits == 8)
            index = src[x];
        else if (bmp.bits == 4)
            index = (src[x / 2] >> ((x & 1) != 0 ? 0 : 4)) & 0x0F;
        else
            index = (src[x / 8] >> (7 - x % 8)) & 1;
        uint8_t *out = dst + 4 * static_cast<size_t>(x);
        if (index < bmp.paletteCount)
            std::memcpy(out, palette + 4 * index, 3);
        else
            std::memset(out, 0, 3);
        // Palette entries carry no usable alpha, so every expanded pixel is made opaque.
        out[3] = 0xFF;
    }
}

} // namespace

TBitmap::~TBitmap() {
    MemoryManager::Free(m_block);
}

std::unique_ptr<TBitmap> TBitmap::Create() {
    return std::make_unique<TBitmap>();
}

// Lock refuses sizes that SizeAllowed rejects, which is how a bad size yields null; rows are
// copied 4 * width bytes each, matching the stride of kBitmapFormat32.
std::unique_ptr<TBitmap> TBitmap::FromPixels(const uint32_t *pixels, int32_t width, int32_t height) {
    auto bitmap = Create();
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    bitmap->SetFormat(kBitmapFormat32);
    uint8_t *row = nullptr;
    int32_t stride = 0;
    if (bitmap->Lock(0, &row, &stride) == nullptr || row == nullptr)
        return nullptr;
    for (int32_t r = 0; r < height; r++, row += stride)
        std::memcpy(row, pixels + static_cast<size_t>(r) * width, static_cast<size_t>(width) * 4);
    bitmap->Unlock();
    return bitmap;
}

// Short-circuiting bounds each side to 16384 before the multiply, so the product cannot overflow.
bool TBitmap::SizeAllowed(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= kBitmapMaxDimension && height <= kBitmapMaxDimension &&
           width * height <= kBitmapMaxPixels;
}

void TBitmap::UpdateStride() {
    m_stride = static_cast<int32_t>(StrideOf(m_format, m_width));
}

// Setters change only the fields and the stride; the block is checked against the new size at the
// next Lock.
void TBitmap::SetWidth(int32_t width) {
    m_width = width;
    UpdateStride();
    m_changes++;
}

void TBitmap::SetHeight(int32_t height) {
    m_height = height;
    UpdateStride();
    m_changes++;
}

void TBitmap::SetFormat(int32_t format) {
    m_format = format >= kBitmapFormat1 && format <= kBitmapFormat32 ? format : kBitmapFormat32;
    UpdateStride();
    m_changes++;
}

void TBitmap::Free() {
    MemoryManager::Free(m_block);
    m_block = nullptr;
    m_pixels = nullptr;
    m_blockSize = 0;
    m_changes++;
}

// The stride is reported even when Lock fails, and *row is cleared first so that a failure never
// leaves an old pointer.
uint8_t *TBitmap::Lock(int32_t line, uint8_t **row, int32_t *stride) {
    if (row != nullptr)
        *row = nullptr;
    if (stride != nullptr)
        *stride = m_stride;
    if (!SizeAllowed(m_width, m_height))
        return nullptr;
    // A block made for another size is replaced rather than written past.
    size_t need = static_cast<size_t>(m_stride) * static_cast<size_t>(m_height);
    // An existing block is kept whenever the rows from m_pixels still fit, so shrinking reuses it
    // and growing replaces it; old pixels are not carried over.
    if (m_block == nullptr || static_cast<size_t>(m_pixels - m_block) + need > m_blockSize) {
        MemoryManager::Free(m_block);
        m_blockSize = kBitmapHeaderSize + need;
        m_block = AllocBlock(m_blockSize);
        m_pixels = m_block + kBitmapHeaderSize;
    }
    // Rewritten on every lock so that the header follows any setter calls made since the block was
    // made.
    WriteHeader(m_block, m_width, m_height, BitsFromFormat(m_format),
                static_cast<uint32_t>(m_pixels - m_block));
    if (row != nullptr && line >= 0 && line < m_height)
        *row = m_pixels + static_cast<size_t>(line) * static_cast<size_t>(m_stride);
    return m_pixels;
}

// A source that is not a TBitmap gives only its size and format; the next Lock then allocates a
// fresh zero-filled block.
void TBitmap::Copy(const IBitmap &other) {
    Free();
    m_width = other.GetWidth();
    m_height = other.GetHeight();
    m_format = other.GetFormat();
    UpdateStride();
    // Only a TBitmap shows its block; blocks made here keep the header and the fields in step.
    if (const auto *source = dynamic_cast<const TBitmap *>(&other); source != nullptr && source->m_block) {
        m_blockSize = source->m_blockSize;
        m_block = AllocBlock(m_blockSize);
        std::memcpy(m_block, source->m_block, m_blockSize);
        // Keeps the source's pixel offset, so the copied header's data offset still points at the
        // rows.
        m_pixels = m_block + (source->m_pixels - source->m_block);
    }
}

// Ownership passes in every case: a rejected block is freed here, so the caller must not free it.
bool TBitmap::Attach(void *block, size_t size) {
    Free();
    auto *bytes = static_cast<uint8_t *>(block);
    if (bytes == nullptr)
        return false;
    if (!TakeBlock(bytes, size)) {
        MemoryManager::Free(bytes);
        return false;
    }
    return true;
}

bool TBitmap::TakeBlock(uint8_t *block, size_t size) {
    if (size < kBitmapHeaderSize)
        return false;
    size_t offset = ReadU32(block + kFieldDataOffset);
    int32_t width = static_cast<int32_t>(ReadU32(block + kFieldWidth));
    int32_t height = static_cast<int32_t>(ReadU32(block + kFieldHeight));
    if (!SizeAllowed(width, height) || offset < kBitmapHeaderSize || offset > size)
        return false;
    // Rows are read as 4 bytes a pixel; with width 2, height 3 and offset 52, size must be at
    // least 52 + 24 = 76. The division avoids overflow.
    if ((size - offset) / 4 / static_cast<size_t>(width) < static_cast<size_t>(height))
        return false;
    m_block = block;
    m_blockSize = size;
    m_pixels = block + offset;
    m_width = width;
    m_height = height;
    m_format = kBitmapFormat32;
    UpdateStride();
    return true;
}

const uint8_t *TBitmap::GetBlock(size_t *size) const {
    if (size != nullptr)
        *size = m_blockSize;
    return m_block;
}

bool TBitmap::LoadAt(const uint8_t *data, int64_t size, int64_t &position) {
    Free();
    int64_t start = position;
    if (data == nullptr || start < 0 || start >= size)
        return false;
    // A lone byte cannot hold the magic, so the position still ends at size.
    if (size - start < 2) {
        position = size; // a short read still moves the position to the end
        return false;
    }
    // Past the magic even when it does not match, so a failed check leaves the stream two bytes
    // on.
    position = start + 2;
    if (data[start] != 'B' || data[start + 1] != 'M')
        return false;
    position = size;
    return LoadBmp(data + start, static_cast<size_t>(size - start));
}

bool TBitmap::LoadBmp(const uint8_t *data, size_t size) {
    BmpLayout bmp;
    if (!ReadBmpLayout(data, size, &bmp))
        return false;

    // Rows are stored top-down and unpadded; palette images become 32-bit.
    m_format = bmp.bits == 24 ? kBitmapFormat24 : kBitmapFormat32;
    m_width = bmp.width;
    m_height = bmp.height;
    UpdateStride();
    uint8_t *pixels = Lock(0, nullptr, nullptr);
    for (int32_t y = 0; y < m_height; y++) {
        // Bottom-up files store the last row first, so y = 0 reads file row height - 1.
        int32_t fileRow = bmp.topDown ? y : m_height - 1 - y;
        const uint8_t *src = data + bmp.dataOffset + static_cast<size_t>(fileRow) * bmp.fileStride;
        uint8_t *dst = pixels + static_cast<size_t>(y) * static_cast<size_t>(m_stride);
        // Only m_stride bytes are copied, which is the row without its file padding: 30 of 32
        // bytes for 10 pixels at 24 bits.
        if (bmp.bits >= 24)
            std::memcpy(dst, src, static_cast<size_t>(m_stride));
        else
            ExpandPaletteRow(src, dst, bmp, data + bmp.paletteOffset);
    }
    return true;
}

BitmapLoader::BitmapLoader(const uint8_t *pixels, int32_t width, int32_t height) {
    if (pixels == nullptr || !TBitmap::SizeAllowed(width, height))
        return;
    // Header and pixels are built once here in the same layout that TakeBlock checks, so Create's
    // Attach accepts them.
    size_t bytes = 4 * static_cast<size_t>(width) * static_cast<size_t>(height);
    m_size = kBitmapHeaderSize + bytes;
    m_block = AllocBlock(m_size);
    WriteHeader(m_block, width, height, 32, kBitmapHeaderSize);
    std::memcpy(m_block + kBitmapHeaderSize, pixels, bytes);
}

BitmapLoader::~BitmapLoader() {
    MemoryManager::Free(m_block);
}

// Each call attaches a fresh copy, so every bitmap owns its block apart from the loader and from
// the others.
std::unique_ptr<IBitmap> BitmapLoader::Create(int32_t index) const {
    if (m_block == nullptr || index != 0)
        return nullptr;
    uint8_t *copy = AllocBlock(m_size);
    std::memcpy(copy, m_block, m_size);
    auto bitmap = TBitmap::Create();
    bitmap->Attach(copy, m_size);
    return bitmap;
}
