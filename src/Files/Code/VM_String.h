// Text helpers of the bytecode path, and the string table that push.s operands index.
#pragma once

#include <cstdint>

// A new MemoryManager copy of text; null for null. Native game code and the asset loader use it.
char *VM_StrDup(const char *text);
// A new MemoryManager block holding a then b (a null text counts as empty); the inputs stay.
char *VM_StrConcat(const char *a, const char *b);
// The same text as VM_StrConcat, made by growing `owned` (a MemoryManager block that the caller
// gives up; null is "") in place when the heap allows, so that `s += t` does not copy s again.
char *VM_StrAppend(char *owned, const char *b);
// A new block holding text repeated count times ("" for a count below 1, a null text counting as
// empty); null when the result would not fit in one MemoryManager block, which the callers
// report as an error instead of overflowing the size.
char *VM_StrRepeat(const char *text, int64_t count);
constexpr uint64_t VM_MaxStringLength = 0x7FFFFFFE; // bytes, without the terminator

// The strings of push.s immediates. Bytecode keeps string operands as indices into this table:
// the asset file's string table comes first (its indices unchanged), then the constants of code
// compiled at run time.
void VM_SetStringTable(const char *const *texts, uint32_t count); // texts stay the caller's
uint32_t VM_AddString(const char *text);  // copies; the same text added twice gets one index
const char *VM_GetString(uint32_t index); // null for an index past the table
uint32_t VM_StringCount();
void VM_ClearStrings();
