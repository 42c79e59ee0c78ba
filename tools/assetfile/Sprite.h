// Writers for texture pages (TPAG), textures (TXTR) and sprites (SPRT).
#pragma once

#include "assetfile/AssetWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace assetfile {

// One page entry; labelled "tpag.<index>" so sprites, backgrounds and fonts can refer to it.
struct TexturePageFields {
    int16_t sourceX = 0, sourceY = 0, sourceWidth = 1, sourceHeight = 1;
    int16_t xoffset = 0, yoffset = 0, targetWidth = 1, targetHeight = 1;
    int16_t width = 1, height = 1; // of the untrimmed image
    int16_t texture = 0;           // TXTR entry
};
CChunkWriter &WriteTexturePages(CChunkWriter &chunk,
                                const std::vector<std::optional<TexturePageFields>> &pages);

// One texture: flags and an image file (PNG) placed after the list.
struct TextureFields {
    uint32_t flags = 0;
    std::vector<uint8_t> image;
};
CChunkWriter &WriteTextures(CChunkWriter &chunk, const std::vector<TextureFields> &textures);

struct SpriteFields {
    std::optional<std::string> name;
    int32_t width = 1, height = 1;
    int32_t left = 0, top = 0, right = 0, bottom = 0; // written left, right, bottom, top
    uint32_t transparent = 1, smooth = 0, preload = 1;
    int32_t bboxMode = 0;
    uint32_t precise = 0;
    int32_t xorigin = 0, yorigin = 0;
    std::vector<int> frames; // page entry indices ("tpag.<index>"); -1 writes the offset 0
    // Masks as width x height bytes (non-zero solid), packed eight pixels a byte when written.
    std::vector<std::vector<uint8_t>> masks;
    std::optional<int32_t> maskCount; // written in place of masks.size() when set
};
CChunkWriter &WriteSprites(CChunkWriter &chunk, const std::vector<std::optional<SpriteFields>> &sprites);

} // namespace assetfile
