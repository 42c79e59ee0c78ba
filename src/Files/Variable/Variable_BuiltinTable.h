// The built-in variable table: a getter and an optional setter for each built-in variable
// (x, y, id, ...), registered by name at start-up; the index is the variable's id.
#pragma once

#include <cstdint>

struct ScriptValue;
class CInstance;

using BuiltinGetter = bool (*)(CInstance *self, int index, ScriptValue &out);
using BuiltinSetter = bool (*)(CInstance *self, int index, const ScriptValue &value);

constexpr int kMaxBuiltinVariables = 500; // ids stay below 10000

struct BuiltinVariableEntry {
    char *name; // MemoryManager block
    BuiltinGetter getter;
    BuiltinSetter setter; // may be null
    uint8_t settable;     // 1 when a setter was given
    // What the getter copies for a read of the whole value when that is not an array
    // (argumentN's slot), or null: the interpreter reads a real there without the call.
    const ScriptValue *value;
};

void Variable_RegisterBuiltin(const char *name, BuiltinGetter getter, BuiltinSetter setter,
                              const ScriptValue *value = nullptr);
int Variable_FindBuiltin(const char *name);     // first exact match, or -1
const char *Variable_GetBuiltinName(int index); // "<unknown built-in variable>" when out of range

// The table, read inline by the interpreter for every built-in variable it pushes; written
// only by the functions here.
inline BuiltinVariableEntry BuiltinVariables[kMaxBuiltinVariables];
inline int BuiltinVariableCount = 0;

inline int Variable_BuiltinCount() {
    return BuiltinVariableCount;
}
// Null when out of range.
inline const BuiltinVariableEntry *Variable_BuiltinEntry(int index) {
    return index >= 0 && index < BuiltinVariableCount ? &BuiltinVariables[index] : nullptr;
}
void Variable_FreeBuiltins(); // frees the names and empties the table (part of Variable_Shutdown)
