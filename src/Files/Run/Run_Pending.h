// The pending room code: how any part of the system asks the main loop for a room change,
// a restart or the end of the game. The main loop acts on it after each frame.
#pragma once

#include <cstdint>

constexpr int32_t kRoomNone = -1;        // nothing pending
constexpr int32_t kRoomErrorStop = -400; // stop after an aborting error

extern int32_t Run_NewRoom; // a room index, or one of the codes above
