// The action builtins: the drag-and-drop actions of the authoring tool, run as builtins on the
// calling instance or the game.
#pragma once

// The "Action.." step of the builtin registration: the action particle state reset, then the
// whole family in its fixed order.
void Action_RegisterBuiltins();
