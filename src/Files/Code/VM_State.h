// The state of one run of the bytecode interpreter.
#pragma once

#include "Files/Code/VM_Unwind.h"

#include <cstdint>

class CVariableList;
class CInstance;
struct VMScriptCode;

// One per VM_Execute, on its own machine-stack frame. The value stack grows downwards inside
// [stackBase, stackBase + stackSize).
struct VMState {
    uint8_t *stackBase;
    uint32_t stackSize;    // bytes
    CVariableList *locals; // the target -7
    CInstance *self;
    CInstance *other;
    const uint8_t *codeData;
    uint32_t codeSize;           // bytes
    const VMScriptCode *running; // the code object or script now running: name, code, debug, source
    uint8_t *frameBase;          // the innermost script frame (the stack top itself at call depth 0)
    uint32_t immediateSize;      // of the instruction being run
    uint32_t pc;                 // byte offset of the next word
    int32_t callDepth;           // script frames pushed in this run
    uint8_t *sp;
    VMStopKind stopKind; // why the run stopped early, None while it runs
    uint32_t stopPc;     // the pc when it stopped
};

extern VMState *VM_CurrentState; // the running state, or null
