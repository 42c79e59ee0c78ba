// The built-in debug font's image and glyph boxes (written by tools/fontsheet).
#pragma once

#include <cstdint>

constexpr int kDefaultFontWidth = 256, kDefaultFontHeight = 128;
constexpr int kDefaultFontFirst = 32, kDefaultFontGlyphs = 105;
// One bit a pixel, rows top first, the leftmost pixel in the high bit.
extern const uint8_t kDefaultFontBits[kDefaultFontWidth * kDefaultFontHeight / 8];
extern const uint8_t kDefaultFontBoxes[kDefaultFontGlyphs][4]; // x, y, width, height
