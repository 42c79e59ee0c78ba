// The steam_* builtins: each checks its count and kinds, asks whether Steam runs, and hands its
// converted arguments to one operation of the Steam layer. Without Steam they answer -1 (or the
// empty string) and do nothing, silently.
#include "Files/Steam/Steam_Main.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <cstring>

namespace {

// The first three steps every builtin but steam_initialised takes: the starting result, the
// checks, and whether Steam runs.
bool Ready(ScriptValue &result, int argc, const ScriptValue *args, const char *kinds, bool text = false) {
    // Text builtins start with the empty string and all others with -1. When a check fails or
    // Steam is off, that value is what the script gets.
    if (text)
        ScriptValue_SetString(result, "");
    else
        ScriptValue_SetReal(result, -1);
    // The arguments are checked first, so a wrong count or kind is caught even when Steam is not
    // running; only when both tests pass does the caller run its operation.
    return Function_CheckArguments(argc, args, kinds) && Steam_IsInitialised();
}

// The text of argument i. It relies on the kinds check having made that argument a string.
const char *S(const ScriptValue *args, int i) {
    return ScriptValue_Chars(args[i]);
}
// Whole-number arguments go through Real_RoundInt32 and come back as doubles, because the Steam
// operations all take doubles.
double Rounded(const ScriptValue *args, int i) {
    return double(Real_RoundInt32(args[i].real));
}

// An operation of no arguments.
template <double (*Operation)()>
void F_None(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // The operation is a template argument, so each table row gets its own function with the
    // builtin signature. On success its answer replaces the -1.
    if (Ready(result, argc, args, ""))
        ScriptValue_SetReal(result, Operation());
}

// An operation of one name.
template <double (*Operation)(const char *)>
void F_Name(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (Ready(result, argc, args, "s"))
        ScriptValue_SetReal(result, Operation(S(args, 0)));
}

void F_Initialised(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // Skips Ready: there is no argument check and no Steam requirement, so this builtin always
    // answers 1 or 0.
    ScriptValue_SetReal(result, Steam_IsInitialised() ? 1 : 0);
}

void F_ActivateOverlay(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // The page index is truncated, not rounded; Steam_ActivateOverlay answers 0 for an index
    // outside its list.
    if (Ready(result, argc, args, "r"))
        ScriptValue_SetReal(result, Steam_ActivateOverlay(Real_TruncInt32(args[0].real)));
}

void F_GetPersonaName(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (!Ready(result, argc, args, "", true))
        return;
    const char *name = Steam_GetPersonaName();
    // A null name from the library becomes the empty string.
    ScriptValue_SetString(result, name != nullptr ? name : "");
}

void F_SendScreenshot(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (Ready(result, argc, args, "srr"))
        ScriptValue_SetReal(result, Steam_SendScreenshot(S(args, 0), Rounded(args, 1), Rounded(args, 2)));
}

// The size a script gives is kept within the text and its NUL: the library reads that many
// bytes from it.
void F_FileWrite(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (!Ready(result, argc, args, "ssr"))
        return;
    // held counts the text plus its NUL. For example, text "abc" with a size of 10 gives held 4,
    // so 4 bytes are written; a size of 2 writes 2.
    const double held = double(std::strlen(S(args, 1))) + 1;
    ScriptValue_SetReal(result, Steam_FileWrite(S(args, 0), S(args, 1), std::min(Rounded(args, 2), held)));
}

void F_FileWriteFile(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (Ready(result, argc, args, "ss"))
        ScriptValue_SetReal(result, Steam_FileWriteFile(S(args, 0), S(args, 1)));
}

void F_FileRead(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (!Ready(result, argc, args, "s", true))
        return;
    // The text is copied into the result before its MemoryManager block is freed.
    char *text = Steam_FileRead(S(args, 0));
    ScriptValue_SetString(result, text != nullptr ? text : "");
    MemoryManager::Free(text);
}

void F_PublishWorkshopFile(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (Ready(result, argc, args, "ssss"))
        ScriptValue_SetReal(result,
                            Steam_PublishWorkshopFile(S(args, 0), S(args, 1), S(args, 2), S(args, 3)));
}

void F_SetStatInt(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (Ready(result, argc, args, "sr"))
        ScriptValue_SetReal(result, Steam_SetStatInt(S(args, 0), Rounded(args, 1)));
}

void F_SetStatFloat(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // The float stat takes the real as given, unlike the int stat, which is rounded.
    if (Ready(result, argc, args, "sr"))
        ScriptValue_SetReal(result, Steam_SetStatFloat(S(args, 0), args[1].real));
}

void F_SetStatAvgRate(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // Both the count and the session length are passed unrounded.
    if (Ready(result, argc, args, "srr"))
        ScriptValue_SetReal(result, Steam_SetStatAvgRate(S(args, 0), args[1].real, args[2].real));
}

void F_CreateLeaderboard(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (Ready(result, argc, args, "srr"))
        ScriptValue_SetReal(result, Steam_CreateLeaderboard(S(args, 0), Rounded(args, 1), Rounded(args, 2)));
}

void F_UploadScore(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (Ready(result, argc, args, "sr"))
        ScriptValue_SetReal(result, Steam_UploadScore(S(args, 0), Rounded(args, 1)));
}

// Shared by the two range downloads: a board name plus a start and an end, both rounded.
template <double (*Operation)(const char *, double, double)>
void F_DownloadRange(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (Ready(result, argc, args, "srr"))
        ScriptValue_SetReal(result, Operation(S(args, 0), Rounded(args, 1), Rounded(args, 2)));
}

// Rows give the name, the function and the argument count. Each count equals the length of the
// kinds string its function checks.
constexpr BuiltinRow kRows[] = {
    {"steam_initialised", F_Initialised, 0},
    {"steam_activate_overlay", F_ActivateOverlay, 1},
    {"steam_is_overlay_enabled", F_None<Steam_IsOverlayEnabled>, 0},
    {"steam_is_overlay_activated", F_None<Steam_IsOverlayActivated>, 0},
    {"steam_get_persona_name", F_GetPersonaName, 0},
    {"steam_is_user_logged_on", F_None<Steam_IsUserLoggedOn>, 0},
    {"steam_get_user_steam_id", F_None<Steam_GetUserSteamID>, 0},
    {"steam_is_screenshot_requested", F_None<Steam_IsScreenshotRequested>, 0},
    {"steam_send_screenshot", F_SendScreenshot, 3},
    {"steam_is_cloud_enabled_for_app", F_None<Steam_IsCloudEnabledForApp>, 0},
    {"steam_is_cloud_enabled_for_account", F_None<Steam_IsCloudEnabledForAccount>, 0},
    {"steam_get_quota_total", F_None<Steam_GetQuotaTotal>, 0},
    {"steam_get_quota_free", F_None<Steam_GetQuotaFree>, 0},
    {"steam_file_persisted", F_Name<Steam_FilePersisted>, 1},
    {"steam_file_write", F_FileWrite, 3},
    {"steam_file_write_file", F_FileWriteFile, 2},
    {"steam_file_read", F_FileRead, 1},
    {"steam_file_delete", F_Name<Steam_FileDelete>, 1},
    {"steam_file_exists", F_Name<Steam_FileExists>, 1},
    {"steam_file_size", F_Name<Steam_FileSize>, 1},
    {"steam_file_share", F_Name<Steam_FileShare>, 1},
    {"steam_publish_workshop_file", F_PublishWorkshopFile, 4},
    {"steam_set_achievement", F_Name<Steam_SetAchievement>, 1},
    {"steam_get_achievement", F_Name<Steam_GetAchievement>, 1},
    {"steam_clear_achievement", F_Name<Steam_ClearAchievement>, 1},
    {"steam_set_stat_int", F_SetStatInt, 2},
    {"steam_set_stat_float", F_SetStatFloat, 2},
    {"steam_set_stat_avg_rate", F_SetStatAvgRate, 3},
    {"steam_get_stat_int", F_Name<Steam_GetStatInt>, 1},
    {"steam_get_stat_float", F_Name<Steam_GetStatFloat>, 1},
    {"steam_get_stat_avg_rate", F_Name<Steam_GetStatAvgRate>, 1},
    {"steam_reset_all_stats", F_None<Steam_ResetAllStats>, 0},
    {"steam_reset_all_stats_achievements", F_None<Steam_ResetAllStatsAchievements>, 0},
    {"steam_stats_ready", F_None<Steam_StatsReady>, 0},
    {"steam_create_leaderboard", F_CreateLeaderboard, 3},
    {"steam_upload_score", F_UploadScore, 2},
    {"steam_download_scores_around_user", F_DownloadRange<Steam_DownloadScoresAroundUser>, 3},
    {"steam_download_scores", F_DownloadRange<Steam_DownloadScores>, 3},
    {"steam_download_friends_scores", F_Name<Steam_DownloadFriendsScores>, 1},
};

} // namespace

void Steam_InitFunctions() {
    // Steam is started while the builtins are registered. The rows are added whether or not the
    // start succeeds.
    Steam_Init();
    Function_AddTable(kRows);
}
