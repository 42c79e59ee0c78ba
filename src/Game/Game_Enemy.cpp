// The enemy, its sabre hit-box and its gun flash. The enemy decides four virtual keys at the top
// of each step and applies them with the player's movement rules.
#include "Game/Game_Body.h"
#include "Game/Game_Entries.h"
#include "Game/Game_Links.h"

#include "Files/Function/Function_Math.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Sprite/Sprite_Builtins.h"

#include <cmath>

using namespace game;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

double Sin(CInstance *self, CInstance *other, double x) {
    return CallReal(fn_sin, self, other, x);
}

// A splat within 20 units of the enemy, the x offset drawn first.
void SplatNear(CInstance *self, CInstance *other) {
    const double x = GetReal(self, var_x) + CallReal(fn_irandom_range, self, other, -20, 20);
    const double y = GetReal(self, var_y) + CallReal(fn_irandom_range, self, other, -20, 20);
    Instance_CreateAndGetId(oBloodSplat, float(x), float(y));
}

bool IsSet(CInstance *self, Slot flag) {
    return RealEq(SlotOf(self, flag).real, 1);
}

// Decides the virtual keys from where the player stands; none without a player.
void Decide(CInstance *self, CInstance *other) {
    if (!Instance_TargetExists(self, other, oVess))
        return;
    const double playerX = GetRealByTarget(oVess, var_x), playerY = GetRealByTarget(oVess, var_y);
    // The distance uses both bodies' physics positions, while facing and aim use x and y.
    const double dist = CallReal(
        fn_point_distance, self, other, GetReal(self, var_phy_position_x), GetReal(self, var_phy_position_y),
        GetRealByTarget(oVess, var_phy_position_x), GetRealByTarget(oVess, var_phy_position_y));
    const double x = GetReal(self, var_x), y = GetReal(self, var_y);
    // A player straight above gives facing 0, which selects flag1 and sets an xscale of 0.
    const double facing = Math_Sign(playerX - x);
    Set(self, var_image_xscale, facing);
    // flag0 pushes towards gravdir - 90 and flag1 towards gravdir + 90: with gravdir 270 that is
    // 180 and 360, so the chosen flag moves towards the player.
    const Slot towards = RealEq(facing, -1) ? slot_flag0 : slot_flag1;
    // Beyond 500 the gun is lowered, the arm sways with the walk counter and the enemy always
    // walks in; nearer, it aims straight at the player, walks on some steps and sets the fire key
    // on rare ones.
    if (RealGt(dist, 500)) {
        Store(SlotOf(self, slot_GunCocked), 0);
        Store(SlotOf(self, slot_armdir),
              30 * Sin(self, other, SlotOf(self, slot_Step).real) - 90 * GetReal(self, var_image_xscale));
        Store(SlotOf(self, towards), 1);
    } else {
        Store(SlotOf(self, slot_GunCocked), 1);
        Store(SlotOf(self, slot_armdir),
              Math_PointDirection(float(x), float(y), float(playerX), float(playerY)));
        if (Math_IRandom(4) == 1)
            Store(SlotOf(self, towards), 1);
        if (Math_IRandom(50) == 1)
            Store(SlotOf(self, slot_flag3), 1);
    }
}

// One shot along the gun arm; the sixth of a clip reloads.
void Fire(CInstance *self, CInstance *other) {
    const double xscale = GetReal(self, var_image_xscale);
    const int flash = Instance_CreateAndGetId(oEnemyGunFlash, float(GetReal(self, var_x) + 11 * xscale),
                                              float(GetReal(self, var_y) - 50));
    // A flash that cannot be found gets no rotation, but the sound, cooldown and clip still count
    // the shot.
    if (CInstance *shot = Instance_Find(flash)) {
        // The flash starts at the gun shoulder that Draw uses, turned by the eased gun angle and
        // mirrored by 180 when facing left.
        Set(shot, var_phy_rotation, (RealEq(xscale, -1) ? 180 : 0) - SlotOf(self, slot_gunarmdirdraw).real);
        Set(shot, var_phy_fixed_rotation, 1);
    }
    SoundPlay2(self, other, xFireShotgun);
    Store(SlotOf(self, slot_GunCooldown), 30);
    ScriptValue &clip = SlotOf(self, slot_GunClip);
    SubNumber(clip, 1);
    // From a clip of 6, shots one to five leave cooldown 30; the sixth takes the clip to 0,
    // refills it to 6 and lengthens the cooldown to 90.
    if (RealLe(clip.real, 0)) {
        Store(clip, 6);
        Store(SlotOf(self, slot_GunCooldown), 90);
        SoundPlay2(self, other, xReloadShotgun);
    }
}

void Die(CInstance *self, CInstance *other) {
    for (int k = 0; k < 6; ++k)
        SplatNear(self, other);
    Store(SlotOf(self, slot_dead), 1);
    Set(self, var_phy_fixed_rotation, 0);
    Set(self, var_sprite_index, sEnemyDead);
    // The controller compares this kill count with the level to spawn the next enemy and to open
    // the way on.
    AddNumber(GlobalOf(global_KillsThisLevel), 1);
    // Bounty is (IRandom(20) + 10) times the level; a draw of 5 at level 3 pays 45.
    Temp bounty((double(Math_IRandom(20)) + 10) * GlobalOf(global_Level).real);
    AddMoney(self, other, bounty.v);
    SoundPlay2(self, other, xEnemyDie);
}

// The drawn angle is unwound so that it turns the shorter way, then closes a fifth of the gap.
void Follow(CInstance *self, CInstance *other, Slot drawn, double target) {
    ScriptValue &angle = SlotOf(self, drawn);
    // Example: angle 350, target 10: 350 - 10 - 180 = 160 > 0, so the angle becomes -10, and the
    // lerp gives -10 + 0.2 * 20 = -6.
    if (RealLt(angle.real - target + 180, 0))
        AddNumber(angle, 360);
    if (RealGt(angle.real - target - 180, 0))
        SubNumber(angle, 360);
    Temp eased;
    Store(angle, Call(eased, fn_lerp, self, other, angle, target, 0.2));
}

// True while the instance can be reached by id: not gone, not marked, not deactivated.
CInstance *LiveInstance(double id) {
    CInstance *instance = Instance_Find(int(id));
    if (instance == nullptr || instance->markedForDeletion || instance->deactivated)
        return nullptr;
    return instance;
}

} // namespace

void vtl_Object_oEnemyKerrandMask_Create_0(CInstance *self, CInstance *) {
    // Stays -1 until the enemy that created this mask writes its own id into the slot.
    Store(SlotOf(self, slot_MyEnemy), -1);
}

// The blade rides on its enemy's sabre shoulder, or waits outside the room while the gun is up.
void vtl_Object_oEnemyKerrandMask_Step_0(CInstance *self, CInstance *) {
    CInstance *enemy = LiveInstance(SlotOf(self, slot_MyEnemy).real);
    // Without its enemy the mask is left where it last was.
    if (enemy == nullptr)
        return;
    // While the gun is cocked the blade is parked at -50, -50, outside the room.
    if (Truth(SlotOf(enemy, slot_GunCocked))) {
        Set(self, var_phy_position_x, -50);
        Set(self, var_phy_position_y, -50);
        return;
    }
    const double x = GetReal(enemy, var_x), y = GetReal(enemy, var_y);
    Set(self, var_phy_rotation,
        Math_PointDirection(float(x), float(y), float(GetReal(self, var_mouse_x)),
                            float(GetReal(self, var_mouse_y))));
    // The sabre shoulder: 11 units behind the facing and 50 up, where Draw puts the sabre arm.
    Set(self, var_phy_position_x, x - 11 * GetReal(enemy, var_image_xscale));
    Set(self, var_phy_position_y, y - 50);
}

// Empty: lets the blade and the walls touch.
void vtl_Object_oEnemyKerrandMask_Collision_8(CInstance *, CInstance *) {}

// A flash takes part in one physics stage and is drawn once.
void vtl_Object_oEnemyGunFlash_Create_0(CInstance *self, CInstance *) {
    // Alarm 0 fires in one step; its event turns the flash into a dummy.
    Set(self, var_alarm, 1, 0);
}

void vtl_Object_oEnemyGunFlash_Alarm_0(CInstance *self, CInstance *) {
    Flash_BecomeDummy(self);
}

void vtl_Object_oEnemyGunFlash_Collision_12(CInstance *self, CInstance *other) {
    Flash_Knock(self, other);
}

void vtl_Object_oEnemyGunFlash_Draw_0(CInstance *self, CInstance *other) {
    Flash_Draw(self, other);
}

void vtl_Object_oEnemy_Create_0(CInstance *self, CInstance *) {
    // Every new enemy sets gravity back to 270, which the ground test and the pushes read.
    Store(GlobalOf(global_gravdir), 270);
    for (Slot flag : {slot_flag0, slot_flag1, slot_flag2, slot_flag3})
        Store(SlotOf(self, flag), 0);
    Store(SlotOf(self, slot_dead), 0);
    Store(SlotOf(self, slot_hp), 50);
    Set(self, var_phy_fixed_rotation, 1);
    Store(SlotOf(self, slot_Step), 0);
    Store(SlotOf(self, slot_GunCocked), 0);
    Store(SlotOf(self, slot_GunCooldown), 0);
    Store(SlotOf(self, slot_GunClip), 6);
    Store(SlotOf(self, slot_armdir), 0);
    Store(SlotOf(self, slot_meleearmdirdraw), 0);
    Store(SlotOf(self, slot_gunarmdirdraw), 0);

    // The mask finds its enemy only through the id written into its slot below.
    const int mask =
        Instance_CreateAndGetId(oEnemyKerrandMask, float(GetReal(self, var_x)), float(GetReal(self, var_y)));
    const ScriptValue id = ScriptValue_MakeReal(GetReal(self, var_id));
    Variable_SetSlotByTarget(mask, slot_MyEnemy, kWholeValue, &id);
}

void vtl_Object_oEnemy_Step_0(CInstance *self, CInstance *other) {
    if (Math_IRandom(20) == 1)
        Instance_CreateAndGetId(oBloodSplat, float(GetReal(self, var_x)), float(GetReal(self, var_y)));
    Temp limited;
    // Physics y below 0 is raised to 0 each step, before any push.
    Set(self, var_phy_position_y, Call(limited, fn_max, self, other, 0, GetReal(self, var_phy_position_y)));
    // Keys last one step: all four clear here, the jump key may be drawn just below and Decide
    // sets the others, so each push or shot reflects only this step's choice.
    for (Slot flag : {slot_flag0, slot_flag1, slot_flag2, slot_flag3})
        Store(SlotOf(self, flag), 0);
    // Speed caps are 7 sideways and 14 vertically, so a jump push of 14 is just within the limit.
    Set(self, var_phy_speed_x, Call(limited, fn_clamp, self, other, GetReal(self, var_phy_speed_x), -7, 7));
    Set(self, var_phy_speed_y, Call(limited, fn_clamp, self, other, GetReal(self, var_phy_speed_y), -14, 14));
    if (Body_OnGround(self, other)) {
        // On the ground the walk counter grows with horizontal speed; it drives the leg swing and
        // the arm sway in Draw and Decide.
        AddNumber(SlotOf(self, slot_Step), Math_Abs(GetReal(self, var_phy_speed_x)) / 40);
        if (Math_IRandom(60) == 1)
            Store(SlotOf(self, slot_flag2), 1);
    }
    Set(self, var_image_angle, 0);
    Store(SlotOf(self, slot_GunCooldown),
          Call(limited, fn_max, self, other, SlotOf(self, slot_GunCooldown).real - 1, 0));
    // A corpse stops here: no decisions, pushes or shots.
    if (Truth(SlotOf(self, slot_dead)))
        return;

    Decide(self, other);

    const double gravdir = GlobalOf(global_gravdir).real;
    // On the ground flag0 pushes 1 and flag1 pushes 5, in the air 0.5 and 0.05; the jump needs
    // ground and pushes 14 against gravity.
    if (IsSet(self, slot_flag0))
        Body_Push(self, Body_OnGround(self, other) ? 1 : 0.5, gravdir - 90);
    if (IsSet(self, slot_flag1))
        Body_Push(self, Body_OnGround(self, other) ? 5 : 0.05, gravdir + 90);
    if (IsSet(self, slot_flag2) && Body_OnGround(self, other))
        Body_Push(self, 14, gravdir + 180);
    // Fires only with the key set, a cooldown under 1 and a gun that is still cocked after
    // truncation.
    if (IsSet(self, slot_flag3) && RealLt(SlotOf(self, slot_GunCooldown).real, 1) &&
        std::trunc(SlotOf(self, slot_GunCocked).real) != 0)
        Fire(self, other);

    // The dead check keeps Die to one call, even while hp stays below 1.
    if (RealLt(SlotOf(self, slot_hp).real, 1) && !Truth(SlotOf(self, slot_dead)))
        Die(self, other);
}

// Hit by the player's shot: a level-scaled wound, two splats, and a cry unless it was fatal.
void vtl_Object_oEnemy_Collision_3(CInstance *self, CInstance *other) {
    if (Truth(SlotOf(self, slot_dead)))
        return;
    const double first = Math_IRandom(5);
    // Damage is IRandom(5) + IRandom(trunc(level / 2)) + 5; at level 3 the second draw is
    // IRandom(1), and draws of 2 and 1 deal 8.
    const double damage = first + Math_IRandom(int32_t(std::trunc(GlobalOf(global_Level).real * 0.5))) + 5;
    SubNumber(SlotOf(self, slot_hp), damage);
    SplatNear(self, other);
    SplatNear(self, other);
    // A fatal hit is silent here; the next Step sees hp below 1 and calls Die.
    if (RealGt(SlotOf(self, slot_hp).real, 0))
        SoundPlay2(self, other, xEnemyPain);
}

// Empty: lets the enemy's body and the walls touch.
void vtl_Object_oEnemy_Collision_8(CInstance *, CInstance *) {}

// Gun arm behind the legs and body, sabre arm in front; a corpse is its sprite alone.
void vtl_Object_oEnemy_Draw_0(CInstance *self, CInstance *other) {
    if (Truth(SlotOf(self, slot_dead))) {
        Draw_Instance_Sprite(self);
        return;
    }
    const double xscale = GetReal(self, var_image_xscale);
    ScriptValue &armdir = SlotOf(self, slot_armdir);
    // The 180 is added to the stored angle itself; Decide rewrites that angle on every live step.
    if (RealEq(xscale, -1))
        AddNumber(armdir, 180);
    const double step = SlotOf(self, slot_Step).real;
    double sabre = armdir.real, gun = armdir.real;
    // Cocked, the gun arm follows armdir and the sabre sways; otherwise the sabre follows armdir
    // and the gun sways in opposite phase.
    if (Truth(SlotOf(self, slot_GunCocked)))
        sabre = 30 * Sin(self, other, step) - 90 * xscale;
    else
        gun = -30 * Sin(self, other, step) - 90 * xscale;
    Follow(self, other, slot_meleearmdirdraw, sabre);
    Follow(self, other, slot_gunarmdirdraw, gun);

    const float x = float(GetReal(self, var_x)), y = float(GetReal(self, var_y));
    const float xs = float(xscale), ys = float(GetReal(self, var_image_yscale));
    const double swing = 30 * Sin(self, other, step);
    Draw_SpriteExt(self, sVessArmGun, 0, float(x + 11 * xscale), y - 50, xs, ys,
                   float(SlotOf(self, slot_gunarmdirdraw).real), kWhite, 1);
    Draw_SpriteExt(self, sVessLeg, 0, x + 4, y + 15, xs, ys, float(swing), kWhite, 1);
    Draw_SpriteExt(self, sVessLeg, 0, x + 4, y + 15, xs, ys, float(-swing), kWhite, 1);
    Draw_Instance_Sprite(self);
    Draw_SpriteExt(self, sVessArmKerrand, 0, float(x - 11 * xscale), y - 50, xs, ys,
                   float(SlotOf(self, slot_meleearmdirdraw).real), kWhite, 1);
}
