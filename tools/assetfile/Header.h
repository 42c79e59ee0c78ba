// Writers for the header (GEN8) and options (OPTN) chunks, with fields at their set offsets.
#pragma once

#include "assetfile/AssetWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace assetfile {

struct HeaderFields {
    uint8_t debuggerDisabled = 1;
    uint8_t dataVersion = 13;
    std::optional<std::string> fileName = "game";
    std::optional<std::string> configName = "Default";
    uint32_t lastInstanceId = 100000;
    uint32_t lastTileId = 10000000;
    uint32_t gameId = 0;
    std::array<uint32_t, 4> keptWords = {};
    std::optional<std::string> gameName = "Game";
    int32_t windowWidth = 640;  // written from data version 8
    int32_t windowHeight = 480; // written from data version 8
    uint32_t infoFlags = 0;     // written from data version 8
    std::array<uint8_t, 24> systemBytes = {};
    std::optional<std::string> displayName = "Game"; // written from data version 10
    uint64_t keptValue = 0;                          // 11
    uint64_t optionBits = 0;                         // 12
    int32_t steamAppId = 0;                          // 13
    std::vector<int32_t> roomOrder;
};

// The fields at their offsets, each gated field only from its data version on, then the room
// order where the data version puts it. Up to 7 and from 14 on, the room order overwrites
// other fields, as it does in files of those versions.
CChunkWriter &WriteHeader(CChunkWriter &chunk, const HeaderFields &fields);

struct OptionsFields {
    std::array<uint32_t, 36> words = {}; // word 35 is written as the number of constants
    std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> constants;
};
CChunkWriter &WriteOptions(CChunkWriter &chunk, const OptionsFields &fields);

} // namespace assetfile
