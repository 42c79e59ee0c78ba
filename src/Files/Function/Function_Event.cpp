// The event builtins: a script performs events of its own object, of another or of the parent.
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Function/Function_Misc_Builtins.h"
#include "Files/Object/Event_Globals.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Event_Dispatch.h"
#include "Platform/RealConvert.h"

namespace {

constexpr int kFirstUserEvent = 10; // Other event 10 + n is user event n

// The runner's dispatch until someone (a test) installs others.
MiscEventHooks g_hooks{PerformEvent, PerformEvent_Instance};

void PerformInstance(CInstance *self, CInstance *other, int type, int number) {
    if (self != nullptr && g_hooks.performInstance != nullptr)
        g_hooks.performInstance(self, other, type, number);
}

void Perform(CInstance *self, CInstance *other, int object, int type, int number) {
    if (self != nullptr && g_hooks.perform != nullptr)
        g_hooks.perform(self, other, object, type, number);
}

} // namespace

void Misc_SetEventHooks(const MiscEventHooks &hooks) {
    g_hooks = hooks;
}

void F_EventInherited(ScriptValue &, CInstance *self, CInstance *other, int, ScriptValue *) {
    const CObject *object = Object_Data(Event_Object);
    if (object == nullptr || !Object_Exists(object->ParentIndex()))
        return;
    Perform(self, other, object->ParentIndex(), Event_Type, Event_Number);
}

void F_EventPerform(ScriptValue &, CInstance *self, CInstance *other, int, ScriptValue *args) {
    PerformInstance(self, other, Real_RoundInt32(args[0].real), Real_RoundInt32(args[1].real));
}

void F_EventUser(ScriptValue &, CInstance *self, CInstance *other, int, ScriptValue *args) {
    int32_t n = Real_RoundInt32(args[0].real);
    // INT32_MIN stands for no number at all; keep it clear of overflow.
    PerformInstance(self, other, kEventOther, n <= INT32_MAX - kFirstUserEvent ? n + kFirstUserEvent : n);
}

void F_EventPerformObject(ScriptValue &, CInstance *self, CInstance *other, int, ScriptValue *args) {
    Perform(self, other, Real_RoundInt32(args[0].real), Real_RoundInt32(args[1].real),
            Real_RoundInt32(args[2].real));
}
