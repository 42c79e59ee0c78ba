// Image decoding from memory: PNG, JPEG and GIF bytes to 32-bit pixels.
#pragma once

#include <cstddef>
#include <cstdint>

// Every decoder gives width x height pixels of 4 bytes (blue, green, red, alpha), rows top
// to bottom, or null with width and height -1. Images larger than the bitmap limits
// (kBitmapMaxDimension a side, kBitmapMaxPixels in all) are refused from their header.
//
// Graphics_ImagePNG.cpp
// One PNG decode is in flight at a time: its pixels belong to the decode context until
// Image_FreePNG, and a second decode before that hands out the same pixels again.
uint8_t *Image_DecodePNG(const void *data, size_t size, int32_t *width, int32_t *height, bool reduce);
void Image_FreePNG();

// Graphics_ImageJPEG.cpp: a new MemoryManager block that the caller frees.
uint8_t *Image_DecodeJPEG(const void *data, size_t size, int32_t *width, int32_t *height);

// Graphics_ImageGIF.cpp: the first image, a new MemoryManager block that the caller frees.
uint8_t *Image_DecodeGIF(const void *data, size_t size, int32_t *width, int32_t *height);
