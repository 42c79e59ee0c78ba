// The game's compiled code linked as the front door links it: the runner's builtins and variables
// registered first, then the game installed and its names resolved against them.
#pragma once

#include "Files/Code/Code_Function.h"
#include "Files/Run/Variable_BuiltIn.h"
#include "Files/Runner/Runner_Compiled.h"
#include "Files/Variable/Variable_Main.h"
#include "Game/Game_Table.h"
#include "Native/Run_Program.h"

#include <string>

namespace gametest {

// False with the link's error when a name did not resolve.
inline bool LinkTheGame(std::string &error) {
    Function_Shutdown();
    Function_RegisterAll();
    Variable_Shutdown();
    Variable_Init();
    Variable_InitBuiltins();
    Compiled_Install(Game_CompiledGame());
    return Compiled_Link(error);
}

inline void UnlinkTheGame() {
    Compiled_Uninstall();
    Function_Shutdown();
    Variable_Shutdown();
}

} // namespace gametest
