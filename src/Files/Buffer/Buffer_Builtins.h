// The buffer_* builtins.
#pragma once

void Buffer_RegisterBuiltins(); // adds them to the builtin function table, in their fixed order
