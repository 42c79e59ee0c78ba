// Writers for the background list (BGND), the texture page entries (TPAG) and the texture
// images (TXTR).
#pragma once

#include "assetfile/AssetWriter.h"
#include "assetfile/Texture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace assetfile {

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
