// Steam start-up, the per-step callback pump and shutdown; the overlay and screenshot services.
#include "Files/Steam/Steam_Main.h"

#include "Files/Base/Console.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Runner/Form_Header.h"
#include "Host/Host_Files.h"
#include "Host/Host_Library.h"
#include "Platform/RealConvert.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Set only after every step of Steam_Init has succeeded. It gates Steam_Tick, Steam_Shutdown and
// every builtin through Ready.
bool g_SteamInitialised = false;
// Set by a failed start so that later calls to Steam_Init do not try again; only
// Steam_ResetForTests clears it.
bool g_startTried = false;
HostLibrary *g_library = nullptr;
SteamEntryPoints g_api{};
// Empty means kSteamLibraryName is loaded from the library search path.
std::string g_libraryPath;

class CSteamFriendsCallbacks {
public:
    void OnGameOverlayActivated(GameOverlayActivated_t *record) {
        // Steam_IsOverlayActivated reads this flag; it changes only when the library reports an
        // overlay event.
        active = record->active != 0;
        DebugConsole.Output(active ? "Steam overlay now active\n" : "Steam overlay now inactive\n");
    }
    CCallback<CSteamFriendsCallbacks, GameOverlayActivated_t> callback;
    bool active = false;
};
// Created in Steam_OverlayInit and null before and after Steam runs, so the queries check it for
// null.
CSteamFriendsCallbacks *g_overlay = nullptr;

class ScreenshotCallbacks {
public:
    // The flag stays set until Steam_IsScreenshotRequested reads it and clears it.
    void OnScreenshotRequested(ScreenshotRequested_t *) { requested = true; }
    CCallback<ScreenshotCallbacks, ScreenshotRequested_t> callback;
    bool requested = false;
};
ScreenshotCallbacks *g_screenshots = nullptr;

void WarningHook(int, const char *text) {
    DebugConsole.Output("%s", text != nullptr ? text : "");
}

// The error number a missing entry point logs: the loader gives only a text, so the number is the
// one that has always meant "procedure not found".
constexpr int kProcedureNotFound = 127;

void UnloadSteamApi() {
    if (g_library != nullptr)
        Host_CloseLibrary(g_library);
    g_library = nullptr;
    // Zeroing every entry point keeps no pointers into a library that has been closed.
    g_api = SteamEntryPoints{};
}

// Every entry point, in order; each missing one is logged and the lookups go on.
bool ResolveSteamApiFunctions() {
    bool failed = false;
    // Treats g_api as an array of pointers, which relies on the struct holding exactly the named
    // pointers in order; the static_assert in Steam_Api.h checks the size.
    void **slots = reinterpret_cast<void **>(&g_api);
    for (size_t i = 0; i < std::size(kSteamEntryPointNames); ++i) {
        slots[i] = Host_FindProcedure(g_library, kSteamEntryPointNames[i]);
        // A missing name is logged and the loop goes on, so every missing entry point is reported
        // in one start.
        if (slots[i] == nullptr) {
            DebugConsole.Output("ERROR: Failed to find function %s error %d\n", kSteamEntryPointNames[i],
                                kProcedureNotFound);
            failed = true;
        }
    }
    return !failed;
}

void Steam_OverlayInit() {
    g_overlay = new CSteamFriendsCallbacks;
    // Registration goes through g_api, so this must run only after the entry points are resolved
    // and SteamAPI_Init has succeeded.
    g_overlay->callback.Register(g_overlay, &CSteamFriendsCallbacks::OnGameOverlayActivated,
                                 kGameOverlayActivatedId);
}

void Steam_OverlayShutdown() {
    delete g_overlay; // unregisters its callback
    g_overlay = nullptr;
}

void Steam_ScreenshotsInit() {
    g_screenshots = new ScreenshotCallbacks;
    g_screenshots->callback.Register(g_screenshots, &ScreenshotCallbacks::OnScreenshotRequested,
                                     kScreenshotRequestedId);
    // Screenshots are hooked only when the library gives the screenshots interface.
    if (ISteamScreenshotsApi *screenshots = g_api.SteamScreenshots())
        screenshots->HookScreenshots(true);
}

void Steam_ScreenshotsShutdown() {
    delete g_screenshots;
    g_screenshots = nullptr;
}

// "steam_appid.txt" beside the program holds the app id's digits.
void WriteAppIdFile(int32_t appId) {
    std::string program = Host_GetExecutablePath();
    // The directory is everything before the last '/', or "." when there is none. For example,
    // "/games/run/runner" gives "/games/run/steam_appid.txt".
    const size_t slash = program.find_last_of('/');
    std::string path =
        (slash != std::string::npos ? program.substr(0, slash) : std::string(".")) + "/steam_appid.txt";
    // Paths of 1024 characters or more are cut to 1023.
    if (path.size() >= 1024)
        path.resize(1023);
    DebugConsole.Output("steamfile:%s\n", path.c_str());
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        DebugConsole.Output("Failed to open %s\n", path.c_str());
        return;
    }
    // The id is written as decimal digits with no newline. A failed open is only logged, and the
    // start goes on.
    std::fprintf(file, "%d", appId);
    std::fclose(file);
}

} // namespace

const SteamEntryPoints &Steam_Api() {
    return g_api;
}

void Steam_SetLibraryPath(const char *path) {
    g_libraryPath = path != nullptr ? path : "";
}

bool Steam_IsInitialised() {
    return g_SteamInitialised;
}

void Steam_Init() {
    // A second call only logs, including after a failed start.
    if (g_SteamInitialised || g_startTried) {
        DebugConsole.Output("Steam already initialised\n");
        return;
    }
    const int32_t appId = Form_Header.steamAppId;
    // An id of 0 means the game names no Steam app; it returns without marking a start as tried. A
    // negative id skips the file but still loads the library.
    if (appId == 0)
        return;
    if (appId > 0)
        WriteAppIdFile(appId);

    DebugConsole.Output("Steam_Init\n");
    const char *reason = nullptr;
    const char *path = g_libraryPath.empty() ? kSteamLibraryName : g_libraryPath.c_str();
    // errno is cleared first so a stale value is not reported; ENOENT is logged when the loader
    // sets none.
    errno = 0;
    g_library = Host_OpenLibrary(path);
    if (g_library == nullptr) {
        DebugConsole.Output("ERROR: Failed to load %s error %d\n", kSteamLibraryName,
                            errno != 0 ? errno : ENOENT);
        reason = "Error loading libsteam_api.so";
    } else if (!ResolveSteamApiFunctions()) {
        reason = "Failed to find steam api functions";
    } else if (!g_api.SteamAPI_Init()) {
        DebugConsole.Output("SteamAPI_Init() failed\n");
        reason = "Steam must be running to play this game (SteamAPI_Init() failed)";
    }
    // Any failed step marks the start as tried, logs why and unloads the library.
    // g_SteamInitialised stays false, so the builtins answer their defaults.
    if (reason != nullptr) {
        g_startTried = true;
        DebugConsole.Output("SteamInit failed: %s\n", reason);
        UnloadSteamApi();
        return;
    }

    if (ISteamClientApi *client = g_api.SteamClient())
        client->SetWarningMessageHook(WarningHook);
    Steam_UserStatsInit();
    Steam_RemoteStorageInit();
    Steam_ScreenshotsInit();
    Steam_OverlayInit();
    // The flag is set last, so Steam_Tick never pumps callbacks for a layer that is only partly
    // started.
    g_SteamInitialised = true;
}

void Steam_Tick() {
    if (!g_SteamInitialised)
        return;
    // Callbacks run only here, on the thread that calls Steam_Tick; dirty stats are stored after
    // them.
    g_api.SteamAPI_RunCallbacks();
    StoreStatsIfDirty();
}

void Steam_Shutdown() {
    if (!g_SteamInitialised)
        return;
    DebugConsole.Output("Steam_Shutdown\n");
    // The callback objects are destroyed before SteamAPI_Shutdown and before the library is
    // unloaded, because their destructors unregister through g_api.
    Steam_UserStatsShutdown();
    Steam_RemoteStorageShutdown();
    Steam_ScreenshotsShutdown();
    Steam_OverlayShutdown();
    g_api.SteamAPI_Shutdown();
    g_SteamInitialised = false;
    UnloadSteamApi();
}

#ifdef RUNNER_TESTING
// Tests start Steam more than once in one process.
void Steam_ResetForTests() {
    // Shutting down clears a running Steam; clearing g_startTried then lets a failed start be
    // tried again.
    Steam_Shutdown();
    g_startTried = false;
}
#endif

// Overlay.

double Steam_IsOverlayActivated() {
    // Answers 0 before start-up and after shutdown, when there is no overlay object.
    return g_overlay != nullptr && g_overlay->active ? 1 : 0;
}

double Steam_IsOverlayEnabled() {
    ISteamUtilsApi *utils = g_api.SteamUtils();
    return utils != nullptr && utils->IsOverlayEnabled() ? 1 : 0;
}

double Steam_ActivateOverlay(int index) {
    // Index 0 to 5 selects one of these dialog names.
    static constexpr const char *kDialogs[] = {"Friends",  "Community",         "Players",
                                               "Settings", "OfficialGameGroup", "Achievements"};
    ISteamFriendsApi *friends = g_api.SteamFriends();
    // The cast makes a negative index fail the same range test. For example, -1 becomes
    // 4294967295, which is at least 6, so the answer is 0.
    const unsigned page = unsigned(index);
    if (friends == nullptr || page >= std::size(kDialogs))
        return 0;
    friends->ActivateGameOverlay(kDialogs[page]);
    return 1;
}

const char *Steam_GetPersonaName() {
    ISteamFriendsApi *friends = g_api.SteamFriends();
    // "Unknown" is returned when there is no friends interface; the builtin also turns a null name
    // into the empty string.
    return friends != nullptr ? friends->GetPersonaName() : "Unknown";
}

// Screenshots.

double Steam_IsScreenshotRequested() {
    // Reading clears the flag, so each request answers 1 only once.
    if (g_screenshots == nullptr || !g_screenshots->requested)
        return 0;
    g_screenshots->requested = false;
    return 1;
}

double Steam_SendScreenshot(const char *fileName, double width, double height) {
    std::string path;
    // The save area is looked in first, then the bundle; when the file is in neither, path stays
    // empty.
    if (LoadSave_SaveFileExists(fileName))
        path = LoadSave_SavePath(fileName);
    else if (LoadSave_BundleFileExists(fileName))
        path = LoadSave_BundlePath(fileName);
    // An empty path or one of 1024 characters or more answers -1.
    if (path.empty() || path.size() >= 1024) {
        DebugConsole.Output("steam_send_screenshot: failed to find file %s\n", fileName);
        return -1;
    }
    ISteamScreenshotsApi *screenshots = g_api.SteamScreenshots();
    if (screenshots == nullptr)
        return -1;
    // The width and height are truncated; the library's screenshot handle is returned as a real.
    return double(screenshots->AddScreenshotToLibrary(path.c_str(), nullptr, Real_TruncInt32(width),
                                                      Real_TruncInt32(height)));
}

// The user.

double Steam_IsUserLoggedOn() {
    ISteamUserApi *user = g_api.SteamUser();
    return user != nullptr && user->BLoggedOn() ? 1 : 0;
}

double Steam_GetUserSteamID() {
    ISteamUserApi *user = g_api.SteamUser();
    return user != nullptr ? double(user->GetSteamID()) : 0;
}
