// The script value, shared arrays with copy on write, element access and the text form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ScriptArray;

// The kind is the low 24 bits of the kind word; the top 8 bits are flags that copies carry.
constexpr uint32_t kKindReal = 0;
constexpr uint32_t kKindString = 1;
constexpr uint32_t kKindArray = 2;
constexpr uint32_t kKindMask = 0x00FFFFFF;

// The one value type of the script language. Zero it to get the real 0; nothing may depend
// on its size or field offsets.
struct ScriptValue {
    uint32_t kind = kKindReal;
    union {
        char *string = nullptr; // owned MemoryManager block; null is the empty string
        ScriptArray *array;     // shared by reference count; may be null
    };
    double real = 0.0; // 0.0 for strings
};

inline uint32_t ScriptValue_Kind(const ScriptValue &v) {
    return v.kind & kKindMask;
}

struct ScriptArrayRow {
    int32_t length;
    // Values the block has room for, so that an append needs no call; 0 means not known yet
    // (ask the block), which is what a cleared row holds.
    int32_t capacity;
    ScriptValue *items; // MemoryManager block of `length` values
};

struct ScriptArray {
    int32_t refcount;
    ScriptArrayRow *rows;
    ScriptValue *owner; // the value that may write in place; null once it let go
    int32_t rowCount;
};

// Packed element index: row * 32000 + column; -1 is the whole value.
constexpr int32_t kArrayRowStride = 32000;
constexpr int32_t kWholeValue = -1;

// The last failed element access; the interpreter's error reports read it.
struct IndexFailureRecord {
    uint8_t flag; // 1 after a failure; variable accessors clear it before each access
    int32_t row;
    int32_t column;
    int32_t rowCount;  // 0 when the value held no array
    int32_t rowLength; // -1 when the row does not exist
};
extern IndexFailureRecord IndexFailure;

constexpr int kArgumentSlotCount = 16;
// argument0 .. argument15 outside script calls, whose own lie on the value stack (VM_Arguments).
extern ScriptValue ArgumentSlots[kArgumentSlotCount];

ScriptArray *ScriptArray_Create(ScriptValue *owner);                     // refcount 1, no rows
ScriptArray *ScriptArray_Clone(ScriptArray *source, ScriptValue *owner); // source loses one reference

// noexcept: a possible throw here had GCC keep callers' doubles in memory in the loops before it.
void ScriptValue_Free(ScriptValue *v) noexcept;

// Making values: the one family every builtin, loader and test uses. Each releases what the
// value held before; a string block handed over belongs to the value afterwards.
inline ScriptValue ScriptValue_MakeReal(double real) {
    ScriptValue v;
    v.real = real;
    return v;
}
ScriptValue ScriptValue_MakeString(const char *text); // copied; null is ""
void ScriptValue_SetReal(ScriptValue &v, double real);
inline void ScriptValue_Release(ScriptValue &v) { // what it held freed; the value is real 0 again
    ScriptValue_SetReal(v, 0.0);
}
void ScriptValue_SetString(ScriptValue &v, const char *text);                // copied; null is ""
void ScriptValue_SetString(ScriptValue &v, const char *text, size_t length); // may hold NULs
void ScriptValue_TakeString(ScriptValue &v, char *block);      // a MemoryManager block, now owned
void ScriptValue_SetArray(ScriptValue &v, ScriptArray *array); // takes over one reference
inline const char *ScriptValue_Chars(const ScriptValue &v) {   // a string's bytes; "" otherwise
    return ScriptValue_Kind(v) == kKindString && v.string != nullptr ? v.string : "";
}
void ScriptValue_Copy(ScriptValue *dest, const ScriptValue *source);   // arrays shared
void ScriptValue_Assign(ScriptValue *dest, const ScriptValue *source); // arrays deep-copied
bool ScriptValue_GetElement(ScriptValue *out, ScriptValue *v, int32_t index);
// With index -1, v becomes the owner of an ownerless array it holds, as a reader would.
void ScriptValue_SetElement(ScriptValue *slot, const ScriptValue *v, int32_t index);
// For compiled game code: the element made to exist, or null for a negative row or column.
ScriptValue *ScriptValue_GetElementForWrite(ScriptValue *slot, int32_t index);
// The element at a packed index, the array grown to hold it (new elements real 0), or null for
// a negative row or column; ScriptValue_SetElement's own step once it may write in place.
ScriptValue *ScriptArray_Grow(ScriptArray *array, int32_t index);
// The same, with an element in range and an append to a row with room done inline.
[[gnu::always_inline]] inline ScriptValue *ScriptArray_GrowTo(ScriptArray *array, int32_t index) {
    const uint32_t row = uint32_t(index) / kArrayRowStride, column = uint32_t(index) % kArrayRowStride;
    if (index >= 0 && row < uint32_t(array->rowCount)) {
        ScriptArrayRow &r = array->rows[row];
        if (column < uint32_t(r.length))
            return &r.items[column];
        if (column == uint32_t(r.length) && column < uint32_t(r.capacity)) {
            ScriptValue *item = &r.items[column];
            // Real 0, whatever the block held there; field stores, as GCC makes a memset a rep stos.
            item->kind = kKindReal;
            item->string = nullptr;
            item->real = 0.0;
            r.length = int32_t(column) + 1;
            return item;
        }
    }
    return ScriptArray_Grow(array, index);
}

// Indexing a value that is not an array raises the interpreter's runtime error through this
// hook; the default is the interpreter's VM_Error (fatal, or only flagged while the debugger
// evaluates code).
using ScriptValueErrorHook = void (*)(const char *message);
void ScriptValue_SetErrorHook(ScriptValueErrorHook hook); // null restores the default

// Appends to a growable MemoryManager text: *start is the block (null to begin one), *cursor
// its terminator, *capacity its size.
void Code_AppendText(char **cursor, char **start, size_t *capacity, const char *s);
void ScriptValue_ToString(char **cursor, char **start, size_t *capacity, const ScriptValue *v);
std::string ScriptValue_Text(const ScriptValue &v); // the same text as a std::string

void *Code_Alloc(size_t size); // not cleared; for compiled game code
void Code_Free(void *p);
void Code_ClearArguments(); // at shutdown
