// Reading pixels back from textures and copying between them (surface saves, getpixel, copies,
// images made from a surface).
#pragma once

#include <cstdint>

struct NativeTexture;

// width x height words in A8R8G8B8 memory order, rows top to bottom, zero where the rectangle
// leaves the texture; a MemoryManager block the caller frees. Null when nothing of the rectangle
// is inside the texture or the device refuses.
uint32_t *Texture_ReadPixels(NativeTexture *texture, int x, int y, int width, int height);
// The rectangle of source at (sourceX, sourceY) into destination at (x, y), cut to fit both.
void Texture_CopyRect(NativeTexture *destination, int x, int y, NativeTexture *source, int sourceX,
                      int sourceY, int width, int height);
// Exchanges the first and third byte of each word (BGRA and RGBA orders).
void Image_SwapRedBlue(uint32_t *pixels, uint32_t count);
