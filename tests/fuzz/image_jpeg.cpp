// Fuzz target: JPEG decoding from memory.
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Platform/MemoryManager.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool quiet = (Console_SetQuiet(true), true);
    (void)quiet;
    int32_t width = 0, height = 0;
    if (uint8_t *pixels = Image_DecodeJPEG(data, size, &width, &height)) {
        // The whole promised buffer must be there.
        volatile uint8_t last = pixels[4 * static_cast<size_t>(width) * static_cast<size_t>(height) - 1];
        (void)last;
        MemoryManager::Free(pixels);
    }
    return 0;
}
