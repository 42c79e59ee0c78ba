// The instance built-in variables: fields of the instance running the code.
#include "Files/Code/Code_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Event_Dispatch.h"
#include "Files/Run/Variable_BuiltIn.h"
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Platform/RealConvert.h"

#include <cmath>

using namespace builtin_detail;

namespace {

// Converts the body's radians into the degrees the angle variables read.
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

// Inherits every default, so GetBody answers false and each phy_ getter and setter fails until
// physics installs its own.
class NoPhysicsVariables : public IPhysicsVariables {};
NoPhysicsVariables g_noPhysics;
IPhysicsVariables *g_physics = &g_noPhysics;

bool Real(ScriptValue &out, double value) {
    ScriptValue_SetReal(out, value);
    return true;
}

// An alarm index outside 0 to kAlarmCount-1 reads or writes alarm 0.
int AlarmIndex(int index) {
    return index >= 0 && index < kAlarmCount ? index : 0;
}

float Clamp01(double value) {
    float f = Single(value);
    return f < 0 ? 0.0f : (f > 1 ? 1.0f : f);
}

// found is false for a negative sprite index or when the sprite lookup fails. The caller must then
// ignore the returned info.
SpriteInfo SpriteOf(const CInstance *self, bool &found) {
    SpriteInfo info;
    found = self->spriteIndex >= 0 && Instance_Sprites().GetSprite(self->spriteIndex, info);
    return info;
}

// A field read as a number, written with the given rule.
#define FIELD_GET(name, expr)                                                                                \
    bool Get_##name(CInstance *self, int, ScriptValue &out) {                                                \
        return Real(out, (expr));                                                                            \
    }
// Reads go through Extra() and writes through EditExtra(), after the value is narrowed to float.
#define EXTRA_FLOAT(name, field)                                                                             \
    FIELD_GET(name, self->Extra().field)                                                                     \
    bool Set_##name(CInstance *self, int, const ScriptValue &v) {                                            \
        self->EditExtra().field = Single(v.real);                                                            \
        return true;                                                                                         \
    }
// The field is stored directly, with no setter method. Unlike x and y, which go through
// SetPosition, writing xprevious changes nothing else.
#define FIELD_FLOAT(name, field)                                                                             \
    FIELD_GET(name, self->field)                                                                             \
    bool Set_##name(CInstance *self, int, const ScriptValue &v) {                                            \
        self->field = Single(v.real);                                                                        \
        return true;                                                                                         \
    }

FIELD_GET(x, self->x)
bool Set_x(CInstance *self, int, const ScriptValue &v) {
    // SetPosition gets the unchanged y, so x and y are written separately. Whatever work
    // SetPosition does runs on every single-axis assignment.
    self->SetPosition(Single(v.real), self->y);
    return true;
}
FIELD_GET(y, self->y)
bool Set_y(CInstance *self, int, const ScriptValue &v) {
    self->SetPosition(self->x, Single(v.real));
    return true;
}
FIELD_FLOAT(xprevious, xprevious)
FIELD_FLOAT(yprevious, yprevious)
FIELD_FLOAT(xstart, xstart)
FIELD_FLOAT(ystart, ystart)

#define FIELD_METHOD(name, field, method)                                                                    \
    FIELD_GET(name, self->field)                                                                             \
    bool Set_##name(CInstance *self, int, const ScriptValue &v) {                                            \
        self->method(Single(v.real));                                                                        \
        return true;                                                                                         \
    }

FIELD_METHOD(hspeed, hspeed, SetHSpeed)
FIELD_METHOD(vspeed, vspeed, SetVSpeed)
FIELD_METHOD(direction, direction, SetDirection)
FIELD_METHOD(speed, speed, SetSpeed)
FIELD_FLOAT(friction, friction)
FIELD_FLOAT(gravity, gravity)
FIELD_FLOAT(gravity_direction, gravityDirection)
FIELD_GET(object_index, self->objectIndex)
FIELD_GET(id, self->id)

bool Get_alarm(CInstance *self, int index, ScriptValue &out) {
    // Rounded through float, ties-to-even, so 2.5 sets 2 and 3.5 sets 4.
    return Real(out, self->GetAlarm(AlarmIndex(index)));
}
bool Set_alarm(CInstance *self, int index, const ScriptValue &v) {
    self->SetAlarm(AlarmIndex(index), WholeSingle(v.real));
    return true;
}

// Any nonzero result after rounding stores 1, so -3 sets the flag. This differs from
// FlagOneOrMore, which clears it for negatives. 0.5 rounds to 0 and clears it.
#define FIELD_FLAG(name, field)                                                                              \
    FIELD_GET(name, self->field != 0 ? 1 : 0)                                                                \
    bool Set_##name(CInstance *self, int, const ScriptValue &v) {                                            \
        self->field = WholeSingle(v.real) != 0 ? 1 : 0;                                                      \
        return true;                                                                                         \
    }
FIELD_FLAG(solid, solid)
FIELD_FLAG(visible, visible)
FIELD_FLAG(persistent, persistent)

FIELD_GET(depth, self->depth)
bool Set_depth(CInstance *self, int, const ScriptValue &v) {
    // An unchanged depth returns early, so the instance is not queued again. AddUnique keeps
    // repeated changes from adding it more than once.
    float depth = Single(v.real);
    if (depth == self->depth)
        return true;
    self->depth = depth;
    InstanceList_AddUnique(Instance_DepthList, self);
    return true;
}

// The box is recomputed only when bboxDirty is set, so reads stay current after a move without
// recomputing every time.
#define FIELD_BOX(name, field)                                                                               \
    bool Get_##name(CInstance *self, int, ScriptValue &out) {                                                \
        if (self->bboxDirty != 0)                                                                            \
            self->Compute_BoundingBox();                                                                     \
        return Real(out, self->field);                                                                       \
    }
FIELD_BOX(bbox_left, bboxLeft)
FIELD_BOX(bbox_right, bboxRight)
FIELD_BOX(bbox_top, bboxTop)
FIELD_BOX(bbox_bottom, bboxBottom)

FIELD_GET(sprite_index, self->spriteIndex)
bool Set_sprite_index(CInstance *self, int, const ScriptValue &v) {
    self->SetSprite(WholeSingle(v.real));
    return true;
}
FIELD_FLOAT(image_index, imageIndex)
FIELD_GET(image_single, self->imageSpeed == 0 ? double(self->imageIndex) : -1.0)
bool Set_image_single(CInstance *self, int, const ScriptValue &v) {
    // A negative value restarts animation at speed 1 and leaves imageIndex as it is. Otherwise the
    // frame is fixed and animation stops. Setting 3 then reads image_single 3; setting -1 reads
    // -1, because the getter answers -1 whenever the speed is not 0.
    if (v.real < 0) {
        self->imageSpeed = 1;
    } else {
        self->imageIndex = Single(v.real);
        self->imageSpeed = 0;
    }
    return true;
}
FIELD_GET(image_number, self->GetImageNumber())

#define FIELD_SPRITE(name, expr)                                                                             \
    bool Get_##name(CInstance *self, int, ScriptValue &out) {                                                \
        bool found = false;                                                                                  \
        SpriteInfo sprite = SpriteOf(self, found);                                                           \
        return Real(out, found ? (expr) : 0.0);                                                              \
    }
FIELD_SPRITE(sprite_width, double(float(sprite.width) * self->imageXScale))
FIELD_SPRITE(sprite_height, double(float(sprite.height) * self->imageYScale))
FIELD_SPRITE(sprite_xoffset, double(float(sprite.xorigin) * self->imageXScale))
FIELD_SPRITE(sprite_yoffset, double(float(sprite.yorigin) * self->imageYScale))

FIELD_METHOD(image_xscale, imageXScale, SetImageXScale)
FIELD_METHOD(image_yscale, imageYScale, SetImageYScale)
FIELD_METHOD(image_angle, imageAngle, SetImageAngle)
FIELD_FLOAT(image_alpha, imageAlpha)
FIELD_GET(image_blend, self->imageBlend)
bool Set_image_blend(CInstance *self, int, const ScriptValue &v) {
    // Rounding goes through float first, so values above 16777216 lose their low bits before the
    // cut to 32 bits.
    self->imageBlend = uint32_t(WholeSingle(v.real));
    return true;
}
FIELD_FLOAT(image_speed, imageSpeed)
FIELD_GET(mask_index, self->maskIndex)
bool Set_mask_index(CInstance *self, int, const ScriptValue &v) {
    self->SetMask(WholeSingle(v.real));
    return true;
}
FIELD_GET(path_index, self->Extra().pathIndex)
FIELD_GET(path_position, self->Extra().pathPosition)
bool Set_path_position(CInstance *self, int, const ScriptValue &v) {
    // Clamped into 0..1, so 1.7 stores 1 and -0.2 stores 0.
    self->EditExtra().pathPosition = Clamp01(v.real);
    return true;
}
FIELD_GET(path_positionprevious, self->Extra().pathPositionPrevious)
bool Set_path_positionprevious(CInstance *self, int, const ScriptValue &v) {
    self->EditExtra().pathPositionPrevious = Clamp01(v.real);
    return true;
}
EXTRA_FLOAT(path_speed, pathSpeed)
EXTRA_FLOAT(path_scale, pathScale)
EXTRA_FLOAT(path_orientation, pathOrientation)
FIELD_GET(path_endaction, self->Extra().pathEndAction)
bool Set_path_endaction(CInstance *self, int, const ScriptValue &v) {
    self->EditExtra().pathEndAction = WholeSingle(v.real);
    return true;
}
FIELD_GET(timeline_index, self->Extra().timelineIndex)
bool Set_timeline_index(CInstance *self, int, const ScriptValue &v) {
    self->EditExtra().timelineIndex = WholeSingle(v.real);
    return true;
}
EXTRA_FLOAT(timeline_position, timelinePosition)
EXTRA_FLOAT(timeline_speed, timelineSpeed)
FIELD_GET(timeline_running, self->Extra().timelineRunning != 0 ? 1 : 0)
bool Set_timeline_running(CInstance *self, int, const ScriptValue &v) {
    // Stored as FlagOneOrMore's 0 or 1. The getter turns any nonzero value into 1.
    self->EditExtra().timelineRunning = FlagOneOrMore(v.real);
    return true;
}
FIELD_GET(timeline_loop, self->Extra().timelineLoop != 0 ? 1 : 0)
bool Set_timeline_loop(CInstance *self, int, const ScriptValue &v) {
    self->EditExtra().timelineLoop = FlagOneOrMore(v.real);
    return true;
}
bool Get_async_load(CInstance *, int, ScriptValue &out) {
    return Real(out, Async_Load);
}

// Physics: the body's state in room units. No body, or no world where the scale is needed:
// false, nothing written or changed.
CPhysicsWorld *World() {
    // The current room's physics world, or null when no room is current.
    return Run_Room != nullptr ? Run_Room->world : nullptr;
}
// The room-units-per-metre factor. Every variable that uses it passes needsWorld true, so a world
// exists before it is used.
double Scale() {
    return Instance_Physics().WorldScale(World());
}
double RoomSpeed() {
    return Run_Room != nullptr ? Run_Room->speed : 0;
}
// False for an instance without a body, or when the variable needs a world and there is none.
// Otherwise the installed physics fills state and gives the answer.
bool Body(CInstance *self, bool needsWorld, PhysicsBodyState &state) {
    if (self->physicsBody == nullptr || (needsWorld && World() == nullptr))
        return false;
    return g_physics->GetBody(self->physicsBody, state);
}

// On failure the getter returns false and out is left untouched.
#define PHY_GET(name, needsWorld, expr)                                                                      \
    bool Get_##name(CInstance *self, int, ScriptValue &out) {                                                \
        PhysicsBodyState b;                                                                                  \
        if (!Body(self, needsWorld, b))                                                                      \
            return false;                                                                                    \
        return Real(out, (expr));                                                                            \
    }
// The state is read before writing, both to check that the body exists and to supply the unchanged
// axis for setters that take two components.
#define PHY_SET(name, needsWorld, statement)                                                                 \
    bool Set_##name(CInstance *self, int, const ScriptValue &v) {                                            \
        PhysicsBodyState b;                                                                                  \
        if (!Body(self, needsWorld, b))                                                                      \
            return false;                                                                                    \
        CPhysicsObject *body = self->physicsBody;                                                            \
        double value = v.real;                                                                               \
        statement;                                                                                           \
        return true;                                                                                         \
    }

// Reads radians as degrees, so π/2 reads 90. The setter hands degrees to SetRotation as they are.
PHY_GET(phy_rotation, false, b.angle *kRadToDeg)
PHY_SET(phy_rotation, false, g_physics->SetRotation(body, Single(value)))
PHY_GET(phy_position_x, true, b.x / Scale())
PHY_SET(phy_position_x, true, g_physics->SetPosition(body, Single(value) * float(Scale()), float(b.y)))
PHY_GET(phy_position_y, true, b.y / Scale())
PHY_SET(phy_position_y, true, g_physics->SetPosition(body, float(b.x), Single(value) * float(Scale())))
PHY_GET(phy_angular_velocity, false, b.angularVelocity *kRadToDeg)
PHY_SET(phy_angular_velocity, false, g_physics->SetAngularVelocity(body, Single(value)))
PHY_GET(phy_linear_velocity_x, true, b.velocityX / Scale())
PHY_SET(phy_linear_velocity_x, true,
        g_physics->SetLinearVelocity(body, float(value *Scale()), float(b.velocityY)))
PHY_GET(phy_linear_velocity_y, true, b.velocityY / Scale())
PHY_SET(phy_linear_velocity_y, true,
        g_physics->SetLinearVelocity(body, float(b.velocityX), float(value *Scale())))
PHY_GET(phy_speed_x, true, b.velocityX / Scale() / RoomSpeed())
PHY_SET(phy_speed_x, true,
        g_physics->SetLinearVelocity(body, float(value *Scale() * RoomSpeed()), float(b.velocityY)))
PHY_GET(phy_speed_y, true, b.velocityY / Scale() / RoomSpeed())
PHY_SET(phy_speed_y, true,
        g_physics->SetLinearVelocity(body, float(b.velocityX), float(value *Scale() * RoomSpeed())))
PHY_GET(phy_angular_damping, false, b.angularDamping)
PHY_SET(phy_angular_damping, false, g_physics->SetAngularDamping(body, Single(value)))
PHY_GET(phy_linear_damping, false, b.linearDamping)
PHY_SET(phy_linear_damping, false, g_physics->SetLinearDamping(body, Single(value)))
PHY_GET(phy_bullet, false, b.bullet ? 1 : 0)
PHY_SET(phy_bullet, false, g_physics->SetBullet(body, value > 0.5))
PHY_GET(phy_fixed_rotation, false, b.fixedRotation ? 1 : 0)
PHY_SET(phy_fixed_rotation, false, g_physics->SetFixedRotation(body, value > 0.5))
PHY_GET(phy_active, false, b.active ? 1 : 0)
PHY_SET(phy_active, false, g_physics->SetActive(body, value > 0.5))
PHY_GET(phy_mass, false, b.mass)
PHY_GET(phy_inertia, false, b.inertia + b.mass * (b.localComX * b.localComX + b.localComY * b.localComY))
PHY_GET(phy_com_x, true, b.worldComX / Scale())
PHY_GET(phy_com_y, true, b.worldComY / Scale())
PHY_GET(phy_speed, true,
        std::hypot(double(float(b.velocityX / Scale() / RoomSpeed())),
                   double(float(b.velocityY / Scale() / RoomSpeed()))))
PHY_GET(phy_dynamic, false, b.type == 2 ? 1 : 0)
PHY_GET(phy_kinematic, false, b.type == 1 ? 1 : 0)
PHY_GET(phy_sleeping, false, b.awake ? 0 : 1)
PHY_GET(phy_position_xprevious, true, b.previousX / Scale())
PHY_GET(phy_position_yprevious, true, b.previousY / Scale())

bool Get_phy_collision_points(CInstance *self, int, ScriptValue &out) {
    // Needs only a world, not a body. The count is whatever physics answers for this instance.
    if (World() == nullptr)
        return false;
    return Real(out, g_physics->GetCollisionPointCount(World(), self));
}
// Normal picks normals or points, and Y picks the axis. With no world, or an index physics does
// not find, the getter returns false and the && leaves out unwritten.
template <bool Normal, bool Y> bool Get_Contact(CInstance *self, int index, ScriptValue &out) {
    float x = 0, y = 0;
    if (World() == nullptr)
        return false;
    bool found = Normal ? g_physics->GetCollisionNormal(World(), self, index, x, y)
                        : g_physics->GetCollisionPoint(World(), self, index, x, y);
    return found && Real(out, Y ? y : x);
}

bool Get_display_aa(CInstance *, int, ScriptValue &out) {
    return Real(out, Variable_BuiltinServices().DisplayAA());
}
bool Get_delta_time(CInstance *, int, ScriptValue &out) {
    // Microseconds between this step and the previous one, as kept by the main loop.
    return Real(out, double(Run_DeltaTime));
}
bool Get_webgl_enabled(CInstance *, int, ScriptValue &out) {
    // Always reads 1.
    return Real(out, 1);
}

// Unlike the global rows there is no value pointer, so registration passes only the name, getter
// and setter.
struct InstanceVariable {
    const char *name;
    BuiltinGetter getter;
    BuiltinSetter setter;
};

#define RW(name)                                                                                             \
    { #name, Get_##name, Set_##name }
#define RO(name)                                                                                             \
    { #name, Get_##name, nullptr }

constexpr InstanceVariable kInstanceVariables[] = {
    RW(x),
    RW(y),
    RW(xprevious),
    RW(yprevious),
    RW(xstart),
    RW(ystart),
    RW(hspeed),
    RW(vspeed),
    RW(direction),
    RW(speed),
    RW(friction),
    RW(gravity),
    RW(gravity_direction),
    RO(object_index),
    RO(id),
    RW(alarm),
    RW(solid),
    RW(visible),
    RW(persistent),
    RW(depth),
    RO(bbox_left),
    RO(bbox_right),
    RO(bbox_top),
    RO(bbox_bottom),
    RW(sprite_index),
    RW(image_index),
    RW(image_single),
    RO(image_number),
    RO(sprite_width),
    RO(sprite_height),
    RO(sprite_xoffset),
    RO(sprite_yoffset),
    RW(image_xscale),
    RW(image_yscale),
    RW(image_angle),
    RW(image_alpha),
    RW(image_blend),
    RW(image_speed),
    RW(mask_index),
    RO(path_index),
    RW(path_position),
    RW(path_positionprevious),
    RW(path_speed),
    RW(path_scale),
    RW(path_orientation),
    RW(path_endaction),
    RW(timeline_index),
    RW(timeline_position),
    RW(timeline_speed),
    RW(timeline_running),
    RW(timeline_loop),
    RO(async_load),
    RW(phy_rotation),
    RW(phy_position_x),
    RW(phy_position_y),
    RW(phy_angular_velocity),
    RW(phy_linear_velocity_x),
    RW(phy_linear_velocity_y),
    RW(phy_speed_x),
    RW(phy_speed_y),
    RW(phy_angular_damping),
    RW(phy_linear_damping),
    RW(phy_bullet),
    RW(phy_fixed_rotation),
    RW(phy_active),
    RO(phy_mass),
    RO(phy_inertia),
    RO(phy_com_x),
    RO(phy_com_y),
    RO(phy_speed),
    RO(phy_dynamic),
    RO(phy_kinematic),
    RO(phy_sleeping),
    RO(phy_position_xprevious),
    RO(phy_position_yprevious),
    RO(phy_collision_points),
    {"phy_collision_x", Get_Contact<false, false>, nullptr},
    {"phy_collision_y", Get_Contact<false, true>, nullptr},
    {"phy_col_normal_x", Get_Contact<true, false>, nullptr},
    {"phy_col_normal_y", Get_Contact<true, true>, nullptr},
    RO(display_aa),
    RO(delta_time),
    RO(webgl_enabled),
};
// Pins the count at 83, matching the ids 0 to 82 given to the instance variables.
static_assert(std::size(kInstanceVariables) == 83);

} // namespace

namespace builtin_detail {

float Single(double value) {
    return static_cast<float>(value);
}
int32_t WholeSingle(double value) {
    // Narrows to float before rounding ties-to-even. So 2.5 gives 2, and 16777217 becomes 16777216
    // before it is rounded.
    return Real_RoundInt32(static_cast<float>(value));
}
int32_t WholeDouble(double value) {
    return Real_RoundInt32(value);
}
uint8_t FlagOneOrMore(double value) {
    // Rounds with the current rounding mode, which is nearest-even by default, and then tests
    // above 0.5. So 0.5 gives 0, 0.7 and 1.5 give 1, and -1 gives 0.
    return std::nearbyint(value) > 0.5 ? 1 : 0;
}

} // namespace builtin_detail

void Variable_SetPhysicsVariables(IPhysicsVariables *physics) {
    // Only the pointer is kept, so installed physics must outlive its use. Null restores the
    // default, which knows no bodies.
    g_physics = physics != nullptr ? physics : &g_noPhysics;
}

IPhysicsVariables &Variable_PhysicsVariables() {
    return *g_physics;
}

void Variable_AddInstanceBuiltins() {
    for (const InstanceVariable &v : kInstanceVariables)
        Variable_RegisterBuiltin(v.name, v.getter, v.setter);
}
