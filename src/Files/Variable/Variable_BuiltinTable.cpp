// The built-in variable table.
#include "Files/Variable/Variable_BuiltinTable.h"

#include "Files/Code/Code_MessageBox.h"
#include "Platform/MemoryManager.h"
#include "Platform/NameIndex.h"

#include <cstring>

namespace {

// The table's names, the first entry of a name winning as a walk from the front would find it.
NameIndex g_names{NameIndex::Duplicates::FirstWins};

} // namespace

void Variable_RegisterBuiltin(const char *name, BuiltinGetter getter, BuiltinSetter setter,
                              const ScriptValue *value) {
    // A full table shows the error and registers nothing, so the count stays at its limit.
    if (BuiltinVariableCount >= kMaxBuiltinVariables) {
        ShowMessageBox("INTERNAL ERROR: Adding too many variables");
        return;
    }
    BuiltinVariableEntry &entry = BuiltinVariables[BuiltinVariableCount];
    // A null name still uses up an index, but it is never added to the name index, so no lookup
    // can return it.
    if (name == nullptr) {
        MemoryManager::Free(entry.name);
        entry.name = nullptr;
    } else {
        size_t n = std::strlen(name) + 1;
        // The entry's old name block is kept when it already holds n bytes (the name plus its
        // terminator).
        if (MemoryManager::GetSize(entry.name) < n) {
            MemoryManager::Free(entry.name);
            entry.name = static_cast<char *>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
        }
        std::memcpy(entry.name, name, n);
        // The index points at the entry's own copy, and a repeated name keeps answering with its
        // earliest index.
        g_names.Add(entry.name, BuiltinVariableCount);
    }
    entry.getter = getter;
    entry.setter = setter;
    entry.settable = setter != nullptr ? 1 : 0;
    entry.value = value;
    ++BuiltinVariableCount;
}

int Variable_FindBuiltin(const char *name) {
    if (name == nullptr)
        return -1;
    return g_names.Find(name);
}

const char *Variable_GetBuiltinName(int index) {
    if (index < 0 || index >= BuiltinVariableCount)
        return "<unknown built-in variable>";
    // An entry registered without a name reads as the empty string.
    return BuiltinVariables[index].name != nullptr ? BuiltinVariables[index].name : "";
}

void Variable_FreeBuiltins() {
    // Every slot is reset, not just the first BuiltinVariableCount, so later registrations start
    // from cleared entries.
    for (BuiltinVariableEntry &entry : BuiltinVariables) {
        MemoryManager::Free(entry.name);
        entry = BuiltinVariableEntry{};
    }
    BuiltinVariableCount = 0;
    g_names.Clear();
}
