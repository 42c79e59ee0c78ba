// Writer for the room list chunk (ROOM).
#pragma once

#include "assetfile/AssetWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace assetfile {

struct RoomBackgroundFields {
    int32_t visible = 0, foreground = 0, index = -1, x = 0, y = 0, htiled = 1, vtiled = 1, hspeed = 0,
            vspeed = 0, stretch = 0;
};

struct RoomViewFields {
    int32_t enabled = 0, xview = 0, yview = 0, wview = 640, hview = 480, xport = 0, yport = 0, wport = 640,
            hport = 480, hborder = 32, vborder = 32, hspeed = -1, vspeed = -1, objectFollowed = -1;
};

struct RoomInstanceFields {
    int32_t x = 0;
    int32_t y = 0;
    int32_t objectIndex = 0;
    int32_t id = 100001;
    int32_t codeIndex = -1;            // builds with code indices
    std::optional<std::string> source; // source builds (written instead of the index when set)
    float xscale = 1;
    float yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
    float rotation = 0;
};

struct RoomTileFields {
    int32_t x = 0, y = 0, background = 0, left = 0, top = 0, width = 16, height = 16, depth = 0,
            id = 10000001;
    float xscale = 1;
    float yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
};

struct RoomFields {
    std::optional<std::string> name;
    std::optional<std::string> caption;
    int32_t width = 640;
    int32_t height = 480;
    int32_t speed = 30;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    int32_t codeIndex = -1;            // builds with code indices
    std::optional<std::string> source; // source builds (written instead of the index when set)
    uint32_t flags = 0;                // bit 0 views enabled, bit 1 the second flag
    std::vector<RoomBackgroundFields> backgrounds = std::vector<RoomBackgroundFields>(8);
    std::vector<RoomViewFields> views = std::vector<RoomViewFields>(8);
    std::vector<RoomInstanceFields> instances;
    std::vector<RoomTileFields> tiles;
    // Data version 6 and later.
    bool physics = false;
    std::array<int32_t, 4> worldBounds = {0, 0, 640, 480}; // top, left, right, bottom
    float gravityX = 0;
    float gravityY = 10;
    float pixelsToMetres = 0.1f;
};

// The list of records (88 bytes, 56 below data version 6); an empty slot is written as 0.
CChunkWriter &WriteRooms(CChunkWriter &chunk, uint8_t dataVersion,
                         const std::vector<std::optional<RoomFields>> &rooms);

} // namespace assetfile
