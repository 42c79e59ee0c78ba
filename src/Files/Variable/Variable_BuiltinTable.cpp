// The built-in variable table.
#include "Files/Variable/Variable_BuiltinTable.h"

#include "Files/Code/Code_MessageBox.h"
#include "Platform/MemoryManager.h"

#include <cstring>

void Variable_RegisterBuiltin(const char *name, BuiltinGetter getter, BuiltinSetter setter,
                              const ScriptValue *value) {
    if (BuiltinVariableCount >= kMaxBuiltinVariables) {
        ShowMessageBox("INTERNAL ERROR: Adding too many variables");
        return;
    }
    BuiltinVariableEntry &entry = BuiltinVariables[BuiltinVariableCount];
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
    entry.value = value;
    ++BuiltinVariableCount;
}

int Variable_FindBuiltin(const char *name) {
    if (name == nullptr)
        return -1;
    for (int i = 0; i < BuiltinVariableCount; ++i) {
        if (BuiltinVariables[i].name != nullptr && std::strcmp(BuiltinVariables[i].name, name) == 0)
            return i;
    }
    return -1;
}

const char *Variable_GetBuiltinName(int index) {
    if (index < 0 || index >= BuiltinVariableCount)
        return "<unknown built-in variable>";
    return BuiltinVariables[index].name != nullptr ? BuiltinVariables[index].name : "";
}

void Variable_FreeBuiltins() {
    for (BuiltinVariableEntry &entry : BuiltinVariables) {
        MemoryManager::Free(entry.name);
        entry = BuiltinVariableEntry{};
    }
    BuiltinVariableCount = 0;
}
