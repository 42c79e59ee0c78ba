// Writer for the script list chunk (SCPT).
#pragma once

#include "assetfile/AssetWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace assetfile {

// A script record: its name, then its code index, or the reference to its source text when the
// file carries texts instead of code.
struct ScriptFields {
    std::optional<std::string> name;
    uint32_t codeIndex = 0;
    std::optional<std::string> source; // written in place of the code index when set
};

// The list of records; an empty slot (std::nullopt) is written as the offset 0.
CChunkWriter &WriteScripts(CChunkWriter &chunk, const std::vector<std::optional<ScriptFields>> &scripts);

} // namespace assetfile
