// The with instructions. Choosing a with's instances needs the runner's instance lists, which are
// not here yet: until they are, a with in bytecode is refused as a runtime error rather than run
// with its environment missing from the stack.
#include "Files/Code/VM_ExecWith.h"

#include "Files/Code/VM_Error.h"

uint8_t *DoPushEnv(VMInstruction, uint8_t *sp, VMState *state) {
    VM_ErrorWithFrame(state, "DoPushEnv :: Execution Error - with is not available");
    return sp;
}

uint8_t *DoPopEnv(VMInstruction, uint8_t *sp, VMState *state) {
    VM_ErrorWithFrame(state, "DoPopEnv :: Execution Error - with is not available");
    return sp;
}
