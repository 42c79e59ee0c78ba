// Moves, free tests, snapping, motion and paths of the running instance.
#include "Files/Function/Function_Motion_Builtins.h"
#include "Files/Motion/Motion_Main.h"

using namespace motion_args;

namespace {

// The contact and outside moves, solid instances only or all of them.
void Contact(CInstance *self, ScriptValue *args, bool all) {
    // Both helpers read the first two arguments as single-precision values and do nothing without
    // a running instance. The bool passed through picks solid instances only (false) or every
    // instance (true).
    if (self != nullptr)
        Instance_MoveContact(self, Single(args[0]), Single(args[1]), all);
}

void Outside(CInstance *self, ScriptValue *args, bool all) {
    if (self != nullptr)
        Instance_MoveOutside(self, Single(args[0]), Single(args[1]), all);
}

} // namespace

// Both arguments are rounded with ties to even, so 2.5 becomes 2 and 3.5 becomes 4.
void F_MoveRandom(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        Instance_MoveRandom(self, Rounded(args[0]), Rounded(args[1]));
}

void F_PlaceFree(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        Bool(result, Instance_Place_Free(self, Single(args[0]), Single(args[1])));
}

void F_PlaceEmpty(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        Bool(result, Instance_PlaceEmpty(self, Single(args[0]), Single(args[1])));
}

void F_PlaceMeeting(ScriptValue &result, CInstance *self, CInstance *other, int, ScriptValue *args) {
    if (self == nullptr)
        return;
    // The third argument names what to test against. Self and other are first turned into that
    // instance's id, and a missing other becomes noone. The answer is 1 only when
    // Instance_PlaceMeeting returns an instance, else 0.
    int target = Rounded(args[2]);
    if (target == kTargetSelf || target == kTargetOther) {
        CInstance *named = target == kTargetSelf ? self : other;
        target = named != nullptr ? named->id : kTargetNoone;
    }
    Bool(result, Instance_PlaceMeeting(self, Single(args[0]), Single(args[1]), target) != nullptr);
}

void F_PlaceSnapped(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        Bool(result, Instance_PlaceSnapped(self, Single(args[0]), Single(args[1])));
}

void F_MoveSnap(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        Instance_MoveSnap(self, Single(args[0]), Single(args[1]));
}

void F_MoveTowardsPoint(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        Instance_MoveTowardsPoint(self, Single(args[0]), Single(args[1]), Single(args[2]));
}

void F_MoveContact(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self == nullptr)
        return;
    // The choice rests on the instance's current spot. If it is free, the instance moves until
    // contact; if not, it moves outside. Both paths test solid instances only and pass -1 as the
    // second value.
    if (Instance_Place_Free(self, self->x, self->y))
        Instance_MoveContact(self, Single(args[0]), -1, false);
    else
        Instance_MoveOutside(self, Single(args[0]), -1, false);
}

void F_MoveContactSolid(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    Contact(self, args, false);
}

void F_MoveContactAll(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    Contact(self, args, true);
}

void F_MoveOutsideSolid(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    Outside(self, args, false);
}

void F_MoveOutsideAll(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    Outside(self, args, true);
}

void F_MoveBounce(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        Instance_MoveBounce(self, Flag(args[0]), false);
}

void F_MoveBounceAll(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        Instance_MoveBounce(self, Flag(args[0]), true);
}

void F_MoveWrap(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        Instance_MoveWrap(self, Flag(args[0]), Flag(args[1]), Single(args[2]));
}

void F_MotionSet(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self == nullptr)
        return;
    // Direction is set before speed, in the order the script passes them.
    self->SetDirection(Single(args[0]));
    self->SetSpeed(Single(args[1]));
}

void F_MotionAdd(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        self->AddMotion(Single(args[0]), Single(args[1]));
}

void F_DistanceToPoint(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        ScriptValue_SetReal(result, Instance_DistanceToPoint(self, Single(args[0]), Single(args[1])));
}

void F_DistanceToObject(ScriptValue &result, CInstance *self, CInstance *other, int, ScriptValue *args) {
    // Unlike the other builtins here, self is passed on without a check. The object index is
    // truncated, so 3.9 names object 3, not 4.
    ScriptValue_SetReal(result, Instance_DistanceToObject(self, other, Truncated(args[0])));
}

void F_PathStart(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *args) {
    // StartPath receives, in order: the rounded path index, the speed as a single, the fixed
    // values 1 and 0, a flag, and the rounded third argument. The flag is true when the fourth
    // argument is below 0.5, the opposite of Flag's test.
    if (self != nullptr)
        self->StartPath(Rounded(args[0]), Single(args[1]), 1, 0, float(args[3].real) < 0.5f,
                        Rounded(args[2]));
}

void F_PathEnd(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *) {
    // Ending a path starts path -1 at speed 0, with the same fixed values and a false flag.
    if (self != nullptr)
        self->StartPath(-1, 0, 1, 0, false, 0);
}
