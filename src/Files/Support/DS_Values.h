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

// The value array a structure owns: its block and its capacity. Slots past the live ones are
// real 0, so releasing or copying every slot releases or copies exactly the live ones.
class DS_ValueArray {
public:
    DS_ValueArray() = default;
    ~DS_ValueArray() { Clear(); }
    DS_ValueArray(const DS_ValueArray &) = delete;
    DS_ValueArray &operator=(const DS_ValueArray &) = delete;

    ScriptValue *Data() const { return m_items; }
    int32_t Capacity() const { return m_capacity; }
    ScriptValue &operator[](int64_t index) const { return m_items[index]; }

    void Grow(int64_t capacity);                      // to `capacity` slots, the new ones real 0
    void Clear();                                     // every value released, the block freed
    void CopyFrom(const DS_ValueArray &source);       // copies of every slot, at the source's capacity
    void Adopt(ScriptValue *block, int32_t capacity); // Clear, then own a DS_GrowValues block

private:
    ScriptValue *m_items = nullptr; // MemoryManager block
    int32_t m_capacity = 0;
};
