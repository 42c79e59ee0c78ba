// The debugger's dumps of the interpreter's state, of one instance and of the data structures.
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_ExecServices.h"
#include "Files/Code/VM_State.h"
#include "Files/Object/Instance_Class.h"
#include "Files/RemoteDebug/Debug_Link.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Files/Variable/Variable_Main.h"

#include <array>

namespace {

// The physics block, in its order: each value as its built-in variable reads it. Kind: u32 or f32.
enum class Field { U32, F32, Awake };
// One entry of the physics block: the built-in variable it reads and how that value is written.
struct PhysicsField {
    const char *variable;
    Field kind;
};
// The array's order is the order of the block's 18 words on the wire.
constexpr std::array<PhysicsField, 18> kPhysicsFields = {{
    {"phy_active", Field::U32},
    {"phy_fixed_rotation", Field::U32},
    {"phy_angular_velocity", Field::F32},
    {"phy_linear_velocity_x", Field::F32},
    {"phy_linear_velocity_y", Field::F32},
    {"phy_speed_x", Field::F32},
    {"phy_speed_y", Field::F32},
    {"phy_position_x", Field::F32},
    {"phy_position_y", Field::F32},
    {"phy_rotation", Field::F32}, // the body's angle in degrees
    {"phy_bullet", Field::U32},
    {"phy_com_x", Field::F32},
    {"phy_com_y", Field::F32},
    {"phy_dynamic", Field::U32},
    {"phy_kinematic", Field::U32},
    {"phy_inertia", Field::F32}, // about the body's origin
    {"phy_mass", Field::F32},
    {"phy_sleeping", Field::Awake},
}};

void U32(IBuffer &buffer, int64_t value) {
    // The value is truncated to 32 bits, so -1, used for "none" indexes, goes out as 0xFFFFFFFF.
    VM_DebugWriteU32(buffer, uint32_t(value));
}

void F32(IBuffer &buffer, double value) {
    VM_DebugWriteF32(buffer, value);
}

double ReadBuiltin(CInstance *instance, const char *name) {
    const int index = Variable_FindBuiltin(name);
    const BuiltinVariableEntry *entry = Variable_BuiltinEntry(index);
    ScriptValue value{};
    // An unknown name, a missing getter or a failed getter all read as 0, so the block keeps its
    // size whatever is missing.
    if (entry == nullptr || entry->getter == nullptr || !entry->getter(instance, 0, value))
        return 0;
    // A non-real result also reads as 0. Whatever was read is freed before returning.
    const double real = ScriptValue_Kind(value) == kKindReal ? value.real : 0;
    ScriptValue_Free(&value);
    return real;
}

void WritePhysics(IBuffer &buffer, CInstance *instance) {
    for (const PhysicsField &field : kPhysicsFields) {
        // Without a physics body, no variable is read and every field is written as 0.
        const double value = instance->physicsBody != nullptr ? ReadBuiltin(instance, field.variable) : 0;
        switch (field.kind) {
        case Field::U32:
            U32(buffer, int64_t(value));
            break;
        case Field::F32:
            F32(buffer, value);
            break;
        case Field::Awake:
            // The Awake field turns the phy_sleeping reading around: a body reading 0 is sent as
            // 1. An instance with no body sends 0.
            U32(buffer, instance->physicsBody != nullptr && value == 0 ? 1 : 0);
            break;
        }
    }
}

template <typename T, typename Write>
void WriteTable(IBuffer &buffer, const CDS_Table<T> &table, Write write) {
    // The count is the number of slots, empty ones included. Each empty slot is the single word
    // 0xFFFFFFFF, so slot numbers keep their place.
    U32(buffer, table.Count());
    for (int32_t i = 0; i < table.Count(); ++i) {
        const T *item = table.Get(i);
        if (item == nullptr)
            U32(buffer, 0xFFFFFFFF);
        else
            write(*item);
    }
}

void WriteValues(IBuffer &buffer, const ScriptValue *items, int32_t count) {
    // A count followed by that many values. A count of 0 writes only the count word.
    U32(buffer, count);
    for (int32_t i = 0; i < count; ++i)
        VM_DebugWriteValue(items[i], buffer);
}

} // namespace

void VM_DebugWriteInstance(IBuffer &buffer, CInstance *instance) {
    // The record's layout is fixed in order: id, object, eleven motion floats, sprite data,
    // alarms, path, physics, timeline, then the variables.
    CInstance &i = *instance;
    U32(buffer, i.id);
    U32(buffer, i.objectIndex);
    for (float value : {i.x, i.y, i.direction, i.friction, i.gravity, i.gravityDirection, i.hspeed, i.vspeed,
                        i.speed, i.xprevious, i.yprevious})
        F32(buffer, value);
    U32(buffer, i.spriteIndex);
    F32(buffer, i.imageAlpha);
    F32(buffer, i.imageAngle);
    U32(buffer, i.imageBlend);
    F32(buffer, i.imageIndex);
    U32(buffer, i.GetImageNumber());
    F32(buffer, i.imageSpeed);
    F32(buffer, i.imageXScale);
    F32(buffer, i.imageYScale);
    // Writes one word for each of kAlarmCount alarms, with no count ahead of them.
    for (int a = 0; a < kAlarmCount; ++a)
        U32(buffer, i.Extra().alarm[a]);
    U32(buffer, i.Extra().pathIndex);
    F32(buffer, i.Extra().pathPosition);
    F32(buffer, i.Extra().pathPositionPrevious);
    U32(buffer, i.Extra().pathEndAction);
    F32(buffer, i.Extra().pathScale);
    F32(buffer, i.Extra().pathSpeed);
    F32(buffer, i.Extra().pathOrientation);
    // The 18-word physics block is written whether or not the instance has a body.
    WritePhysics(buffer, instance);
    U32(buffer, i.Extra().timelineIndex);
    U32(buffer, i.Extra().timelineRunning);
    F32(buffer, i.Extra().timelineSpeed);
    F32(buffer, i.Extra().timelinePosition);
    U32(buffer, i.Extra().timelineLoop);
    VM_DebugWriteVariables(buffer, i.variables);
}

void VM_DebugWriteDataStructures(IBuffer &buffer) {
    // The six tables go out in a fixed order: lists, stacks, maps, queues, priority queues, grids.
    WriteTable(buffer, DS_GetListTable(),
               [&](const CDS_List &list) { WriteValues(buffer, list.Items(), list.Size()); });
    WriteTable(buffer, DS_GetStackTable(),
               [&](const CDS_Stack &stack) { WriteValues(buffer, stack.Items(), stack.Size()); });
    WriteTable(buffer, DS_GetMapTable(), [&](const CDS_Map &map) {
        U32(buffer, map.Size());
        // Keys are walked with FindFirst and FindNext, and each one is followed by its value. A
        // key that Find no longer resolves gets a default value, so the pairs stay aligned.
        for (const ScriptValue *key = map.FindFirst(); key != nullptr; key = map.FindNext(*key)) {
            VM_DebugWriteValue(*key, buffer);
            const DS_MapEntry *entry = map.Find(*key);
            VM_DebugWriteValue(entry != nullptr ? entry->value : ScriptValue{}, buffer);
        }
    });
    WriteTable(buffer, DS_GetQueueTable(), [&](const CDS_Queue &queue) {
        // The items are sent from the queue's head index onward.
        WriteValues(buffer, queue.Items() != nullptr ? queue.Items() + queue.HeadIndex() : nullptr,
                    queue.Size());
    });
    WriteTable(buffer, DS_GetPriorityTable(), [&](const CDS_Priority &priority) {
        U32(buffer, priority.Size());
        for (int32_t i = 0; i < priority.Size(); ++i) {
            VM_DebugWriteValue(priority.Values()[i], buffer);
            const ScriptValue &p = priority.Priorities()[i];
            // Each value is followed by its priority as a 64-bit float, and a non-real priority is
            // sent as 0.
            VM_DebugWriteF64(buffer, ScriptValue_Kind(p) == kKindReal ? p.real : 0);
        }
    });
    WriteTable(buffer, DS_GetGridTable(), [&](const CDS_Grid &grid) {
        U32(buffer, grid.Width());
        U32(buffer, grid.Height());
        // Cells go out a column at a time. A 2 by 3 grid sends (0,0), (0,1), (0,2), (1,0), (1,1),
        // (1,2).
        for (int32_t x = 0; x < grid.Width(); ++x)
            for (int32_t y = 0; y < grid.Height(); ++y)
                VM_DebugWriteValue(grid.Cell(x, y), buffer);
    });
}

void VM_DebugWriteState(IBuffer &buffer) {
    const VMState *s = VM_CurrentState;
    if (s == nullptr) {
        // With no running state, the single word 0xFFFFFFFF stands for the whole frame section.
        // The globals, console and data structures still follow.
        U32(buffer, 0xFFFFFFFF);
    } else {
        U32(buffer, VM_DebugCodeHandle(s->running != nullptr ? s->running->code : nullptr));
        U32(buffer, s->pc);
        // A missing self or other is sent as the id 0.
        U32(buffer, s->self != nullptr ? s->self->id : 0);
        U32(buffer, s->other != nullptr ? s->other->id : 0);
        VM_DebugWriteVariables(buffer, s->locals);
        // Code run without an instance still gives a whole record, of a blank one.
        static CInstance *const blank = new CInstance(0, 0, 0, 0, false);
        VM_DebugWriteInstance(buffer, s->self != nullptr ? s->self : blank);
    }
    VM_DebugWriteVariables(buffer, Variable_Globals());
    // Debug_WriteConsoleOutput empties the captured text, so a break-state reply takes the console
    // output a status reply would otherwise have sent.
    Debug_WriteConsoleOutput(buffer);
    VM_DebugWriteDataStructures(buffer);
}
