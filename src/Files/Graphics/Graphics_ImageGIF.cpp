// GIF decoding from memory through giflib: the first image of the file.
#include "Files/Graphics/Graphics_Image.h"

#include "Files/Platform/Platform_Bitmap.h"
#include "Platform/MemoryManager.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int kGraphicsControlBlock = 0xF9;

struct GIFSource {
    const uint8_t *data;
    size_t size;
    size_t position;
};

// Copies what remains of the request; a short count tells giflib that the file is truncated.
int GIFReadData(GifFileType *gif, GifByteType *out, int count) {
    auto *source = static_cast<GIFSource *>(gif->UserData);
    size_t n = std::min(static_cast<size_t>(std::max(count, 0)), source->size - source->position);
    std::memcpy(out, source->data + source->position, n);
    source->position += n;
    return static_cast<int>(n);
}

struct GIFCloser {
    void operator()(GifFileType *gif) const {
        int error;
        DGifCloseFile(gif, &error);
    }
};
using GIFFile = std::unique_ptr<GifFileType, GIFCloser>;

struct BlockFree {
    void operator()(uint8_t *p) const { MemoryManager::Free(p); }
};
using Block = std::unique_ptr<uint8_t, BlockFree>;

Block AllocBlock(size_t size) {
    return Block(static_cast<uint8_t *>(MemoryManager::Alloc(size, __FILE__, __LINE__, true)));
}

// Walks the extension blocks before the first image; the first graphics control block that
// flags transparency names the transparent index. Anything but success is a broken file.
bool ReadExtension(GifFileType *gif, int *transparent) {
    int code;
    GifByteType *block;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        return false;
    if (code == kGraphicsControlBlock && block != nullptr && block[0] == 4 && (block[1] & 1) != 0 &&
        *transparent < 0)
        *transparent = block[4];
    while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    return true;
}

// The logical screen becomes the picture; the first image is placed at its offset and
// pixels that it does not cover stay transparent black. An image reaching past the screen
// widens the picture. The image's local colour map takes the place of the screen's.
DecodedImage ReadFirstImage(GifFileType *gif, int transparent) {
    const GifImageDesc &desc = gif->Image;
    const ColorMapObject *map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (map == nullptr || map->Colors == nullptr || desc.Left < 0 || desc.Top < 0)
        return {};
    int64_t w = std::max<int64_t>(gif->SWidth, int64_t{desc.Left} + desc.Width);
    int64_t h = std::max<int64_t>(gif->SHeight, int64_t{desc.Top} + desc.Height);
    if (!TBitmap::SizeAllowed(desc.Width, desc.Height) || !TBitmap::SizeAllowed(w, h))
        return {};

    Block line = AllocBlock(static_cast<size_t>(desc.Width));
    Block pixels = AllocBlock(4 * static_cast<size_t>(w) * static_cast<size_t>(h));
    static constexpr int kPassStart[] = {0, 4, 2, 1};
    static constexpr int kPassStep[] = {8, 8, 4, 2};
    int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; pass++) {
        int start = desc.Interlace ? kPassStart[pass] : 0;
        int step = desc.Interlace ? kPassStep[pass] : 1;
        for (int y = start; y < desc.Height; y += step) {
            if (DGifGetLine(gif, line.get(), desc.Width) == GIF_ERROR)
                return {};
            uint8_t *out = pixels.get() + 4 * (static_cast<size_t>(desc.Top + y) * w + desc.Left);
            for (int x = 0; x < desc.Width; x++, out += 4) {
                int index = line.get()[x];
                if (index >= map->ColorCount)
                    continue; // no colour: transparent black
                // The transparent index keeps its colour under alpha 0.
                const GifColorType &c = map->Colors[index];
                out[0] = c.Blue;
                out[1] = c.Green;
                out[2] = c.Red;
                out[3] = index == transparent ? 0 : 0xFF;
            }
        }
    }
    return DecodedImage(pixels.release(), static_cast<int32_t>(w), static_cast<int32_t>(h));
}

} // namespace

DecodedImage Image_ReadGIF(const void *data, size_t size) {
    if (data == nullptr)
        return {};
    GIFSource source{static_cast<const uint8_t *>(data), size, 0};
    int error;
    GIFFile gif(DGifOpen(&source, GIFReadData, &error));
    if (!gif)
        return {};
    // Only the records up to the first image are read: later frames are neither needed nor
    // allowed to cost memory.
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
            return {};
        if (type == EXTENSION_RECORD_TYPE) {
            if (!ReadExtension(gif.get(), &transparent))
                return {};
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
                return {};
            return ReadFirstImage(gif.get(), transparent);
        } else {
            return {}; // the file ends without an image
        }
    }
}
