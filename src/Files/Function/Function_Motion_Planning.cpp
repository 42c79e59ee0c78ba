// Motion planning and grid builtins.
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Motion_Builtins.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Motion/Motion_Planning.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"

using namespace motion_args;

namespace {

// The path builtins name a path first; a missing one is reported and the builtin gives nothing.
bool PathNamed(int path) {
    // A missing path is reported as a runtime error. The caller then returns with its result left
    // as it was.
    if (Path_Exists(path))
        return true;
    Error_Runtime("Trying to assign to a non-existing path.", false);
    return false;
}

CGrid *GridArg(const ScriptValue &v) {
    // The handle is rounded with ties to even; an unknown handle gives null, and every grid
    // builtin then does nothing.
    return Grid_Get(Rounded(v));
}

} // namespace

// The plain step and path builtins test against all instances and take a script flag. The Object
// variants instead take a rounded object or instance target in that slot and always pass false.
void F_MpLinearStep(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        Bool(result, MP_LinearStep(self, Single(args[0]), Single(args[1]), Single(args[2]), kTargetAll,
                                   Flag(args[3])));
}

void F_MpLinearPath(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    // The path index is rounded before anything else. Because of the short-circuit, a missing self
    // skips the path check entirely, so nothing is reported and the result is untouched.
    int path = Rounded(args[0]);
    if (self == nullptr || !PathNamed(path))
        return;
    Bool(result, MP_LinearPath(self, path, Single(args[1]), Single(args[2]), Single(args[3]), kTargetAll,
                               Flag(args[4])));
}

void F_MpLinearStepObject(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        Bool(result,
             MP_LinearStep(self, Single(args[0]), Single(args[1]), Single(args[2]), Rounded(args[3]), false));
}

void F_MpLinearPathObject(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    int path = Rounded(args[0]);
    if (self == nullptr || !PathNamed(path))
        return;
    Bool(result, MP_LinearPath(self, path, Single(args[1]), Single(args[2]), Single(args[3]),
                               Rounded(args[4]), false));
}

void F_MpPotentialSettings(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The four settings need no instance and are passed through as single-precision values.
    MP_PotentialSettings(Single(args[0]), Single(args[1]), Single(args[2]), Single(args[3]));
}

void F_MpPotentialStep(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        Bool(result, MP_PotentialStep(self, Single(args[0]), Single(args[1]), Single(args[2]), kTargetAll,
                                      Flag(args[3])));
}

void F_MpPotentialPath(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    // Potential paths take four single-precision values after the path, one more than the linear
    // ones. The target and flag follow them.
    int path = Rounded(args[0]);
    if (self == nullptr || !PathNamed(path))
        return;
    Bool(result, MP_PotentialPath(self, path, Single(args[1]), Single(args[2]), Single(args[3]),
                                  Single(args[4]), kTargetAll, Flag(args[5])));
}

void F_MpPotentialStepObject(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    if (self != nullptr)
        Bool(result, MP_PotentialStep(self, Single(args[0]), Single(args[1]), Single(args[2]),
                                      Rounded(args[3]), false));
}

void F_MpPotentialPathObject(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *args) {
    int path = Rounded(args[0]);
    if (self == nullptr || !PathNamed(path))
        return;
    Bool(result, MP_PotentialPath(self, path, Single(args[1]), Single(args[2]), Single(args[3]),
                                  Single(args[4]), Rounded(args[5]), false));
}

void F_MpGridCreate(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // All six arguments are rounded, and the value Grid_Create returns becomes the script's grid
    // handle.
    ScriptValue_SetReal(result, Grid_Create(Rounded(args[0]), Rounded(args[1]), Rounded(args[2]),
                                            Rounded(args[3]), Rounded(args[4]), Rounded(args[5])));
}

void F_MpGridDestroy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Grid_Destroy(Rounded(args[0]));
}

void F_MpGridClearAll(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // A cleared or added cell or rectangle uses rounded coordinates. The grid itself is looked up
    // fresh on each call.
    if (CGrid *grid = GridArg(args[0]))
        grid->ClearAll();
}

void F_MpGridClearCell(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CGrid *grid = GridArg(args[0]))
        grid->ClearCell(Rounded(args[1]), Rounded(args[2]));
}

void F_MpGridClearRectangle(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CGrid *grid = GridArg(args[0]))
        grid->ClearRectangle(Rounded(args[1]), Rounded(args[2]), Rounded(args[3]), Rounded(args[4]));
}

void F_MpGridAddCell(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CGrid *grid = GridArg(args[0]))
        grid->AddCell(Rounded(args[1]), Rounded(args[2]));
}

void F_MpGridAddRectangle(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CGrid *grid = GridArg(args[0]))
        grid->AddRectangle(Rounded(args[1]), Rounded(args[2]), Rounded(args[3]), Rounded(args[4]));
}

void F_MpGridAddInstances(ScriptValue &, CInstance *self, CInstance *other, int, ScriptValue *args) {
    // The target is truncated. The grid handle is rounded when the target is self or other and
    // truncated otherwise, so a handle of 2.7 names grid 3 in the first case and grid 2 in the
    // second.
    int target = Truncated(args[1]);
    bool named = target == kTargetSelf || target == kTargetOther;
    CGrid *grid = Grid_Get(named ? Rounded(args[0]) : Truncated(args[0]));
    if (grid == nullptr)
        return;
    bool precise = Flag(args[2]);
    // The branches are tried in order. Self or other adds that one instance if present; all walks
    // the current room's active list, adding nothing without a room. An id from kFirstInstanceId
    // up adds the instance only if it is live. Any other non-negative value is an object index
    // whose all-instances list is walked; negative values add nothing.
    if (named) {
        if (CInstance *instance = target == kTargetSelf ? self : other)
            grid->AddInstance(instance, precise);
    } else if (target == kTargetAll) {
        if (Run_Room != nullptr)
            for (CInstance *c = Run_Room->active.head; c != nullptr; c = c->next)
                grid->AddInstance(c, precise);
    } else if (target >= kFirstInstanceId) {
        CInstance *c = Instance_Find(target);
        if (Instance_IsLive(c))
            grid->AddInstance(c, precise);
    } else if (CObject *object = target >= 0 ? Object_Data(target) : nullptr) {
        for (SLinkedListNode<CInstance> *node = object->AllInstances().Head(); node != nullptr;
             node = node->next)
            grid->AddInstance(node->value, precise);
    }
}

void F_MpGridPath(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    CGrid *grid = GridArg(args[0]);
    // A missing grid answers 0, while a missing path is reported and leaves the result untouched.
    if (grid == nullptr) {
        Bool(result, false);
        return;
    }
    int path = Rounded(args[1]);
    if (!PathNamed(path))
        return;
    // The four values after the path are rounded and the last argument is a flag. FindPath writes
    // into the path's data, and its success becomes the 1 or 0 answer.
    Bool(result, grid->FindPath(Path_Data(path), Rounded(args[2]), Rounded(args[3]), Rounded(args[4]),
                                Rounded(args[5]), Flag(args[6])));
}

void F_MpGridDraw(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Drawing goes through the grid with no arguments beyond the handle.
    if (CGrid *grid = GridArg(args[0]))
        grid->Draw();
}
