/*
 * Shared body helpers that work through the instance's physics variables. The ground test probes
 * with physics_test_overlap against oWall at points around the body. A push adds a lengthdir
 * vector to the physics speed. The flash helpers use the shot's rotation and mirror to knock a
 * touched instance's linear velocity, draw an overlay, and hand the shot's turn to a
 * fixed-rotation dummy before destroying the shot. The gravity direction is read from a global.
 */
#include "Game/Game_Body.h"

#include "Game/Game_Links.h"

#include "Files/Function/Function_Math.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Sprite/Sprite_Builtins.h"
#include "Files/Variable/Variable_Main.h"

namespace game {

bool Body_OnGround(CInstance *self, CInstance *other) {
    const double gravdir = GlobalOf(global_gravdir).real;
    const double x = GetReal(self, var_x), y = GetReal(self, var_y);
    for (double side : {45.0, -45.0}) {
        // With gravdir 270 the two probes face 315 and 225 degrees, 3 units out, at the body's
        // current rotation.
        const float direction = float(gravdir + side);
        Temp result;
        if (!Truth(Call(result, fn_physics_test_overlap, self, other, x + Math_LengthdirX(3, direction),
                        y + Math_LengthdirY(3, direction), GetReal(self, var_phy_rotation), oWall)))
            return false;
    }
    return true;
}

void Body_Push(CInstance *self, double amount, double direction) {
    Set(self, var_phy_speed_x,
        GetReal(self, var_phy_speed_x) + Math_LengthdirX(float(amount), float(direction)));
    Set(self, var_phy_speed_y,
        GetReal(self, var_phy_speed_y) + Math_LengthdirY(float(amount), float(direction)));
}

void Flash_Draw(CInstance *self, CInstance *other) {
    Draw_Instance_Sprite(self);
    // A fifth of the flash's own alpha, reset to 1 afterwards so later drawing is opaque again.
    Draw_SetAlpha(float(GetReal(self, var_image_alpha) * 0.2));
    Call(fn_draw_rectangle, self, other, GetReal(self, var_view_xview, 0), GetReal(self, var_view_yview, 0),
         GetReal(self, var_room_width), GetReal(self, var_room_height), 0);
    Draw_SetAlpha(1);
}

void Flash_Knock(CInstance *self, CInstance *furniture) {
    const double direction =
        GetReal(self, var_phy_rotation) + (RealEq(GetReal(self, var_image_xscale), -1) ? 180 : 0);
    Temp velocity;
    Get(velocity, furniture, var_phy_linear_velocity_x);
    AddNumber(velocity.v, Math_LengthdirX(5, float(-direction)));
    Set(furniture, var_phy_linear_velocity_x, velocity.v);
    Get(velocity, furniture, var_phy_linear_velocity_y);
    AddNumber(velocity.v, Math_LengthdirY(5, float(-direction)));
    Set(furniture, var_phy_linear_velocity_y, velocity.v);
}

void Flash_BecomeDummy(CInstance *self) {
    // The shot's rotation is read and copied before the shot is destroyed; the dummy's id names
    // one instance, so each write reaches only that one.
    const int dummy =
        Instance_CreateAndGetId(oVessGunFlashDummy, float(GetReal(self, var_x)), float(GetReal(self, var_y)));
    Temp rotation;
    Get(rotation, self, var_phy_rotation);
    Variable_SetByTarget(dummy, var_phy_rotation.id, kWholeValue, &rotation.v);
    const ScriptValue fixed = ScriptValue_MakeReal(1);
    Variable_SetByTarget(dummy, var_phy_fixed_rotation.id, kWholeValue, &fixed);
    Instance_DestroyFromCode(self);
}

} // namespace game
