// The relative flag and the motion, path and step-planning actions.
#include "Files/Base/Random.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Action_Builtins.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Motion/Motion_Planning.h"
#include "Files/Object/Instance_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using namespace action_args;

namespace {

// Passed as the object argument to both planning steps.
constexpr int kAnyObject = -3;
constexpr int kMovePatternLength = 9;
// kStopPosition marks the stop cell; it is compared for equality and is never used as an angle.
constexpr float kStopPosition = -1;
// The pattern's grid from the bottom row up, each row left to right.
constexpr float kMoveAngles[kMovePatternLength] = {225, 270, 315, 180, kStopPosition, 0, 135, 90, 45};

} // namespace

void F_ActionNothing(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {}

void F_ActionSetRelative(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Stored as 1 or 0. Later actions read it through Relative until it is set again.
    Action_Relative = Flag(args[0]) ? 1 : 0;
}

// Decided: a pattern that is not a string reads no characters and is reported as a wrong one.
void F_ActionMove(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    const char *pattern = ScriptValue_Kind(args[0]) == kKindString ? ScriptValue_Chars(args[0]) : nullptr;
    // The length must be exactly nine. It is checked before self, so a wrong pattern is reported
    // even when there is no self.
    if (pattern == nullptr || std::strlen(pattern) != kMovePatternLength) {
        Error_Runtime("Wrong argument to action_move().", false);
        return;
    }
    // A pattern without any '1' changes nothing, not even the speed. This also keeps the draw loop
    // below from running forever.
    if (self == nullptr || std::memchr(pattern, '1', kMovePatternLength) == nullptr)
        return;
    // The speed is set before the draw, so drawing the stop cell overrides it with 0.
    self->SetSpeed(Relative(self->speed, args[1]));
    int position;
    // Positions are redrawn until one holds '1'. With "000010001", index 4 (stop) and index 8 (45)
    // are equally likely.
    do
        position = Random_Int(kMovePatternLength);
    while (pattern[position] != '1');
    if (kMoveAngles[position] == kStopPosition) {
        self->SetDirection(0);
        self->SetSpeed(0);
    } else {
        self->SetDirection(kMoveAngles[position]);
    }
}

void F_ActionSetMotion(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self == nullptr)
        return;
    // In relative mode, direction and speed go to AddMotion together instead of replacing the
    // current values.
    if (Relative()) {
        self->AddMotion(Single(args[0]), Single(args[1]));
        return;
    }
    self->SetDirection(Single(args[0]));
    self->SetSpeed(Single(args[1]));
}

void F_ActionSetHSpeed(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        self->SetHSpeed(Relative(self->hspeed, args[0]));
}

void F_ActionSetVSpeed(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        self->SetVSpeed(Relative(self->vspeed, args[0]));
}

void F_ActionSetGravity(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self == nullptr)
        return;
    // Direction (args[0]) and amount (args[1]) are each made relative on their own.
    self->gravityDirection = Relative(self->gravityDirection, args[0]);
    self->gravity = Relative(self->gravity, args[1]);
}

void F_ActionSetFriction(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        self->friction = Relative(self->friction, args[0]);
}

void F_ActionMovePoint(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        Instance_MoveTowardsPoint(self, PositionX(self, args[0]), PositionY(self, args[1]), Single(args[2]));
}

void F_ActionMoveTo(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        self->SetPosition(PositionX(self, args[0]), PositionY(self, args[1]));
}

void F_ActionMoveStart(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *) {
    if (self != nullptr)
        self->SetPosition(self->xstart, self->ystart);
}

namespace {

// Decided: a span of 0 or less (a box as wide or as high as the room) leaves no value to draw;
// the candidate is then the lower margin.
float RandomCandidate(int32_t low, int32_t high, float snap) {
    // The span is computed in 64 bits so that high minus low cannot overflow, then clamped to
    // INT32_MAX for Random_Int.
    int64_t span = int64_t(high) - low;
    float candidate =
        float(span > 0 ? int64_t(Random_Int(int32_t(std::min<int64_t>(span, INT32_MAX)))) + low : low);
    // Snapping floors to a multiple, so 37 with snap 32 gives 32. A low of 16 with snap 32 can
    // give 0, which lies below the margin.
    if (snap > 0)
        candidate = std::floor(candidate / snap) * snap;
    return candidate;
}

} // namespace

void F_ActionMoveRandom(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self == nullptr || Run_Room == nullptr)
        return;
    // Without a sprite or mask the whole room is the range. With one, the bounding-box offsets
    // keep the box inside the room.
    int32_t xlow = 0, xhigh = Run_Room->width, ylow = 0, yhigh = Run_Room->height;
    SpriteInfo info;
    if (Instance_Sprites().GetSprite(self->spriteIndex, info) ||
        Instance_Sprites().GetSprite(self->maskIndex, info)) {
        // A stale bounding box is recomputed before its edges are read.
        if (self->bboxDirty)
            self->Compute_BoundingBox();
        // With x 100 and bboxLeft 92, for example, xlow is 8.
        xlow = Real_RoundInt32(double(self->x) - self->bboxLeft);
        xhigh = Real_RoundInt32(double(Run_Room->width) + self->x - self->bboxRight);
        ylow = Real_RoundInt32(double(self->y) - self->bboxTop);
        yhigh = Real_RoundInt32(double(Run_Room->height) + self->y - self->bboxBottom);
    }
    float hsnap = Single(args[0]), vsnap = Single(args[1]);
    // Up to 99 draws are tried. If none of the places is free, the instance stays where it is.
    for (int attempt = 0; attempt < 99; ++attempt) {
        float x = RandomCandidate(xlow, xhigh, hsnap);
        float y = RandomCandidate(ylow, yhigh, vsnap);
        if (Instance_Place_Free(self, x, y)) {
            self->SetPosition(x, y);
            return;
        }
    }
}

void F_ActionSnap(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        Instance_MoveSnap(self, Single(args[0]), Single(args[1]));
}

void F_ActionWrap(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    int direction = Rounded(args[0]);
    // Direction 0 wraps horizontally, 1 vertically and 2 both. Other values wrap neither axis.
    if (self != nullptr)
        Instance_Wrap(self, direction == 0 || direction == 2, direction == 1 || direction == 2);
}

void F_ActionReverseXDir(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *) {
    if (self != nullptr)
        self->SetHSpeed(-self->hspeed);
}

void F_ActionReverseYDir(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *) {
    if (self != nullptr)
        self->SetVSpeed(-self->vspeed);
}

void F_ActionMoveContact(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    // A maximum of 0 or less becomes 1000.
    float maximum = Single(args[1]);
    if (self != nullptr)
        Instance_MoveContact(self, Single(args[0]), maximum <= 0 ? 1000 : maximum, Flag(args[2]));
}

void F_ActionBounce(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    // The second flag is true only when args[1] is exactly 1.0.
    if (self != nullptr)
        Instance_MoveBounce(self, Flag(args[0]), args[1].real == 1.0);
}

void F_ActionPath(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    // args[2] is passed last and args[3] as a flag. The third and fourth parameters are fixed at 1
    // and 0.
    if (self != nullptr)
        self->StartPath(Rounded(args[0]), Single(args[1]), 1, 0, Flag(args[3]), Rounded(args[2]));
}

void F_ActionPathEnd(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *) {
    if (self == nullptr)
        return;
    InstanceExtra &e = self->EditExtra();
    // Ending the path clears the index to -1 and resets speed, scale and orientation. The
    // instance's position is left as it is.
    e.pathIndex = -1;
    e.pathSpeed = 0;
    e.pathScale = 1;
    e.pathOrientation = 0;
}

void F_ActionPathPosition(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    // In relative mode the argument is added to the current path position.
    if (self != nullptr)
        self->SetPathPosition(Relative(self->Extra().pathPosition, args[0]));
}

void F_ActionPathSpeed(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        self->SetPathSpeed(Relative(self->Extra().pathSpeed, args[0]));
}

void F_ActionLinearStep(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    // The target is resolved through PositionX and PositionY. The object argument is fixed at
    // kAnyObject, and args[3] is passed as a flag.
    if (self != nullptr)
        MP_LinearStep(self, PositionX(self, args[0]), PositionY(self, args[1]), Single(args[2]), kAnyObject,
                      Flag(args[3]));
}

void F_ActionPotentialStep(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        MP_PotentialStep(self, PositionX(self, args[0]), PositionY(self, args[1]), Single(args[2]),
                         kAnyObject, Flag(args[3]));
}
