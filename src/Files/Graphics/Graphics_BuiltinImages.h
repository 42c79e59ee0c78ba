// The runner's built-in image table (written at build time by tools/imagetable), in the layout
// Graphics_SetEmbeddedImages takes: images 1 to 14 are the particle shapes, 15 the debug font.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kBuiltinImageDebugFont = 15;

extern const uint8_t kBuiltinImages[];
extern const size_t kBuiltinImagesSize;
