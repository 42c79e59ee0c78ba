// The motion, instance, collision and room-change builtins, with motion planning and grids.
#pragma once

void Motion_RegisterBuiltins(); // the whole family, in its fixed order
