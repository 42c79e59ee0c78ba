// Variables by name: the globals and the calling instance's variables, whole or by element.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Misc_Builtins.h"
#include "Files/Variable/Variable_Instances.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/RealConvert.h"

#include <climits>

namespace {

// Reads the name with ScriptValue_Chars whatever the argument's kind, and every getter, setter and
// exists test below resolves its name only through this lookup.
int IdOf(const ScriptValue &name) {
    return Variable_FindByName(ScriptValue_Chars(name));
}

// The packed element index of one or two index arguments; false after the report of one that
// reaches past the array's limit.
bool ElementIndex(const ScriptValue *indices, int count, int &index) {
    // The packed value is built in 64 bits, so two parts that each passed the check cannot
    // overflow before the clamp below. For two indices the first is the row: row 2, column 5 gives
    // 2 * kArrayRowStride + 5.
    int64_t packed = 0;
    for (int i = 0; i < count; ++i) {
        int32_t part = Real_RoundInt32(indices[i].real);
        // Only the upper bound is checked here; a negative part passes on and makes the packed
        // value negative.
        if (part >= kArrayRowStride) {
            Error_Runtime("Array index >= 32000", false);
            return false;
        }
        packed = packed * kArrayRowStride + part;
    }
    // Far negative indices stay negative and are refused by the array.
    index = packed < INT32_MIN ? INT32_MIN : static_cast<int>(packed);
    return true;
}

// Fix: reading a variable that was never set answers success (real 0) unless the unset option
// is on, so "exists" asks the store whether the variable is there.
bool GlobalExists(int id) {
    const CVariableList *globals = Variable_Globals();
    return globals != nullptr && globals->Has(id);
}

bool LocalExists(CInstance *self, int id) {
    if (self == nullptr)
        return false;
    // Ids from kFirstStoredVariableId up are looked for in the instance's own variable list. Lower
    // ids have no entry there, so they are probed by reading the whole value, and the read's
    // success is the answer.
    if (id >= kFirstStoredVariableId) {
        const CVariableList *list = Variable_Instances().Variables(self);
        return list != nullptr && list->Has(id);
    }
    ScriptValue value;
    bool found = Variable_GetValue(self, id, kWholeValue, &value);
    // The probe's copy is freed at once because only the success flag is used.
    ScriptValue_Free(&value);
    return found;
}

// args[0] is the name and args[1] to args[indexCount] are the indices. When ElementIndex refuses
// an index, nothing is read and result stays as the caller passed it.
void GetGlobal(ScriptValue &result, const ScriptValue *args, int indexCount) {
    int index = kWholeValue;
    if (indexCount == 0 || ElementIndex(args + 1, indexCount, index))
        Variable_GetGlobal(IdOf(args[0]), index, &result);
}

// The value to store follows the indices: args[1] for a whole variable, args[2] for one index and
// args[3] for two.
void SetGlobal(const ScriptValue *args, int indexCount) {
    int index = kWholeValue;
    if (indexCount == 0 || ElementIndex(args + 1, indexCount, index))
        Variable_SetGlobal(IdOf(args[0]), index, &args[1 + indexCount]);
}

void GetLocal(ScriptValue &result, CInstance *self, const ScriptValue *args, int indexCount) {
    int index = kWholeValue;
    if (indexCount == 0 || ElementIndex(args + 1, indexCount, index))
        Variable_GetValue(self, IdOf(args[0]), index, &result);
}

void SetLocal(CInstance *self, const ScriptValue *args, int indexCount) {
    int index = kWholeValue;
    if (indexCount == 0 || ElementIndex(args + 1, indexCount, index))
        Variable_SetValue(self, IdOf(args[0]), index, &args[1 + indexCount]);
}

} // namespace

// clang-format off
void F_VariableGlobalExists(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { ScriptValue_SetReal(r, GlobalExists(IdOf(a[0]))); }
// The Get and Set routines differ only in how many index arguments follow the name (0, 1 or 2),
// and that count decides where the value is read from.
void F_VariableGlobalGet(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { GetGlobal(r, a, 0); }
void F_VariableGlobalArrayGet(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { GetGlobal(r, a, 1); }
void F_VariableGlobalArray2Get(ScriptValue &r, CInstance *, CInstance *, int, ScriptValue *a) { GetGlobal(r, a, 2); }
void F_VariableGlobalSet(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) { SetGlobal(a, 0); }
void F_VariableGlobalArraySet(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) { SetGlobal(a, 1); }
void F_VariableGlobalArray2Set(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) { SetGlobal(a, 2); }

// self is the calling instance; a null self answers 0 from LocalExists.
void F_VariableLocalExists(ScriptValue &r, CInstance *self, CInstance *, int, ScriptValue *a) { ScriptValue_SetReal(r, LocalExists(self, IdOf(a[0]))); }
void F_VariableLocalGet(ScriptValue &r, CInstance *self, CInstance *, int, ScriptValue *a) { GetLocal(r, self, a, 0); }
void F_VariableLocalArrayGet(ScriptValue &r, CInstance *self, CInstance *, int, ScriptValue *a) { GetLocal(r, self, a, 1); }
void F_VariableLocalArray2Get(ScriptValue &r, CInstance *self, CInstance *, int, ScriptValue *a) { GetLocal(r, self, a, 2); }
void F_VariableLocalSet(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *a) { SetLocal(self, a, 0); }
void F_VariableLocalArraySet(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *a) { SetLocal(self, a, 1); }
void F_VariableLocalArray2Set(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *a) { SetLocal(self, a, 2); }
// clang-format on
