// The with instructions of the interpreter: pushenv starts a with over the instances of a target,
// popenv moves to the next one or ends it.
#pragma once

#include "Files/Code/VM_Format.h"

#include <cstdint>

struct VMState;

uint8_t *DoPushEnv(VMInstruction in, uint8_t *sp, VMState *state);
uint8_t *DoPopEnv(VMInstruction in, uint8_t *sp, VMState *state);
