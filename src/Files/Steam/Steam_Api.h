// The Steam client library as this runner sees it: the entry points it resolves by name, the
// interfaces they return, the result records of the callbacks it registers and the callback
// objects the library calls back. All of it is declared here in the runner's own terms; a
// library that the runner loads implements exactly these shapes.
#pragma once

#include <cstdint>

using SteamCallHandle = uint64_t; // an asynchronous call under way, 0 for none
using SteamLeaderboardHandle = uint64_t;
using SteamEntriesHandle = uint64_t; // a downloaded set of leaderboard entries
using SteamUserId = uint64_t;

// The library's file name; it is loaded by name from the library search path.
constexpr const char kSteamLibraryName[] = "libsteam_api.so";

// Result codes the runner looks at.
constexpr int32_t kSteamResultOK = 1;
// Any other code is simply not OK to the runner; only these two values are named.
constexpr int32_t kSteamResultInvalidParam = 8; // some stats failed to validate

// Callback ids.
constexpr int kGameOverlayActivatedId = 331;
// Each id goes with the record of the same name below: a callback registered under an id is handed
// a record of that shape, and RecordSize reports its size.
constexpr int kScreenshotRequestedId = 2302;
constexpr int kUserStatsReceivedId = 1101;
constexpr int kUserStatsStoredId = 1102;
constexpr int kUserAchievementStoredId = 1103;
constexpr int kLeaderboardFindResultId = 1104;
constexpr int kLeaderboardScoresDownloadedId = 1105;
constexpr int kLeaderboardScoreUploadedId = 1106;
constexpr int kRemoteStorageFileShareResultId = 1307;
constexpr int kRemoteStoragePublishFileResultId = 1309;

// Result records.
struct GameOverlayActivated_t {
    // Member order and types set the layout the library writes into, so reordering or resizing a
    // member in any record breaks every read of it. Here a nonzero byte means the overlay is
    // shown.
    uint8_t active;
};
struct ScreenshotRequested_t {
    // The runner reads nothing from this record; the member only gives the struct a size.
    uint8_t unused;
};
struct UserStatsReceived_t {
    uint64_t gameId;
    // Compared with the result codes above, such as kSteamResultOK.
    int32_t result;
};
struct UserStatsStored_t {
    uint64_t gameId;
    int32_t result;
};
struct UserAchievementStored_t {
    uint64_t gameId;
    // A fixed buffer of 128 bytes inside the record, not a pointer.
    char name[128];
};
struct LeaderboardFindResult_t {
    SteamLeaderboardHandle board;
    // Nonzero when the board exists; board is the handle later leaderboard calls take.
    uint8_t found;
};
struct LeaderboardScoresDownloaded_t {
    SteamLeaderboardHandle board;
    // Entries are read one at a time from this handle with GetDownloadedLeaderboardEntry, for
    // indices 0 to count - 1.
    SteamEntriesHandle entries;
    int32_t count;
};
struct LeaderboardScoreUploaded_t {
    // The byte comes before the 64-bit handle, so the struct's padding follows the usual alignment
    // rules; the library must lay it out the same way.
    uint8_t success;
    SteamLeaderboardHandle board;
    int32_t score;
};
struct RemoteStorageFileShareResult_t {
    int32_t result;
    uint64_t file;
};
struct RemoteStoragePublishFileResult_t {
    int32_t result;
    uint64_t publishedFile;
};
// One downloaded leaderboard entry.
struct LeaderboardEntry_t {
    SteamUserId user;
    int32_t globalRank;
    int32_t score;
    // Per-entry detail values are fetched separately, into the buffer
    // GetDownloadedLeaderboardEntry takes.
    int32_t details;
};

// What the library calls back, from inside SteamAPI_RunCallbacks only. A plain callback gets
// the one-argument Run; a call result gets the three-argument form with its own handle.
class CCallbackBase {
public:
    // The three-argument form carries the handle of the asynchronous call; CCallResult compares it
    // with its own and ignores any other.
    virtual void Run(void *record, bool ioFailure, SteamCallHandle call) = 0;
    virtual void Run(void *record) = 0;
    // Answers sizeof the record type the derived callback was made for.
    virtual int RecordSize() = 0;

    // Only bit 0 is used, as kCallbackRegistered; the derived classes set and clear it around
    // registration.
    uint8_t flags = 0; // bit 0: registered
    int id = 0;

protected:
    // The destructor is protected and not virtual, so a callback is never deleted through a
    // CCallbackBase pointer; its owner destroys the derived object directly.
    ~CCallbackBase() = default;
};
constexpr uint8_t kCallbackRegistered = 1;

// The interfaces.
class ISteamClientApi {
public:
    using WarningHook = void (*)(int severity, const char *text);
    // The runner installs a hook that prints the text to the debug console and ignores the
    // severity.
    virtual void SetWarningMessageHook(WarningHook hook) = 0;

protected:
    // The library owns the interface objects; the protected destructor keeps the runner from
    // deleting them.
    ~ISteamClientApi() = default;
};

class ISteamFriendsApi {
public:
    // The returned text belongs to the library.
    virtual const char *GetPersonaName() = 0;
    virtual const char *GetFriendPersonaName(SteamUserId user) = 0;
    virtual void ActivateGameOverlay(const char *dialog) = 0;

protected:
    ~ISteamFriendsApi() = default;
};

class ISteamUtilsApi {
public:
    virtual uint32_t GetAppID() = 0;
    virtual bool IsOverlayEnabled() = 0;

protected:
    ~ISteamUtilsApi() = default;
};

class ISteamUserApi {
public:
    virtual bool BLoggedOn() = 0;
    virtual SteamUserId GetSteamID() = 0;

protected:
    ~ISteamUserApi() = default;
};

class ISteamScreenshotsApi {
public:
    virtual void HookScreenshots(bool hook) = 0;
    // The thumbnail may be null, as Steam_SendScreenshot passes it. The answer is a 32-bit handle
    // from the library.
    virtual uint32_t AddScreenshotToLibrary(const char *path, const char *thumbnail, int width,
                                            int height) = 0;

protected:
    ~ISteamScreenshotsApi() = default;
};

class ISteamRemoteStorageApi {
public:
    virtual bool FileWrite(const char *name, const void *data, int32_t size) = 0;
    // Reads up to size bytes into data and answers the count it reports.
    virtual int32_t FileRead(const char *name, void *data, int32_t size) = 0;
    virtual bool FileForget(const char *name) = 0;
    virtual bool FileDelete(const char *name) = 0;
    // Answers 0 when no call was started.
    virtual SteamCallHandle FileShare(const char *name) = 0;
    virtual bool SetSyncPlatforms(const char *name, uint32_t platforms) = 0;
    virtual bool FileExists(const char *name) = 0;
    virtual bool FilePersisted(const char *name) = 0;
    virtual int32_t GetFileSize(const char *name) = 0;
    // Both values come back through the pointers.
    virtual bool GetQuota(int32_t *total, int32_t *available) = 0;
    virtual bool IsCloudEnabledForAccount() = 0;
    virtual bool IsCloudEnabledForApp() = 0;
    virtual SteamCallHandle PublishWorkshopFile(const char *file, const char *preview, uint32_t appId,
                                                const char *title, const char *description, int visibility,
                                                const char *const *tags, int fileType) = 0;

protected:
    ~ISteamRemoteStorageApi() = default;
};

class ISteamUserStatsApi {
public:
    virtual bool RequestCurrentStats() = 0;
    virtual bool GetStat(const char *name, int32_t *value) = 0;
    // The overloads are chosen by argument type: an int32_t or a float selects its own version,
    // and a plain double argument matches neither exactly and is ambiguous, so callers convert
    // first.
    virtual bool GetStat(const char *name, float *value) = 0;
    virtual bool SetStat(const char *name, int32_t value) = 0;
    virtual bool SetStat(const char *name, float value) = 0;
    virtual bool UpdateAvgRateStat(const char *name, float countThisSession, double sessionLength) = 0;
    virtual bool GetAchievement(const char *name, bool *achieved) = 0;
    virtual bool SetAchievement(const char *name) = 0;
    virtual bool ClearAchievement(const char *name) = 0;
    virtual bool StoreStats() = 0;
    virtual bool ResetAllStats(bool achievementsToo) = 0;
    virtual SteamCallHandle FindOrCreateLeaderboard(const char *name, int sortMethod, int displayType) = 0;
    virtual SteamCallHandle FindLeaderboard(const char *name) = 0;
    virtual const char *GetLeaderboardName(SteamLeaderboardHandle board) = 0;
    virtual SteamCallHandle DownloadLeaderboardEntries(SteamLeaderboardHandle board, int requestType,
                                                       int start, int end) = 0;
    // At most detailsMax detail values are written to details.
    virtual bool GetDownloadedLeaderboardEntry(SteamEntriesHandle entries, int index,
                                               LeaderboardEntry_t *entry, int32_t *details,
                                               int detailsMax) = 0;
    // details points at detailCount values that are sent with the score.
    virtual SteamCallHandle UploadLeaderboardScore(SteamLeaderboardHandle board, int method, int32_t score,
                                                   const int32_t *details, int detailCount) = 0;

protected:
    ~ISteamUserStatsApi() = default;
};

// The entry points, resolved by name in this order.
struct SteamEntryPoints {
    // The members are read and written by index through a void-pointer view, so their order must
    // stay the same as kSteamEntryPointNames.
    bool (*SteamAPI_Init)();
    void (*SteamAPI_RunCallbacks)();
    void (*SteamAPI_Shutdown)();
    ISteamClientApi *(*SteamClient)();
    ISteamFriendsApi *(*SteamFriends)();
    ISteamRemoteStorageApi *(*SteamRemoteStorage)();
    ISteamScreenshotsApi *(*SteamScreenshots)();
    ISteamUserApi *(*SteamUser)();
    ISteamUserStatsApi *(*SteamUserStats)();
    ISteamUtilsApi *(*SteamUtils)();
    void (*SteamAPI_RegisterCallback)(CCallbackBase *callback, int id);
    void (*SteamAPI_UnregisterCallback)(CCallbackBase *callback);
    // A call result is registered against one call handle, not against a callback id.
    void (*SteamAPI_RegisterCallResult)(CCallbackBase *callback, SteamCallHandle call);
    void (*SteamAPI_UnregisterCallResult)(CCallbackBase *callback, SteamCallHandle call);
};
// The entry points' names, in the order above.
constexpr const char *kSteamEntryPointNames[] = {"SteamAPI_Init",
                                                 "SteamAPI_RunCallbacks",
                                                 "SteamAPI_Shutdown",
                                                 "SteamClient",
                                                 "SteamFriends",
                                                 "SteamRemoteStorage",
                                                 "SteamScreenshots",
                                                 "SteamUser",
                                                 "SteamUserStats",
                                                 "SteamUtils",
                                                 "SteamAPI_RegisterCallback",
                                                 "SteamAPI_UnregisterCallback",
                                                 "SteamAPI_RegisterCallResult",
                                                 "SteamAPI_UnregisterCallResult"};
// Both sides are 14 pointers, so the sizes match only when the member count equals the name count
// and function pointers are as wide as character pointers.
static_assert(sizeof(SteamEntryPoints) == sizeof kSteamEntryPointNames);
