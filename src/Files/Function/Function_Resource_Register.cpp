// The resource builtins' registrar. The families enter the table in the order sprites,
// backgrounds, sounds, fonts, scripts, paths, timelines, objects, rooms, then the two lookups by
// name; each family starts with its name and existence builtins. Asset files older than 800 get
// the older argument lists of the image builtins.
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_Resource_Builtins.h"
#include "Files/Runner/Form_Main.h"

#include <array>
#include <iterator>

namespace {

// One span of rows per family, indexed by the family's value. Resource_SetFamilyRows fills an
// entry and Resource_RegisterBuiltins reads it at that family's join row in kBuiltins. An entry
// that was never set stays an empty span.
std::array<std::span<const BuiltinRow>, size_t(ResourceFamily::Count)> g_familyRows;

// A row whose count for the current format level equals this value is skipped. For example,
// sprite_add_alpha has it as its 800 count, so it is registered only for files below 800.
constexpr int kAbsent = -2; // not registered at that format level

// A builtin with its argument count at 800 and above and below 800; a row without a name is
// where a family's own rows enter.
struct ResourceRow {
    // Null marks a join row. There, the family's own rows are added instead of a single builtin.
    const char *name;
    // One routine can serve several names. F_SpriteName, for example, backs both sprite_name and
    // sprite_get_name.
    BuiltinRoutine routine;
    // Registration picks one of the two counts by format level. sprite_add gets 6 at 800 and 8
    // below, and F_SpriteAdd then tells the two argument lists apart by the argc it receives.
    int argCount800, argCountOlder;
    // Only read on join rows, where it indexes g_familyRows without a bounds check. A join row
    // must therefore name a family below Count; named rows keep the default.
    ResourceFamily family = ResourceFamily::Count;
};

// Row order is registration order. Scripts, timelines, objects and rooms each get a join row after
// their name, existence and other shared builtins, so the family rows land at that spot.
constexpr ResourceRow kBuiltins[] = {
    {"sprite_name", F_SpriteName, 1, 1},
    {"sprite_exists", F_SpriteExists, 1, 1},
    {"sprite_get_name", F_SpriteName, 1, 1},
    {"sprite_get_number", F_SpriteGetNumber, 1, 1},
    {"sprite_get_width", F_SpriteGetWidth, 1, 1},
    {"sprite_get_height", F_SpriteGetHeight, 1, 1},
    {"sprite_get_xoffset", F_SpriteGetXoffset, 1, 1},
    {"sprite_get_yoffset", F_SpriteGetYoffset, 1, 1},
    {"sprite_get_bbox_mode", F_SpriteGetBboxMode, 1, 1},
    {"sprite_get_bbox_left", F_SpriteGetBboxLeft, 1, 1},
    {"sprite_get_bbox_right", F_SpriteGetBboxRight, 1, 1},
    {"sprite_get_bbox_top", F_SpriteGetBboxTop, 1, 1},
    {"sprite_get_bbox_bottom", F_SpriteGetBboxBottom, 1, 1},
    {"sprite_get_precise", F_SpriteGetPrecise, 1, 1},
    {"sprite_get_transparent", F_SpriteGetTransparent, 1, 1},
    {"sprite_get_smooth", F_SpriteGetSmooth, 1, 1},
    {"sprite_get_preload", F_SpriteGetPreload, 1, 1},
    {"sprite_set_offset", F_SpriteSetOffset, 3, 3},
    {"sprite_set_bbox_mode", F_SpriteSetBboxMode, 2, 2},
    {"sprite_set_bbox", F_SpriteSetBbox, 5, 5},
    {"sprite_set_precise", F_SpriteSetPrecise, 2, 2},
    {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2, 2},
    {"sprite_collision_mask", F_SpriteCollisionMask, 9, 9},
    {"sprite_add", F_SpriteAdd, 6, 8},
    {"sprite_create_from_screen", F_SpriteCreateFromScreen, 8, 10},
    {"sprite_add_from_screen", F_SpriteAddFromScreen, 7, 5},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9, 11},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 8, 6},
    {"sprite_replace", F_SpriteReplace, 7, 9},
    {"sprite_delete", F_SpriteDelete, 1, 1},
    {"sprite_duplicate", F_SpriteDuplicate, 1, 1},
    {"sprite_assign", F_SpriteAssign, 2, 2},
    {"sprite_merge", F_SpriteMerge, 2, 2},
    {"sprite_save", F_SpriteSave, 3, 3},
    {"sprite_save_strip", F_SpriteSaveStrip, 2, kAbsent},
    {"sprite_add_sprite", F_Unsupported, 1, kAbsent},
    {"sprite_replace_sprite", F_Unsupported, 2, kAbsent},
    {"sprite_add_alpha", F_SpriteAddAlpha, kAbsent, 6},
    {"sprite_replace_alpha", F_SpriteReplaceAlpha, kAbsent, 7},
    {"sprite_set_cache_size", F_Nothing, 2, 2},
    {"sprite_set_cache_size_ext", F_Nothing, 3, 3},
    {"sprite_get_tpe", F_Nothing, 2, 2},
    {"background_name", F_BackgroundName, 1, 1},
    {"background_exists", F_BackgroundExists, 1, 1},
    {"background_get_name", F_BackgroundName, 1, 1},
    {"background_get_width", F_BackgroundGetWidth, 1, 1},
    {"background_get_height", F_BackgroundGetHeight, 1, 1},
    {"background_get_transparent", F_BackgroundGetTransparent, 1, 1},
    {"background_get_smooth", F_BackgroundGetSmooth, 1, 1},
    {"background_get_preload", F_BackgroundGetPreload, 1, 1},
    {"background_set_alpha_from_background", F_BackgroundSetAlphaFromBackground, 2, 2},
    {"background_create_color", F_BackgroundCreateColor, 3, 4},
    {"background_create_gradient", F_BackgroundCreateGradient, 5, 6},
    {"background_create_from_screen", F_BackgroundCreateFromScreen, 6, 7},
    {"background_create_from_surface", F_BackgroundCreateFromSurface, 7, 8},
    {"background_add", F_BackgroundAdd, 3, 4},
    {"background_replace", F_BackgroundReplace, 4, 5},
    {"background_add_background", F_Unsupported, 1, kAbsent},
    {"background_replace_background", F_Unsupported, 2, kAbsent},
    {"background_add_alpha", F_BackgroundAddAlpha, kAbsent, 2},
    {"background_replace_alpha", F_BackgroundReplaceAlpha, kAbsent, 3},
    {"background_delete", F_BackgroundDelete, 1, 1},
    {"background_duplicate", F_BackgroundDuplicate, 1, 1},
    {"background_assign", F_BackgroundAssign, 2, 2},
    {"background_save", F_BackgroundSave, 2, 2},
    {"sound_name", F_SoundName, 1, 1},
    {"sound_exists", F_SoundExists, 1, 1},
    {"sound_get_name", F_SoundName, 1, 1},
    {"sound_get_kind", F_SoundGetKind, 1, 1},
    {"sound_get_preload", F_SoundGetPreload, 1, 1},
    {"sound_discard", F_SoundDiscard, 1, 1},
    {"sound_restore", F_SoundRestore, 1, 1},
    {"sound_add", F_SoundAdd, 3, 3},
    {"sound_replace", F_SoundReplace, 4, 4},
    {"sound_delete", F_SoundDelete, 1, 1},
    {"font_name", F_FontName, 1, 1},
    {"font_exists", F_FontExists, 1, 1},
    {"font_get_name", F_FontName, 1, 1},
    {"font_get_fontname", F_FontGetFontname, 1, 1},
    {"font_get_size", F_FontGetSize, 1, 1},
    {"font_get_bold", F_FontGetBold, 1, 1},
    {"font_get_italic", F_FontGetItalic, 1, 1},
    {"font_get_first", F_FontGetFirst, 1, 1},
    {"font_get_last", F_FontGetLast, 1, 1},
    {"font_add", F_FontAdd, 6, 6},
    {"font_add_sprite", F_FontAddSprite, 4, 4},
    {"font_add_sprite_ext", F_FontAddSpriteExt, 4, 4},
    {"font_replace", F_FontReplace, 7, 7},
    {"font_replace_sprite", F_FontReplaceSprite, 5, 5},
    {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5, 5},
    {"font_delete", F_FontDelete, 1, 1},
    {"font_set_cache_size", F_Nothing, 2, 2},
    {"script_name", F_ScriptName, 1, 1},
    {"script_exists", F_ScriptExists, 1, 1},
    {"script_get_name", F_ScriptName, 1, 1},
    {nullptr, nullptr, 0, 0, ResourceFamily::Script},
    {"path_name", F_PathName, 1, 1},
    {"path_exists", F_PathExists, 1, 1},
    {"path_get_name", F_PathName, 1, 1},
    {"path_get_length", F_PathGetLength, 1, 1},
    {"path_get_kind", F_PathGetKind, 1, 1},
    {"path_get_closed", F_PathGetClosed, 1, 1},
    {"path_get_precision", F_PathGetPrecision, 1, 1},
    {"path_get_number", F_PathGetNumber, 1, 1},
    {"path_get_point_x", F_PathGetPointX, 2, 2},
    {"path_get_point_y", F_PathGetPointY, 2, 2},
    {"path_get_point_speed", F_PathGetPointSpeed, 2, 2},
    {"path_get_x", F_PathGetX, 2, 2},
    {"path_get_y", F_PathGetY, 2, 2},
    {"path_get_speed", F_PathGetSpeed, 2, 2},
    {"path_set_kind", F_PathSetKind, 2, 2},
    {"path_set_closed", F_PathSetClosed, 2, 2},
    {"path_set_precision", F_PathSetPrecision, 2, 2},
    {"path_add", F_PathAdd, 0, 0},
    {"path_duplicate", F_PathDuplicate, 1, 1},
    {"path_assign", F_PathAssign, 2, 2},
    {"path_append", F_PathAppend, 2, 2},
    {"path_delete", F_PathDelete, 1, 1},
    {"path_add_point", F_PathAddPoint, 4, 4},
    {"path_insert_point", F_PathInsertPoint, 5, 5},
    {"path_change_point", F_PathChangePoint, 5, 5},
    {"path_delete_point", F_PathDeletePoint, 2, 2},
    {"path_clear_points", F_PathClearPoints, 1, 1},
    {"path_reverse", F_PathReverse, 1, 1},
    {"path_mirror", F_PathMirror, 1, 1},
    {"path_flip", F_PathFlip, 1, 1},
    {"path_rotate", F_PathRotate, 2, 2},
    {"path_rescale", F_PathRescale, 3, 3},
    {"path_shift", F_PathShift, 3, 3},
    {"timeline_name", F_TimeLineName, 1, 1},
    {"timeline_exists", F_TimeLineExists, 1, 1},
    {"timeline_get_name", F_TimeLineName, 1, 1},
    {"timeline_moment_add", F_TimeLineMomentAdd, 3, 3},
    {nullptr, nullptr, 0, 0, ResourceFamily::TimeLine},
    {"object_name", F_ObjectName, 1, 1},
    {"object_exists", F_ObjectExists, 1, 1},
    {"object_get_name", F_ObjectName, 1, 1},
    {"object_event_add", F_ObjectEventAdd, 4, 4},
    {nullptr, nullptr, 0, 0, ResourceFamily::Object},
    {"room_name", F_RoomName, 1, 1},
    {"room_exists", F_RoomExists, 1, 1},
    {"room_get_name", F_RoomName, 1, 1},
    {nullptr, nullptr, 0, 0, ResourceFamily::Room},
    {"asset_get_index", F_AssetGetIndex, 1, 1},
    {"asset_get_type", F_AssetGetType, 1, 1},
};
// Adding or removing a row stops the build until this number is changed, and the split in the
// trailing remark has to be kept in step with it.
static_assert(std::size(kBuiltins) == 145); // 141 builtins and 4 places where families join

} // namespace

// Stores the span, not a copy of the rows. The caller's rows must still be valid when
// Resource_RegisterBuiltins reads them, and rows set after it has run are not added by it.
void Resource_SetFamilyRows(ResourceFamily family, std::span<const BuiltinRow> rows) {
    // A family of Count or above is ignored without any report.
    if (family < ResourceFamily::Count)
        g_familyRows[size_t(family)] = rows;
}

// Walks kBuiltins once, top to bottom. Each named row becomes one Function_Add call, and each join
// row becomes one Function_AddTable call.
void Resource_RegisterBuiltins() {
    // Read once for the whole walk. A level of 810 selects the 800 counts, and 700 selects the
    // older ones.
    const bool level800 = Form_FormatLevel() >= 800;
    // Called before any builtin from the table is added, on every call to this function.
    Resource_InstallConstantFinders();
    for (const ResourceRow &row : kBuiltins) {
        // A join row has no routine of its own. The family's span goes in whole, with whatever
        // counts its rows carry, whatever the format level.
        if (row.name == nullptr) {
            // Indexes with row.family, so this relies on join rows naming a family below Count.
            Function_AddTable(g_familyRows[size_t(row.family)]);
            continue;
        }
        // For example, sprite_add_from_screen gets 7 at level 800 and 5 below it.
        const int argCount = level800 ? row.argCount800 : row.argCountOlder;
        // Rows with kAbsent for this level are left out. sprite_save_strip, sprite_add_sprite and
        // sprite_replace_sprite exist only at 800, and the two alpha builtins of each image family
        // exist only below it.
        if (argCount != kAbsent)
            Function_Add(row.name, row.routine, argCount);
    }
}
