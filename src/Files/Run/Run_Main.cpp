// The frame, the game's start and end, and the room changes.
#include "Files/Run/Run_Main.h"

#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"
#include "Files/Code/Code_Exec.h"
#include "Files/Code/Code_Main.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Option/Options_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Event_Dispatch.h"
#include "Files/Run/Run_Pending.h"
#include "Files/Run/Run_Step.h"
#include "Files/Run/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdlib>

RunHooks Run_Hooks;
uint8_t Run_Running = 0;
bool Run_Unpaced = false;
uint8_t Run_Paused = 0;
uint8_t Run_DrawEventEnabled = 1;
// Stays -1 until Run_GotoRoom enters a room, and keeps the last entered index after that room
// ends.
int32_t Run_RoomIndex = -1;
std::vector<CRoom *> Run_StoredRooms;
int32_t Run_Fps = 0;
uint64_t Run_StepCount = 0;
// The frame's start and the frames-per-second counting window, both in Timing_Time microseconds.
// Run_EnterMainLoop resets both to the same moment.
FrameClock Run_Clock;

namespace {

// Subtypes of the Other event passed to PerformEvent_All when the game or a room starts or ends.
constexpr int kOtherGameStart = 2;
constexpr int kOtherGameEnd = 3;
constexpr int kOtherRoomStart = 4;
constexpr int kOtherRoomEnd = 5;
constexpr int kIdleSpeed = 60; // returned when the game stopped or there is no room
// Microseconds in one second: the unit of Timing_Time and of the frame clock.
constexpr int64_t kSecond = 1000000;

// Persistent instances on their way to the next room; not in the id table, not linked.
std::vector<CInstance *> g_carried;

// An unset hook is skipped, so a subsystem that installed nothing costs only this test.
void Call(void (*hook)()) {
    if (hook != nullptr)
        hook();
}

void RemoveDeleted() {
    if (Run_Room != nullptr)
        Run_Room->RemoveDeleted();
}

// Writes the clamp back into the room, so a speed of 0 or less set on the room reads as 1 from
// here on. With no room there is nothing to pace, and the idle speed is returned.
int RoomSpeed() {
    if (Run_Room == nullptr)
        return kIdleSpeed;
    Run_Room->speed = std::max(Run_Room->speed, 1);
    return Run_Room->speed;
}

// The instance is both self and other for the code. The result is freed at once because nothing
// reads it.
void RunCode(CInstance *instance, CCode *code) {
    ScriptValue result{};
    Code_Execute(instance, instance, code, &result);
    ScriptValue_Free(&result);
}

// The carried instances join the room: one of the same id already there takes their state.
void PlaceCarried() {
    // Each carried copy is matched by id against the new room's active list, one linear search per
    // copy. A match is a room instance with the same id, for example in a persistent room seen
    // before. It takes the carried state, and no second instance is made.
    for (CInstance *carried : g_carried) {
        CInstance *target = nullptr;
        for (CInstance *instance = Run_Room->active.head; instance != nullptr; instance = instance->next)
            if (instance->id == carried->id) {
                target = instance;
                break;
            }
        if (target != nullptr) {
            target->CopyFrom(*carried, true);
            target->RebuildPhysicsBody(Run_Room->world);
        } else {
            // No instance with that id yet: a new one is built from the copy and made known both
            // to the room's list and to Instance_Hash, so Instance_Find sees it.
            target = new CInstance(carried->x, carried->y, carried->id, carried->objectIndex, true);
            target->CopyFrom(*carried, true);
            target->RebuildPhysicsBody(Run_Room->world);
            ActiveList_Insert(Run_Room->active, target);
            Instance_Hash.Insert(target->id, target);
        }
        // Marks the instance so that CreateStartInstances skips its create event once: a
        // persistent instance was already created in an earlier room.
        target->skipCreation = 1;
        // g_carried owns its copies, so each is freed once its state has moved into the room.
        delete carried;
    }
    g_carried.clear();
}

// Runs the create event and then the per-instance creation code for each id on the room's start
// list, in list order, and sets creationDone. Ids no longer found are skipped, and so are
// instances already marked for deletion. The list is emptied and its memory released because it is
// only used on a room's first entry.
void CreateStartInstances() {
    for (int32_t id : Run_Room->startList) {
        CInstance *instance = Instance_Find(id);
        if (instance == nullptr)
            continue;
        // A carried instance that replaced a start instance clears the mark here and is not
        // created again.
        if (instance->skipCreation != 0) {
            instance->skipCreation = 0;
            continue;
        }
        if (instance->markedForDeletion != 0)
            continue;
        PerformEvent_Instance(instance, instance, kEventCreate, 0);
        if (CCode *code = instance->Extra().creationCode)
            RunCode(instance, code);
        instance->creationDone = 1;
    }
    Run_Room->startList.clear();
    Run_Room->startList.shrink_to_fit();
}

// Restart and game end leave the room in the frame; only room indices move to another room.
void ActOnPending() {
    // Both callers return before this on kRoomEndGame and kRoomErrorStop, so the default case only
    // sees a room index.
    switch (Run_NewRoom) {
    case kRoomNone:
        break;
    case kRoomRestart:
        // Restart tears down every room, and StartGame then enters the first room. Run_GotoRoom
        // clears the pending code on the way.
        EndGame();
        StartGame();
        break;
    case kRoomLoadGame:
        // Cleared before the hooks run, so a load that sets a new pending code is not overwritten
        // afterwards.
        Run_NewRoom = kRoomNone;
        Call(Run_Hooks.clearInput);
        Call(Run_Hooks.loadPendingGame);
        break;
    default:
        Run_ChangeRoom(Run_NewRoom);
        break;
    }
}

} // namespace

// Example: at speed 30 with 10000 us already spent since frameStart, 1000000/30 - 10000 is
// 23333.3, so the wait is 23333. With 50000 us spent the wait would be negative and is clamped to
// 0. A speed of 0 is taken as 1, which gives the one-second upper bound.
int64_t Run_FrameWait(int roomSpeed, int64_t now, int64_t frameStart) {
    double wait = double(kSecond) / double(std::max(roomSpeed, 1)) - double(now - frameStart);
    return int64_t(std::clamp(wait, 0.0, double(kSecond)));
}

int Run_Frame() {
    int64_t now = Timing_Time();
    // A clock that went backwards moves frameStart to now, so the elapsed time can't be negative
    // and stretch the wait.
    if (now < Run_Clock.frameStart)
        Run_Clock.frameStart = now;
    int speed = RoomSpeed();
    int64_t wait = Run_Unpaced ? 0 : Run_FrameWait(speed, now, Run_Clock.frameStart);
    Timing_Wait(wait);
    // The wait is taken even when the game is stopped, which limits the idle loop to the pace of
    // the room speed. The clock is left untouched.
    if (Run_Running == 0)
        return kIdleSpeed;

    // The next frame is measured from when this wait was due to end, not from a new reading, so
    // time spent in the step counts against the next wait.
    Run_Clock.frameStart = now + wait;
    if (Run_Clock.frameStart < Run_Clock.windowStart)
        Run_Clock.windowStart = Run_Clock.frameStart;
    // Frames are counted per whole second of the timer. Example: with windowStart at 2.95 s and
    // frameStart at 3.01 s, 3 > 2 holds, so Run_Fps takes the count so far and a new window opens.
    // The increment below counts this frame into that new window.
    if (Run_Clock.frameStart / kSecond > Run_Clock.windowStart / kSecond) {
        Run_Fps = Run_Clock.frames;
        Run_Clock.frames = 0;
        Run_Clock.windowStart = Run_Clock.frameStart;
    }
    ++Run_Clock.frames;

    // Sound is updated even while paused. The step, the input reset and the drawing are not.
    Call(Run_Hooks.soundUpdate);
    if (Run_Paused == 0) {
        Call(Run_Hooks.resetDevice);
        Call(Run_Hooks.startFrame);
        Run_Step();
        Call(Run_Hooks.endStepInput);
        if (Run_Hooks.endFrame != nullptr)
            Run_Hooks.endFrame(Run_NewRoom < 0 && Run_DrawEventEnabled != 0);
    }
    // The end and error codes stop the loop here, before ActOnPending, which never handles them.
    if (Run_NewRoom == kRoomEndGame || Run_NewRoom == kRoomErrorStop) {
        Run_Running = 0;
        return kIdleSpeed;
    }
    ActOnPending();
    Call(Run_Hooks.debugPoll);
    return RoomSpeed();
}

// Takes a single step with no waiting and no frame-rate counting, pumping window messages before
// and after. Drawing happens only when nothing at all is pending. endFrame presents, and
// startFrame then opens the next frame.
int Run_FrameUnpaced() {
    Call(Run_Hooks.pumpMessages);
    Run_Step();
    if (Run_NewRoom == kRoomNone && Run_DrawEventEnabled != 0) {
        if (Run_Hooks.endFrame != nullptr)
            Run_Hooks.endFrame(true);
        Call(Run_Hooks.startFrame);
    }
    if (Run_NewRoom == kRoomEndGame || Run_NewRoom == kRoomErrorStop) {
        Run_Running = 0;
        return kIdleSpeed;
    }
    if (Run_NewRoom == kRoomRestart)
        std::srand(2101988);
    ActOnPending();
    Call(Run_Hooks.pumpMessages);
    return RoomSpeed();
}

void Run_Pause() {
    // Only the flag is set. Run_Frame keeps waiting, counting frames and updating sound, but skips
    // the step.
    Run_Paused = 1;
}

void Run_Stop(bool debugMode) {
    Run_Running = 0;
    Run_Paused = 0;
    // In debug mode the rooms and instances are left as they stand. Otherwise EndGame runs the end
    // events and frees every room before the stop hook runs.
    if (!debugMode) {
        EndGame();
        Call(Run_Hooks.stopOutsideDebug);
    }
}

void Run_StepPaused() {
    // Steps only a running, paused game, through the unpaced frame, so a pause can be advanced one
    // step at a time.
    if (Run_Running != 0 && Run_Paused != 0)
        Run_FrameUnpaced();
}

void Run_EnterMainLoop() {
    Timing_Init();
    int64_t now = Timing_Time();
    // Both the frame start and the FPS window start at now with no frames counted, and the step's
    // previous time is set to the same moment, so the first step measures from here.
    Run_Clock = {now, now, 0};
    Run_Fps = 0;
    Call(Run_Hooks.pumpMessages);
    DebugConsole.Output("**********************************.\n");
    DebugConsole.Output("Entering main loop.\n");
    DebugConsole.Output("**********************************.\n");
    MemoryManager::DumpTotal();
    Step_PreviousTime = now;
}

void Run_Continue() {
    // The game is only started when it was not running. A paused game resumes with its state, and
    // either way the clock restarts from now.
    if (Run_Running == 0) {
        Run_Running = 1;
        StartGame();
    }
    Run_Running = 1;
    Run_Paused = 0;
    Run_EnterMainLoop();
}

void StartGame() {
    DebugConsole.Output("StartGame()\n");
    Call(Run_Hooks.debugFormCreate);
    Timing_Init();
    ObjectLists_Rebuild();
    RunVariables_ResetForStart();
    Run_StepCount = 0;
    // A failed extension start returns before any room is entered, leaving the stored rooms as
    // they were.
    if (!Extension_Initialise())
        return;
    if (Run_Hooks.setCursor != nullptr)
        Run_Hooks.setCursor(Run_CursorShown ? 0 : -1);
    for (CRoom *room : Run_StoredRooms)
        delete room;
    // One empty slot per room index. Null marks a room never entered, or one that ended without
    // being kept. A negative room count gives no slots.
    Run_StoredRooms.assign(size_t(std::max(Room_Count(), 0)), nullptr);
    g_carried.clear();
    // Entered with gameStart set, so the game start event runs before the room start.
    Run_GotoRoom(Room_First(), true);
    DebugConsole.Output("StartGame() - DONE\n");
    MemoryManager::DumpTotal();
}

void EndGame() {
    Call(Run_Hooks.debugFormClose);
    // Runs the room end and game end events and deletes the current room before the stored ones
    // are freed.
    Run_EndRoom(true);
    for (CRoom *&room : Run_StoredRooms) {
        // The current room is detached before it is deleted, so Run_Room and the active list never
        // point into a freed room.
        if (room == Run_Room)
            Run_SetCurrentRoom(nullptr);
        delete room;
        room = nullptr;
    }
    Run_StoredRooms.clear();
    // The cursor is reset only when Extension_Finalise reports true.
    if (Extension_Finalise() && Run_Hooks.setCursor != nullptr)
        Run_Hooks.setCursor(0);
    // Nothing carries past the game's end.
    for (CInstance *carried : g_carried)
        delete carried;
    g_carried.clear();
}

void Run_SetCurrentRoom(CRoom *room) {
    Run_Room = room;
    // Keeps Run_Room and the instance module's active list in step. Callers set the room through
    // here so the two never differ.
    Instance_SetActiveList(room != nullptr ? &room->active : nullptr);
}

void Run_GotoRoom(int index, bool gameStart) {
    // Clears the pending code first, so a change requested by the events below is seen afresh
    // after them.
    Run_NewRoom = kRoomNone;
    Call(Run_Hooks.clearInput);
    Call(Run_Hooks.clearEffects);
    if (index < 0)
        return; // no room to enter: an empty room order
    // The slot table grows when an index lies past its end, for example one set directly by a
    // script.
    if (size_t(index) >= Run_StoredRooms.size())
        Run_StoredRooms.resize(size_t(index) + 1, nullptr);
    Run_RoomIndex = index;
    CRoom *room = Run_StoredRooms[size_t(index)];
    bool fresh = room == nullptr;
    if (fresh) {
        room = new CRoom();
        Run_StoredRooms[size_t(index)] = room;
        Run_SetCurrentRoom(room);
        // A fresh room is made current before its data is copied in, so the active list already
        // points at it while it fills.
        room->CopyFrom(Room_Data(index), true);
    } else {
        Run_SetCurrentRoom(room);
        // A kept persistent room had its instances unlinked and taken out of Instance_Hash when it
        // ended, and they are linked and registered again here.
        for (CInstance *instance = room->active.head; instance != nullptr; instance = instance->next) {
            instance->LinkToObject();
            Instance_Hash.Insert(instance->id, instance);
        }
    }
    Call(Run_Hooks.updateScreenSize);
    // Carried instances are placed before the start instances are created, so a start instance
    // whose id a carried one replaced is skipped.
    PlaceCarried();
    if (fresh)
        CreateStartInstances();
    RemoveDeleted();
    if (gameStart) {
        PerformEvent_All(kEventOther, kOtherGameStart);
        RemoveDeleted();
    }
    // The room's creation code runs only on a first entry, after the game start event and before
    // the room start event.
    if (fresh && room->code != nullptr) {
        // The creation code runs for a stand-in that no list holds.
        auto *stand = new CInstance(0, 0, 0, 0, false);
        RunCode(stand, room->code);
        delete stand;
    }
    PerformEvent_All(kEventOther, kOtherRoomStart);
    RemoveDeleted();
    // The room is drawn on entry only if none of the events asked for another change.
    if (Run_NewRoom == kRoomNone && Run_DrawEventEnabled != 0)
        Call(Run_Hooks.drawRoom);
}

void Run_EndRoom(bool gameEnd) {
    if (Run_Room == nullptr)
        return;
    RemoveDeleted();
    // The pending code is saved here and restored after the events, so the change that ended the
    // room still stands.
    int32_t pending = Run_NewRoom;
    Run_NewRoom = kRoomNone; // so that these events run in full
    PerformEvent_All(kEventOther, kOtherRoomEnd);
    RemoveDeleted();
    if (gameEnd) {
        PerformEvent_All(kEventOther, kOtherGameEnd);
        RemoveDeleted();
    }
    Run_NewRoom = pending;
    Call(Run_Hooks.clearVirtualKeys);

    g_carried.clear();
    g_carried.reserve(10);
    // At game end nothing is carried. Otherwise each live, active, persistent instance is copied
    // into g_carried and marked for deletion, so RemoveDeleted drops the original from this room.
    if (!gameEnd) {
        for (CInstance *instance = Run_Room->active.head; instance != nullptr; instance = instance->next) {
            if (instance->persistent == 0 || instance->markedForDeletion != 0 || instance->deactivated != 0)
                continue;
            auto *copy = new CInstance(instance->x, instance->y, instance->id, instance->objectIndex, false);
            copy->CopyFrom(*instance, false);
            g_carried.push_back(copy);
            instance->markedForDeletion = 1;
        }
    }
    RemoveDeleted();

    CRoom *room = Run_Room;
    // A persistent room stays in its slot. Its remaining live, active instances leave their
    // objects and Instance_Hash but stay in its list, and Run_GotoRoom links them back on return.
    if (room->persistent && !gameEnd) {
        for (CInstance *instance = room->active.head; instance != nullptr; instance = instance->next) {
            if (instance->markedForDeletion != 0 || instance->deactivated != 0 || instance->persistent != 0)
                continue;
            instance->UnlinkFromObject();
            Instance_Hash.DeleteInstance(instance);
        }
        Run_SetCurrentRoom(nullptr);
        return;
    }
    Run_SetCurrentRoom(nullptr);
    // The slot is cleared only when it holds this very room, and the room is then deleted, so a
    // later visit builds it fresh from Room_Data.
    if (Run_RoomIndex >= 0 && size_t(Run_RoomIndex) < Run_StoredRooms.size() &&
        Run_StoredRooms[size_t(Run_RoomIndex)] == room)
        Run_StoredRooms[size_t(Run_RoomIndex)] = nullptr;
    delete room;
}

void Run_ChangeRoom(int index) {
    // The old room must end first: its persistent instances go into g_carried, which Run_GotoRoom
    // then places in the new room.
    Run_EndRoom(false);
    Run_GotoRoom(index, false);
}
