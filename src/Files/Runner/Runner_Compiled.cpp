// The compiled code's tables and the loader's part in them.
#include "Files/Runner/Runner_Compiled.h"

#include "Files/Code/Code_Function.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Runner/Form_View.h"
#include "Files/Variable/Variable_Main.h"

#include <cstring>
#include <vector>

namespace {

// The active game's tables: Activate copies the struct in, so the entry table and link lists it
// points to are the caller's and must outlive it; a default CompiledGame has codeCount 0 and no
// lists.
CompiledGame g_game;
// Set only by Compiled_SetRunnerGame and cleared by Compiled_Uninstall; Compiled_BeforeWalk
// activates it for native files alone.
const CompiledGame *g_runnerGame = nullptr;
// Reset at each Compiled_BeforeWalk; Compiled_Link checks it before anything else.
bool g_nativeWithoutGame = false;   // a native file met by a runner without compiled code
std::vector<ScriptValue> g_globals; // never resized once made: game code holds the pointer

// Reads the current index tables, replaces only the native pair and writes them back, so their
// other fields stay as they were.
void Activate(const CompiledGame &game) {
    g_game = game;
    Code_NativeCode = 1;
    CodeIndexTables tables = Code_IndexTables();
    tables.native = game.code;
    tables.nativeCount = game.codeCount;
    Code_SetIndexTables(tables);
    Instance_SlotCount = game.instanceSlotCount;
}

// Also empties g_game, so a later Compiled_Link finds no link lists and no compiled names; the
// globals are left alone.
void Deactivate() {
    g_game = CompiledGame();
    Code_NativeCode = 0;
    CodeIndexTables tables = Code_IndexTables();
    tables.native = nullptr;
    tables.nativeCount = 0;
    Code_SetIndexTables(tables);
    Instance_SlotCount = 0;
}

// The i-th entry name of the file's CODE list, or null.
const char *FileEntryName(uint32_t i) {
    // A CODE record starts with the string reference of its name; an empty slot gives null.
    const CFormList &list = Form_CodeList();
    const uint32_t record = list.Entry(i);
    return record == 0 ? nullptr : Form_File().String(Form_File().U32(record));
}

} // namespace

// The globals hook is Compiled_CreateGlobals itself, not Compiled_BeforeWalk, so no per-file check
// turns the game off.
void Compiled_Install(const CompiledGame &game) {
    Activate(game);
    Form_Hooks.createGlobalSlots = Compiled_CreateGlobals;
    Form_Hooks.linkCompiledCode = Compiled_Link;
}

void Compiled_Uninstall() {
    Deactivate();
    g_runnerGame = nullptr;
    g_nativeWithoutGame = false;
    Form_Hooks.createGlobalSlots = nullptr;
    Form_Hooks.linkCompiledCode = nullptr;
}

// Activates nothing yet: the tables are chosen per file by Compiled_BeforeWalk, which the globals
// hook now runs.
void Compiled_SetRunnerGame(const CompiledGame *game) {
    g_runnerGame = game;
    Form_Hooks.createGlobalSlots = Compiled_BeforeWalk;
    Form_Hooks.linkCompiledCode = Compiled_Link;
}

// The word at record + 4 is the entry's bytecode part; one empty slot or one nonzero word makes
// the file not native. Example: second words 0, 0, 12 give false at the third entry.
bool Compiled_FileIsNative() {
    if (!Form_HasBytecode())
        return false;
    const CFormList &list = Form_CodeList();
    if (list.Count() == 0)
        return false;
    const CFormView &file = Form_File();
    for (uint32_t i = 0; i < list.Count(); ++i) {
        const uint32_t record = list.Entry(i);
        if (record == 0 || file.U32(uint64_t(record) + 4) != 0)
            return false;
    }
    return true;
}

void Compiled_BeforeWalk() {
    g_nativeWithoutGame = false;
    if (!Compiled_FileIsNative()) {
        Deactivate();
        return;
    }
    if (g_runnerGame != nullptr) {
        Activate(*g_runnerGame);
        Compiled_CreateGlobals();
    } else {
        // Every code index then selects nothing, and the link step refuses the start.
        Activate(CompiledGame());
        g_nativeWithoutGame = true;
    }
}

// Made only while empty, so a later load with another globalCount keeps the first size; with
// globalCount 0 nothing is made and Compiled_Globals stays null.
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
    if (g_nativeWithoutGame) {
        const char *first = FileEntryName(0);
        error = std::string("the game's code is native (its first entry is \"") + (first ? first : "") +
                "\") and this runner has no compiled code for it";
        return false;
    }
    // Names are compared index by index over the file's entries only, so table entries past the
    // file's count go unchecked. Example: file entry 2 named "a" against table entry 2 "b" fails
    // with code entry 2 of the game file is "a" but the runner's compiled entry 2 is "b"; a file
    // with more entries than the table gets "missing".
    if (Code_NativeCode != 0 && Compiled_FileIsNative()) {
        const uint32_t count = Form_CodeList().Count();
        for (uint32_t i = 0; i < count; ++i) {
            const char *name = FileEntryName(i);
            const char *ours = int64_t(i) < g_game.codeCount ? g_game.code[i].name : nullptr;
            if (name == nullptr || ours == nullptr || std::strcmp(name, ours) != 0) {
                // Appended piece by piece: GCC 12 at -O3 misreads a chain of + here as overlapping.
                error = "code entry ";
                error.append(std::to_string(i));
                error.append(" of the game file is \"").append(name ? name : "");
                error.append("\" but the runner's compiled entry ").append(std::to_string(i)).append(" is ");
                if (ours != nullptr)
                    error.append("\"").append(ours).append("\"");
                else
                    error.append("missing");
                return false;
            }
        }
    }
    for (VariableLink *const *link = g_game.variables; link != nullptr && *link != nullptr; ++link)
        (*link)->id = Variable_FindByName((*link)->name);
    // Every link is still resolved after a failure; the error keeps only the first unresolved
    // name.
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
