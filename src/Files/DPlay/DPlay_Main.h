// The legacy multiplayer back-end's state. This platform has no such network service: nothing
// ever fills it, and the mplay_* builtins report what it holds (zeros and empty tables).
#pragma once

#include "Files/Code/Code_Main.h"

#include <cstdint>

struct DPlayPlayerTable {
    int32_t count = 0;
    int32_t *ids = nullptr; // MemoryManager block
    char **names = nullptr; // MemoryManager blocks
};

struct DPlayState {
    int32_t connectionStatus = 0;
    int32_t sessionStatus = 0;
    uint8_t sessionMode = 0;
    int32_t messageId = 0;      // the last message received
    int32_t messagePlayer = 0;  // its sender
    ScriptValue messageValue{}; // owned
    DPlayPlayerTable players;
    DPlayPlayerTable statics;
};
extern DPlayState DPlay_Main;

// The player's name in the table, or null when no player has that id.
const char *DPlay_PlayerName(const DPlayPlayerTable &table, int32_t id);
void DPlay_PlayerTable_Destroy();
void DPlay_StaticTable_Destroy();

void MPlay_InitFunctions(); // the "DPlay.." group
