// The game's compiled code as the engine takes it: the code-entry table, the link tables and the
// counts of globals and instance slots.
#pragma once

#include "Files/Runner/Runner_Compiled.h"

const CompiledGame &Game_CompiledGame();
