// The engine side of the game's compiled code: the code-entry table that code indices select, the
// two link tables the loader fills, the global values and the instance slot count.
#pragma once

#include "Files/Code/Code_Object.h"

#include <cstdint>
#include <string>

struct VariableLink {
    const char *name;
    int32_t id;
};
struct FunctionLink {
    const char *name;
    int32_t index;
};

// What the compiled code publishes; the game layer hands it over once at start-up.
struct CompiledGame {
    const CompiledCodeEntry *code = nullptr;
    int32_t codeCount = 0;
    VariableLink *const *variables = nullptr; // ended by a null pointer
    FunctionLink *const *functions = nullptr; // ended by a null pointer
    int32_t globalCount = 0;
    int32_t instanceSlotCount = 0;
};

// Code indices select the game's entries from now on (Code_NativeCode), new instances get its
// slot count, and the loader creates the globals and links the names (Form_Hooks).
void Compiled_Install(const CompiledGame &game);
void Compiled_Uninstall(); // the hooks and tables taken out again; the globals stay

// The runner's own compiled game, kept for the files that ask for it; the loader's hooks are
// installed and decide per file (Compiled_BeforeWalk). Null: the runner has none.
void Compiled_SetRunnerGame(const CompiledGame *game);

// True when the file the first walk read is native: a CODE chunk whose entries (one at least)
// carry names and no bytecode, as assetc writes for a project of native entries.
bool Compiled_FileIsNative();

// Before the second walk (Form_Hooks.createGlobalSlots once the runner's game is set): a native
// file turns the runner's compiled code on, any other file turns it off.
void Compiled_BeforeWalk();

// Before the chunk walk: the globals, all real 0, made at the first load only.
void Compiled_CreateGlobals();
ScriptValue *Compiled_Globals(); // null until made
void Compiled_FreeGlobals();     // at the end of the program

// After the chunk walk: every variable link gets Variable_FindByName's id and every function link
// Function_FindId's index. Decided here: a function name that does not resolve (the index -1)
// refuses the start, with the error naming it, rather than leaving the game to call nothing. A
// native file must name, at every code index it uses, the entry the compiled table has there.
bool Compiled_Link(std::string &error);
