// Fuzz target: BMP reading into a TBitmap and on into a cleaned CBitmap32.
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Platform/Platform_Bitmap.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TBitmap bitmap;
    if (bitmap.Load(data, size)) {
        CBitmap32 pixels = CBitmap32::FromBitmap(bitmap, true, true);
        pixels.BoundingBox();
    }
    return 0;
}
