// The bytecode interpreter: runs a code buffer on a value stack, script calls as frames on it.
#pragma once

#include "Files/Code/VM_Format.h"

#include <cstdint>
#include <vector>

class CInstance;
class CVariableList;
class VMBuffer;
struct ScriptValue;
struct VMState;

// The value stack of one run lives on the heap: it starts at kVMStackStart bytes and moves once,
// to a block of kVMStackLimit bytes, when fewer than kVMStackReserve bytes are left below the top
// entry, so deep recursion costs linear time.
constexpr uint32_t kVMStackStart = 16384;
constexpr uint32_t kVMStackReserve = 1024;
// Decided here: a run whose value stack would pass 6 MB (some 87000 nested script calls of one
// argument, a frame's 48-byte header and the argument each; some 130000 of none) is abandoned
// with the "Stack overflow..." report, and so is a run nested deeper than 256 runs (builtins that
// run code, each on the machine stack) instead of exhausting that stack.
constexpr uint32_t kVMStackLimit = 6u << 20;
constexpr int kVMMaxNestedRuns = 256;

extern int32_t VM_ArgumentCount; // argument_count of the running script call
extern int32_t VM_CallDepth;     // local lists in use: one per run and per script call
extern uint32_t VM_BranchCount;  // every executed b, bt and bf
extern bool VM_Trace;            // "script = ", "func call = " and "script call = " lines

// Runs code (null or empty runs nothing) for self and other. When result is given and the stack
// is not empty at the end, the value on top is moved into it (its old payload released first).
// `name` is the code object's name; debug and source serve error reports and the debugger.
void VM_Execute(const char *name, CInstance *self, CInstance *other, VMBuffer *code, ScriptValue *result,
                VMBuffer *debug, const char *source);

// Runs one instruction whose word was read just before `next` (where its immediate starts) and
// returns the new stack pointer; the debugger runs the word a breakpoint covered through this.
uint8_t *VM_ExecuteInstruction(VMInstruction in, uint8_t *sp, const uint8_t *next, VMState *state);

// For native game code: calls builtin `index` with copies of the arguments and returns result.
// An index outside the builtin table is a runtime error and leaves result untouched.
ScriptValue *VM_CallBuiltinByIndex(int index, CInstance *self, CInstance *other, ScriptValue *result,
                                   int argc, ScriptValue **args);

// The running script call's arguments, argument0 first, where its caller pushed them on the value
// stack; outside script calls (and for code that a builtin runs with arguments) ArgumentSlots.
// VM_ArgumentsHeld values lie there, at least argument_count: the slots past them read as real 0
// until one is written, which moves the call's arguments into a block of all 16 slots that the
// call's return frees.
extern ScriptValue *VM_Arguments;
extern int32_t VM_ArgumentsHeld;
// Argument slot `index` (0 to 15) of the running call: where its value lies, or null past the
// values held (a real 0)...
ScriptValue *VM_HeldArgument(int index);
// ...its value (a real 0 past them)...
const ScriptValue &VM_ArgumentSlot(int index);
// ...and the slot to write, every slot held.
ScriptValue *VM_ArgumentSlotForWrite(int index);

// Script calls keep what the services' FindScript gave for an index; whatever adds, removes or
// recompiles scripts calls this (so does VM_SetServices), and the next calls ask again.
void VM_ForgetScripts();

// The local list of the next call depth, cleared, and VM_CallDepth raised.
CVariableList *VM_PushLocals();
void VM_FreeLocals(); // at shutdown: deletes the pooled lists

// Where the running code stands: each active run's current instruction, then the calls waiting
// in it for a script to return, innermost first, then the same for the runs it is nested in.
struct VMCodePosition {
    const char *name;
    VMBuffer *code;
    VMBuffer *debug;
    const char *source;
    uint32_t pc; // byte position of the instruction
};
std::vector<VMCodePosition> VM_CallChain();
