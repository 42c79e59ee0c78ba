// Writer for the path list chunk (PATH).
#pragma once

#include "assetfile/AssetWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace assetfile {

struct PathFields {
    std::optional<std::string> name;
    uint32_t kind = 0; // 1 smooth
    uint32_t closed = 1;
    uint32_t precision = 4;
    std::vector<std::array<float, 3>> points; // x, y, speed
};

// The list of records; an empty slot (std::nullopt) is written as the offset 0.
CChunkWriter &WritePaths(CChunkWriter &chunk, const std::vector<std::optional<PathFields>> &paths);

} // namespace assetfile
