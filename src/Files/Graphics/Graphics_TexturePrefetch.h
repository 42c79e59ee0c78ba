// The asset file's PNG pages decoded on a worker thread from the file's first reading on, while
// the window and the device are made, and taken when their textures are made.
#pragma once

#include "Files/Graphics/Graphics_Image.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Starts decoding these images in order (any earlier start is dropped first). The worker keeps
// at most two decoded pages that nobody has taken yet.
void TexturePrefetch_Start(std::vector<std::pair<const uint8_t *, size_t>> images);
// The decoded image of exactly these bytes, waiting for it when it is being decoded; empty when
// the bytes were not asked for or do not decode (the caller decodes them itself, and logs why).
DecodedImage TexturePrefetch_Take(const void *data, size_t size);
// Stops the worker and frees what nobody took.
void TexturePrefetch_Stop();

// Registers the TXTR chunk's first-pass reader that starts the decoding.
void TexturePrefetch_Install();
