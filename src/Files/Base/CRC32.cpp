// CRC-32, eight bytes a step through eight tables: map keys are short, so the sum is taken
// here rather than through a library call made for long buffers.
#include "Files/Base/CRC32.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

using Table = std::array<std::array<uint32_t, 256>, 8>;

// Row 0 is the usual byte table; row k advances a byte's share through k more zero bytes.
constexpr Table MakeTable() {
    Table t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (size_t k = 1; k < 8; ++k)
        for (uint32_t i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr Table kTable = MakeTable();

uint32_t Step(uint32_t crc, const unsigned char *p) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    lo ^= crc;
    return kTable[7][lo & 0xFF] ^ kTable[6][(lo >> 8) & 0xFF] ^ kTable[5][(lo >> 16) & 0xFF] ^
           kTable[4][lo >> 24] ^ kTable[3][hi & 0xFF] ^ kTable[2][(hi >> 8) & 0xFF] ^
           kTable[1][(hi >> 16) & 0xFF] ^ kTable[0][hi >> 24];
}

uint32_t Sum(const unsigned char *p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    if constexpr (std::endian::native == std::endian::little) {
        for (; n >= 8; n -= 8, p += 8)
            crc = Step(crc, p);
        if (n >= 4) {
            uint32_t word;
            std::memcpy(&word, p, 4);
            word ^= crc;
            crc = kTable[3][word & 0xFF] ^ kTable[2][(word >> 8) & 0xFF] ^ kTable[1][(word >> 16) & 0xFF] ^
                  kTable[0][word >> 24];
            n -= 4;
            p += 4;
        }
    }
    for (; n > 0; --n, ++p)
        crc = (crc >> 8) ^ kTable[0][(crc ^ *p) & 0xFF];
    return crc;
}

} // namespace

void CRC32_InitTable() {
    // The tables are built by the compiler; kept so that start-up needs no change.
}

uint32_t CRC32_String(const char *text) {
    if (text == nullptr)
        return 0xFFFFFFFFu;
    return Sum(reinterpret_cast<const unsigned char *>(text), std::strlen(text));
}

uint32_t CRC32_Bytes(const void *data, int n) {
    if (n < 1)
        return 0xFFFFFFFFu;
    return Sum(static_cast<const unsigned char *>(data), static_cast<size_t>(n));
}

uint32_t CRC32_EightBytes(const void *data) {
    if constexpr (std::endian::native == std::endian::little)
        return Step(0xFFFFFFFFu, static_cast<const unsigned char *>(data));
    return Sum(static_cast<const unsigned char *>(data), 8);
}
