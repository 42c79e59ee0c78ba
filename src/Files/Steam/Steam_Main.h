// The Steam layer: started once while the builtins are registered when the game header names a
// Steam app, pumped once per step, shut down at the end. Every operation answers a real (1 or 0
// for success, -1 for a failed download or screenshot) and logs its failures; none stops the game.
// The steam_* builtins call the operations only while Steam_IsInitialised answers true.
#pragma once

#include "Files/Steam/Steam_Api.h"

#include <cstdint>

// Start-up, step and shutdown.
void Steam_Init();
void Steam_Tick();
void Steam_Shutdown();
bool Steam_IsInitialised();
void Steam_InitFunctions(); // starts Steam, then registers the steam_* builtins

// The loaded library's entry points; valid while Steam runs.
const SteamEntryPoints &Steam_Api();
// Where the library is looked for; tests point this at their own library. Null restores the
// library's own file name.
void Steam_SetLibraryPath(const char *path);
#ifdef RUNNER_TESTING
void Steam_ResetForTests(); // shut down, and a failed start may be tried again
#endif

// Overlay, screenshots and the user.
double Steam_ActivateOverlay(int index);
const char *Steam_GetPersonaName(); // owned by the library
double Steam_IsOverlayEnabled();
double Steam_IsOverlayActivated();
double Steam_IsScreenshotRequested();
double Steam_SendScreenshot(const char *fileName, double width, double height);
double Steam_IsUserLoggedOn();
double Steam_GetUserSteamID();

// Cloud files.
void Steam_RemoteStorageInit();
void Steam_RemoteStorageShutdown();
double Steam_IsCloudEnabledForApp();
double Steam_IsCloudEnabledForAccount();
double Steam_FilePersisted(const char *name);
double Steam_FileExists(const char *name);
double Steam_FileDelete(const char *name);
double Steam_FileSize(const char *name);
double Steam_GetQuotaTotal();
double Steam_GetQuotaFree();
double Steam_FileWrite(const char *name, const char *data, double size);
double Steam_FileWriteFile(const char *steamName, const char *localName);
char *Steam_FileRead(const char *name); // a MemoryManager block the caller frees, or null
double Steam_FileShare(const char *name);
double Steam_PublishWorkshopFile(const char *file, const char *preview, const char *title,
                                 const char *description);

// Achievements, stats and leaderboards.
void Steam_UserStatsInit();
void Steam_UserStatsShutdown();
void StoreStatsIfDirty();
double Steam_SetAchievement(const char *name);
double Steam_GetAchievement(const char *name);
double Steam_ClearAchievement(const char *name);
double Steam_SetStatInt(const char *name, double value);
double Steam_SetStatFloat(const char *name, double value);
double Steam_SetStatAvgRate(const char *name, double count, double sessionLength);
double Steam_GetStatInt(const char *name);
double Steam_GetStatFloat(const char *name);
double Steam_GetStatAvgRate(const char *name);
double Steam_ResetAllStats();
double Steam_ResetAllStatsAchievements();
double Steam_StatsReady();
double Steam_CreateLeaderboard(const char *name, double sortMethod, double displayType);
double Steam_UploadScore(const char *name, double score);
double Steam_DownloadScores(const char *name, double start, double end);
double Steam_DownloadScoresAroundUser(const char *name, double start, double end);
double Steam_DownloadFriendsScores(const char *name);
constexpr int kSteamLeaderboardEvent = 69;

// A callback the library calls back with a record: registered under its id while it lives.
template <typename Owner, typename Record> class CCallback final : public CCallbackBase {
public:
    using Handler = void (Owner::*)(Record *record);
    CCallback() = default;
    CCallback(const CCallback &) = delete;
    CCallback &operator=(const CCallback &) = delete;
    ~CCallback() { Unregister(); }

    void Register(Owner *owner, Handler handler, int callbackId) {
        Unregister();
        m_owner = owner;
        m_handler = handler;
        id = callbackId;
        flags |= kCallbackRegistered;
        Steam_Api().SteamAPI_RegisterCallback(this, callbackId);
    }
    void Unregister() {
        if ((flags & kCallbackRegistered) == 0)
            return;
        flags &= uint8_t(~kCallbackRegistered);
        Steam_Api().SteamAPI_UnregisterCallback(this);
    }

    void Run(void *record, bool, SteamCallHandle) override { Run(record); }
    void Run(void *record) override { (m_owner->*m_handler)(static_cast<Record *>(record)); }
    int RecordSize() override { return int(sizeof(Record)); }

private:
    Owner *m_owner = nullptr;
    Handler m_handler = nullptr;
};

// A call result: acts only on its own call handle, which it forgets before the handler runs
// (a handler may set a new one on the same object).
template <typename Owner, typename Record> class CCallResult final : public CCallbackBase {
public:
    using Handler = void (Owner::*)(Record *record, bool ioFailure);
    explicit CCallResult(int callbackId) { id = callbackId; }
    CCallResult(const CCallResult &) = delete;
    CCallResult &operator=(const CCallResult &) = delete;
    ~CCallResult() { Cancel(); }

    void Set(SteamCallHandle call, Owner *owner, Handler handler) {
        Cancel();
        m_call = call;
        m_owner = owner;
        m_handler = handler;
        if (call != 0) {
            flags |= kCallbackRegistered;
            Steam_Api().SteamAPI_RegisterCallResult(this, call);
        }
    }
    void Cancel() {
        if (m_call != 0)
            Steam_Api().SteamAPI_UnregisterCallResult(this, m_call);
        m_call = 0;
        flags &= uint8_t(~kCallbackRegistered);
    }
    SteamCallHandle Call() const { return m_call; }

    void Run(void *record, bool ioFailure, SteamCallHandle call) override {
        if (call != m_call)
            return;
        m_call = 0;
        flags &= uint8_t(~kCallbackRegistered);
        (m_owner->*m_handler)(static_cast<Record *>(record), ioFailure);
    }
    void Run(void *record) override { Run(record, false, m_call); }
    int RecordSize() override { return int(sizeof(Record)); }

private:
    SteamCallHandle m_call = 0;
    Owner *m_owner = nullptr;
    Handler m_handler = nullptr;
};
