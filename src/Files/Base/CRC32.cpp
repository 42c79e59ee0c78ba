// CRC-32 over zlib's table: zlib's sum is the complement of ours, which skips the final inversion.
#include "Files/Base/CRC32.h"

#include <cstring>
#include <zlib.h>

namespace {

uint32_t Sum(const void *data, size_t n) {
    return ~static_cast<uint32_t>(crc32_z(0, static_cast<const Bytef *>(data), n));
}

} // namespace

void CRC32_InitTable() {
    // A zlib built with a dynamic table fills it on first use; do that on the main thread.
    get_crc_table();
}

uint32_t CRC32_String(const char *text) {
    return Sum(text, text != nullptr ? std::strlen(text) : 0);
}

uint32_t CRC32_Bytes(const void *data, int n) {
    if (n < 1)
        return 0xFFFFFFFFu;
    return Sum(data, static_cast<size_t>(n));
}
