// The game header (GEN8, or GEN7/GENL in older files): the game's identity, window and room order.
#pragma once

#include "Files/Runner/Form_View.h"

#include <cstdint>
#include <string>
#include <vector>

// Info flags (data version 8 and later).
constexpr uint32_t HEADER_INFO_FULLSCREEN = 0x1;      // the window is a popup window
constexpr uint32_t HEADER_INFO_SHOW_CURSOR = 0x20;    // the cursor shows in the window
constexpr uint32_t HEADER_INFO_SIZEABLE = 0x40;       // the window can be resized
constexpr uint32_t HEADER_INFO_STEAM = 0x1000;        // as "-steam"; also no external-library calls
constexpr uint32_t HEADER_INFO_ROAMING_SAVE = 0x2000; // save area under the roaming folder

// The header as the two passes left it. Strings point into the loaded file, which outlives them.
struct GameHeader {
    uint8_t debuggerDisabled = 1; // 0 opens the debugger server; no header, no server
    uint8_t dataVersion = 0;      // gates header fields and the record layouts of other chunks
    const char *fileName = nullptr;
    const char *configName = nullptr; // os_get_config
    uint32_t lastInstanceId = 0;      // where instance ids start
    uint32_t lastTileId = 0;          // where tile ids start
    uint32_t gameId = 0;              // game_id
    uint32_t keptWords[4] = {};
    std::string gameName; // names the save area
    int32_t windowWidth = 800;
    int32_t windowHeight = 480;
    uint32_t infoFlags = 2;             // bit 1 is read by nothing
    uint8_t systemBytes[24] = {};       // for the step's per-step routine
    const char *displayName = nullptr;  // the window caption (data version 10 and later)
    uint64_t keptValue = 0;             // data version 11 and later
    uint64_t optionBits = ~uint64_t(0); // data version 12 and later; bit 2 is read by gamepad polling
    int32_t steamAppId = 0;             // data version 13 and later
    std::vector<int32_t> roomOrder;     // room indices; the first is the game's first room
};

extern GameHeader Form_Header;

// Where the room order lies in the header for a data version: {count offset, list offset}.
struct HeaderRoomOrderAt {
    uint32_t count;
    uint32_t list;
};
HeaderRoomOrderAt Form_RoomOrderPosition(uint8_t dataVersion);

// First pass ("Get Header Information"): identity, strings, Steam bit, version-gated fields,
// window; sets the format level to 800.
void Form_ReadHeaderInfo(const CFormView &file, const FormChunk &chunk);
// Second pass: applies the header to the run state, the room order included.
void Form_ReadHeader(const CFormView &file, const FormChunk &chunk);
