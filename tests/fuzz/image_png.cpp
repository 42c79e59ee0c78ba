// Fuzz target: PNG decoding from memory.
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Image.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

uint32_t ReadU32BE(const uint8_t *p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Mutated chunks nearly always fail their CRC, which stops libpng at once; giving each
// whole chunk a correct CRC lets the mutations reach the decoder behind it.
void FixChunkCrcs(std::vector<uint8_t> &png) {
    size_t at = 8;
    while (at + 12 <= png.size()) {
        uint32_t length = ReadU32BE(&png[at]);
        if (length > png.size() - at - 12)
            break;
        uint32_t crc = static_cast<uint32_t>(crc32(0, &png[at + 4], length + 4));
        uint8_t *out = &png[at + 8 + length];
        out[0] = static_cast<uint8_t>(crc >> 24);
        out[1] = static_cast<uint8_t>(crc >> 16);
        out[2] = static_cast<uint8_t>(crc >> 8);
        out[3] = static_cast<uint8_t>(crc);
        at += 12 + length;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool quiet = (Console_SetQuiet(true), true);
    (void)quiet;
    std::vector<uint8_t> png(data, data + size);
    // One input in two keeps its CRCs as they are, so the CRC checks are fuzzed too.
    if (size > 0 && (data[size - 1] & 1) != 0)
        FixChunkCrcs(png);
    int32_t width = 0, height = 0;
    if (uint8_t *pixels = Image_DecodePNG(png.data(), png.size(), &width, &height, false)) {
        // The whole promised buffer must be there.
        volatile uint8_t last = pixels[4 * static_cast<size_t>(width) * static_cast<size_t>(height) - 1];
        (void)last;
    }
    Image_FreePNG();
    return 0;
}
