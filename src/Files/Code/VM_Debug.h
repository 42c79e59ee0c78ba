// The interpreter's side of the remote debugger: breakpoints written into bytecode as break
// words, step and break requests, the handles that name code buffers and arrays to the debugger,
// and the value and variable records of its dumps.
#pragma once

#include <cstdint>

class CVariableList;
class IBuffer;
class VMBuffer;
struct ScriptArray;
struct ScriptValue;
struct VMState;

constexpr int kVMBreakpointSlots = 256;
constexpr int kVMNoBreakpoint = 255;          // what add and remove answer when they find no slot
constexpr uint32_t kVMNoAddress = 0xFFFFFFFF; // a free slot's address

// A slot: the address word the debugger gave and the word the break word covers. The address
// is a code handle plus a byte offset (VM_DebugCodeHandle); code and offset are what it names.
struct VMBreakpoint {
    uint32_t savedWord = 0;
    uint32_t address = kVMNoAddress;
    VMBuffer *code = nullptr;
    uint32_t offset = 0;
};
extern VMBreakpoint VM_Breakpoints[kVMBreakpointSlots];
extern int32_t VM_BreakCounter;

// A slot index, or kVMNoBreakpoint: all 255 taken, or an address that names no instruction of a
// live code buffer (a word the debugger made up changes nothing).
int VM_AddBreakpoint(uint32_t address);
int VM_RemoveBreakpoint(uint32_t address); // kVMNoBreakpoint when the address has no slot
void VM_ClearBreakpoints();
void VM_ResetBreakpoints(); // and the break counter
// Both are idempotent: arming armed slots or disarming disarmed ones does nothing, so a removal or
// a code buffer's end never leaves a break word behind.
void VM_ArmBreakpoints();
void VM_DisarmBreakpoints();

// Stepping. While VM_StepRequest is set the interpreter breaks at the first instruction whose
// code or source line differs from VM_StepCode and VM_StepLine; while VM_BreakRequest is set it
// breaks at the next instruction. Whoever sets either calls VM_DebugUpdateTrap: the interpreter
// then runs instruction by instruction (no fast paths) from its next handler on. It keeps the
// stack reserve it checks before each instruction in VM_DebugTrapReserve, which the trap moves
// past the top of any stack, so that the requests cost nothing while both are clear.
extern uint8_t VM_StepRequest;
extern uint8_t VM_BreakRequest;
extern const VMBuffer *VM_StepCode;
extern int32_t VM_StepLine;
extern uintptr_t VM_DebugTrapReserve;
inline bool VM_DebugTrapped() {
    return (VM_StepRequest | VM_BreakRequest) != 0;
}
void VM_DebugUpdateTrap(); // after a change of either request

// The source line of the instruction a run stands at (its debug table and text), -1 when unknown.
int VM_DebugCurrentLine(const VMState &state);

// The debugger link's break loop: returns 1 when a break at the next instruction was asked for,
// 0 when the game resumed. Null (no link) makes a break run the covered instruction and go on.
using VMDebugWait = int (*)();
void VM_SetDebugWait(VMDebugWait wait);

// A break at the instruction the run's pc has just passed (a break word, or one the interpreter
// formed for a request): the breakpoints come out, the link's loop runs, the covered instruction
// runs, the breakpoints go back. Returns the new stack pointer.
uint8_t *VM_DoDebugBreak(uint8_t *sp, VMState *state);

// Handles. A code buffer's handle is a 32-bit word; the handle plus a byte offset inside the code
// names that byte, and no two buffers' ranges meet. 0 for null or empty code.
uint32_t VM_DebugCodeHandle(VMBuffer *code);
// The buffer and offset an address names; false for any word no live buffer was handed out under.
bool VM_DebugResolveCode(uint32_t address, VMBuffer *&code, uint32_t &offset);
void VM_DebugForgetCode(VMBuffer *code); // the buffer's end: its handle and breakpoints go
// An array's handle (0 for null), and back; the array's end forgets it (VM_DebugForgetArray).
uint32_t VM_DebugArrayHandle(ScriptArray *array);
ScriptArray *VM_DebugFindArray(uint32_t handle); // null for a handle not handed out or dead
void VM_DebugForgetArrays();                     // every array handle (the debugger left)
extern bool VM_DebugArraysHeld;                  // any array has a handle
void VM_DebugForgetArray(ScriptArray *array);

// Records of the dumps, written with the buffer's typed writes (little-endian).
void VM_DebugWriteString(IBuffer &buffer, const char *text); // Debug_WriteString; null is ""
void VM_DebugWriteBytes(IBuffer &buffer, const void *data, uint32_t count);
void VM_DebugWriteU32(IBuffer &buffer, uint32_t value);
void VM_DebugPatchU32(IBuffer &buffer, int32_t at, uint32_t value); // a count written before its items
void VM_DebugWriteF32(IBuffer &buffer, double value);
void VM_DebugWriteF64(IBuffer &buffer, double value);
// u32 kind word; an f64 for a real, a string for a string, an array's handle for an array.
// Decided here: the payload of a kind with no handle is written as 0, never a raw address, and a
// flagged kind word (a data structure's mark) is read by its low 24 bits as every reader does.
void VM_DebugWriteValue(const ScriptValue &value, IBuffer &buffer);
// u32 count (0 for a null list), then per variable: u32 id, u32 kind word, the payload.
void VM_DebugWriteVariables(IBuffer &buffer, const CVariableList *list);
