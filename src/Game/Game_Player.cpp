// The player: walking, jumping, aiming, the camera, the gun and its reload, being shot, dying with
// the best score written to "vkq.zim", and its drawing.
#include "Game/Game_Body.h"
#include "Game/Game_Entries.h"
#include "Game/Game_Links.h"

#include "Files/Function/Function_File.h"
#include "Files/Function/Function_Math.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Sprite/Sprite_Builtins.h"
#include "Platform/RealConvert.h"

using namespace game;

namespace {

constexpr const char *kScoreFile = "vkq.zim";
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr double kSpeedLimit = 7; // horizontal; the vertical one is twice this
constexpr double kShoulderX = 11, kShoulderY = 50;
constexpr double kShotCooldown = 30, kReloadCooldown = 90, kClip = 6;

double Sin(CInstance *self, CInstance *other, double x) {
    return CallReal(fn_sin, self, other, x);
}

// A drawn angle is first brought within half a turn of its target, then eased 20 % towards it.
void TurnTowards(CInstance *self, CInstance *other, ScriptValue &drawn, double target) {
    if (RealLt(drawn.real - target, -180))
        AddNumber(drawn, 360);
    if (RealGt(drawn.real - target, 180))
        SubNumber(drawn, 360);
    Temp eased;
    Store(drawn, Call(eased, fn_lerp, self, other, drawn, target, 0.2));
}

bool WholePartSet(const ScriptValue &v) {
    return Real_TruncInt32(v.real) != 0;
}

// The flash of a shot: its picture, then the whole visible room at a fifth of its alpha.
} // namespace

void vtl_Object_oVess_Create_0(CInstance *self, CInstance *other) {
    Call(fn_keyboard_set_map, self, other, 37, 65); // the arrows act as A, D and W
    Call(fn_keyboard_set_map, self, other, 39, 68);
    Call(fn_keyboard_set_map, self, other, 38, 87);
    Set(self, var_health, 100);
    Store(GlobalOf(global_gravdir), 270);
    Set(self, var_phy_fixed_rotation, 1);
    if (!Instance_TargetExists(self, other, oVessKerrandMask))
        Instance_CreateAndGetId(oVessKerrandMask, float(GetReal(self, var_x)), float(GetReal(self, var_y)));
    Store(SlotOf(self, slot_Step), 0);
    Store(SlotOf(self, slot_GunCocked), 0);
    Store(SlotOf(self, slot_GunCooldown), 0);
    Store(SlotOf(self, slot_GunClip), kClip);
    Store(SlotOf(self, slot_armdirdraw), 0);
    Store(SlotOf(self, slot_meleearmdirdraw), 0);
    Store(SlotOf(self, slot_gunarmdirdraw), 0);
}

void vtl_Object_oVess_Step_0(CInstance *self, CInstance *other) {
    Temp limited;
    Set(self, var_phy_speed_x,
        Call(limited, fn_clamp, self, other, GetReal(self, var_phy_speed_x), -kSpeedLimit, kSpeedLimit));
    Set(self, var_phy_speed_y,
        Call(limited, fn_clamp, self, other, GetReal(self, var_phy_speed_y), -2 * kSpeedLimit,
             2 * kSpeedLimit));
    if (Body_OnGround(self, other))
        AddNumber(SlotOf(self, slot_Step), Math_Abs(GetReal(self, var_phy_speed_x)) / 40);
    Set(self, var_image_angle, 0);

    // The half pixel keeps the facing off 0: the mouse on the player's own column faces left.
    const double mouseColumn = CallReal(fn_floor, self, other, GetReal(self, var_mouse_x));
    const double column = CallReal(fn_floor, self, other, GetReal(self, var_x));
    Set(self, var_image_xscale, Math_Sign(mouseColumn - (column + 0.5)));

    // The view eases towards the point halfway to the mouse, inside the room.
    const double viewWidth = GetReal(self, var_view_wview, 0);
    const double middle = CallReal(fn_mean, self, other, GetReal(self, var_x), GetReal(self, var_mouse_x));
    const double target = CallReal(fn_clamp, self, other, middle - 0.5 * viewWidth, 0,
                                   GetReal(self, var_room_width) - viewWidth);
    Temp eased;
    Set(self, var_view_xview,
        Call(eased, fn_lerp, self, other, GetReal(self, var_view_xview, 0), target, 0.3), 0);

    Temp cooled;
    Store(SlotOf(self, slot_GunCooldown),
          Call(cooled, fn_max, self, other, SlotOf(self, slot_GunCooldown).real - 1, 0));
}

void vtl_Object_oVess_Collision_6(CInstance *self, CInstance *other) {
    Set(self, var_health, GetReal(self, var_health) - (Math_IRandom(3) + 2));
    for (int splat = 0; splat < 2; ++splat) {
        const double x = GetReal(self, var_x) + CallReal(fn_irandom_range, self, other, -20, 20);
        const double y = GetReal(self, var_y) + CallReal(fn_irandom_range, self, other, -20, 20);
        Instance_CreateAndGetId(oBloodSplat, float(x), float(y));
    }
    if (!RealLt(GetReal(self, var_health), 1)) {
        SoundPlay2(self, other, xVessPain);
        return;
    }
    // Death: the best score is kept, the game-over sign drops in above the view's middle.
    ScriptValue &highscore = GlobalOf(global_highscore);
    Temp best, score;
    Store(highscore, Call(best, fn_max, self, other, highscore, Get(score, self, var_score)));
    Ini_Open(kScoreFile);
    Ini_WriteReal("high", "score", highscore.real);
    Call(fn_ini_close, self, other);
    SoundPlay2(self, other, xVessDie);
    Instance_CreateAndGetId(oGameOver,
                            float(GetReal(self, var_view_xview, 0) + GetReal(self, var_view_wview, 0) * 0.5),
                            -1000.0f);
    Instance_DestroyFromCode(self);
}

// Empty: its presence lets the player's body meet walls and furniture.
void vtl_Object_oVess_Collision_8(CInstance *, CInstance *) {}

void vtl_Object_oVess_Keyboard_87(CInstance *self, CInstance *other) {
    if (!Body_OnGround(self, other))
        return;
    Body_Push(self, 10, GlobalOf(global_gravdir).real + 180);
    SoundPlay2(self, other, xJump);
}

// Right is pushed hard on the ground and barely in the air; left the other way round.
void vtl_Object_oVess_Keyboard_68(CInstance *self, CInstance *other) {
    Body_Push(self, Body_OnGround(self, other) ? 5 : 0.05, GlobalOf(global_gravdir).real + 90);
}

void vtl_Object_oVess_Keyboard_65(CInstance *self, CInstance *other) {
    Body_Push(self, Body_OnGround(self, other) ? 1 : 0.5, GlobalOf(global_gravdir).real - 90);
}

// The left button fires while the right one was held at the last drawing.
void vtl_Object_oVess_Mouse_53(CInstance *self, CInstance *other) {
    if (!(RealLt(SlotOf(self, slot_GunCooldown).real, 1) && WholePartSet(SlotOf(self, slot_GunCocked))))
        return;
    const double facing = GetReal(self, var_image_xscale);
    const int shot = Instance_CreateAndGetId(oVessGunFlash, float(GetReal(self, var_x) + kShoulderX * facing),
                                             float(GetReal(self, var_y) - kShoulderY));
    // Body rotation runs against drawn angles; facing left mirrors the aim.
    const ScriptValue rotation =
        ScriptValue_MakeReal((RealEq(facing, -1) ? 180 : 0) - SlotOf(self, slot_gunarmdirdraw).real);
    Variable_SetByTarget(shot, var_phy_rotation.id, kWholeValue, &rotation);
    const ScriptValue fixed = ScriptValue_MakeReal(1);
    Variable_SetByTarget(shot, var_phy_fixed_rotation.id, kWholeValue, &fixed);
    SoundPlay2(self, other, xFireShotgun);
    Store(SlotOf(self, slot_GunCooldown), kShotCooldown);
    ScriptValue &clip = SlotOf(self, slot_GunClip);
    SubNumber(clip, 1);
    if (RealLe(clip.real, 0)) {
        Store(clip, kClip);
        Store(SlotOf(self, slot_GunCooldown), kReloadCooldown);
        SoundPlay2(self, other, xReloadShotgun);
    }
}

void vtl_Object_oVess_Draw_0(CInstance *self, CInstance *other) {
    const double x = GetReal(self, var_x), y = GetReal(self, var_y);
    const double facing = GetReal(self, var_image_xscale);
    double dir = Math_PointDirection(float(x), float(y), float(GetReal(self, var_mouse_x)),
                                     float(GetReal(self, var_mouse_y)));
    if (RealEq(facing, -1))
        dir += 180; // the arm sprites are mirrored
    double meleeTarget = dir, gunTarget = dir;

    Temp button;
    Store(SlotOf(self, slot_GunCocked), Call(button, fn_mouse_check_button, self, other, 2));
    const double step = SlotOf(self, slot_Step).real;
    // The arm not in use hangs and swings with the walk.
    if (Truth(SlotOf(self, slot_GunCocked)))
        meleeTarget = 30 * Sin(self, other, step) - 90 * facing;
    else
        gunTarget = -30 * Sin(self, other, step) - 90 * facing;
    TurnTowards(self, other, SlotOf(self, slot_meleearmdirdraw), meleeTarget);
    TurnTowards(self, other, SlotOf(self, slot_gunarmdirdraw), gunTarget);

    const float xscale = float(facing), yscale = float(GetReal(self, var_image_yscale));
    Draw_SpriteExt(self, sVessArmGun, 0, float(x + kShoulderX * facing), float(y - kShoulderY), xscale,
                   yscale, float(SlotOf(self, slot_gunarmdirdraw).real), kWhite, 1);
    const double swing = 30 * Sin(self, other, step);
    Draw_SpriteExt(self, sVessLeg, 0, float(x + 4), float(y + 15), xscale, yscale, float(swing), kWhite, 1);
    Draw_SpriteExt(self, sVessLeg, 0, float(x + 4), float(y + 15), xscale, yscale, float(-swing), kWhite, 1);
    Draw_Instance_Sprite(self);
    Draw_SpriteExt(self, sVessArmKerrand, 0, float(x - kShoulderX * facing), float(y - kShoulderY), xscale,
                   yscale, float(SlotOf(self, slot_meleearmdirdraw).real), kWhite, 1);
}

void vtl_Object_oVessKerrandMask_Create_0(CInstance *self, CInstance *) {
    Store(SlotOf(self, slot_Resting), 0);
}

void vtl_Object_oVessKerrandMask_Alarm_0(CInstance *self, CInstance *) {
    Store(SlotOf(self, slot_Resting), 0);
}

// The sabre's hit-box follows the player's sabre shoulder, turned to the mouse, unless the gun is
// cocked or it rests after a hit: then it waits outside the room.
void vtl_Object_oVessKerrandMask_Step_0(CInstance *self, CInstance *other) {
    if (!Instance_TargetExists(self, other, oVess))
        return;
    Temp cocked;
    Variable_GetSlotByTarget(oVess, slot_GunCocked, kWholeValue, &cocked.v);
    if (WholePartSet(cocked.v) || WholePartSet(SlotOf(self, slot_Resting))) {
        Set(self, var_phy_position_x, -50);
        Set(self, var_phy_position_y, -50);
        return;
    }
    const double x = GetRealByTarget(oVess, var_x), y = GetRealByTarget(oVess, var_y);
    // Stored as a body rotation without negation: the blade turns against the aim.
    Set(self, var_phy_rotation,
        Math_PointDirection(float(x), float(y), float(GetReal(self, var_mouse_x)),
                            float(GetReal(self, var_mouse_y))));
    Set(self, var_phy_position_x, x - kShoulderX * GetRealByTarget(oVess, var_image_xscale));
    Set(self, var_phy_position_y, y - kShoulderY);
}

void vtl_Object_oVessKerrandMask_Collision_7(CInstance *self, CInstance *other) {
    Store(SlotOf(self, slot_Resting), 1);
    Set(self, var_alarm, 60, 0);
    SubNumber(SlotOf(other, slot_hp), 10);
    SoundPlay2(self, other, xSwordSwing);
    SoundPlay2(self, other, xEnemyPain);
}

// Empty: its presence lets the hit-box meet walls.
void vtl_Object_oVessKerrandMask_Collision_8(CInstance *, CInstance *) {}

void vtl_Object_oVessGunFlash_Create_0(CInstance *self, CInstance *) {
    Set(self, var_alarm, 1, 0);
}

// A shot lives one step; a dummy keeps its picture fading where it was.
void vtl_Object_oVessGunFlash_Alarm_0(CInstance *self, CInstance *) {
    Flash_BecomeDummy(self);
}

void vtl_Object_oVessGunFlash_Collision_12(CInstance *self, CInstance *other) {
    Flash_Knock(self, other);
}

void vtl_Object_oVessGunFlash_Draw_0(CInstance *self, CInstance *other) {
    Flash_Draw(self, other);
}

void vtl_Object_oVessGunFlashDummy_Step_0(CInstance *self, CInstance *) {
    Temp alpha;
    Get(alpha, self, var_image_alpha);
    SubNumber(alpha.v, 0.05);
    Set(self, var_image_alpha, alpha.v);
    if (RealLe(GetReal(self, var_image_alpha), 0))
        Instance_DestroyFromCode(self);
}

void vtl_Object_oVessGunFlashDummy_Draw_0(CInstance *self, CInstance *other) {
    Flash_Draw(self, other);
}
