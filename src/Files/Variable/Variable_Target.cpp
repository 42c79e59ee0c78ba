// Variables of an instance, and of a target: all instances, an object's instances or an id.
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Files/Variable/Variable_Instances.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/RealConvert.h"

#include <cmath>

namespace {

IVariableInstances g_noInstances;
IVariableInstances *g_instances = &g_noInstances;

bool IsLive(CInstance *instance) {
    return !g_instances->IsDestroyed(instance) && !g_instances->IsDeactivated(instance);
}

// Calls visit (CInstance *) -> bool for the live instances of a list until it returns false;
// with ofObject only for the instances of that object.
template <typename Visit> void WalkLive(InstanceList list, int objectIndex, bool ofObject, Visit &&visit) {
    struct Context {
        Visit &visit;
        int objectIndex;
        bool ofObject;
    } context{visit, objectIndex, ofObject};
    auto step = [](CInstance *instance, void *opaque) {
        Context &c = *static_cast<Context *>(opaque);
        if (!IsLive(instance) || (c.ofObject && g_instances->ObjectIndex(instance) != c.objectIndex))
            return true;
        return c.visit(instance);
    };
    g_instances->Walk(list, objectIndex, step, &context);
}

CInstance *FirstLive(InstanceList list, int objectIndex, bool ofObject) {
    CInstance *found = nullptr;
    WalkLive(list, objectIndex, ofObject, [&found](CInstance *instance) {
        found = instance;
        return false;
    });
    return found;
}

// A destroyed instance is skipped; a deactivated one can still be reached by its id.
CInstance *InstanceOfId(int id) {
    CInstance *instance = g_instances->Find(id);
    return instance != nullptr && !g_instances->IsDestroyed(instance) ? instance : nullptr;
}

CInstance *FirstOfObject(int objectIndex) {
    CInstance *instance = FirstLive(InstanceList::Object, objectIndex, false);
    if (instance == nullptr)
        instance = FirstLive(InstanceList::NewInstances, objectIndex, true);
    if (instance == nullptr)
        instance = FirstLive(InstanceList::Second, objectIndex, true);
    return instance;
}

// The one instance a read of a target looks at, or null.
CInstance *ReadTarget(int target) {
    if (target == kTargetAll)
        return FirstLive(InstanceList::Room, -1, false);
    if (target < 0)
        return nullptr;
    return target >= kFirstInstanceId ? InstanceOfId(target) : FirstOfObject(target);
}

// Calls write (CInstance *) -> bool for every instance a target names. The result is the last
// write's, true when nothing was written, and false for a target that names no instances.
template <typename Write> bool WriteTarget(int target, Write &&write) {
    bool result = true;
    auto each = [&](CInstance *instance) {
        result = write(instance);
        return true;
    };
    if (target == kTargetAll) {
        WalkLive(InstanceList::Room, -1, false, each);
    } else if (target < 0) {
        return false;
    } else if (target >= kFirstInstanceId) {
        if (CInstance *instance = InstanceOfId(target))
            each(instance);
    } else {
        WalkLive(InstanceList::Object, target, false, each);
        WalkLive(InstanceList::NewInstances, target, true, each);
    }
    return result;
}

// Decided here: the slot array's size comes with it, and a slot outside it (or an instance
// without slots) is treated as a variable the instance does not have.
ScriptValue *SlotOf(CInstance *instance, int slot) {
    int count = 0;
    ScriptValue *slots = g_instances->Slots(instance, count);
    return slots != nullptr && slot >= 0 && slot < count ? &slots[slot] : nullptr;
}

bool ReadSlot(CInstance *instance, int slot, int index, ScriptValue *out) {
    IndexFailure.flag = 0;
    ScriptValue *value = instance != nullptr ? SlotOf(instance, slot) : nullptr;
    return value != nullptr && ScriptValue_GetElement(out, value, index);
}

} // namespace

void Variable_SetInstances(IVariableInstances *instances) {
    g_instances = instances != nullptr ? instances : &g_noInstances;
}

IVariableInstances &Variable_Instances() {
    return *g_instances;
}

bool Variable_GetValue(CInstance *instance, int id, int index, ScriptValue *out) {
    IndexFailure.flag = 0;
    if (id >= kFirstStoredVariableId) {
        // Decided here: an instance without a list reads like a list without the variable.
        static CVariableList noVariables;
        CVariableList *list = instance != nullptr ? g_instances->Variables(instance) : nullptr;
        return (list != nullptr ? list : &noVariables)->GetVar(id, index, out);
    }
    const BuiltinVariableEntry *entry = Variable_BuiltinEntry(id);
    return entry != nullptr && entry->getter != nullptr && entry->getter(instance, index, *out);
}

bool Variable_SetValue(CInstance *instance, int id, int index, const ScriptValue *value) {
    IndexFailure.flag = 0;
    if (id >= kFirstStoredVariableId) {
        if (CVariableList *list = instance != nullptr ? g_instances->Variables(instance) : nullptr)
            list->SetVar(id, index, value);
        return true;
    }
    const BuiltinVariableEntry *entry = Variable_BuiltinEntry(id);
    if (entry == nullptr || entry->settable == 0 || entry->setter == nullptr)
        return false;
    return entry->setter(instance, index, *value);
}

bool Variable_TakeValue(CInstance *instance, int id, int index, ScriptValue *value) {
    if (id < kFirstStoredVariableId) {
        bool set = Variable_SetValue(instance, id, index, value);
        ScriptValue_Release(*value);
        return set;
    }
    IndexFailure.flag = 0;
    if (CVariableList *list = instance != nullptr ? g_instances->Variables(instance) : nullptr)
        list->TakeVar(id, index, value);
    else
        ScriptValue_Release(*value);
    return true;
}

bool Variable_GetByTarget(int target, int id, int index, ScriptValue *out) {
    CInstance *instance = ReadTarget(target);
    return instance != nullptr && Variable_GetValue(instance, id, index, out);
}

bool Variable_SetByTarget(int target, int id, int index, const ScriptValue *value) {
    return WriteTarget(target,
                       [&](CInstance *instance) { return Variable_SetValue(instance, id, index, value); });
}

bool Variable_GetSlotByTarget(int target, int slot, int index, ScriptValue *out) {
    return ReadSlot(ReadTarget(target), slot, index, out);
}

bool Variable_SetSlotByTarget(int target, int slot, int index, const ScriptValue *value) {
    IndexFailure.flag = 0;
    return WriteTarget(target, [&](CInstance *instance) {
        if (ScriptValue *destination = SlotOf(instance, slot))
            ScriptValue_SetElement(destination, value, index);
        return true;
    });
}

bool Variable_GetSlotOfInstanceId(int id, int slot, int index, ScriptValue *out) {
    return ReadSlot(InstanceOfId(id), slot, index, out);
}

bool Variable_GetSlotOfObject(int objectIndex, int slot, int index, ScriptValue *out) {
    return ReadSlot(FirstOfObject(objectIndex), slot, index, out);
}

int32_t Variable_FloatRound(float value) {
    return Real_TruncInt32(std::floor(static_cast<double>(value)));
}
