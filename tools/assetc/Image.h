// RGBA images for the texture pages: PNG files read, pages composed and written back as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetc {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels; // RGBA, rows top to bottom
};

// False with the reason in `error` when the bytes are not a PNG image.
bool Image_ReadPng(const std::vector<uint8_t> &bytes, Image &image, std::string &error);
std::vector<uint8_t> Image_WritePng(const Image &image);
// Copies a w x h area of `from` at (fromX, fromY) to (x, y) of `to`.
void Image_Blit(const Image &from, int fromX, int fromY, int w, int h, Image &to, int x, int y);

} // namespace assetc
