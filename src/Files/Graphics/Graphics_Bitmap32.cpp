// CBitmap32: construction from exchange bitmaps, colours and gradients, and the pixel operations.
#include "Files/Graphics/Graphics_Bitmap32.h"

#include "Files/Platform/Platform_Bitmap.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Pixel layout 0xAARRGGBB: the alpha byte and the colour bytes.
constexpr uint32_t kOpaque = 0xFF000000;
constexpr uint32_t kColourMask = 0x00FFFFFF;

uint32_t AlphaOf(uint32_t pixel) {
    return pixel >> 24;
}

// Script colours are 0xBBGGRR; pixels are 0xAARRGGBB.
uint32_t OpaqueFromScriptColour(uint32_t colour) {
    uint32_t red = colour & 0xFF;
    uint32_t green = (colour >> 8) & 0xFF;
    uint32_t blue = (colour >> 16) & 0xFF;
    // Script red 0x0000FF becomes the pixel 0xFFFF0000.
    return kOpaque | red << 16 | green << 8 | blue;
}

// Each channel rounded to nearest (ties to even) of c1 (1 - t) + c2 t.
uint32_t Lerp(uint32_t colour1, uint32_t colour2, double t) {
    // The blend works on script-order channels and converts the result to an opaque pixel. With t
    // = 0.5, script 0x000000 and 0x0000FF give red 127.5, which rounds to 128, so the pixel is
    // 0xFFFF8000... read as red 0x80 in the red byte: 0xFF800000.
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        double a = (colour1 >> shift) & 0xFF;
        double b = (colour2 >> shift) & 0xFF;
        result |= static_cast<uint32_t>(Real_RoundInt32(a * (1.0 - t) + b * t)) << shift;
    }
    return OpaqueFromScriptColour(result);
}

// The ellipse gradient paints ring i (i = 0, 1, ... while i < half) over the pixels inside
// both the rectangle inset by i and the ellipse inscribed in it. The rings shrink, so a
// pixel lies in rings 0 to some last one and takes that ring's colour; a binary search
// finds it with the same arithmetic as painting every ring in turn.
bool InRing(int32_t i, int32_t x, int32_t y, int32_t width, int32_t height) {
    // The inset rectangle is tested first; the ellipse always stays centred on the bitmap, with
    // each radius shrunk by i. Width 10 with i = 2 gives rx = 3.
    if (x < i || x >= width - i || y < i || y >= height - i)
        return false;
    double rx = (width - 2.0 * i) / 2.0;
    double ry = (height - 2.0 * i) / 2.0;
    double dx = x - width / 2.0;
    double dy = y - height / 2.0;
    return dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0;
}

int32_t LastRing(int32_t x, int32_t y, int32_t width, int32_t height, int32_t rings) {
    // Pixels outside ring 0, the corners outside the inscribed ellipse, give -1.
    if (!InRing(0, x, y, width, height))
        return -1;
    int32_t low = 0;
    int32_t high = rings - 1;
    while (low < high) {
        // Rounding mid up lets low = mid make progress, so the loop ends. rings is at least 1,
        // since even a 1-pixel side gives half 0.5 and rings 1.
        int32_t mid = low + (high - low + 1) / 2;
        if (InRing(mid, x, y, width, height))
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

} // namespace

// Copy construction goes through assignment and makes a deep copy.
CBitmap32::CBitmap32(const CBitmap32 &other) {
    *this = other;
}

CBitmap32 &CBitmap32::operator=(const CBitmap32 &other) {
    // The self check matters because Release would otherwise free the source's own pixels before
    // the copy.
    if (this == &other)
        return *this;
    Release();
    // An invalid source, or a failed allocation, leaves this bitmap empty.
    if (other.m_valid && Allocate(other.m_width, other.m_height))
        std::memcpy(m_pixels, other.m_pixels, static_cast<size_t>(m_byteSize));
    return *this;
}

// Move construction goes through move assignment, which leaves the source empty and invalid.
CBitmap32::CBitmap32(CBitmap32 &&other) noexcept {
    *this = std::move(other);
}

CBitmap32 &CBitmap32::operator=(CBitmap32 &&other) noexcept {
    if (this == &other)
        return *this;
    Release();
    m_valid = std::exchange(other.m_valid, false);
    m_width = std::exchange(other.m_width, 0);
    m_height = std::exchange(other.m_height, 0);
    m_byteSize = std::exchange(other.m_byteSize, 0);
    m_pixels = std::exchange(other.m_pixels, nullptr);
    return *this;
}

CBitmap32::~CBitmap32() {
    Release();
}

bool CBitmap32::Allocate(int64_t width, int64_t height) {
    // Existing pixels are freed even when the new size is refused, so a failed Allocate leaves the
    // bitmap empty.
    Release();
    if (!TBitmap::SizeAllowed(width, height))
        return false;
    m_width = static_cast<int32_t>(width);
    m_height = static_cast<int32_t>(height);
    // byteSize is 4 bytes per pixel: a 100x50 bitmap gives 20000.
    m_byteSize = static_cast<int32_t>(width * height * 4);
    m_pixels = static_cast<uint32_t *>(
        MemoryManager::Alloc(static_cast<size_t>(m_byteSize), __FILE__, __LINE__, true));
    m_valid = true;
    return true;
}

void CBitmap32::Release() {
    MemoryManager::Free(m_pixels);
    m_pixels = nullptr;
    m_valid = false;
    m_width = 0;
    m_height = 0;
    m_byteSize = 0;
}

uint32_t *CBitmap32::GetData(int32_t *byteSize) const {
    // The size out-parameter is optional.
    if (byteSize != nullptr)
        *byteSize = m_byteSize;
    return m_pixels;
}

uint32_t CBitmap32::GetPixel(int32_t x, int32_t y) const {
    // Reads outside the bitmap, or of an invalid one, give 0, which is transparent black.
    if (!m_valid || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_pixels[static_cast<size_t>(y) * m_width + x];
}

CBitmap32 CBitmap32::FromRect(const CBitmap32 &source, int32_t x, int32_t y, int32_t w, int32_t h) {
    CBitmap32 result;
    // The rectangle must lie wholly inside the source; int64 sums keep x + w from overflowing.
    // Anything else gives an empty bitmap.
    if (!source.m_valid || x < 0 || y < 0 || w < 1 || h < 1 || int64_t{x} + w > source.m_width ||
        int64_t{y} + h > source.m_height || !result.Allocate(w, h))
        return result;
    // Rows are copied one by one because the source stride is the source width.
    for (int32_t row = 0; row < h; row++)
        std::memcpy(result.m_pixels + static_cast<size_t>(row) * w,
                    source.m_pixels + static_cast<size_t>(y + row) * source.m_width + x,
                    4 * static_cast<size_t>(w));
    return result;
}

CBitmap32 CBitmap32::Filled(int32_t width, int32_t height, uint32_t colour) {
    CBitmap32 result;
    // The size is raised to at least 1x1, and every pixel is filled with the opaque pixel form of
    // the script colour.
    if (result.Allocate(std::max(width, 1), std::max(height, 1)))
        std::fill_n(result.m_pixels, static_cast<size_t>(result.m_byteSize) / 4,
                    OpaqueFromScriptColour(colour));
    return result;
}

CBitmap32 CBitmap32::FromBitmapPixels(IBitmap &bitmap, bool keepAlpha, bool removeBackground, bool smooth) {
    CBitmap32 result;
    int32_t format = bitmap.GetFormat();
    // Only 24- and 32-bit bitmaps carry colours that can be read here; the readers of this
    // system hand out nothing else (the BMP reader expands palettes to 32 bits).
    bool readable = format == kBitmapFormat32 || (!keepAlpha && format == kBitmapFormat24);
    if (!readable || !result.Allocate(bitmap.GetWidth(), bitmap.GetHeight()))
        return result;
    // Source bytes are read in B, G, R order, followed by A in 32-bit rows.
    size_t bytesPerPixel = format == kBitmapFormat24 ? 3 : 4;
    for (int32_t y = 0; y < result.m_height; y++) {
        uint8_t *row = nullptr;
        int32_t stride = 0;
        bitmap.Lock(y, &row, &stride);
        // A missing row or a row too short for the width empties the whole result.
        if (row == nullptr ||
            static_cast<size_t>(stride) < bytesPerPixel * static_cast<size_t>(result.m_width)) {
            result.Release();
            return result;
        }
        uint32_t *out = result.m_pixels + static_cast<size_t>(y) * result.m_width;
        for (int32_t x = 0; x < result.m_width; x++) {
            const uint8_t *p = row + bytesPerPixel * static_cast<size_t>(x);
            // Without keepAlpha every pixel becomes opaque, even in a 32-bit source.
            uint32_t alpha = keepAlpha ? p[3] : 0xFF;
            out[x] = alpha << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
        }
        bitmap.Unlock();
    }
    // Smoothing runs only together with background removal.
    if (removeBackground) {
        result.RemoveBackground();
        if (smooth)
            result.SmoothEdges();
    }
    return result;
}

CBitmap32 CBitmap32::FromBitmap(IBitmap &bitmap, bool removeBackground, bool smooth) {
    return FromBitmapPixels(bitmap, false, removeBackground, smooth);
}

CBitmap32 CBitmap32::FromBitmapAlpha(IBitmap &bitmap, bool removeBackground, bool smooth) {
    return FromBitmapPixels(bitmap, true, removeBackground, smooth);
}

CBitmap32 CBitmap32::FromBitmap(IBitmap &bitmap, bool removeBackground, bool smooth, bool keepAlpha) {
    // Dispatches on keepAlpha to the two readers above.
    return keepAlpha ? FromBitmapAlpha(bitmap, removeBackground, smooth)
                     : FromBitmap(bitmap, removeBackground, smooth);
}

// "/ 2" here is real division: the arithmetic stays defined for a size of 1.
CBitmap32 CBitmap32::Gradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2,
                              int32_t kind) {
    CBitmap32 result;
    int32_t w = std::max(width, 1);
    int32_t h = std::max(height, 1);
    if (!result.Allocate(w, h))
        return result;
    // min(w, h) 5 by 8 gives half 2.5 and 3 rings.
    double half = std::min(w, h) / 2.0;
    int32_t rings = static_cast<int32_t>(std::ceil(half));
    for (int32_t y = 0; y < h; y++) {
        uint32_t *row = result.m_pixels + static_cast<size_t>(y) * w;
        for (int32_t x = 0; x < w; x++) {
            double t;
            switch (kind) {
            case kGradientHorizontal:
                // x / w stays below 1, so the last column is close to colour2 without reaching it.
                t = static_cast<double>(x) / w;
                break;
            case kGradientVertical:
                t = static_cast<double>(y) / h;
                break;
            case kGradientRectangle:
                // Distance to the nearest edge over half: the centre of a 5-wide, 5-high bitmap
                // gives 2 / 2.5 = 0.8.
                t = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y)) / half;
                break;
            case kGradientEllipse:
                // Corners outside ring 0 give -1, which is clamped to 0 and takes colour1.
                t = std::max(LastRing(x, y, w, h, rings), 0) / half;
                break;
            case kGradientDoubleHorizontal:
                t = std::min(x, w - 1 - x) / (w / 2.0);
                break;
            case kGradientDoubleVertical:
                t = std::min(y, h - 1 - y) / (h / 2.0);
                break;
            default:
                // An unknown kind gives opaque black.
                row[x] = kOpaque;
                continue;
            }
            row[x] = Lerp(colour1, colour2, t);
        }
    }
    return result;
}

std::unique_ptr<TBitmap> CBitmap32::ToBitmap() const {
    // An invalid bitmap gives null.
    if (!m_valid)
        return nullptr;
    auto bitmap = TBitmap::Create();
    bitmap->SetFormat(kBitmapFormat32);
    bitmap->SetWidth(m_width);
    bitmap->SetHeight(m_height);
    // The pixels are written as one contiguous run starting from row 0's pointer, in byte order B,
    // G, R, A.
    uint8_t *out = bitmap->Lock(0, nullptr, nullptr);
    for (size_t i = 0; i < static_cast<size_t>(m_byteSize) / 4; i++) {
        uint32_t p = m_pixels[i];
        out[4 * i] = static_cast<uint8_t>(p);
        out[4 * i + 1] = static_cast<uint8_t>(p >> 8);
        out[4 * i + 2] = static_cast<uint8_t>(p >> 16);
        out[4 * i + 3] = static_cast<uint8_t>(p >> 24);
    }
    bitmap->Unlock();
    return bitmap;
}

void CBitmap32::Resize(int32_t width, int32_t height) {
    // Nothing changes for an invalid bitmap, the same size, or a size TBitmap refuses.
    if (!m_valid || (width == m_width && height == m_height) || !TBitmap::SizeAllowed(width, height))
        return;
    CBitmap32 resized;
    resized.Allocate(width, height);
    for (int32_t y = 0; y < height; y++) {
        // Nearest neighbour: each source index is floor(dst * srcSize / dstSize); shrinking 4 wide
        // to 2 takes columns 0 and 2. int64 keeps the product from overflowing.
        size_t sy = static_cast<size_t>(int64_t{y} * m_height / height);
        for (int32_t x = 0; x < width; x++) {
            size_t sx = static_cast<size_t>(int64_t{x} * m_width / width);
            resized.m_pixels[static_cast<size_t>(y) * width + x] = m_pixels[sy * m_width + sx];
        }
    }
    *this = std::move(resized);
}

std::array<int32_t, 4> CBitmap32::BoundingBox() const {
    if (!m_valid)
        return {0, 0, 0, 0};
    // The box is {minX, minY, maxX, maxY} of pixels with non-zero alpha; with none it stays {w-1,
    // h-1, 0, 0}, min above max.
    std::array<int32_t, 4> box = {m_width - 1, m_height - 1, 0, 0};
    for (int32_t y = 0; y < m_height; y++)
        for (int32_t x = 0; x < m_width; x++) {
            if (AlphaOf(m_pixels[static_cast<size_t>(y) * m_width + x]) == 0)
                continue;
            box[0] = std::min(box[0], x);
            box[1] = std::min(box[1], y);
            box[2] = std::max(box[2], x);
            box[3] = std::max(box[3], y);
        }
    return box;
}

void CBitmap32::AlphaFromBrightness(const CBitmap32 &other) {
    if (!m_valid || !other.m_valid)
        return;
    // Only the overlapping area of the two bitmaps is changed.
    int32_t w = std::min(m_width, other.m_width);
    int32_t h = std::min(m_height, other.m_height);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            uint32_t source = other.m_pixels[static_cast<size_t>(y) * other.m_width + x];
            // Brightness is the plain mean of the channels: (30, 60, 90) gives 60.
            uint32_t grey = (((source >> 16) & 0xFF) + ((source >> 8) & 0xFF) + (source & 0xFF)) / 3;
            uint32_t &p = m_pixels[static_cast<size_t>(y) * m_width + x];
            // Alpha can only drop, never rise, and the colour is kept.
            p = std::min(AlphaOf(p), grey) << 24 | (p & kColourMask);
        }
}

void CBitmap32::RemoveBackground() {
    if (!m_valid)
        return;
    // The key is the colour of the bottom-left pixel; every pixel of that colour becomes the key
    // with alpha 0, whatever its alpha was.
    uint32_t key = m_pixels[static_cast<size_t>(m_height - 1) * m_width] & kColourMask;
    for (size_t i = 0; i < static_cast<size_t>(m_byteSize) / 4; i++)
        if ((m_pixels[i] & kColourMask) == key)
            m_pixels[i] = key;
    FillTransparent();
}

// Transparent pixels keep alpha 0 but take a visible neighbour's colour, so that filtering
// at the edges of a drawn sprite does not blend in the key colour.
void CBitmap32::FillTransparent() {
    if (!m_valid)
        return;
    static constexpr int32_t kNeighbours[4][2] = {
        {-1, 0}, {1, 0}, {0, -1}, {0, 1}}; // left, right, above, below
    for (int32_t y = 0; y < m_height; y++)
        for (int32_t x = 0; x < m_width; x++) {
            uint32_t &p = m_pixels[static_cast<size_t>(y) * m_width + x];
            if (AlphaOf(p) != 0)
                continue;
            // The first visible neighbour wins, in the order left, right, above, below. Pixels
            // recoloured earlier keep alpha 0, so colours spread only one pixel.
            for (const auto &offset : kNeighbours) {
                int32_t nx = x + offset[0];
                int32_t ny = y + offset[1];
                if (nx < 0 || ny < 0 || nx >= m_width || ny >= m_height)
                    continue;
                uint32_t q = m_pixels[static_cast<size_t>(ny) * m_width + nx];
                if (AlphaOf(q) != 0) {
                    p = q & kColourMask;
                    break;
                }
            }
        }
}

void CBitmap32::SmoothEdges() {
    if (!m_valid)
        return;
    constexpr uint32_t kStep = 0x20;
    for (int32_t y = 0; y < m_height; y++)
        for (int32_t x = 0; x < m_width; x++) {
            if (AlphaOf(m_pixels[static_cast<size_t>(y) * m_width + x]) != 0)
                continue;
            // Each transparent pixel takes 0x20 of alpha from every neighbour in its 3x3 block. An
            // opaque pixel next to two transparent ones drops from 0xFF to 0xBF.
            for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, m_height - 1); ny++)
                for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, m_width - 1); nx++) {
                    uint32_t &q = m_pixels[static_cast<size_t>(ny) * m_width + nx];
                    // The threshold keeps the subtraction from borrowing past zero.
                    if (AlphaOf(q) >= kStep)
                        q -= kStep << 24;
                }
        }
}
