// Fuzz target: "RAW " texture pixels checked against their size and converted.
#include "Files/Graphics/Graphics_Texture.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    RawImage image;
    if (Texture_ReadRaw(data, size, image)) {
        // Every promised pixel must be there.
        size_t want = static_cast<size_t>(image.width) * image.height * (image.kind == 0 ? 4 : 2);
        if (image.pixels.size() != want)
            __builtin_trap();
    }
    return 0;
}
