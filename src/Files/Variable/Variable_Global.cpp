// The global variables and the flags of user names declared global.
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Files/Variable/Variable_Main.h"
#include "Files/Variable/Variable_Stream.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <vector>

namespace {

constexpr int32_t kInitialFlagCount = 10000;
constexpr int32_t kFlagGrowth = 1000;

// One flag per user variable id (index = id - 100000). A process-wide container: its
// destructor frees the flags after the program's entry returns.
struct GlobalDeclarationFlags {
    uint8_t *flags = nullptr; // MemoryManager block
    int32_t length = 0;

    ~GlobalDeclarationFlags() { SetLength(0); }

    // New flags are cleared; length 0 frees the block.
    void SetLength(int32_t newLength) {
        if (newLength <= 0) {
            MemoryManager::Free(flags);
            flags = nullptr;
            length = 0;
            return;
        }
        flags = static_cast<uint8_t *>(
            MemoryManager::Realloc(flags, static_cast<size_t>(newLength), __FILE__, __LINE__));
        if (newLength > length)
            std::memset(flags + length, 0, static_cast<size_t>(newLength - length));
        length = newLength;
    }
};

GlobalDeclarationFlags GlobalDeclarations;
CVariableList *g_globals = nullptr;

CVariableList &Globals() {
    // Declarations can come before Variable_Init (a compile at load); they still need a list.
    if (g_globals == nullptr)
        g_globals = new CVariableList();
    return *g_globals;
}

} // namespace

void Variable_Init() {
    delete g_globals;
    g_globals = new CVariableList();
    GlobalDeclarations.SetLength(0);
    GlobalDeclarations.SetLength(kInitialFlagCount);
}

void Variable_Shutdown() {
    Variable_FreeBuiltins();
    Variable_FreeNames();
    delete g_globals;
    g_globals = nullptr;
    GlobalDeclarations.SetLength(0);
}

CVariableList *Variable_Globals() {
    return g_globals;
}

bool Variable_GetGlobal(int id, int index, ScriptValue *out) {
    return Globals().GetVar(id, index, out);
}

void Variable_SetGlobal(int id, int index, const ScriptValue *value) {
    Globals().SetVar(id, index, value);
}

void Variable_TakeGlobal(int id, int index, ScriptValue *value) {
    Globals().TakeVar(id, index, value);
}

void Variable_DeclareGlobal(int id) {
    if (id < kFirstUserVariableId)
        return;
    int32_t flag = id - kFirstUserVariableId;
    if (flag >= GlobalDeclarations.length) {
        int64_t length = GlobalDeclarations.length;
        while (flag >= length)
            length += kFlagGrowth;
        GlobalDeclarations.SetLength(static_cast<int32_t>(length));
    }
    GlobalDeclarations.flags[flag] = 1;
    Globals().Create(id);
}

bool Variable_IsGlobalVar(int id) {
    int64_t flag = int64_t(id) - kFirstUserVariableId;
    return flag >= 0 && flag < GlobalDeclarations.length && GlobalDeclarations.flags[flag] != 0;
}

int Variable_GlobalFlagCount() {
    return GlobalDeclarations.length;
}

void Variable_SaveGlobals(IVariableWriter &writer) {
    Globals().Save(writer);
    writer.WriteInt32(GlobalDeclarations.length);
    for (int32_t i = 0; i < GlobalDeclarations.length; ++i)
        writer.WriteInt32(GlobalDeclarations.flags[i] != 0 ? 1 : 0);
}

bool Variable_LoadGlobals(IVariableReader &reader) {
    if (!Globals().Load(reader))
        return false;
    int32_t count = 0;
    if (!reader.ReadInt32(count) || count < 0)
        return false;
    // The count comes from the file: flags are gathered as they are read, so a count larger
    // than the data cannot make a large block, and a short file leaves the flags as they were.
    std::vector<uint8_t> flags;
    for (int32_t i = 0; i < count; ++i) {
        int32_t flag = 0;
        if (!reader.ReadInt32(flag))
            return false;
        flags.push_back(flag != 0 ? 1 : 0);
    }
    GlobalDeclarations.SetLength(count);
    if (count > 0)
        std::memcpy(GlobalDeclarations.flags, flags.data(), flags.size());
    return true;
}
