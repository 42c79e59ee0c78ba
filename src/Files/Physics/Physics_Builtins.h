// Registration of the physics_* builtins.
#pragma once

void Physics_RegisterBuiltins(); // at builtin registration, under the "Physics.." category
