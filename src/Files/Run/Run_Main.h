// The frame: the paced main loop body, the game's start and end, and the room changes that carry
// persistent instances and rooms across. The step itself is Run_Step.h.
#pragma once

#include <cstdint>
#include <vector>

class CRoom;

constexpr int32_t kRoomEndGame = -100;
constexpr int32_t kRoomRestart = -200;
constexpr int32_t kRoomLoadGame = -300;

// What the frame and the room changes need of the window, input, drawing, audio, effects and the
// debugger. Those subsystems install their entries at start-up; an empty entry does nothing.
struct RunHooks {
    void (*soundUpdate)() = nullptr;
    void (*resetDevice)() = nullptr; // when the device asks for one
    void (*startFrame)() = nullptr;
    void (*endFrame)(bool present) = nullptr;
    void (*endStepInput)() = nullptr;
    void (*debugPoll)() = nullptr;
    void (*clearInput)() = nullptr;       // on entering a room
    void (*clearVirtualKeys)() = nullptr; // on leaving one
    void (*clearEffects)() = nullptr;
    void (*updateScreenSize)() = nullptr;
    void (*drawRoom)() = nullptr;
    void (*loadPendingGame)() = nullptr;
    void (*pumpMessages)() = nullptr;
    void (*stopOutsideDebug)() = nullptr; // hides the debugger window and posts the quit message
    void (*setCursor)(int32_t cursor) = nullptr; // Window_SetCursor: 0 the default, -1 none
    void (*debugFormCreate)() = nullptr;         // StartGame's: the debugger window in debug mode
    void (*debugFormClose)() = nullptr;          // EndGame's: closes it, saving its settings
};
extern RunHooks Run_Hooks;

extern uint8_t Run_Running;
extern uint8_t Run_Paused;
extern uint8_t Run_DrawEventEnabled;
extern bool Run_Unpaced; // frames follow each other without waiting (the "-unpaced" switch)
extern int32_t Run_RoomIndex;
// One slot per room index: the live room, or a persistent room kept while elsewhere; owned.
extern std::vector<CRoom *> Run_StoredRooms;
extern int32_t Run_Fps;
extern uint64_t Run_StepCount;

// The frame clock: the frame start and the frames-per-second window, in microseconds.
struct FrameClock {
    int64_t frameStart = 0;
    int64_t windowStart = 0;
    int32_t frames = 0;
};
extern FrameClock Run_Clock;

// Microseconds to wait before the frame after one that started at frameStart: a room speed below
// 1 counts as 1, and the wait is kept between 0 and one second.
int64_t Run_FrameWait(int roomSpeed, int64_t now, int64_t frameStart);

// One paced frame; the room speed (at least 1), or 60 when the game stopped or there is no room.
int Run_Frame();
int Run_FrameUnpaced(); // the debugger's single step; its return is Run_Frame's
void Run_Continue();
void Run_Pause();
void Run_Stop(bool debugMode);
void Run_StepPaused();
void Run_EnterMainLoop();

void StartGame();
void EndGame();
void Run_GotoRoom(int index, bool gameStart);
void Run_EndRoom(bool gameEnd);
void Run_ChangeRoom(int index);
void Run_SetCurrentRoom(CRoom *room);
