// The compiled code's tables and the loader's part in them.
#include "Files/Runner/Runner_Compiled.h"

#include "Files/Code/Code_Function.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Variable/Variable_Main.h"

#include <vector>

namespace {

CompiledGame g_game;
std::vector<ScriptValue> g_globals; // never resized once made: game code holds the pointer

} // namespace

void Compiled_Install(const CompiledGame &game) {
    g_game = game;
    Code_NativeCode = 1;
    CodeIndexTables tables = Code_IndexTables();
    tables.native = game.code;
    tables.nativeCount = game.codeCount;
    Code_SetIndexTables(tables);
    Instance_SlotCount = game.instanceSlotCount;
    Form_Hooks.createGlobalSlots = Compiled_CreateGlobals;
    Form_Hooks.linkCompiledCode = Compiled_Link;
}

void Compiled_Uninstall() {
    g_game = CompiledGame();
    Code_NativeCode = 0;
    CodeIndexTables tables = Code_IndexTables();
    tables.native = nullptr;
    tables.nativeCount = 0;
    Code_SetIndexTables(tables);
    Instance_SlotCount = 0;
    Form_Hooks.createGlobalSlots = nullptr;
    Form_Hooks.linkCompiledCode = nullptr;
}

void Compiled_CreateGlobals() {
    if (g_globals.empty() && g_game.globalCount > 0)
        g_globals.assign(size_t(g_game.globalCount), ScriptValue{});
}

ScriptValue *Compiled_Globals() {
    return g_globals.empty() ? nullptr : g_globals.data();
}

void Compiled_FreeGlobals() {
    for (ScriptValue &value : g_globals)
        ScriptValue_Free(&value);
    g_globals.clear();
}

bool Compiled_Link(std::string &error) {
    for (VariableLink *const *link = g_game.variables; link != nullptr && *link != nullptr; ++link)
        (*link)->id = Variable_FindByName((*link)->name);
    bool linked = true;
    for (FunctionLink *const *link = g_game.functions; link != nullptr && *link != nullptr; ++link) {
        int index = -1;
        Function_FindId((*link)->name, &index);
        (*link)->index = index;
        if (index < 0 && linked) {
            error = std::string("the game's code calls a function that does not exist: ") +
                    ((*link)->name != nullptr ? (*link)->name : "");
            linked = false;
        }
    }
    return linked;
}
