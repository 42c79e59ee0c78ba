// Saved games: a snapshot of the run (run state, global variables, every stored room with its
// instances and tiles, the input state) written into a buffer. Saving happens at once; a load
// is queued and carried out at the start of the next step.
#pragma once

#include <cstdint>
#include <vector>

class CRoom;
class IBuffer;

constexpr int32_t kSaveFormat = 851;

// The stored rooms are the main loop's (Run_StoredRooms, Run_Main.h): a save writes them and a
// load replaces them. Room_FreeStored deletes them all.
void Room_FreeStored();

bool Game_Save(const char *fileName);
bool Game_SaveBuffer(int32_t bufferIndex);
bool Game_Load(const char *fileName);
bool Game_LoadBuffer(int32_t bufferIndex);
bool Game_LoadPending();
// From the step: the queued load, if any; true when every section was read.
bool Game_PerformQueuedLoad();
// The four sections into or out of a buffer. A read that fails leaves the game as it was.
bool Game_WriteSaved(IBuffer &buffer);
bool Game_ReadSaved(IBuffer &buffer);
