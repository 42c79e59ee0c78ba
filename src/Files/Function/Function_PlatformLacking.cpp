// Builtins of services a desktop does not have: game centre, cloud saves, advertising, social
// networks, an online save service, an in-app store, device sensors and live tiles. Each checks
// its arguments where it always did and answers the fixed value that tells a script the service
// is absent; none of them fails.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Platform.h"
#include "Files/IO/IO_Http.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Support/DS_Builtins.h"
#include "Files/Support/DS_Map.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <cstring>
#include <span>
#include <string>

// Declared here because the shown header does not declare it. It is defined after the table it
// returns, outside the unnamed namespace, so the code that registers builtins can reach it.
std::span<const BuiltinRow> PlatformLacking_Rows();

namespace {

// The two error texts shared by every check below. A count check raises kCount, and a kind check
// raises kType.
constexpr char kCount[] = "Illegal argument count";
constexpr char kType[] = "Illegal argument type";
// The store makes this many product maps on each activation, and the reset below marks all of them
// -1.
constexpr int kProductMaps = 128;

// Both tests compare only the value's kind, so a real that holds a string's id still counts as a
// real.
bool IsReal(const ScriptValue &v) {
    return ScriptValue_Kind(v) == kKindReal;
}
bool IsString(const ScriptValue &v) {
    return ScriptValue_Kind(v) == kKindString;
}

// No checks: the real 0, the real -1 or the empty string.
void F_Zero(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // These three ignore the count and the arguments, so a call with any arguments gets the same
    // fixed answer.
    ScriptValue_SetReal(result, 0);
}
void F_MinusOne(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, -1);
}
void F_Empty(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetString(result, "");
}

// The count must be N; the answer is 0 either way.
template <int N> void F_Counted(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *) {
    // The answer is set before the check, so the caller sees 0 whether or not the error stops the
    // script. With N = 2, a call with 2 arguments passes quietly and a call with 3 raises kCount.
    ScriptValue_SetReal(result, 0);
    if (argc != N)
        Error_Runtime(kCount, false);
}
// The count must be 0; the answer is -1 either way.
void F_CountedMinusOne(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *) {
    ScriptValue_SetReal(result, -1);
    if (argc != 0)
        Error_Runtime(kCount, false);
}
// The count must be 0; the answer is the empty string either way.
void F_CountedEmpty(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *) {
    ScriptValue_SetString(result, "");
    if (argc != 0)
        Error_Runtime(kCount, false);
}
// As F_Counted<0>, then a new empty string when the count was right.
void F_AcceptChallenge(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *) {
    // The real 0 is set first so that a wrong count still leaves a defined answer. The empty
    // string replaces it only on the path that returns normally.
    ScriptValue_SetReal(result, 0);
    if (argc != 0) {
        Error_Runtime(kCount, false);
        return;
    }
    ScriptValue_SetString(result, "");
}

// Game centre.

void F_AchievementEvent(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // Each call writes this line to the error console, so a script that calls it every step fills
    // the console.
    ErrorConsole.Output("Calling F_Bivo_AchievementEvent\n");
    ScriptValue_SetReal(result, 0);
}

void F_MapLeaderboard(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *) {
    // Two or three arguments are accepted, and any other count raises kCount. The arguments
    // themselves are never read.
    ScriptValue_SetReal(result, 0);
    if (argc != 2 && argc != 3)
        Error_Runtime(kCount, false);
}

// Cloud saves. The request id answered is the one the next asynchronous request takes: no
// request is made here.

bool CheckCloudSave(int argc, const ScriptValue *args) {
    // Both cloud saves share this check, and their callers return early on false, so a refused
    // call answers 0 and makes no request id.
    if (argc != 2) {
        Error_Runtime(kCount, false);
        return false;
    }
    if (!IsString(args[0]) && !IsString(args[1])) {
        Error_Runtime(kType, false);
        return false;
    }
    return true;
}

// The file is looked for in the save area first and then among the bundled files. Only when both
// lookups give null is the failure logged and the answer left at 0.
void F_CloudFileSave(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    if (!CheckCloudSave(argc, args))
        return;
    const char *name = ScriptValue_Chars(args[0]);
    int32_t size = 0;
    uint8_t *text = LoadSave_LoadSaveFile(name, &size);
    if (text == nullptr)
        text = LoadSave_LoadBundleFile(name, &size);
    if (text == nullptr) {
        DebugConsole.Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    // The loaded bytes are used only to prove that the file exists, so they are freed at once. The
    // answer is then the request id, as for the string save.
    MemoryManager::Free(text); // the back-end's cloud save ignores the text and description
    ScriptValue_SetReal(result, Http_NextId());
}

void F_CloudStringSave(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    if (CheckCloudSave(argc, args))
        ScriptValue_SetReal(result, Http_NextId());
}

void F_CloudSynchronise(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // No arguments are checked, and each call answers the next request id without taking one.
    ScriptValue_SetReal(result, Http_NextId());
}

// Advertising.

bool CheckReals(int argc, const ScriptValue *args, int count) {
    // The count must equal count exactly. The arguments are then checked in order, and the first
    // one that is not a real stops the check with kType. With count 3 and a string in the second
    // place, kType is raised and false returned.
    if (argc != count) {
        Error_Runtime(kCount, false);
        return false;
    }
    for (int i = 0; i < count; ++i)
        if (!IsReal(args[i])) {
            Error_Runtime(kType, false);
            return false;
        }
    return true;
}

// After conversion to a 32-bit integer, slots 0 to 4 pass. For example, 5 or -1 raises the slot
// error and returns false.
bool CheckSlot(double slot) {
    const int32_t value = Real_TruncInt32(slot);
    if (value < 0 || value > 4) {
        Error_Runtime("Illegal advertising slot number", false);
        return false;
    }
    return true;
}

void F_BivoEnableAds(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    // The result of the check is not needed, because the answer is 0 either way; any error has
    // already been raised inside it.
    CheckReals(argc, args, 5);
}

void F_AdsEnable(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    CheckReals(argc, args, 3);
}

// ads_disable, ads_get_display_width and ads_get_display_height: one real naming a slot.
void F_AdsSlot(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    // The slot is checked only after the count and kinds pass, so a wrong call raises one error,
    // never two.
    if (CheckReals(argc, args, 1))
        CheckSlot(args[0].real);
}

void F_AdsMove(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    // The third of the three reals is the slot, so a move to slot 7 raises the slot error after
    // the kinds pass.
    if (CheckReals(argc, args, 3))
        CheckSlot(args[2].real);
}

void F_LeaveRating(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    // The pattern gives four strings. The shared argument check reports a wrong count or kind, and
    // the answer stays 0.
    Function_CheckArguments(argc, args, "ssss");
}

void F_FacebookStatus(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // A fixed status text, so a script that waits for a login sees the same idle state on every
    // step.
    ScriptValue_SetString(result, "IDLE");
}

// The in-app store: the maps and the list exist so that scripts reading them find them.

struct Store {
    // Each id is -1 until activation, and the status builtin tests for a negative id before using
    // the map.
    int32_t statusMap = -1;
    int32_t productList = -1;
    int32_t productMaps[kProductMaps];
    int32_t purchasedMap = -1;
};
// One store for the whole program, reset each time the rows are fetched.
Store g_store;

// The map builtin is called directly with no instances or arguments, and the new map's id is read
// back from the real it leaves in the value.
int32_t CreateMap() {
    ScriptValue id;
    ds_map_create(id, nullptr, nullptr, 0, nullptr);
    return int32_t(id.real);
}

void F_IapActivate(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // Each call makes a fresh set of maps and a list, and the store keeps only the newest ids.
    // Activating twice leaves the first set's ids unreachable from here.
    g_store.statusMap = CreateMap();
    ScriptValue id;
    ds_list_create(id, nullptr, nullptr, 0, nullptr);
    g_store.productList = int32_t(id.real);
    for (int32_t &map : g_store.productMaps)
        map = CreateMap();
    g_store.purchasedMap = CreateMap();
    // The purchased map's id is the answer, so a script can read purchases at once and find the
    // map empty.
    ScriptValue_SetReal(result, g_store.purchasedMap);
}

void F_IapStatus(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // Before activation the id is -1, so nothing is added and the answer is -1.
    if (g_store.statusMap >= 0)
        DS_Map_AddString(g_store.statusMap, "status", "Not Available"); // kept when present
    ScriptValue_SetReal(result, g_store.statusMap);
}

void F_IapFilesPurchased(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // This answers -1 before activation and the purchased map's id after it.
    ScriptValue_SetReal(result, g_store.purchasedMap);
}

void F_IapStoreStatus(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetString(result, "Not Available");
}

void F_IapProductStatus(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetString(result, "Unavailable");
}

// Device and operating system.

void F_OneRealFlag(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, 0); // the flag would go to the back-end, which has no such service
}

void F_CountedImage(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *) {
    // The answer -1 stands for no picture. A nonzero count also raises kCount, but the -1 answer
    // is kept.
    ScriptValue_SetReal(result, -1);
    if (argc != 0)
        Error_Runtime(kCount, false);
}

void F_ImmersionPlayEffect(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *) {
    ScriptValue_SetReal(result, 0);
    // The arguments are checked only for being too few. Any count of one or more passes, and the
    // answer is 0.
    if (argc < 1)
        Error_Message("Too few arguments to immersion_play()", false);
}

// Live tiles: the usage line for wrong arguments, else the line that says there are none.

constexpr char kWindowsPhone[] = "Windows Phone functionality not supported on this platform\n";

// WantsString picks the kind the single argument must have, and Usage is the usage line printed
// otherwise. Neither case raises an error; only the debug console shows the difference.
template <bool WantsString, const char *Usage>
void F_Tile(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    // The count is tested before args[0] is read, so a call with no arguments prints the usage
    // line without touching the array.
    const bool right = argc == 1 && (WantsString ? IsString(args[0]) : IsReal(args[0]));
    DebugConsole.Output("%s", right ? kWindowsPhone : Usage);
}

// This builds a constant per tile name. For example, winphone_tile_count with "count" gives
// "incorrect arguments to winphone_tile_count( count )\n", which its F_Tile row prints on a wrong
// call.
#define TILE_USAGE(name, parameter)                                                                          \
    constexpr char kUsage_##name[] = "incorrect arguments to " #name "( " parameter " )\n";
TILE_USAGE(winphone_tile_title, "title")
TILE_USAGE(winphone_tile_count, "count")
TILE_USAGE(winphone_tile_back_title, "title")
TILE_USAGE(winphone_tile_back_content, "content")
TILE_USAGE(winphone_tile_back_content_wide, "content")
TILE_USAGE(winphone_tile_front_image, "filename")
TILE_USAGE(winphone_tile_front_image_small, "filename")
TILE_USAGE(winphone_tile_front_image_wide, "filename")
TILE_USAGE(winphone_tile_back_image, "filename")
TILE_USAGE(winphone_tile_back_image_wide, "filename")
TILE_USAGE(winphone_tile_background_color, "color")
TILE_USAGE(winphone_tile_icon_image, "filename")
TILE_USAGE(winphone_tile_small_icon_image, "filename")
TILE_USAGE(winphone_tile_small_background_image, "filename")
#undef TILE_USAGE

void F_TileWideContent(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // The count error is raised after the usage line is printed, so the console shows the expected
    // form before the error.
    ScriptValue_SetReal(result, 0);
    constexpr char kUsage[] = "incorrect arguments to winphone_tile_wide_content( content, index )\n";
    if (argc != 2) {
        DebugConsole.Output("%s", kUsage);
        Error_Runtime(kCount, false);
        return;
    }
    // Refused only when both arguments are of the wrong kind, as scripts have always found it.
    if (!IsString(args[0]) && !IsReal(args[1])) {
        // The usage line comes before the type error here as well, matching the count case above.
        DebugConsole.Output("%s", kUsage);
        Error_Runtime(kType, false);
        return;
    }
    // This line is reached only when the count is two and the kinds pass the test above.
    DebugConsole.Output("%s", kWindowsPhone);
}

void F_TileCycleImages(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // From one to nine arguments are accepted, and only the first one's kind is tested. Any later
    // argument may be of either kind.
    ScriptValue_SetReal(result, 0);
    // The count is tested before args[0] is read, so a call with no arguments never reads past the
    // array.
    if (argc < 1 || argc > 9 || !IsString(args[0])) {
        DebugConsole.Output("incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up "
                            "to filename9 )\n");
        // One error covers both a wrong count and a first argument that is not a string.
        Error_Runtime(kCount, false);
        return;
    }
    DebugConsole.Output("%s", kWindowsPhone);
}

// The row registers one argument, and the template pairs the wanted kind with the usage constant
// of the same name. A name without a matching TILE_USAGE line does not compile.
#define TILE(name, wantsString)                                                                              \
    { #name, F_Tile < wantsString, kUsage_##name>, 1 }

// Each row gives a script name, the builtin that answers it, and the registered argument count.
// Several names share one builtin as aliases, so a change to a shared builtin changes all of them.
constexpr BuiltinRow kRows[] = {
    // Game centre, achievements and challenges.
    {"achievement_login", F_Counted<0>, 0},
    {"Bivo_LoginAchievements", F_Counted<0>, 0},
    {"achievement_logout", F_Counted<0>, 0},
    {"Bivo_LogoutAchievements", F_Counted<0>, 0},
    {"achievement_login_status", F_Counted<0>, 0},
    {"Bivo_OF_IsOnline", F_Counted<0>, 0},
    {"achievement_show_achievements", F_Zero, 0},
    {"achievement_show_leaderboards", F_Zero, 0},
    {"achievement_load_friends", F_Zero, 0},
    {"achievement_load_progress", F_Zero, 0},
    {"achievement_get_challenges", F_Zero, 0},
    {"achievement_reset", F_Zero, 0},
    {"achievement_show", F_Zero, 2},
    {"achievement_load_leaderboard", F_Zero, 4},
    {"achievement_get_pic", F_Zero, 1},
    {"achievement_get_info", F_Zero, 1},
    {"achievement_send_challenge", F_Zero, 5},
    {"achievement_show_challenge_notifications", F_Zero, 3},
    {"achievement_event", F_AchievementEvent, 1},
    {"achievement_map_achievement", F_Counted<2>, 2},
    {"Bivo_OF_AddAchievement", F_Counted<2>, 2},
    {"achievement_map_leaderboard", F_MapLeaderboard, 3},
    {"Bivo_OF_AddLeaderboard", F_MapLeaderboard, 3},
    {"openfeint_start", F_Counted<0>, 0},
    {"Bivo_OF_StartDashboard", F_Counted<0>, 0},
    {"openfeint_send_challenge", F_Counted<3>, 3},
    {"Bivo_OF_SendChallenge", F_Counted<3>, 3},
    {"openfeint_send_social", F_Counted<3>, 3},
    {"Bivo_OF_SendSocial", F_Counted<3>, 3},
    {"openfeint_send_invite", F_Counted<1>, 1},
    {"Bivo_OF_SendInvite", F_Counted<1>, 1},
    {"openfeint_set_url", F_Counted<1>, 1},
    {"Bivo_OF_SetURL", F_Counted<1>, 1},
    {"openfeint_accept_challenge", F_AcceptChallenge, 0},
    {"Bivo_OF_AcceptChallenge", F_AcceptChallenge, 0},
    {"openfeint_send_result", F_Counted<2>, 2},
    {"Bivo_OF_SendChallengeResult", F_Counted<2>, 2},
    // Cloud saves.
    {"cloud_file_save", F_CloudFileSave, 2},
    {"cloud_string_save", F_CloudStringSave, 2},
    {"cloud_synchronise", F_CloudSynchronise, 0},
    // Advertising, offers and ratings.
    {"Bivo_EnableAds", F_BivoEnableAds, 5},
    {"ads_enable", F_AdsEnable, 3},
    {"ads_disable", F_AdsSlot, 1},
    {"Bivo_DisableAds", F_AdsSlot, 0},
    {"ads_move", F_AdsMove, 3},
    {"ads_get_display_width", F_AdsSlot, 1},
    {"ads_get_display_height", F_AdsSlot, 1},
    {"ads_event", F_Counted<1>, 1},
    {"ads_event_preload", F_Counted<1>, 1},
    {"ads_interstitial_available", F_Zero, 0},
    {"ads_interstitial_display", F_Zero, 0},
    {"ads_engagement_available", F_Zero, 1},
    {"ads_engagement_active", F_Zero, 1},
    {"ads_engagement_launch", F_Zero, 1},
    {"ads_setup", F_Zero, 2},
    {"ads_set_reward_callback", F_Zero, 1},
    {"playhaven_add_notification_badge", F_Zero, 5},
    {"playhaven_position_notification_badge", F_Zero, 4},
    {"playhaven_hide_notification_badge", F_Zero, 0},
    {"playhaven_update_notification_badge", F_Zero, 0},
    {"pocketchange_display_reward", F_Zero, 0},
    {"pocketchange_display_shop", F_Zero, 0},
    {"clickable_add", F_Zero, 6},
    {"clickable_add_ext", F_Zero, 8},
    {"clickable_change", F_Zero, 4},
    {"clickable_change_ext", F_Zero, 5},
    {"clickable_delete", F_Zero, 1},
    {"clickable_exists", F_Zero, 1},
    {"shop_leave_rating", F_LeaveRating, 4},
    {"Bivo_LeaveRating", F_LeaveRating, 4},
    // Social network.
    {"facebook_init", F_Zero, 0},
    {"facebook_login", F_Counted<1>, 1},
    {"facebook_status", F_FacebookStatus, 0},
    {"facebook_graph_request", F_Counted<4>, 4},
    {"facebook_dialog", F_Counted<3>, 3},
    {"facebook_post_message", F_Counted<7>, 7},
    {"facebook_send_invite", F_Counted<5>, 5},
    {"facebook_launch_offerwall", F_Zero, 1},
    {"facebook_user_id", F_CountedEmpty, 0},
    {"facebook_accesstoken", F_CountedEmpty, 0},
    {"facebook_logout", F_Counted<0>, 0},
    // Online save service.
    {"ruderedadaLogin", F_Empty, 2},
    {"ruderedadaSave", F_Empty, 2},
    {"ruderedadaLoad", F_Empty, 1},
    {"ruderedadaIsLoggedIn", F_Empty, 0},
    {"ruderedadaIsLoaded", F_Empty, 0},
    // In-app store.
    {"iap_activate", F_IapActivate, 1},
    {"iap_status", F_IapStatus, 0},
    {"iap_files_purchased", F_IapFilesPurchased, 0},
    {"iap_store_status", F_IapStoreStatus, 0},
    {"iap_product_status", F_IapProductStatus, 1},
    {"iap_acquire", F_Zero, 1},
    {"iap_consume", F_Zero, 1},
    {"iap_is_purchased", F_Zero, 1},
    {"iap_is_downloaded", F_Zero, 1},
    {"iap_product_details", F_Zero, 2},
    {"iap_product_files", F_Zero, 2},
    {"iap_restore_all", F_Zero, 0},
    {"iap_event_queue", F_MinusOne, 0}, // nothing here makes a store-event queue
    // Device, sensors and operating system.
    {"os_get_info", F_MinusOne, 0},
    {"Bivo_GetPlatform", F_Counted<0>, 0},
    {"Bivo_GetDevice", F_CountedMinusOne, 0},
    {"Bivo_GetCPUDetails", F_Counted<0>, 0},
    {"Bivo_GetSessionKey", F_Zero, 0},
    // Decided: no tilt, keypad or picture state exists here; a sensor back-end would keep its own.
    {"device_get_tilt_x", F_Counted<0>, 0},
    {"Bivo_GetTiltX", F_Counted<0>, 0},
    {"device_get_tilt_y", F_Counted<0>, 0},
    {"Bivo_GetTiltY", F_Counted<0>, 0},
    {"device_get_tilt_z", F_Counted<0>, 0},
    {"Bivo_GetTiltZ", F_Counted<0>, 0},
    {"device_is_keypad_open", F_Zero, 0},
    {"Bivo_IsKeypadOpen", F_Zero, 0},
    {"device_ios_get_imagename", F_CountedImage, 0},
    {"Bivo_SelectPicture", F_CountedImage, 0},
    {"device_ios_get_image", F_CountedImage, 0},
    {"Bivo_GetPictureSprite", F_CountedImage, 0},
    {"os_powersave_enable", F_OneRealFlag, 1},
    {"os_lock_orientation", F_OneRealFlag, 1},
    {"immersion_play_effect", F_ImmersionPlayEffect, 1},
    {"immersion_stop", F_Zero, 0},
    // Live tiles.
    TILE(winphone_tile_title, true),
    TILE(winphone_tile_count, false),
    TILE(winphone_tile_back_title, true),
    TILE(winphone_tile_back_content, true),
    TILE(winphone_tile_back_content_wide, true),
    TILE(winphone_tile_front_image, true),
    TILE(winphone_tile_front_image_small, true),
    TILE(winphone_tile_front_image_wide, true),
    TILE(winphone_tile_back_image, true),
    TILE(winphone_tile_back_image_wide, true),
    TILE(winphone_tile_background_color, false),
    TILE(winphone_tile_icon_image, true),
    TILE(winphone_tile_small_icon_image, true),
    TILE(winphone_tile_small_background_image, true),
    {"winphone_tile_wide_content", F_TileWideContent, 2},
    {"winphone_tile_cycle_images", F_TileCycleImages, kArgCountAny},
};
#undef TILE

} // namespace

std::span<const BuiltinRow> PlatformLacking_Rows() {
    // Store{} keeps the -1 defaults of the single ids but sets the product maps to 0. The loop
    // sets them to -1 so that none of them reads as an existing map before activation.
    g_store = Store{};
    for (int32_t &map : g_store.productMaps)
        map = -1;
    return kRows;
}

int Cloud_OnComplete(int32_t id, int32_t status, const char *data, size_t length, int32_t *map) {
    // The text is built from the given length rather than read up to a NUL. This keeps a NUL
    // inside the data, and a null pointer gives an empty text.
    std::string text(data != nullptr ? data : "", data != nullptr ? length : 0);
    const char *first = text.c_str();
    const char *description = "";
    const char *resultText = "";
    const char *errorText = "";
    // A negative status fills only the error text. A positive one fills only the result text. Zero
    // splits the data in two.
    if (status < 0) {
        errorText = first;
    } else if (status == 0) {
        // Two texts, separated by a NUL: the description, then the result.
        description = first;
        // The description runs up to the first NUL. For example, "ab\0cd" with length 5 gives a
        // split of 2, a description of "ab" and a result of "cd". Without any NUL, the split
        // equals the size and the result is empty.
        const size_t split = std::strlen(first);
        resultText = split < text.size() ? first + split + 1 : "";
    } else {
        resultText = first;
    }
    *map = DS_Map_CreateAsync({{"id", double(id), nullptr},
                               {"errorString", 0, errorText},
                               {"resultString", 0, resultText},
                               {"status", double(status), nullptr},
                               {"description", 0, description}});
    // The map's index goes back through map, and the return value is the asynchronous event number
    // for the caller to raise with it.
    return 67;
}
