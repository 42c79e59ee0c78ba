// The builtin function table: every builtin registered by name, called by index.
#pragma once

#include <cstdint>
#include <span>

struct ScriptValue;
class CInstance;

// The common signature of every builtin: it writes its result and returns nothing.
using BuiltinRoutine = void (*)(ScriptValue &result, CInstance *self, CInstance *other, int argc,
                                ScriptValue *args);

constexpr int kFunctionNameSize = 64;          // names are at most 63 characters
constexpr int kScriptFunctionBase = 100000;    // 100000 + n: script resource n
constexpr int kExtensionFunctionBase = 500000; // 500000 + n: extension function n
constexpr int kArgCountAny = -1;
constexpr int kArgCountUnknown = -100;

struct FunctionEntry {
    char name[kFunctionNameSize];
    BuiltinRoutine function;
    int32_t argCount; // exact count, or -1 for any number
};

// The builtins in registration order; an entry's index is its function id.
struct FunctionList {
    FunctionEntry *entries; // MemoryManager block, grown by 500 entries
    int32_t count;
    int32_t capacity;
};
extern FunctionList FunctionTable;

// Lookups in the script and extension tables, which shadow builtins of the same name. Their
// subsystems fill them when they load; an empty member finds nothing.
struct FunctionLookups {
    int (*findScript)(const char *name) = nullptr;    // script index, or -1
    int (*findExtension)(const char *name) = nullptr; // extension function id, or -1
    int (*extensionArgCount)(int id) = nullptr;       // -100 when the function has none
};
void Function_SetLookups(const FunctionLookups &lookups);

void Function_Add(const char *name, BuiltinRoutine function, int argCount);

// One row of a builtin family's registration table. A family keeps its rows in one table, in
// registration order (the order fixes every function id), and registers it in one call.
struct BuiltinRow {
    const char *name;
    BuiltinRoutine routine;
    int argCount; // exact count, or kArgCountAny
};
void Function_AddTable(std::span<const BuiltinRow> table);

// The checks most builtins make first: the count, then the kinds, one letter per argument
// ('r' a real, 's' a string, '.' anything). A failure is reported as a non-fatal runtime error
// with the given text and gives false; the builtin then leaves its default result.
struct ArgumentMessages {
    const char *count = "Illegal argument count";
    const char *kind = "Illegal argument type";
};
bool Function_CheckArguments(int argc, const ScriptValue *args, const char *kinds,
                             const ArgumentMessages &messages = {});
void Function_Replace(const char *name, BuiltinRoutine function); // first exact match only
bool Function_FindId(const char *name, int *id);                  // *id is -1 when not found
int Function_GetArgCount(int id);                                 // -100 for an unknown id
void Function_Shutdown();
