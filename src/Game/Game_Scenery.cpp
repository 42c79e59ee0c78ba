// Walls, lights, furniture, chests, paintings, tutorial signs and the door. Walls and the door draw
// themselves as the default drawing would.
#include "Game/Game_Entries.h"
#include "Game/Game_Links.h"

#include "Files/Function/Function_Math.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Sprite/Sprite_Builtins.h"

using namespace game;

namespace {

constexpr double kTwoPi = 6.28318530717959;

double Sin(CInstance *self, CInstance *other, double x) {
    return CallReal(fn_sin, self, other, x);
}

// sinner grows by the step and the angle follows it, `amplitude` degrees either way.
void Swing(CInstance *self, CInstance *other, double step, double amplitude) {
    ScriptValue &sinner = SlotOf(self, slot_sinner);
    AddNumber(sinner, step);
    Set(self, var_image_angle, amplitude * Sin(self, other, sinner.real));
}

// A black shadow 4 pixels down and right, then the picture.
void DrawWithShadow(CInstance *self) {
    Draw_SpriteExt(self, int(GetReal(self, var_sprite_index)), -1, // its own frame
                   float(GetReal(self, var_x) + 4), float(GetReal(self, var_y) + 4), 1, 1,
                   float(GetReal(self, var_image_angle)), 0, 0.9f);
    Draw_Instance_Sprite(self);
}

} // namespace

void vtl_Object_oWall_Draw_0(CInstance *self, CInstance *) {
    Draw_Instance_Sprite(self);
}

void vtl_Object_oWallMain_Draw_0(CInstance *self, CInstance *) {
    Draw_Instance_Sprite(self);
}

// The editor's rectangle becomes a wall with a static box of the same size, turned about the
// rectangle's top-left corner as the editor's sprite is.
void vtl_Object_oWallEditor_Create_0(CInstance *self, CInstance *other) {
    const double x = GetReal(self, var_x), y = GetReal(self, var_y);
    const double cx = x + GetReal(self, var_sprite_width) * 0.5;
    const double cy = y + GetReal(self, var_sprite_height) * 0.5;
    const double d = Math_PointDirection(float(x), float(y), float(cx), float(cy));
    const double r = CallReal(fn_point_distance, self, other, x, y, cx, cy);
    const double angle = GetReal(self, var_image_angle);
    const double px = x + Math_LengthdirX(float(r), float(angle + d));
    const double py = y + Math_LengthdirY(float(r), float(angle + d));
    Store(SlotOf(self, slot_p), Instance_CreateAndGetId(oWallMain, float(px), float(py)));

    CInstance *wall = Instance_Find(int(SlotOf(self, slot_p).real));
    if (wall != nullptr && !wall->markedForDeletion) {
        Set(wall, var_image_xscale, GetReal(self, var_image_xscale));
        Set(wall, var_image_yscale, GetReal(self, var_image_yscale));
        Temp made;
        ScriptValue &fixture = SlotOf(wall, slot_mainFixture);
        Store(fixture, Call(made, fn_physics_fixture_create, wall, self));
        Call(fn_physics_fixture_set_box_shape, wall, self, fixture, GetReal(wall, var_image_xscale) * 16,
             GetReal(wall, var_image_yscale) * 16);
        Call(fn_physics_fixture_bind, wall, self, fixture, -1); // -1: self, the wall
        Set(wall, var_image_angle, angle);
        Set(wall, var_phy_rotation, -GetReal(wall, var_image_angle));
    }
    Instance_DestroyFromCode(self);
}

void vtl_Object_oWallEditor_Draw_0(CInstance *self, CInstance *) {
    Draw_Instance_Sprite(self);
}

void vtl_Object_oHangingLight_Create_0(CInstance *self, CInstance *) {
    Store(SlotOf(self, slot_sinner), Math_Random(20));
}

void vtl_Object_oHangingLight_Step_0(CInstance *self, CInstance *other) {
    Swing(self, other, 0.03, 10);
}

// Empty: their presence lets furniture rest on furniture and walls and lets the player push it.
void vtl_Object_oFurnParent_Collision_12(CInstance *, CInstance *) {}

void vtl_Object_oFurnParent_Collision_8(CInstance *, CInstance *) {}

void vtl_Object_oFurnParent_Collision_1(CInstance *, CInstance *) {}

void vtl_Object_oTreasureChest_Create_0(CInstance *self, CInstance *) {
    Store(SlotOf(self, slot_Plundered), 0);
}

// The player's touch opens the chest once and pays out a level-scaled sum.
void vtl_Object_oTreasureChest_Step_0(CInstance *self, CInstance *other) {
    Set(self, var_image_speed, 0);
    Set(self, var_image_index, SlotOf(self, slot_Plundered));
    ScriptValue &plundered = SlotOf(self, slot_Plundered);
    if (!Instance_TargetExists(self, other, oVess) || Truth(plundered))
        return;
    Temp touching;
    Call(touching, fn_physics_test_overlap, self, other, GetReal(self, var_x), GetReal(self, var_y),
         GetReal(self, var_image_angle), oVess);
    if (!Truth(touching.v))
        return;
    Store(plundered, 1);
    Temp amount((100 + 10 * double(Math_IRandom(100))) * GlobalOf(global_Level).real);
    AddMoney(self, other, amount.v);
}

void vtl_Object_oPainting_Create_0(CInstance *self, CInstance *) {
    Set(self, var_image_speed, 0);
    Set(self, var_image_index, double(Math_IRandom(5)));
    Store(SlotOf(self, slot_sinner), Math_Random(kTwoPi));
}

void vtl_Object_oPainting_Step_0(CInstance *self, CInstance *other) {
    Swing(self, other, 0.02, 4);
}

void vtl_Object_oPainting_Draw_0(CInstance *self, CInstance *) {
    DrawWithShadow(self);
}

// The sign keeps frame 0 or the page its creation code sets afterwards.
void vtl_Object_oTutorial_Create_0(CInstance *self, CInstance *) {
    Set(self, var_image_speed, 0);
    Store(SlotOf(self, slot_sinner), Math_Random(kTwoPi));
}

void vtl_Object_oTutorial_Step_0(CInstance *self, CInstance *other) {
    Swing(self, other, 0.02, 4);
}

void vtl_Object_oTutorial_Draw_0(CInstance *self, CInstance *) {
    DrawWithShadow(self);
}

void vtl_Object_oDoor_Draw_0(CInstance *self, CInstance *) {
    Draw_Instance_Sprite(self);
}
