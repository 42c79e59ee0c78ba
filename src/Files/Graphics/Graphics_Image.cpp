// The decoded-image result and the classic decoder entry points over it.
#include "Files/Graphics/Graphics_Image.h"

#include "Platform/MemoryManager.h"

#include <utility>

DecodedImage::DecodedImage(uint8_t *pixels, int32_t width, int32_t height)
    : m_pixels(pixels), m_width(pixels != nullptr ? width : -1), m_height(pixels != nullptr ? height : -1) {}

DecodedImage::~DecodedImage() {
    MemoryManager::Free(m_pixels);
}

DecodedImage::DecodedImage(DecodedImage &&other) noexcept
    : m_pixels(std::exchange(other.m_pixels, nullptr)), m_width(std::exchange(other.m_width, -1)),
      m_height(std::exchange(other.m_height, -1)) {}

// Checking for self-move matters: without it the block would be freed and then taken back as the
// object's own pixels.
DecodedImage &DecodedImage::operator=(DecodedImage &&other) noexcept {
    if (this != &other) {
        MemoryManager::Free(m_pixels);
        m_pixels = std::exchange(other.m_pixels, nullptr);
        m_width = std::exchange(other.m_width, -1);
        m_height = std::exchange(other.m_height, -1);
    }
    return *this;
}

// Width and height go back to -1 with the pixels, so the emptied result reads like a failed
// decode.
uint8_t *DecodedImage::Release() {
    m_width = -1;
    m_height = -1;
    return std::exchange(m_pixels, nullptr);
}

namespace {

DecodedImage g_heldPNG; // the one PNG of Image_DecodePNG, until Image_FreePNG

// The sizes are read before Release, which resets them to -1; a failed decode hands out null with
// -1 sizes.
uint8_t *HandOut(DecodedImage image, int32_t *width, int32_t *height) {
    *width = image.Width();
    *height = image.Height();
    return image.Release();
}

} // namespace

uint8_t *Image_DecodePNG(const void *data, size_t size, int32_t *width, int32_t *height, bool /*reduce*/) {
    // While a PNG is held, the new bytes are ignored and the held pixels are returned; a failed
    // decode leaves nothing held, so the next call decodes again.
    if (!g_heldPNG)
        g_heldPNG = Image_ReadPNG(data, size);
    *width = g_heldPNG.Width();
    *height = g_heldPNG.Height();
    return g_heldPNG.Pixels();
}

void Image_FreePNG() {
    // Move-assigning an empty result frees the held block.
    g_heldPNG = DecodedImage();
}

uint8_t *Image_DecodeJPEG(const void *data, size_t size, int32_t *width, int32_t *height) {
    return HandOut(Image_ReadJPEG(data, size), width, height);
}

uint8_t *Image_DecodeGIF(const void *data, size_t size, int32_t *width, int32_t *height) {
    return HandOut(Image_ReadGIF(data, size), width, height);
}
