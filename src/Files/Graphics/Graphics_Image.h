// Image decoding from memory: PNG, JPEG and GIF bytes to 32-bit pixels.
#pragma once

#include <cstddef>
#include <cstdint>

// What every decoder gives: width x height pixels of 4 bytes (blue, green, red, alpha), rows top
// to bottom, in a MemoryManager block that the result owns and frees. A failed decode is an
// empty result, with width and height -1. Images larger than the bitmap limits
// (kBitmapMaxDimension a side, kBitmapMaxPixels in all) are refused from their header.
class DecodedImage {
public:
    DecodedImage() = default;
    DecodedImage(uint8_t *pixels, int32_t width, int32_t height); // takes the block
    ~DecodedImage();
    DecodedImage(DecodedImage &&other) noexcept;
    DecodedImage &operator=(DecodedImage &&other) noexcept;
    DecodedImage(const DecodedImage &) = delete;
    DecodedImage &operator=(const DecodedImage &) = delete;

    explicit operator bool() const { return m_pixels != nullptr; }
    uint8_t *Pixels() const { return m_pixels; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    uint8_t *Release(); // the block, now the caller's to free; the result is empty afterwards

private:
    uint8_t *m_pixels = nullptr;
    int32_t m_width = -1;
    int32_t m_height = -1;
};

// Each call decodes its own bytes: no state is kept between calls.
// quiet: nothing logged, for a decode on another thread (which repeats a failed one to log it).
DecodedImage Image_ReadPNG(const void *data, size_t size, bool quiet = false); // Graphics_ImagePNG.cpp
DecodedImage Image_ReadJPEG(const void *data, size_t size);                    // Graphics_ImageJPEG.cpp
DecodedImage Image_ReadGIF(const void *data, size_t size); // Graphics_ImageGIF.cpp: the first image

// The classic entry points, on top of the above; null with width and height -1 on failure.
// Image_DecodePNG keeps the documented rule that one PNG is held at a time: its pixels stay
// the held image's until Image_FreePNG, and a decode before that hands out the held image again.
uint8_t *Image_DecodePNG(const void *data, size_t size, int32_t *width, int32_t *height, bool reduce);
void Image_FreePNG();
uint8_t *Image_DecodeJPEG(const void *data, size_t size, int32_t *width, int32_t *height); // caller frees
uint8_t *Image_DecodeGIF(const void *data, size_t size, int32_t *width, int32_t *height);  // caller frees

// Writes width x height pixels in R, G, B, A byte order as an 8-bit RGBA PNG into the save area
// (folders made); false, with a log line for a library failure, when anything fails.
bool write_png_file(const char *name, const uint8_t *pixels, uint32_t width, uint32_t height);
