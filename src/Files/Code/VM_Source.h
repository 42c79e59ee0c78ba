// From a code position to its source line: the debug-position table of a code object.
#pragma once

#include "Files/Code/VM_Buffer.h"

#include <cstdint>
#include <optional>

// One debug position: {code position, source position}, 8 bytes, in ascending code position.
// The source position is a character index into the code object's source text. A table inside
// the asset file need not be aligned: its records are copied out, never read in place.
struct VMLineEntry {
    int32_t codePos;
    int32_t sourcePos;
};
static_assert(sizeof(VMLineEntry) == 8);

// A debug record of the asset file is {u32 count, count words}: the count is in 32-bit words, so
// its table holds count / 2 entries and the buffer is count * 4 bytes long. A trailing odd word
// belongs to no entry and is ignored.
inline uint32_t VM_LineEntryCount(const VMBuffer *debug) {
    return debug != nullptr ? debug->Size() / 8 : 0;
}

// Entry i of the table (i below VM_LineEntryCount), copied out of the bytes.
VMLineEntry VM_LineEntryAt(const VMBuffer *debug, uint32_t i);

// The last entry whose code position is not greater than pc; none when the table is missing, empty
// or begins beyond pc.
std::optional<VMLineEntry> VM_FindLineEntry(const VMBuffer *debug, int32_t pc);

// The source line holding the entry's position, at most 255 bytes, in one static buffer that the
// next call overwrites; "<unknown source line>" for a null entry.
const char *VM_GetSourceLineText(const VMLineEntry *entry, const char *source);

// The line number of the entry's position (1-based, -1 for a null entry), honouring
// "#line name number" directives; when name is given and a directive applies, *name receives a
// new MemoryManager copy of the directive's name.
int VM_GetSourceLineNumber(const VMLineEntry *entry, const char *source, char **name = nullptr);
