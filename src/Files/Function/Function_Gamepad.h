// The gamepad builtins (the "Gamepad.." group) over the gamepad records.
#pragma once

// Registers the builtins, then makes the records (Gamepad_Init).
void Gamepad_RegisterBuiltins();
