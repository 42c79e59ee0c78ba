// Arrays of script values as the data structures keep them: MemoryManager blocks in which
// every slot past the live ones is the real 0.
#pragma once

#include "Files/Code/Code_Main.h"

#include <cstdint>

// At least `capacity` slots, the new ones real 0. A size beyond what the memory manager can
// give ends in its out-of-memory path before any field is changed.
ScriptValue *DS_GrowValues(ScriptValue *items, int64_t capacity);
void DS_ReleaseValues(ScriptValue *items, int32_t count);
ScriptValue DS_OwnedCopy(const ScriptValue &v); // made before a grow, so v may live in the array
// Releases dest's `live` values and fills it with copies of source's first `count`, its block
// made at least `capacity` long; returns the block.
ScriptValue *DS_CopyArray(ScriptValue *dest, int32_t live, const ScriptValue *source, int32_t count,
                          int32_t capacity);
