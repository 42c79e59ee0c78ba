// Collision searches, finding, counting, making, changing and destroying instances, and their
// deactivation and activation.
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Motion_Builtins.h"
#include "Files/Motion/Motion_Main.h"

using namespace motion_args;

namespace {

// A null instance answers kTargetNoone, so every search below reports "none found" the same way.
void Id(ScriptValue &result, const CInstance *instance) {
    ScriptValue_SetReal(result, instance != nullptr ? instance->id : kTargetNoone);
}

// x1, y1, x2, y2, target, precise, notme from `first` on.
void Search(ScriptValue &result, CInstance *self, CollisionShape shape, ScriptValue *args) {
    // Arguments from args[0]: four corner coordinates as floats, the target rounded, then the
    // precise and notme flags.
    Id(result, Instance_CollisionSearch(self, shape, Single(args[0]), Single(args[1]), Single(args[2]),
                                        Single(args[3]), Rounded(args[4]), Flag(args[5]), Flag(args[6])));
}

// -1 and -2 become the ids of self and other.
int Named(int target, CInstance *self, CInstance *other) {
    // Any other value, such as an object index or instance id, passes through unchanged; a named
    // instance that is null becomes kTargetNoone.
    if (target != kTargetSelf && target != kTargetOther)
        return target;
    CInstance *named = target == kTargetSelf ? self : other;
    return named != nullptr ? named->id : kTargetNoone;
}

} // namespace

void F_CollisionPoint(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    // A point search passes 0, 0 for the second corner and takes target, precise and notme from
    // args[2] to args[4].
    Id(result, Instance_CollisionSearch(self, CollisionShape::Point, Single(args[0]), Single(args[1]), 0, 0,
                                        Rounded(args[2]), Flag(args[3]), Flag(args[4])));
}

void F_CollisionRectangle(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    Search(result, self, CollisionShape::Rectangle, args);
}

void F_CollisionCircle(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    // The circle becomes the ellipse of its bounding box: x 10, y 20, r 5 searches from 5, 15 to
    // 15, 25.
    float x = Single(args[0]), y = Single(args[1]), r = Single(args[2]);
    Id(result, Instance_CollisionSearch(self, CollisionShape::Ellipse, x - r, y - r, x + r, y + r,
                                        Rounded(args[3]), Flag(args[4]), Flag(args[5])));
}

void F_CollisionEllipse(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    Search(result, self, CollisionShape::Ellipse, args);
}

void F_CollisionLine(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    Search(result, self, CollisionShape::Line, args);
}

void F_InstanceFind(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Both the object and the index are truncated, not rounded.
    Id(result, Instance_FindNth(Truncated(args[0]), Truncated(args[1])));
}

void F_InstanceExists(ScriptValue &result, CInstance *self, CInstance *other, int, ScriptValue *args) {
    Bool(result, Instance_TargetExists(self, other, Truncated(args[0])));
}

void F_InstanceNumber(ScriptValue &result, CInstance *self, CInstance *other, int, ScriptValue *args) {
    // For self and other the answer is 1 or 0 by whether that instance is live, not a count of an
    // object.
    int target = Rounded(args[0]);
    if (target == kTargetSelf || target == kTargetOther)
        Bool(result, Instance_IsLive(target == kTargetSelf ? self : other));
    else
        ScriptValue_SetReal(result, Instance_Number(target));
}

void F_InstancePosition(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    // Unlike collision_point, precise is forced on and notme off, and the target is truncated.
    Id(result, Instance_CollisionSearch(self, CollisionShape::Point, Single(args[0]), Single(args[1]), 0, 0,
                                        Truncated(args[2]), true, false));
}

void F_InstanceNearest(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The last flag chooses nearest (false) or furthest (true).
    Id(result, Instance_Nearest(Single(args[0]), Single(args[1]), Truncated(args[2]), false));
}

void F_InstanceFurthest(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Id(result, Instance_Nearest(Single(args[0]), Single(args[1]), Truncated(args[2]), true));
}

void F_InstancePlace(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    // Without a self there is no mask to place, so the answer is kTargetNoone.
    if (self == nullptr) {
        Id(result, nullptr);
        return;
    }
    Id(result, Instance_PlaceMeeting(self, Single(args[0]), Single(args[1]), Truncated(args[2])));
}

void F_InstanceCreate(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The answer is -1 until all three arguments pass, so a string argument yields -1 after the
    // error.
    ScriptValue_SetReal(result, -1);
    for (int i = 0; i < 3; ++i) {
        if (ScriptValue_Kind(args[i]) == kKindString) {
            Error_Runtime("instance_create( ) error: Illegal type", false);
            return;
        }
    }
    // The object in args[2] is passed before the x and y from args[0] and args[1].
    ScriptValue_SetReal(result,
                        Instance_CreateAndGetId(Truncated(args[2]), Single(args[0]), Single(args[1])));
}

void F_InstanceCopy(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    CInstance *copy = Instance_Copy(self, Flag(args[0]));
    // When no copy is made the result is left as it came in.
    if (copy != nullptr)
        ScriptValue_SetReal(result, copy->id);
}

void F_InstanceChange(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    Instance_Change(self, Truncated(args[0]), Flag(args[1]));
}

void F_InstanceDestroy(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *) {
    Instance_Destroy(self);
}

void F_InstanceSprite(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    Instance_SetSprite(self, Truncated(args[0]));
}

void F_PositionEmpty(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    // Every instance counts, self included, with precise collision; -1 and -2 are not turned into
    // ids here.
    Bool(result, Instance_CollisionSearch(self, CollisionShape::Point, Single(args[0]), Single(args[1]), 0, 0,
                                          kTargetAll, true, false) == nullptr);
}

void F_PositionMeeting(ScriptValue &result, CInstance *self, CInstance *other, int, ScriptValue *args) {
    // -1 and -2 are first turned into the ids of self and other, so they search for that one
    // instance.
    int target = Named(Truncated(args[2]), self, other);
    Bool(result, Instance_CollisionSearch(self, CollisionShape::Point, Single(args[0]), Single(args[1]), 0, 0,
                                          target, true, false) != nullptr);
}

void F_PositionDestroy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Instance_PositionDestroy(Single(args[0]), Single(args[1]));
}

void F_PositionChange(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Instance_PositionChange(Single(args[0]), Single(args[1]), Truncated(args[2]), Flag(args[3]));
}

void F_InstanceDeactivateAll(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    Instance_DeactivateAll(self, Flag(args[0]));
}

void F_InstanceDeactivateObject(ScriptValue &, CInstance *self, CInstance *other, int, ScriptValue *args) {
    Instance_DeactivateObject(self, other, Rounded(args[0]));
}

void F_InstanceDeactivateRegion(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    // Four corner floats, then two flags passed on unchanged.
    Instance_DeactivateRegion(self, Single(args[0]), Single(args[1]), Single(args[2]), Single(args[3]),
                              Flag(args[4]), Flag(args[5]));
}

void F_InstanceActivateAll(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    Instance_ActivateAll();
}

void F_InstanceActivateObject(ScriptValue &, CInstance *self, CInstance *other, int, ScriptValue *args) {
    Instance_ActivateObject(self, other, Rounded(args[0]));
}

void F_InstanceActivateRegion(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Unlike the deactivating form, no self is passed and only one flag follows the corners.
    Instance_ActivateRegion(Single(args[0]), Single(args[1]), Single(args[2]), Single(args[3]),
                            Flag(args[4]));
}
