// The keyboard, mouse and joystick builtins that reach the devices: Num Lock, synthetic key
// presses, the asynchronous key test, the two blocking waits, the mouse buttons of device 0 and
// the joysticks. They take the place of the interaction family's stand-ins, keeping its
// function ids and argument counts.
#pragma once

// After Interaction_RegisterBuiltins.
void Input_RegisterBuiltins();
