// Fuzz target: BMP reading into a TBitmap and on into a cleaned CBitmap32.
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Platform/Platform_Bitmap.h"
#include "Files/Support/Support_Stream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 24)
        return 0;
    CStream stream(static_cast<int32_t>(size));
    stream.Write(data, static_cast<int64_t>(size));
    stream.SetPosition(0);
    TBitmap bitmap;
    if (bitmap.Load(stream)) {
        CBitmap32 pixels = CBitmap32::FromBitmap(bitmap, true, true);
        pixels.BoundingBox();
    }
    return 0;
}
