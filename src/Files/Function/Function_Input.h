// The keyboard and mouse builtins that reach past the step's input state: Num Lock, synthetic
// key presses and the two blocking waits. They take the place of the interaction family's
// stand-ins, keeping its function ids and argument counts.
#pragma once

// After Interaction_RegisterBuiltins.
void Input_RegisterBuiltins();
