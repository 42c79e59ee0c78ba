// Entries of the interpreter's value stack in native form.
#pragma once

#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Format.h"

#include <cstdint>
#include <cstring>

// Every entry takes its native size rounded up to 8 bytes, so 8-byte values, pointers and whole
// ScriptValues stay aligned; a value sits at the low end of its entry. An int, float or bool
// entry keeps its 4 bytes there (a bool's lowest byte is its truth), a string entry the pointer
// to its MemoryManager text, which the entry owns. These are not the type widths the code
// generator uses to choose result types: those stay 8, 4 and 16 whatever the machine.
constexpr uint32_t VM_StackSlot = 8;
constexpr uint32_t VM_VariableEntrySize = (sizeof(ScriptValue) + VM_StackSlot - 1) & ~(VM_StackSlot - 1);

// Bytes an entry of this type takes on the stack (only the low 4 bits count): 0 for no entry.
// A table: the loop asks this for nearly every instruction.
constexpr uint8_t VM_TypeStackSizes[16] = {
    /* Double */ VM_StackSlot, /* Float */ VM_StackSlot,
    /* Int */ VM_StackSlot,    /* Int64 */ VM_StackSlot,
    /* Bool */ VM_StackSlot,   /* Variable */ VM_VariableEntrySize,
    /* String */ VM_StackSlot,
};
static_assert(VMType_Double == 0 && VMType_Float == 1 && VMType_Int == 2 && VMType_Int64 == 3 &&
              VMType_Bool == 4 && VMType_Variable == 5 && VMType_String == 6);

constexpr uint32_t VM_TypeStackSize(uint32_t type) {
    return VM_TypeStackSizes[type & 0xF];
}

template <typename T> inline T VM_StackRead(const uint8_t *entry) {
    T value;
    std::memcpy(&value, entry, sizeof value);
    return value;
}

template <typename T> inline void VM_StackWrite(uint8_t *entry, const T &value) {
    std::memcpy(entry, &value, sizeof value);
}

// A bool entry's truth: only its lowest byte counts.
inline bool VM_StackReadBool(const uint8_t *entry) {
    return entry[0] != 0;
}
