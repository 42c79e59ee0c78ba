// The script face of the audio subsystem: the "Sound.." family of builtins.
#pragma once

void Sound_RegisterBuiltins(); // all 79, in their fixed order
