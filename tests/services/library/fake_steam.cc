// A fake Steam client library for the tests: the entry points and interfaces the runner
// resolves, over an in-memory cloud, stats and leaderboards. Asynchronous answers are queued and
// delivered by SteamAPI_RunCallbacks. Built twice: whole, and (FAKE_STEAM_PARTIAL) without two
// of its entry points.
#include "FakeSteam.h"

#include <cstring>
#include <deque>
#include <memory>

// Entry points get C linkage and default visibility, so they can be found by their plain names
// even when the rest of the library is built with hidden symbols.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The one state every interface reads its settings from and writes its records into; the tests
// reach it through FakeSteam_State, and FakeSteam_Reset replaces it whole.
FakeSteamState g_state;

// A plain callback listener: the object to run and the callback id it waits for. Nothing stops one
// object from being registered under several ids.
struct Registered {
    CCallbackBase *callback;
    int id;
};
std::vector<Registered> g_callbacks;
// A one-shot wait for the answer to one call handle; SteamAPI_RunCallbacks removes it when it
// delivers that answer.
struct PendingResult {
    CCallbackBase *callback;
    SteamCallHandle call;
};
std::vector<PendingResult> g_callResults;

// One answer waiting for SteamAPI_RunCallbacks. isCallResult says whether id or call is the field
// that counts, and record holds a byte copy of the answer struct that Run is handed.
struct Queued {
    bool isCallResult;
    int id;               // a plain callback's id
    SteamCallHandle call; // a call result's handle
    bool ioFailure;
    std::vector<uint8_t> record;
};
std::deque<Queued> g_queue;
// Handles start at 100 and only grow. FakeSteam_Reset does not rewind them, so handles stay
// distinct across tests.
SteamCallHandle g_nextCall = 100;

// Queues a call result under a fresh handle and returns that handle, so the caller can register
// against it before the next SteamAPI_RunCallbacks delivers it. A pending ioFailureNext is taken
// by this answer and cleared, so it marks exactly one call result. For example, the first answer
// gets handle 100 and the next gets 101.
template <typename Record> SteamCallHandle Answer(const Record &record) {
    Queued q{true, 0, g_nextCall++, g_state.ioFailureNext, {}};
    g_state.ioFailureNext = false;
    // The record is copied as raw bytes, so one queue can hold every record type.
    q.record.resize(sizeof record);
    std::memcpy(q.record.data(), &record, sizeof record);
    g_queue.push_back(std::move(q));
    // q has been moved into the queue, so the handle is read back from the queued copy.
    return g_queue.back().call;
}

// Goes through the exported FakeSteam_Post, so records raised by the interfaces and records posted
// by the tests share one queue and one order.
template <typename Record> void Post(int id, const Record &record) {
    FakeSteam_Post(id, &record, int(sizeof record));
}

// Appends to calls, so tests can assert on the exact operations and their arguments, in the order
// they were made.
void Note(const std::string &call) {
    g_state.calls.push_back(call);
}

class Client final : public ISteamClientApi {
public:
    void SetWarningMessageHook(WarningHook hook) override { g_state.warningHook = hook; }
};

class Friends final : public ISteamFriendsApi {
public:
    const char *GetPersonaName() override { return g_state.persona.c_str(); }
    // operator[] inserts an empty name for an unknown user, so such a user answers "" and from
    // then on is present in friends.
    const char *GetFriendPersonaName(SteamUserId user) override { return g_state.friends[user].c_str(); }
    void ActivateGameOverlay(const char *dialog) override {
        Note(std::string("ActivateGameOverlay ") + dialog);
    }
};

class Utils final : public ISteamUtilsApi {
public:
    uint32_t GetAppID() override { return g_state.appId; }
    bool IsOverlayEnabled() override { return g_state.overlayEnabled; }
};

class User final : public ISteamUserApi {
public:
    bool BLoggedOn() override { return g_state.loggedOn; }
    SteamUserId GetSteamID() override { return g_state.userId; }
};

class Screenshots final : public ISteamScreenshotsApi {
public:
    void HookScreenshots(bool hook) override { g_state.screenshotsHooked = hook; }
    // The description argument is ignored, and every screenshot answers the same nextScreenshot
    // value.
    uint32_t AddScreenshotToLibrary(const char *path, const char *, int width, int height) override {
        Note("AddScreenshotToLibrary " + std::string(path) + ", " + std::to_string(width) + ", " +
             std::to_string(height));
        return g_state.nextScreenshot;
    }
};

class RemoteStorage final : public ISteamRemoteStorageApi {
public:
    bool FileWrite(const char *name, const void *data, int32_t size) override {
        // The note is taken before the checks, so a refused write still shows up in calls.
        Note("FileWrite " + std::string(name) + ", " + std::to_string(size));
        // A negative size, or the name "refused", fails without touching the cloud.
        if (size < 0 || std::strcmp(name, "refused") == 0)
            return false;
        // assign replaces any earlier contents of that file entirely.
        g_state.files[name].assign(static_cast<const char *>(data), size_t(size));
        return true;
    }
    int32_t FileRead(const char *name, void *data, int32_t size) override {
        auto it = g_state.files.find(name);
        if (it == g_state.files.end())
            return 0;
        // Copies at most size bytes: a 10-byte file read with size 4 gives 4. A missing file reads
        // 0 bytes.
        const int32_t n = std::min<int32_t>(size, int32_t(it->second.size()));
        std::memcpy(data, it->second.data(), size_t(n));
        return n;
    }
    // Only records the call; the file stays in the cloud.
    bool FileForget(const char *name) override {
        Note("FileForget " + std::string(name));
        return true;
    }
    // Answers false when no file had that name.
    bool FileDelete(const char *name) override { return g_state.files.erase(name) != 0; }
    SteamCallHandle FileShare(const char *name) override {
        Note("FileShare " + std::string(name));
        // The queued share answer carries shareResult and 1.
        return Answer(RemoteStorageFileShareResult_t{g_state.shareResult, 1});
    }
    bool SetSyncPlatforms(const char *name, uint32_t platforms) override {
        Note("SetSyncPlatforms " + std::string(name) + ", " + std::to_string(platforms));
        return true;
    }
    bool FileExists(const char *name) override { return g_state.files.count(name) != 0; }
    // Answers exactly as FileExists does: a file is persisted whenever it is in the cloud.
    bool FilePersisted(const char *name) override { return g_state.files.count(name) != 0; }
    int32_t GetFileSize(const char *name) override {
        auto it = g_state.files.find(name);
        return it != g_state.files.end() ? int32_t(it->second.size()) : 0;
    }
    bool GetQuota(int32_t *total, int32_t *available) override {
        *total = g_state.quotaTotal;
        *available = g_state.quotaAvailable;
        return true;
    }
    bool IsCloudEnabledForAccount() override { return true; }
    // Both cloud answers are fixed: enabled for the account, disabled for the app.
    bool IsCloudEnabledForApp() override { return false; }
    SteamCallHandle PublishWorkshopFile(const char *file, const char *preview, uint32_t appId,
                                        const char *title, const char *description, int, const char *const *,
                                        int) override {
        // The preview is quoted, so an empty preview shows up as '' in the note. Tags and
        // visibility are ignored.
        Note("PublishWorkshopFile " + std::string(file) + ", '" + preview + "', " + std::to_string(appId) +
             ", " + title + ", " + description);
        // The queued publish answer carries publishResult and 77.
        return Answer(RemoteStoragePublishFileResult_t{g_state.publishResult, 77});
    }
};

class UserStats final : public ISteamUserStatsApi {
public:
    // Answers true even when statsArrive is false; in that case no received record is queued, so
    // whatever waits for one keeps waiting.
    bool RequestCurrentStats() override {
        if (g_state.statsArrive)
            Post(kUserStatsReceivedId, UserStatsReceived_t{g_state.appId, 1});
        return true;
    }
    // Only stats set by the test or by SetStat are found. On a miss, *value is left untouched and
    // the answer is false.
    bool GetStat(const char *name, int32_t *value) override {
        auto it = g_state.intStats.find(name);
        if (it == g_state.intStats.end())
            return false;
        *value = it->second;
        return true;
    }
    // Float stats are kept apart from int stats, so an int stat of the same name is not found
    // here.
    bool GetStat(const char *name, float *value) override {
        auto it = g_state.floatStats.find(name);
        if (it == g_state.floatStats.end())
            return false;
        *value = it->second;
        return true;
    }
    bool SetStat(const char *name, int32_t value) override {
        g_state.intStats[name] = value;
        return true;
    }
    bool SetStat(const char *name, float value) override {
        g_state.floatStats[name] = value;
        return true;
    }
    bool UpdateAvgRateStat(const char *name, float count, double length) override {
        // Stores count divided by length as a float stat: count 3 over length 2.0 stores 1.5.
        g_state.floatStats[name] = float(count / length);
        return true;
    }
    bool GetAchievement(const char *name, bool *achieved) override {
        auto it = g_state.achievements.find(name);
        if (it == g_state.achievements.end())
            return false;
        *achieved = it->second;
        return true;
    }
    bool SetAchievement(const char *name) override {
        // The name "unknown" is refused; any other name becomes achieved.
        if (std::strcmp(name, "unknown") == 0)
            return false;
        g_state.achievements[name] = true;
        return true;
    }
    bool ClearAchievement(const char *name) override {
        // Creates the entry if needed, so GetAchievement then answers true with the value false.
        g_state.achievements[name] = false;
        return true;
    }
    bool StoreStats() override {
        Note("StoreStats");
        // The stored record is queued only on success, but the note is taken either way.
        if (g_state.storeSucceeds)
            Post(kUserStatsStoredId, UserStatsStored_t{g_state.appId, 1});
        return g_state.storeSucceeds;
    }
    bool ResetAllStats(bool achievementsToo) override {
        // Only records the call, and always answers false.
        Note(achievementsToo ? "ResetAllStats true" : "ResetAllStats false");
        return false;
    }
    SteamCallHandle FindOrCreateLeaderboard(const char *name, int sortMethod, int displayType) override {
        Note("FindOrCreateLeaderboard " + std::string(name) + ", " + std::to_string(sortMethod) + ", " +
             std::to_string(displayType));
        FakeBoard &board = g_state.boards[name];
        // A board gets its handle the first time it is seen, including a board the test prefilled
        // with handle 0. The handle is 1000 plus the number of boards after insertion, so the
        // first board gets 1001 and the second 1002; after that the handle never changes.
        if (board.handle == 0)
            board.handle = 1000 + g_state.boards.size();
        return Answer(LeaderboardFindResult_t{board.handle, 1});
    }
    // Does not create a board. A missing name answers handle 0 with the found flag 0.
    SteamCallHandle FindLeaderboard(const char *name) override {
        Note("FindLeaderboard " + std::string(name));
        auto it = g_state.boards.find(name);
        return Answer(LeaderboardFindResult_t{it != g_state.boards.end() ? it->second.handle : 0,
                                              uint8_t(it != g_state.boards.end() ? 1 : 0)});
    }
    const char *GetLeaderboardName(SteamLeaderboardHandle handle) override {
        for (const auto &[name, board] : g_state.boards)
            if (board.handle == handle)
                return name.c_str();
        // An unknown handle gives "", so the notes of the download and upload calls then carry an
        // empty name.
        return "";
    }
    SteamCallHandle DownloadLeaderboardEntries(SteamLeaderboardHandle handle, int type, int start,
                                               int end) override {
        Note("DownloadLeaderboardEntries " + std::string(GetLeaderboardName(handle)) + ", " +
             std::to_string(type) + ", " + std::to_string(start) + ", " + std::to_string(end));
        int32_t count = 0;
        for (const auto &[name, board] : g_state.boards)
            if (board.handle == handle)
                count = int32_t(board.entries.size());
        // type, start and end appear only in the note. The count is every entry of the board, and
        // the entries handle equals the board handle, which is how GetDownloadedLeaderboardEntry
        // finds the board again.
        return Answer(LeaderboardScoresDownloaded_t{handle, handle, count});
    }
    bool GetDownloadedLeaderboardEntry(SteamEntriesHandle entries, int index, LeaderboardEntry_t *entry,
                                       int32_t *, int) override {
        // Fails when no board has that handle, or once index reaches the board's entry count.
        for (const auto &[name, board] : g_state.boards)
            if (board.handle == entries && index < int(board.entries.size())) {
                *entry = board.entries[size_t(index)];
                return true;
            }
        return false;
    }
    SteamCallHandle UploadLeaderboardScore(SteamLeaderboardHandle handle, int method, int32_t score,
                                           const int32_t *, int) override {
        Note("UploadLeaderboardScore " + std::string(GetLeaderboardName(handle)) + ", " +
             std::to_string(method) + ", " + std::to_string(score));
        // failUploads counts down: with 2, the first two uploads answer failure and the third
        // succeeds.
        const bool success = g_state.failUploads == 0;
        if (!success)
            g_state.failUploads--;
        return Answer(LeaderboardScoreUploaded_t{uint8_t(success ? 1 : 0), handle, score});
    }
};

// Each interface is a single static object, so the accessors below return the same pointer on
// every call.
Client g_client;
Friends g_friends;
Utils g_utils;
User g_user;
#ifndef FAKE_STEAM_PARTIAL // the partial library lacks the screenshots interface
Screenshots g_screenshots;
#endif
RemoteStorage g_storage;
UserStats g_stats;

} // namespace

EXPORT FakeSteamState *FakeSteam_State() {
    return &g_state;
}

// Copies size bytes right away, so the caller's record may go out of scope as soon as this
// returns.
EXPORT void FakeSteam_Post(int id, const void *record, int size) {
    Queued q{false, id, 0, false, {}};
    q.record.assign(static_cast<const uint8_t *>(record), static_cast<const uint8_t *>(record) + size);
    g_queue.push_back(std::move(q));
}

// Also drops every listener and queued answer, so nothing registered or queued by an earlier test
// can run in the next one.
EXPORT void FakeSteam_Reset() {
    g_state = FakeSteamState{};
    g_callbacks.clear();
    g_callResults.clear();
    g_queue.clear();
}

EXPORT bool SteamAPI_Init() {
    // running mirrors initSucceeds; a failed init leaves running false.
    g_state.running = g_state.initSucceeds;
    return g_state.initSucceeds;
}

EXPORT void SteamAPI_RunCallbacks() {
    // The queue is swapped out first, so records that handlers queue during this pass wait for the
    // next call instead of running now.
    std::deque<Queued> now;
    now.swap(g_queue);
    for (Queued &q : now) {
        if (!q.isCallResult) {
            // Listeners are copied, so a handler that registers or unregisters during Run cannot
            // disturb the loop.
            std::vector<Registered> listeners = g_callbacks;
            for (const Registered &r : listeners)
                if (r.id == q.id)
                    r.callback->Run(q.record.data());
            continue;
        }
        // Only the first registration waiting on the handle is run. An answer that nobody waits
        // for is dropped.
        for (size_t i = 0; i < g_callResults.size(); ++i)
            if (g_callResults[i].call == q.call) {
                CCallbackBase *callback = g_callResults[i].callback;
                // The registration is removed before Run, so the handler may register again
                // without being run twice.
                g_callResults.erase(g_callResults.begin() + long(i));
                // The count falls on delivery, so tests see 0 once every awaited answer has
                // arrived.
                g_state.registeredCallResults--;
                callback->Run(q.record.data(), q.ioFailure, q.call);
                break;
            }
    }
}

EXPORT void SteamAPI_Shutdown() {
    // Only clears running; registrations and queued answers stay.
    g_state.running = false;
}

EXPORT ISteamClientApi *SteamClient() {
    return &g_client;
}
EXPORT ISteamFriendsApi *SteamFriends() {
    return &g_friends;
}
EXPORT ISteamRemoteStorageApi *SteamRemoteStorage() {
    return &g_storage;
}
#ifndef FAKE_STEAM_PARTIAL
EXPORT ISteamScreenshotsApi *SteamScreenshots() {
    return &g_screenshots;
}
#endif
EXPORT ISteamUserApi *SteamUser() {
    return &g_user;
}
EXPORT ISteamUserStatsApi *SteamUserStats() {
    return &g_stats;
}
EXPORT ISteamUtilsApi *SteamUtils() {
    return &g_utils;
}

EXPORT void SteamAPI_RegisterCallback(CCallbackBase *callback, int id) {
    // Duplicates are not checked for; each call adds a listener and raises the count.
    g_callbacks.push_back({callback, id});
    g_state.registeredCallbacks++;
}

EXPORT void SteamAPI_UnregisterCallback(CCallbackBase *callback) {
    // Removes only the first entry for that object, whatever its id.
    for (size_t i = 0; i < g_callbacks.size(); ++i)
        if (g_callbacks[i].callback == callback) {
            g_callbacks.erase(g_callbacks.begin() + long(i));
            g_state.registeredCallbacks--;
            return;
        }
}

EXPORT void SteamAPI_RegisterCallResult(CCallbackBase *callback, SteamCallHandle call) {
    g_callResults.push_back({callback, call});
    g_state.registeredCallResults++;
}

#ifndef FAKE_STEAM_PARTIAL
EXPORT void SteamAPI_UnregisterCallResult(CCallbackBase *callback, SteamCallHandle call) {
    for (size_t i = 0; i < g_callResults.size(); ++i)
        if (g_callResults[i].callback == callback && g_callResults[i].call == call) {
            g_callResults.erase(g_callResults.begin() + long(i));
            g_state.registeredCallResults--;
            return;
        }
}
#endif
