// Writer for the sprite list chunk (SPRT); its frames are texture page entries (Texture.h).
#pragma once

#include "assetfile/AssetWriter.h"
#include "assetfile/Texture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace assetfile {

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
