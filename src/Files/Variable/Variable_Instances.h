// What the variable routines need to know about instances: the runner implements this.
#pragma once

class CInstance;
class CVariableList;
struct ScriptValue;

// The lists a variable target is looked up in, in the runner's own order.
enum class InstanceList {
    Room,         // the current room's active list
    Object,       // the instance list of one object
    NewInstances, // the runner's new-instance list (every object)
    Second,       // the runner's second instance array (every object)
    Activations,  // the room's activation changes waiting to be applied (every object)
};

using InstanceVisitor = bool (*)(CInstance *instance, void *context); // false stops the walk

// Installed by the runner at start-up; the default knows no instances at all.
class IVariableInstances {
public:
    virtual ~IVariableInstances() = default;

    virtual CInstance *Find(int /*id*/) { return nullptr; } // the instance-id table
    // Visits a list in order; objectIndex only chooses the list for InstanceList::Object.
    virtual void Walk(InstanceList, int /*objectIndex*/, InstanceVisitor, void * /*context*/) {}

    virtual bool IsDestroyed(CInstance *) { return false; } // marked for deletion
    virtual bool IsDeactivated(CInstance *) { return false; }
    virtual int ObjectIndex(CInstance *) { return -1; }
    virtual CVariableList *Variables(CInstance *) { return nullptr; } // null for an instance with slots
    // The compiled code's variable slots and how many there are; null for an instance with a list.
    virtual ScriptValue *Slots(CInstance *, int &count) {
        count = 0;
        return nullptr;
    }
};

void Variable_SetInstances(IVariableInstances *instances); // null restores the default
IVariableInstances &Variable_Instances();
