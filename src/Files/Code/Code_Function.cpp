// The builtin function table and the lookup of function ids by name.
#include "Files/Code/Code_Function.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Platform/MemoryManager.h"
#include "Platform/NameIndex.h"

#include <cstring>

FunctionList FunctionTable{};

namespace {

constexpr int32_t kGrowth = 500;

FunctionLookups g_lookups;

// The table's names, the first entry of a name winning as a walk from the front would find it.
NameIndex g_names{NameIndex::Duplicates::FirstWins};

} // namespace

void Function_SetLookups(const FunctionLookups &lookups) {
    g_lookups = lookups;
}

// Entries are never removed, so a function's id stays the same for as long as the table lives.
// Capacity goes up in steps of 500, and the first call on the zeroed table grows it from 0 to 500.
void Function_Add(const char *name, BuiltinRoutine function, int argCount) {
    if (FunctionTable.count >= FunctionTable.capacity) {
        FunctionTable.capacity += kGrowth;
        FunctionTable.entries = static_cast<FunctionEntry *>(MEM_REALLOC(
            FunctionTable.entries, static_cast<size_t>(FunctionTable.capacity) * sizeof(FunctionEntry)));
    }
    // The count goes up here, so this entry's id is count - 1 after the increment.
    FunctionEntry &entry = FunctionTable.entries[FunctionTable.count++];
    // A longer name is cut to fit the field rather than run past it.
    std::memset(entry.name, 0, sizeof entry.name);
    if (name != nullptr)
        std::strncpy(entry.name, name, sizeof entry.name - 1);
    entry.function = function;
    entry.argCount = argCount;
    // The index keys on the stored, possibly cut name, not on the name passed in.
    g_names.Add(entry.name, FunctionTable.count - 1);
}

void Function_AddTable(std::span<const BuiltinRow> table) {
    for (const BuiltinRow &row : table)
        Function_Add(row.name, row.routine, row.argCount);
}

bool Function_CheckArguments(int argc, const ScriptValue *args, const char *kinds,
                             const ArgumentMessages &messages) {
    // One letter per argument gives the expected count: "rs" wants two arguments, a real then a
    // string. Only 'r' and 's' are tested, so '.' accepts any kind.
    const int expected = static_cast<int>(std::strlen(kinds));
    if (argc != expected) {
        // The count is checked first, so a call with the wrong count reports only the count
        // message.
        Error_Runtime(messages.count, false);
        return false;
    }
    for (int i = 0; i < expected; ++i) {
        const uint32_t kind = ScriptValue_Kind(args[i]);
        if ((kinds[i] == 'r' && kind != kKindReal) || (kinds[i] == 's' && kind != kKindString)) {
            Error_Runtime(messages.kind, false);
            return false;
        }
    }
    return true;
}

void Function_Replace(const char *name, BuiltinRoutine function) {
    if (name == nullptr)
        return;
    // With duplicate names, the index hands back the first registered entry.
    const int32_t entry = g_names.Find(name);
    if (entry >= 0)
        FunctionTable.entries[entry].function = function;
}

bool Function_FindId(const char *name, int *id) {
    *id = -1;
    if (name == nullptr || *name == '\0')
        return false;
    // Scripts are searched first, then extensions, then builtins. A script that shares a builtin's
    // name gets id 100000 + its index.
    if (g_lookups.findScript != nullptr) {
        int script = g_lookups.findScript(name);
        if (script >= 0) {
            *id = kScriptFunctionBase + script;
            return true;
        }
    }
    if (g_lookups.findExtension != nullptr) {
        int extension = g_lookups.findExtension(name);
        if (extension >= 0) {
            *id = kExtensionFunctionBase + extension;
            return true;
        }
    }
    *id = g_names.Find(name);
    return *id >= 0;
}

int Function_GetArgCount(int id) {
    // The bases are tested from the highest down: id 500003 is extension 3, and 100007 is a
    // script, which takes any count.
    if (id >= kExtensionFunctionBase)
        return g_lookups.extensionArgCount != nullptr
                   ? g_lookups.extensionArgCount(id - kExtensionFunctionBase)
                   : kArgCountUnknown;
    if (id >= kScriptFunctionBase)
        return kArgCountAny;
    if (id < 0 || id >= FunctionTable.count)
        return kArgCountUnknown;
    return FunctionTable.entries[id].argCount;
}

void Function_Shutdown() {
    MemoryManager::Free(FunctionTable.entries);
    // The zeroed list and the cleared index let registration start again from id 0.
    FunctionTable = FunctionList{};
    g_names.Clear();
}
