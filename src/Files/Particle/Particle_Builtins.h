// Registration of the part_* and effect_* builtins.
#pragma once

void Particle_RegisterBuiltins(); // at builtin registration, with the other families
