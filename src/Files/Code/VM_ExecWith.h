// The with statement: pushenv starts a with over the instances of a target and popenv moves to
// the next one or ends it; native game code runs the same choice through a WithIterator.
#pragma once

#include "Files/Code/VM_Format.h"

#include <cstdint>
#include <vector>

class CInstance;
struct VMState;

uint8_t *DoPushEnv(VMInstruction in, uint8_t *sp, VMState *state);
uint8_t *DoPopEnv(VMInstruction in, uint8_t *sp, VMState *state);

// Called by the interpreter where code ends without reaching its popenv (exit, return, a stopped
// run): LeaveLevel as the script frame at the state's call depth is removed (self and other are
// then as that frame's first with found them), EndRun as the run ends. Both free the
// environments left open there. Cheap when no with is open.
extern uint32_t VM_WithOpenCount;
void VM_WithLeaveLevel(VMState *state);
void VM_WithEndRun(VMState *state);

// Appends the eligible instances (not marked for deletion, not deactivated) of the target `all`
// or of an object index, in the order a with visits them: the room's active list, or the
// object's all-instances list followed by the matching new instances (and, when asked, the
// matching instances of the activation changes).
void VM_WithCollect(int target, bool activationChanges, std::vector<CInstance *> &out);
// The eligible instance with that id, or null.
CInstance *VM_WithFindInstance(int id);

// Native code: VM_WithBegin, the body while the count is above 0 and then again while
// VM_WithNext gives true, and always VM_WithEnd.
struct WithIterator {
    CInstance *savedSelf = nullptr;
    CInstance *savedOther = nullptr;
    CInstance **list = nullptr;   // MemoryManager block: a 0 entry, then the instances still to run
    CInstance **cursor = nullptr; // just past the last entry still to run
};
// -1 for noone, global and local; 0 when nothing runs; else the number of instances. Self
// becomes the first instance to run and other the former self (for other: the two swapped).
int VM_WithBegin(WithIterator *it, CInstance **self, CInstance **other, int target);
bool VM_WithNext(WithIterator *it, CInstance **self);
void VM_WithEnd(WithIterator *it, CInstance **self, CInstance **other);
