// The user variable-name table and the names of variable ids.
#include "Files/Code/VM_String.h"
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"
#include "Platform/NameIndex.h"

#include <cstring>

namespace {

// User variable id = index + 100000. Each name is a MemoryManager block.
struct VariableNameTable {
    char **names = nullptr; // MemoryManager block of `capacity` entries
    int32_t count = 0;
    int32_t capacity = 0;
};
VariableNameTable VariableNames;
NameIndex g_index{NameIndex::Duplicates::FirstWins}; // of VariableNames

// Decided here: a null name is looked up as the empty name.
const char *OrEmpty(const char *name) {
    return name != nullptr ? name : "";
}

} // namespace

int Variable_FindUser(const char *name) {
    const int32_t index = g_index.Find(OrEmpty(name));
    return index >= 0 ? index + kFirstUserVariableId : -1;
}

int Variable_FindOrAddUser(const char *name) {
    // A null name is never found: each one appends an empty entry of its own.
    int id = name != nullptr ? Variable_FindUser(name) : -1;
    if (id >= 0)
        return id;
    if (VariableNames.count == VariableNames.capacity) {
        int32_t capacity = VariableNames.capacity > 0 ? VariableNames.capacity * 2 : 256;
        VariableNames.names = static_cast<char **>(MemoryManager::Realloc(
            VariableNames.names, static_cast<size_t>(capacity) * sizeof(char *), __FILE__, __LINE__));
        VariableNames.capacity = capacity;
    }
    VariableNames.names[VariableNames.count] = VM_StrDup(OrEmpty(name));
    g_index.Add(VariableNames.names[VariableNames.count], VariableNames.count);
    return VariableNames.count++ + kFirstUserVariableId;
}

int Variable_FindByName(const char *name) {
    int builtin = Variable_FindBuiltin(name);
    return builtin >= 0 ? builtin : Variable_FindOrAddUser(name);
}

const char *Variable_GetName(int id) {
    if (id < kFirstUserVariableId)
        return Variable_GetBuiltinName(id);
    int32_t index = id - kFirstUserVariableId;
    return index < VariableNames.count ? VariableNames.names[index] : "<unknown variable>";
}

int Variable_UserNameCount() {
    return VariableNames.count;
}

void Variable_FreeNames() {
    for (int32_t i = 0; i < VariableNames.count; ++i)
        MemoryManager::Free(VariableNames.names[i]);
    MemoryManager::Free(VariableNames.names);
    VariableNames = VariableNameTable{};
    g_index.Clear();
}
