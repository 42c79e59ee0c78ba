// The operator handlers of the bytecode interpreter. Each takes the instruction word and the
// stack pointer, replaces its operands on the value stack with the result and returns the new
// stack pointer. Errors go through VM_ErrorWithFrame; after a captured error the handler still
// leaves one well-formed entry of the result's type (zero) in place of its operands.
#pragma once

#include "Files/Code/VM_Format.h"

#include <cstdint>

struct VMState;

// Tolerance of the bytecode comparisons: reals whose difference lies within it are equal.
// math_set_epsilon changes it.
extern double g_MathEpsilon;

uint8_t *DoAdd(VMInstruction in, uint8_t *sp, VMState *state);
uint8_t *DoSub(VMInstruction in, uint8_t *sp, VMState *state);
uint8_t *DoMul(VMInstruction in, uint8_t *sp, VMState *state);
uint8_t *DoDiv(VMInstruction in, uint8_t *sp, VMState *state);
uint8_t *DoRem(VMInstruction in, uint8_t *sp, VMState *state); // the source operator div
uint8_t *DoMod(VMInstruction in, uint8_t *sp, VMState *state);
uint8_t *DoAnd(VMInstruction in, uint8_t *sp, VMState *state);
uint8_t *DoOr(VMInstruction in, uint8_t *sp, VMState *state);
uint8_t *DoXor(VMInstruction in, uint8_t *sp, VMState *state);
uint8_t *DoShl(VMInstruction in, uint8_t *sp, VMState *state);
uint8_t *DoShr(VMInstruction in, uint8_t *sp, VMState *state);
uint8_t *DoSet(VMInstruction in, uint8_t *sp, VMState *state); // slt ... sgt, by the opcode
uint8_t *DoNeg(VMInstruction in, uint8_t *sp, VMState *state);
uint8_t *DoNot(VMInstruction in, uint8_t *sp, VMState *state);
uint8_t *DoConv(VMInstruction in, uint8_t *sp, VMState *state);
