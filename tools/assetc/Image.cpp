// PNG through libpng's simplified interface.
#include "assetc/Image.h"

#include <png.h>

#include <cstring>

namespace assetc {

// Decodes a PNG held in memory into 8-bit RGBA. On failure, error takes libpng's message and false
// is returned.
bool Image_ReadPng(const std::vector<uint8_t> &bytes, Image &image, std::string &error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        error = png.message;
        return false;
    }
    // Requesting RGBA converts any source format, so PNG_IMAGE_SIZE sizes the buffer at width *
    // height * 4 bytes.
    png.format = PNG_FORMAT_RGBA;
    image.width = int(png.width);
    image.height = int(png.height);
    image.pixels.assign(PNG_IMAGE_SIZE(png), 0);
    // A row stride of 0 lets libpng pack the rows back to back.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        error = png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

std::vector<uint8_t> Image_WritePng(const Image &image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    std::vector<uint8_t> out;
    // The first call, with a null buffer, only reports the needed size. The second writes into a
    // buffer of that size, and the final resize trims it to the bytes written. Any failure returns
    // an empty vector.
    if (png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr)) {
        out.resize(size);
        if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), 0, nullptr))
            out.clear();
        out.resize(size);
    }
    return out;
}

// Copies h rows of w RGBA pixels, each offset being (row * width + column) * 4 bytes; nothing is
// clipped, so both rectangles must lie inside their images.
void Image_Blit(const Image &from, int fromX, int fromY, int w, int h, Image &to, int x, int y) {
    for (int row = 0; row < h; ++row)
        std::memcpy(&to.pixels[(size_t(y + row) * size_t(to.width) + size_t(x)) * 4],
                    &from.pixels[(size_t(fromY + row) * size_t(from.width) + size_t(fromX)) * 4],
                    size_t(w) * 4);
}

} // namespace assetc
