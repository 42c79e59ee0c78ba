// What the tests see of the fake Steam client library: its state, which they set before and
// read after the runner's calls. The library exports it as FakeSteam_State.
#pragma once

#include "Files/Steam/Steam_Api.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct FakeBoard {
    SteamLeaderboardHandle handle = 0;
    std::vector<LeaderboardEntry_t> entries;
};

struct FakeSteamState {
    // Set by the test.
    bool initSucceeds = true;
    bool loggedOn = true;
    bool overlayEnabled = true;
    bool storeSucceeds = true;
    bool statsArrive = true; // RequestCurrentStats answers with a received record
    int32_t shareResult = 1; // result code of every share
    int32_t publishResult = 1;
    int failUploads = 0;        // uploads answered without success before one succeeds
    bool ioFailureNext = false; // the next call result reports an I/O failure
    uint32_t appId = 480;
    SteamUserId userId = 0;
    uint32_t nextScreenshot = 1;
    int32_t quotaTotal = 1000, quotaAvailable = 600;
    std::string persona = "Player One";
    std::map<SteamUserId, std::string> friends;
    std::map<std::string, std::string> files; // the cloud
    std::map<std::string, FakeBoard> boards;

    // Kept by the library.
    bool running = false;
    bool screenshotsHooked = false;
    ISteamClientApi::WarningHook warningHook = nullptr;
    std::vector<std::string> calls; // the operations called, as "Name arg, arg"
    std::map<std::string, int32_t> intStats;
    std::map<std::string, float> floatStats;
    std::map<std::string, bool> achievements;
    int registeredCallbacks = 0;
    int registeredCallResults = 0;
};

extern "C" FakeSteamState *FakeSteam_State();
// Queues a plain callback's record for the next SteamAPI_RunCallbacks.
extern "C" void FakeSteam_Post(int id, const void *record, int size);
// Clears everything the library keeps and the settings (after a test).
extern "C" void FakeSteam_Reset();
