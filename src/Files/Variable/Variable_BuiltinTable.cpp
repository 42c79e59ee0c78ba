// The built-in variable table.
#include "Files/Variable/Variable_BuiltinTable.h"

#include "Files/Code/Code_MessageBox.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace {

BuiltinVariableEntry g_entries[kMaxBuiltinVariables];
int g_count = 0;

} // namespace

void Variable_RegisterBuiltin(const char *name, BuiltinGetter getter, BuiltinSetter setter) {
    if (g_count >= kMaxBuiltinVariables) {
        ShowMessageBox("INTERNAL ERROR: Adding too many variables");
        return;
    }
    BuiltinVariableEntry &entry = g_entries[g_count];
    if (name == nullptr) {
        MemoryManager::Free(entry.name);
        entry.name = nullptr;
    } else {
        size_t n = std::strlen(name) + 1;
        if (MemoryManager::GetSize(entry.name) < n) {
            MemoryManager::Free(entry.name);
            entry.name = static_cast<char *>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
        }
        std::memcpy(entry.name, name, n);
    }
    entry.getter = getter;
    entry.setter = setter;
    entry.settable = setter != nullptr ? 1 : 0;
    ++g_count;
}

int Variable_FindBuiltin(const char *name) {
    if (name == nullptr)
        return -1;
    for (int i = 0; i < g_count; ++i) {
        if (g_entries[i].name != nullptr && std::strcmp(g_entries[i].name, name) == 0)
            return i;
    }
    return -1;
}

const char *Variable_GetBuiltinName(int index) {
    if (index < 0 || index >= g_count)
        return "<unknown built-in variable>";
    return g_entries[index].name != nullptr ? g_entries[index].name : "";
}

int Variable_BuiltinCount() {
    return g_count;
}

const BuiltinVariableEntry *Variable_BuiltinEntry(int index) {
    return index >= 0 && index < g_count ? &g_entries[index] : nullptr;
}

void Variable_FreeBuiltins() {
    for (BuiltinVariableEntry &entry : g_entries) {
        MemoryManager::Free(entry.name);
        entry = BuiltinVariableEntry{};
    }
    g_count = 0;
}
