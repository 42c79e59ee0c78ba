// Saved games: a snapshot of the run (run state, global variables, every stored room with its
// instances and tiles, the input state) written into a buffer. Saving happens at once; a load
// is queued and carried out at the start of the next step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CRoom;
class IBuffer;

constexpr int32_t kSaveFormat = 851;

// The run-state values a saved game carries, in one plain record.
// The run state of a saved game. Score, lives, health, their captions, the cursor sprite and the
// transition kind are written from the built-in variables (Run_Variables) and put back there on
// load; here they are only the record read from the file.
struct GameRunState {
    int32_t format = kSaveFormat; // the format number last read
    int32_t gameId = 0;
    int32_t room = -1; // the current room index
    int32_t transitionKind = 0;
    int32_t score = 0;
    bool showScore = false;
    bool captionRefresh = false; // set by the show_score setter
    std::string captionScore;
    int32_t lives = -1;
    bool showLives = false;
    std::string captionLives;
    double health = 100;
    bool showHealth = false;
    std::string captionHealth;
    int32_t cursorSprite = -1;
    int32_t stepCount = 0;
    bool drawEvents = true;
};
extern GameRunState Game_RunState;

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
