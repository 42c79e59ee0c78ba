// Writers for the background list (BGND), the texture page entries (TPAG) and the texture
// images (TXTR).
#pragma once

#include "assetfile/AssetWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace assetfile {

struct TexturePageFields {
    int16_t sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    int16_t targetX = 0, targetY = 0, targetWidth = 0, targetHeight = 0;
    int16_t boundingWidth = 0, boundingHeight = 0;
    int16_t texture = 0; // index of the TXTR entry
};

// Entry i gets the label "tpag.i", which the resources' records refer to.
std::string TexturePageLabel(size_t index);
CChunkWriter &WriteTexturePages(CChunkWriter &chunk,
                                const std::vector<std::optional<TexturePageFields>> &pages);

// Each image (PNG bytes) after a record {flags, offset of the image}.
CChunkWriter &WriteTextures(CChunkWriter &chunk, const std::vector<std::vector<uint8_t>> &images);

struct BackgroundFields {
    std::optional<std::string> name;
    uint32_t transparent = 0;
    uint32_t smooth = 0;
    uint32_t preload = 0;
    std::string page; // label of its texture page entry, "" for none
};

CChunkWriter &WriteBackgrounds(CChunkWriter &chunk,
                               const std::vector<std::optional<BackgroundFields>> &backgrounds);

} // namespace assetfile
