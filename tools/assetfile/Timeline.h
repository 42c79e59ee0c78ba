// Writer for the timeline list chunk (TMLN).
#pragma once

#include "assetfile/AssetWriter.h"
#include "assetfile/Object.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace assetfile {

struct MomentFields {
    uint32_t step = 0;
    std::vector<ActionFields> actions = {ActionFields{}};
};

struct TimeLineFields {
    std::optional<std::string> name;
    std::vector<MomentFields> moments; // written in this order
};

// The list of records; an empty slot (std::nullopt) is written as the offset 0.
CChunkWriter &WriteTimeLines(CChunkWriter &chunk,
                             const std::vector<std::optional<TimeLineFields>> &timelines);

} // namespace assetfile
