// The game code's links to the engine: the variable and function link tables the loader fills,
// the instance slots and globals by number, the resources by index, and the calls every entry
// makes through them.
#pragma once

#include "Files/Code/VM_Exec.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Runner/Runner_Compiled.h"
#include "Files/Variable/Variable_Main.h"
#include "Game/Game_Value.h"

#include <cstddef>
#include <cstdint>

namespace game {

// The variable link records, in the order their names first occur in the code entries.
extern VariableLink var_score;
// Listed in the same order as the definitions and kVariableLinks in Game_Links.cpp; only the
// definitions there carry the names and starting ids.
extern VariableLink var_x;
extern VariableLink var_room_height;
extern VariableLink var_msg;
extern VariableLink var_screen;
extern VariableLink var_overlay;
extern VariableLink var_hud;
extern VariableLink var_display;
extern VariableLink var_transition;
extern VariableLink var_sinner;
extern VariableLink var_Level;
extern VariableLink var_shades;
extern VariableLink var_hndShades;
extern VariableLink var_sha_hq2x_rubyTextureSize;
extern VariableLink var_SpawnedThisLevel;
extern VariableLink var_KillsThisLevel;
extern VariableLink var_phy_position_x;
extern VariableLink var_room_width;
extern VariableLink var_health;
extern VariableLink var_room;
extern VariableLink var_view_wview;
extern VariableLink var_i;
extern VariableLink var_view_xview;
extern VariableLink var_gravdir;
extern VariableLink var_phy_fixed_rotation;
extern VariableLink var_y;
extern VariableLink var_Step;
extern VariableLink var_GunCocked;
extern VariableLink var_GunCooldown;
extern VariableLink var_GunClip;
extern VariableLink var_armdirdraw;
extern VariableLink var_meleearmdirdraw;
extern VariableLink var_gunarmdirdraw;
extern VariableLink var_phy_speed_x;
extern VariableLink var_phy_speed_y;
extern VariableLink var_phy_rotation;
extern VariableLink var_image_angle;
extern VariableLink var_mouse_x;
extern VariableLink var_image_xscale;
extern VariableLink var_highscore;
extern VariableLink var_mouse_y;
extern VariableLink var_image_yscale;
extern VariableLink var_Resting;
extern VariableLink var_phy_position_y;
extern VariableLink var_alarm;
extern VariableLink var_hp;
extern VariableLink var_phy_linear_velocity_x;
extern VariableLink var_phy_linear_velocity_y;
extern VariableLink var_image_alpha;
extern VariableLink var_view_yview;
extern VariableLink var_MyEnemy;
extern VariableLink var_flag0;
extern VariableLink var_flag1;
extern VariableLink var_flag2;
extern VariableLink var_flag3;
extern VariableLink var_dead;
extern VariableLink var_armdir;
extern VariableLink var_id;
extern VariableLink var_sprite_index;
extern VariableLink var_sprite_width;
extern VariableLink var_sprite_height;
extern VariableLink var_p;
extern VariableLink var_mainFixture;
extern VariableLink var_Plundered;
extern VariableLink var_image_speed;
extern VariableLink var_image_index;
extern VariableLink var_ystart;
extern VariableLink var_image_blend;

// The function link records, in order of first use.
extern FunctionLink fn_audio_stop_sound;
// Each is passed by const reference to Call or CallReal, which read only its index.
extern FunctionLink fn_audio_play_sound;
extern FunctionLink fn_string;
extern FunctionLink fn_surface_create;
extern FunctionLink fn_shader_get_uniform;
extern FunctionLink fn_shader_set;
extern FunctionLink fn_shader_reset;
extern FunctionLink fn_lerp;
extern FunctionLink fn_min;
extern FunctionLink fn_room_goto;
extern FunctionLink fn_surface_set_target;
extern FunctionLink fn_draw_clear_alpha;
extern FunctionLink fn_sin;
extern FunctionLink fn_draw_text_color;
extern FunctionLink fn_floor;
extern FunctionLink fn_draw_surface;
extern FunctionLink fn_draw_rectangle;
extern FunctionLink fn_shader_set_uniform_f_array;
extern FunctionLink fn_surface_reset_target;
extern FunctionLink fn_shader_set_uniform_f;
extern FunctionLink fn_surface_exists;
extern FunctionLink fn_sprite_get_width;
extern FunctionLink fn_draw_sprite;
extern FunctionLink fn_keyboard_set_map;
extern FunctionLink fn_clamp;
extern FunctionLink fn_physics_test_overlap;
extern FunctionLink fn_mean;
extern FunctionLink fn_max;
extern FunctionLink fn_irandom_range;
extern FunctionLink fn_ini_close;
extern FunctionLink fn_mouse_check_button;
extern FunctionLink fn_point_distance;
extern FunctionLink fn_physics_fixture_create;
extern FunctionLink fn_physics_fixture_set_box_shape;
extern FunctionLink fn_physics_fixture_bind;
extern FunctionLink fn_draw_text_transformed;
extern FunctionLink fn_audio_stop_music;
extern FunctionLink fn_audio_play_music;
extern FunctionLink fn_merge_color;
extern FunctionLink fn_draw_text;

// Declared without a size, so code outside Game_Links.cpp cannot take sizeof; it must walk to the
// null.
extern VariableLink *const kVariableLinks[]; // 68 records, then null
extern FunctionLink *const kFunctionLinks[]; // 40 records, then null

// Instance slots, numbered by first use of the names.
enum Slot : int {
    // Each value indexes instance->slots through SlotOf, so slot_Plundered at 28 needs an instance
    // with at least kSlotCount, 29, slots; a new slot goes before kSlotCount and raises it by one.
    slot_msg = 0,
    slot_screen = 1,
    slot_overlay = 2,
    slot_hud = 3,
    slot_display = 4,
    slot_transition = 5,
    slot_sinner = 6,
    slot_shades = 7,
    slot_hndShades = 8,
    slot_i = 9,
    slot_Step = 10,
    slot_GunCocked = 11,
    slot_GunCooldown = 12,
    slot_GunClip = 13,
    slot_armdirdraw = 14,
    slot_meleearmdirdraw = 15,
    slot_gunarmdirdraw = 16,
    slot_Resting = 17,
    slot_hp = 18,
    slot_MyEnemy = 19,
    slot_flag0 = 20,
    slot_flag1 = 21,
    slot_flag2 = 22,
    slot_flag3 = 23,
    slot_dead = 24,
    slot_armdir = 25,
    slot_p = 26,
    slot_mainFixture = 27,
    slot_Plundered = 28,
    kSlotCount = 29,
};

// Globals, numbered the same way.
enum Global : int {
    // These index the array from Compiled_Globals() through GlobalOf; kGlobalCount, 6, is one past
    // global_highscore at 5.
    global_Level = 0,
    global_sha_hq2x_rubyTextureSize = 1,
    global_SpawnedThisLevel = 2,
    global_KillsThisLevel = 3,
    global_gravdir = 4,
    global_highscore = 5,
    kGlobalCount = 6,
};

// The game's resources by index, as its asset file holds them.
// Objects
constexpr int oController = 0;
// These must equal the asset file's indexes: Game_Pickups.cpp passes oController, 0, to
// Variable_GetSlotByTarget to find the controller whose overlay and screen slots it reads, so a
// shifted number would reach another object.
constexpr int oVess = 1;
constexpr int oVessKerrandMask = 2;
constexpr int oVessGunFlash = 3;
constexpr int oVessGunFlashDummy = 4;
constexpr int oEnemyKerrandMask = 5;
constexpr int oEnemyGunFlash = 6;
constexpr int oEnemy = 7;
constexpr int oWall = 8;
constexpr int oWallMain = 9;
constexpr int oWallEditor = 10;
constexpr int oHangingLight = 11;
constexpr int oFurnParent = 12;
constexpr int oTable = 13;
constexpr int oChair = 14;
constexpr int oChairL = 15;
constexpr int oTreasureChest = 16;
constexpr int oBed = 17;
constexpr int oBedsideLamp = 18;
constexpr int oBedsideCabinet = 19;
constexpr int oWine = 20;
constexpr int oPainting = 21;
constexpr int oTutorial = 22;
constexpr int oMug = 23;
constexpr int oCrate = 24;
constexpr int oBarrel = 25;
constexpr int oDoor = 26;
constexpr int oBloodSplat = 27;
constexpr int oMoneyPickup = 28;
constexpr int oTitle = 29;
constexpr int oGameOver = 30;
// Rooms
constexpr int rInit = 0;
// rTitle and l0 are the rooms named by the RoomCC entries in Game_Entries.h.
constexpr int rTitle = 1;
constexpr int l0 = 2;
constexpr int l1 = 3;
constexpr int l2 = 4;
constexpr int l3 = 5;
constexpr int l4 = 6;
constexpr int l5 = 7;
constexpr int room3 = 8;
// Sprites
constexpr int sVess = 0;
constexpr int sVessArm = 1;
constexpr int sVessArmKerrand = 2;
constexpr int sVessArmGun = 3;
constexpr int sVessKerrandMask = 4;
constexpr int sVessLeg = 5;
constexpr int sVessGun = 6;
constexpr int sVessKerrand = 7;
constexpr int sVessGunFlash = 8;
constexpr int sEnemy = 9;
constexpr int sEnemyDead = 10;
constexpr int sWallEditor = 11;
constexpr int sWallMain = 12;
constexpr int sBG = 13;
constexpr int sHangingLight = 14;
constexpr int sTable = 15;
constexpr int sChair = 16;
constexpr int sChairL = 17;
constexpr int sTreasureChest = 18;
constexpr int sPainting = 19;
constexpr int sTutorial = 20;
constexpr int sMug = 21;
constexpr int sCrate = 22;
constexpr int sBarrel = 23;
constexpr int sDoor = 24;
constexpr int sBed = 25;
constexpr int sBedsideLamp = 26;
constexpr int sBedsideCabinet = 27;
constexpr int sWine = 28;
constexpr int sTitle = 29;
constexpr int sGameOver = 30;
constexpr int sGo = 31;
// Sounds
constexpr int xFireShotgun = 0;
constexpr int xReloadShotgun = 1;
constexpr int xSwordSwing = 2;
constexpr int mMusic = 3;
constexpr int mTitle = 4;
constexpr int xMoney = 5;
constexpr int xVessPain = 6;
constexpr int xEnemyPain = 7;
constexpr int xVessDie = 8;
constexpr int xEnemyDie = 9;
constexpr int xJump = 10;
// Fonts
constexpr int fHUD = 0;
constexpr int fHUDSmall = 1;
constexpr int fSplats = 2;
// Shaders
constexpr int shaderGB = 0;
constexpr int sha_hq2x = 1;

// Arguments of a builtin call: numbers and texts become constants of the call, values are passed
// as they stand (the builtin call copies its arguments).
inline ScriptValue *MakeArg(ScriptValue &own, double real) {
    // Writes only the real field of own, an element of Call's local array that is fresh for each
    // call.
    own.real = real;
    return &own;
}
// Taking int directly gives integer arguments, such as the 2, 2 scales the blood splat passes, an
// exact match; they are stored as reals like doubles.
inline ScriptValue *MakeArg(ScriptValue &own, int real) {
    own.real = real;
    return &own;
}
// The text is duplicated with VM_StrDup into own, which Call frees with ScriptValue_Free once the
// builtin has returned, so the caller's text only has to live until the call is made.
inline ScriptValue *MakeArg(ScriptValue &own, const char *text) {
    own.kind = kKindString;
    own.string = VM_StrDup(text);
    return &own;
}
// Passes the caller's value by address and leaves own unused; const_cast only meets the non-const
// pointer array the builtin takes, relying on the copy noted above.
inline ScriptValue *MakeArg(ScriptValue &, const ScriptValue &value) {
    return const_cast<ScriptValue *>(&value);
}
// A Temp is unwrapped to its v member in the same way, so results of earlier Get or Call steps can
// be passed on.
inline ScriptValue *MakeArg(ScriptValue &, const Temp &value) {
    return const_cast<ScriptValue *>(&value.v);
}

// Calls the linked builtin; the result replaces what `result` held and is returned.
template <typename... Args>
ScriptValue &Call(Temp &result, const FunctionLink &function, CInstance *self, CInstance *other,
                  const Args &...args) {
    // For Call(fn_draw_text_transformed, self, other, x, y, letter, 2, 2, angle) count is 6: own
    // and pointers get 7 elements, the extra one keeping the arrays non-empty when a call such as
    // surface_reset_target has no arguments.
    constexpr size_t count = sizeof...(Args);
    ScriptValue own[count + 1];
    ScriptValue *pointers[count + 1] = {};
    size_t n = 0;
    ((pointers[n] = MakeArg(own[n], args), ++n), ...);
    // result's old contents are released before the builtin writes it, so result must not also be
    // passed as one of args, whose pointer would then see the released value.
    ScriptValue_Release(result.v);
    VM_CallBuiltinByIndex(function.index, self, other, &result.v, int(count), pointers);
    // Every element of own is freed after the call, the spare one and those skipped by value
    // arguments included.
    for (ScriptValue &value : own)
        ScriptValue_Free(&value);
    return result.v;
}
// The same for a call whose result the code does not use.
template <typename... Args>
void Call(const FunctionLink &function, CInstance *self, CInstance *other, const Args &...args) {
    // The result goes into a local Temp that the caller never sees.
    Temp result;
    Call(result, function, self, other, args...);
}
// The same for a call whose result is read as a real.
template <typename... Args>
double CallReal(const FunctionLink &function, CInstance *self, CInstance *other, const Args &...args) {
    Temp result;
    // Only the real field is returned, copied out before the Temp leaves scope.
    return Call(result, function, self, other, args...).real;
}

// Built-in variables of an instance; index -1 for a plain variable, 0 for element 0.
inline ScriptValue &Get(Temp &out, CInstance *instance, const VariableLink &variable,
                        int index = kWholeValue) {
    // Releasing first lets one Temp be reused across reads, as ControllerSurface in
    // Game_Pickups.cpp does for the overlay and then the screen surface.
    ScriptValue_Release(out.v);
    Variable_GetValue(instance, variable.id, index, &out.v);
    return out.v;
}
inline double GetReal(CInstance *instance, const VariableLink &variable, int index = kWholeValue) {
    // Each call reads the variable afresh, so a GetReal just after Set, as in the money pickup's
    // step, sees the new value.
    Temp value;
    return Get(value, instance, variable, index).real;
}
inline void Set(CInstance *instance, const VariableLink &variable, const ScriptValue &value,
                int index = kWholeValue) {
    // The value is passed by address as const; the caller keeps ownership of it.
    Variable_SetValue(instance, variable.id, index, &value);
}
inline void Set(CInstance *instance, const VariableLink &variable, double real, int index = kWholeValue) {
    // Wraps the real with ScriptValue_MakeReal, as for Set(self, var_image_alpha, alpha - 0.01) in
    // the money pickup's step.
    const ScriptValue value = ScriptValue_MakeReal(real);
    Variable_SetValue(instance, variable.id, index, &value);
}

// A built-in variable of the first live instance a target names; real 0 when there is none.
inline double GetRealByTarget(int target, const VariableLink &variable, int index = kWholeValue) {
    Temp value;
    Variable_GetByTarget(target, variable.id, index, &value.v);
    return value.v.real;
}

// The instance's own slots and the game's globals.
inline ScriptValue &SlotOf(CInstance *instance, Slot slot) {
    // Returns a reference into the instance, so writes such as ScriptValue_SetString in the money
    // pickup's create entry change the slot in place; slot must be below kSlotCount.
    return instance->slots[slot];
}
inline ScriptValue &GlobalOf(Global global) {
    // Also a reference, here into the array Compiled_Globals() returns; the index must be below
    // kGlobalCount.
    return Compiled_Globals()[global];
}

// The two scripts, called directly with one argument.
void SoundPlay2(CInstance *self, CInstance *other, double sound);
// AddMoney takes a whole ScriptValue, so the amount's kind reaches the script unchanged;
// SoundPlay2 takes only a real.
void AddMoney(CInstance *self, CInstance *other, const ScriptValue &amount);

} // namespace game
