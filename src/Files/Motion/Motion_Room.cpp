// Room changes, game end and restart: requests through the pending room code, which the main
// loop acts on after the step.
#include "Files/Code/Code_Error.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Pending.h"
#include "Files/Run/Variable_BuiltIn.h"

#include <algorithm>
#include <charconv>
#include <cstring>

// Run_NewRoom is set before the check, so a missing room ends with kRoomErrorStop in its place.
// The transition kind is reset on every call.
void Room_Goto(int room) {
    Run_NewRoom = room;
    Run_Variables.transitionKind = 0;
    if (!Room_Exists(room)) {
        Error_Runtime(Run_MessageWithNumber("Unexisting room number: ", room), true);
        Run_NewRoom = kRoomErrorStop;
    }
}

void Room_Restart() {
    // Restarting re-enters the current room through the same existence check.
    Room_Goto(Run_RoomIndex);
}

// At the first room there is no previous one; it stops with an error rather than wrapping around.
void Room_GotoPrevious() {
    if (Run_RoomIndex == Room_First()) {
        Error_Runtime("Moving to previous room before the first room.", true);
        Run_NewRoom = kRoomErrorStop;
        return;
    }
    Room_Goto(Room_Previous(Run_RoomIndex));
}

void Room_GotoNext() {
    if (Run_RoomIndex == Room_Last()) {
        Error_Runtime("Moving to next room after the last room.", true);
        Run_NewRoom = kRoomErrorStop;
        return;
    }
    Room_Goto(Room_Next(Run_RoomIndex));
}

void Room_GotoNextFromCode() {
    Room_GotoNext();
}

// -1 for a room that does not exist or has no neighbour in that direction.
int Room_PreviousOf(int room) {
    return !Room_Exists(room) || room == Room_First() ? -1 : Room_Previous(room);
}

int Room_NextOf(int room) {
    return !Room_Exists(room) || room == Room_Last() ? -1 : Room_Next(room);
}

void Game_End() {
    Run_NewRoom = kRoomEndGame;
}

void Game_Restart() {
    Run_NewRoom = kRoomRestart;
}

// Text beyond 1000 characters is cut, so the 24 bytes left hold any int64 (at most 20 characters)
// and the terminator. The result lives in one static buffer that the next call overwrites.
const char *Run_MessageWithNumber(const char *text, int64_t number) {
    static char buffer[1024];
    size_t length = std::min(std::strlen(text), sizeof buffer - 24);
    std::memcpy(buffer, text, length);
    char *end = std::to_chars(buffer + length, buffer + sizeof buffer - 1, number).ptr;
    *end = '\0';
    return buffer;
}
