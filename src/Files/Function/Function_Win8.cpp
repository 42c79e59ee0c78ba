// Every win8_* builtin is one routine: the real 0 and a console line.
#include "Files/Function/Function_Win8.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"

namespace {

// Every row in kRows points here, so all of these builtins ignore their arguments alike. Each one
// answers the real 0 and writes one console line per call.
void F_Win8(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, 0);
    DebugConsole.Output("Windows8 functionality not supported\n");
}

// Each row pairs a script-visible name with F_Win8 and a number. Only the names and numbers differ
// from row to row, never the routine.
constexpr BuiltinRow kRows[] = {
    {"win8_livetile_tile_notification", F_Win8, 4},
    {"win8_livetile_tile_clear", F_Win8, 0},
    {"win8_livetile_badge_notification", F_Win8, 1},
    {"win8_livetile_badge_clear", F_Win8, 0},
    {"win8_livetile_queue_enable", F_Win8, 1},
    {"win8_appbar_enable", F_Win8, 1},
    {"win8_appbar_add_element", F_Win8, 6},
    {"win8_appbar_remove_element", F_Win8, 1},
    {"win8_share_image", F_Win8, 3},
    {"win8_share_screenshot", F_Win8, 2},
    {"win8_share_file", F_Win8, 3},
    {"win8_share_url", F_Win8, 3},
    {"win8_share_text", F_Win8, 3},
    {"win8_settingscharm_add_entry", F_Win8, 2},
    {"win8_livetile_notification_expiry", F_Win8, 1},
    {"win8_livetile_notification_text_add", F_Win8, 1},
    {"win8_livetile_notification_end", F_Win8, 0},
    {"win8_settingscharm_add_html_entry", F_Win8, 3},
    {"win8_settingscharm_add_xaml_entry", F_Win8, 4},
    {"win8_settingscharm_set_xaml_property", F_Win8, 4},
    {"win8_settingscharm_get_xaml_property", F_Win8, 3},
    {"win8_settingscharm_remove_entry", F_Win8, 1},
    {"win8_search_enable", F_Win8, 1},
    {"win8_search_disable", F_Win8, 0},
    {"win8_search_add_suggestions", F_Win8, 1},
    {"win8_device_touchscreen_available", F_Win8, 0},
    {"win8_secondarytile_pin", F_Win8, 8},
    {"win8_secondarytile_delete", F_Win8, 1},
    {"win8_secondarytile_badge_notification", F_Win8, 2},
    {"win8_livetile_notification_begin", F_Win8, 1},
    {"win8_livetile_notification_secondary_begin", F_Win8, 2},
    {"win8_livetile_notification_tag", F_Win8, 1},
    {"win8_livetile_notification_image_add", F_Win8, 1},
};

} // namespace

// Registers the whole table in one Function_AddTable call; no other state is set up or kept.
void Win8_InitFunctions() {
    Function_AddTable(kRows);
}
