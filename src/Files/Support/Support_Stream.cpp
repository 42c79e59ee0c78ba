// The memory stream: growth, typed reads and writes, hexadecimal text and copies.
#include "Files/Support/Support_Stream.h"

#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace {

// Write checks against this limit and Grow never goes past it, so m_size always fits the 32-bit
// count that GetSize returns.
constexpr int64_t kMaxSize = INT32_MAX; // sizes are 32-bit counts

// Takes upper- and lower-case digits alike and returns -1 for any other character; FromHexString
// uses the -1 to skip pairs.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

// A size of zero or less leaves the stream empty with no block, and the first write makes one.
CStream::CStream(int32_t initialSize) {
    if (initialSize > 0) {
        m_data = static_cast<uint8_t *>(MEM_ALLOC(static_cast<size_t>(initialSize)));
        m_size = initialSize;
    }
}

CStream::~CStream() {
    Release();
}

void CStream::Delete(CStream *stream) {
    delete stream;
}

// Frees only an owned block, since a view's bytes belong to another stream; the position is left
// as it was.
void CStream::Release() {
    if (!m_borrowed)
        MemoryManager::Free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_borrowed = false;
}

// The block at least doubles so that repeated small writes copy rarely: a size of 100 asked for
// 150 becomes 200, while an empty stream asked for 4 becomes exactly 4.
bool CStream::Grow(int64_t needed) {
    if (needed <= m_size)
        return true;
    if (needed > kMaxSize)
        return false;
    int64_t newSize = std::max(std::min(2 * m_size, kMaxSize), needed);
    auto bytes = static_cast<size_t>(newSize);
    if (m_borrowed) {
        // Growing a view must not touch the other stream's block: the stream takes its own copy.
        auto *copy = static_cast<uint8_t *>(MEM_ALLOC(bytes));
        if (m_data != nullptr && m_size > 0)
            std::memcpy(copy, m_data, static_cast<size_t>(m_size));
        m_data = copy;
        m_borrowed = false;
    } else {
        m_data = static_cast<uint8_t *>(MEM_REALLOC(m_data, bytes));
        // The block may be larger than the old size (blocks never shrink) and hold old bytes.
        std::memset(m_data + m_size, 0, static_cast<size_t>(newSize - m_size));
    }
    m_size = newSize;
    return true;
}

// An unknown origin, or a sum that would overflow, leaves the position unchanged; a negative
// position or one past the end is accepted here and refused later by the reads and writes.
int64_t CStream::Seek(int64_t offset, int16_t origin) {
    int64_t base = 0;
    switch (origin) {
    case 0:
        base = 0;
        break;
    case 1:
        base = m_position;
        break;
    case 2:
        base = m_size;
        break;
    default:
        return m_position;
    }
    int64_t position;
    if (!__builtin_add_overflow(base, offset, &position))
        m_position = position;
    return m_position;
}

// Copies what is left when fewer than n bytes remain: with a size of 10, a position of 8 and n of
// 5, two bytes are copied and the position becomes 10.
int32_t CStream::Read(void *destination, int64_t n) {
    if (destination == nullptr || n <= 0 || m_position < 0 || m_position >= m_size)
        return 0;
    int64_t count = std::min(n, m_size - m_position);
    std::memcpy(destination, m_data + m_position, static_cast<size_t>(count));
    m_position += count;
    return static_cast<int32_t>(count);
}

// Refusing n above kMaxSize minus the position keeps position plus n within the cap, so Grow is
// only asked for sizes it accepts; a position past the end grows the block to cover the gap.
int32_t CStream::Write(const void *source, int64_t n) {
    if (n < 1 || source == nullptr || m_position < 0 || n > kMaxSize - m_position)
        return 0;
    // The source may lie in this stream's own block, which growing moves.
    const auto *bytes = static_cast<const uint8_t *>(source);
    // The offset is kept instead of the pointer because growing may move the block.
    bool own = m_data != nullptr && bytes >= m_data && bytes < m_data + m_size;
    int64_t ownOffset = own ? bytes - m_data : 0;
    if (n > m_size - m_position && !Grow(m_position + n))
        return 0;
    if (own)
        bytes = m_data + ownOffset;
    // Source and destination may overlap when the bytes come from this stream's own block.
    std::memmove(m_data + m_position, bytes, static_cast<size_t>(n));
    m_position += n;
    return static_cast<int32_t>(n);
}

// Checks that four bytes remain before reading, so a short stream gives 0 without moving the
// position; bytes 02 01 00 00 give 258.
int32_t CStream::ReadInteger() {
    uint8_t b[4] = {};
    if (m_position < 0 || m_size - m_position < 4)
        return 0;
    Read(b, 4);
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                uint32_t(b[3]) << 24);
}

// The bytes are assembled from the last to the first, so the first byte read becomes the lowest
// eight bits; memcpy then reads those bits as a double.
double CStream::ReadReal() {
    uint8_t b[8] = {};
    if (m_position < 0 || m_size - m_position < 8)
        return 0.0;
    Read(b, 8);
    uint64_t bits = 0;
    for (int i = 7; i >= 0; i--)
        bits = bits << 8 | b[i];
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

// Lowest byte first, the order ReadInteger expects: 258 is written as 02 01 00 00.
void CStream::WriteInteger(int32_t value) {
    auto bits = static_cast<uint32_t>(value);
    uint8_t b[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
    Write(b, 4);
}

void CStream::WriteReal(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    uint8_t b[8];
    for (int i = 0; i < 8; i++)
        b[i] = uint8_t(bits >> (8 * i));
    Write(b, 8);
}

// Writes a 4-byte length, then the characters without a terminator; ReadString reads this layout
// back.
void CStream::WriteString(const char *text) {
    size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > static_cast<size_t>(kMaxSize - 4))
        return;
    WriteInteger(static_cast<int32_t>(length));
    Write(text, static_cast<int64_t>(length));
}

// With fewer than four bytes left, -1 is returned before anything is read, so the position stays
// where it was.
int32_t CStream::ReadString(char **out) {
    *out = nullptr;
    int64_t start = m_position;
    if (m_position < 0 || m_size - m_position < 4)
        return -1;
    int32_t length = ReadInteger();
    // A length of 0 still consumes its four bytes and leaves *out null.
    if (length == 0)
        return 0;
    // The length comes from outside data: it may not claim more than the stream holds.
    if (length < 0 || length > m_size - m_position) {
        // Moves back to before the prefix, so a failed read consumes nothing.
        m_position = start;
        return -1;
    }
    auto *text = static_cast<char *>(MEM_ALLOC(static_cast<size_t>(length) + 1));
    // The earlier check ensures that all length bytes remain, so count equals length.
    int32_t count = Read(text, length);
    *out = text;
    return count;
}

// Writes two upper-case digits per byte, high half first: the byte 165 becomes "A5".
void CStream::ToHexString(char **out) {
    static const char kDigits[] = "0123456789ABCDEF";
    *out = nullptr;
    // Only bytes that exist count, even when the position was set past the end.
    int64_t count = std::min(m_position, m_size);
    if (count <= 0)
        return;
    auto *text = static_cast<char *>(MEM_ALLOC(static_cast<size_t>(2 * count + 1)));
    for (int64_t i = 0; i < count; i++) {
        text[2 * i] = kDigits[m_data[i] >> 4];
        text[2 * i + 1] = kDigits[m_data[i] & 15];
    }
    *out = text;
}

// A first pass counts the valid pairs so the block can be sized exactly; the second pass fills it
// using the same test. For "1G22", only "22" is valid, giving one byte, 34.
void CStream::FromHexString(const char *text) {
    if (text == nullptr || text[0] == 0)
        return;
    // An odd last character pairs with the terminator, which is no digit, so it is skipped.
    size_t length = std::strlen(text);
    int64_t pairs = 0;
    for (size_t i = 0; i < length; i += 2)
        if (HexDigit(text[i]) >= 0 && HexDigit(text[i + 1]) >= 0)
            pairs++;
    // Release leaves an empty stream, so Grow(pairs) sizes the block to exactly pairs bytes, and
    // the position returns to the start for reading.
    Release();
    m_position = 0;
    if (pairs == 0 || !Grow(pairs))
        return;
    int64_t at = 0;
    for (size_t i = 0; i < length; i += 2) {
        int high = HexDigit(text[i]);
        int low = high >= 0 ? HexDigit(text[i + 1]) : -1;
        if (low >= 0)
            m_data[at++] = static_cast<uint8_t>(high << 4 | low);
    }
}

// With n of 0 the whole of the source's block is written at this stream's position, whatever the
// source's position, and the source is left at its end.
void CStream::CopyFrom(CStream &source, int64_t n, bool borrow) {
    if (&source == this || n < 0)
        return;
    if (n == 0) {
        source.m_position = 0;
        Write(source.m_data, source.m_size);
        source.m_position = source.m_size;
        return;
    }
    // These are the bytes from the source's position to its end, or 0 when that position lies
    // outside the data; with a size of 10, a position of 4 and n of 100, n becomes 6.
    int64_t left =
        source.m_position >= 0 && source.m_position < source.m_size ? source.m_size - source.m_position : 0;
    n = std::min(n, left);
    if (borrow) {
        // The view replaces this stream's content, whose own block is released first.
        Release();
        // The position is set to the view's end so that later writes append, and the first write
        // that grows the block copies it into a block this stream owns.
        m_data = n > 0 ? source.m_data + source.m_position : nullptr;
        m_borrowed = n > 0;
        m_size = n;
        m_position = n;
    } else {
        Write(source.m_data + source.m_position, n);
    }
    // The source moves by the clipped count, so repeated calls walk through its data.
    source.m_position += n;
}
