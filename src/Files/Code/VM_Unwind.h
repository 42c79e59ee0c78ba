// Releasing what a stopped run leaves on the value stack. The stack holds no types of its own:
// they are found again from the code, by following its instructions from the start as the
// code generator laid them out.
#pragma once

#include <cstdint>
#include <vector>

// Where a level of the run stands when it stops.
enum class VMStopKind : uint8_t {
    None = 0,
    Error = 1,    // an instruction reported an error; the pc had passed it
    Overflow = 2, // the stack could not grow, before or inside the instruction at the pc
    Call = 3,     // a caller whose call instruction ends at the pc (its script frame is above)
};

// Releases the texts and values of the entries in [from, to), one level of a stopped run whose
// code is given. Nothing is released unless a layout of types that the code can have at that
// point fills the range exactly: a stack that cannot be read is left as it is.
void VM_ReleaseStoppedEntries(const uint8_t *code, uint32_t codeSize, VMStopKind kind, uint32_t pc,
                              uint8_t *from, const uint8_t *to);

// The types on the value stack before the instruction at pc (bottom first), as every path of
// the code from its start brings them; false when pc is not reached or two paths disagree.
bool VM_StackTypesAt(const uint8_t *code, uint32_t codeSize, uint32_t pc, std::vector<uint8_t> &types);
