// Script values: release, copy and assignment, array elements, text form.
#include "Files/Code/Code_Main.h"

#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_Error.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

IndexFailureRecord IndexFailure;
ScriptValue ArgumentSlots[kArgumentSlotCount];

namespace {

void DefaultErrorHook(const char *message) {
    VM_Error("%s", message);
}

ScriptValueErrorHook g_errorHook = DefaultErrorHook;

// Drops one reference to an array held by `holder`. Arrays that die are torn down with a
// work list rather than recursion, so a long chain of nested arrays cannot exhaust the stack.
void DropReference(ScriptArray *array, const ScriptValue *holder) {
    if (array->owner == holder)
        array->owner = nullptr;
    if (--array->refcount > 0)
        return;
    std::vector<ScriptArray *> dead{array};
    while (!dead.empty()) {
        ScriptArray *a = dead.back();
        dead.pop_back();
        if (VM_DebugArraysHeld)
            VM_DebugForgetArray(a);
        for (int32_t r = 0; r < a->rowCount; ++r) {
            ScriptArrayRow &row = a->rows[r];
            for (int32_t i = 0; i < row.length; ++i) {
                ScriptValue &item = row.items[i];
                uint32_t kind = ScriptValue_Kind(item);
                if (kind == kKindString) {
                    MemoryManager::Free(item.string);
                } else if (kind == kKindArray && item.array != nullptr) {
                    ScriptArray *inner = item.array;
                    if (inner->owner == &item)
                        inner->owner = nullptr;
                    if (--inner->refcount <= 0)
                        dead.push_back(inner);
                }
            }
            MemoryManager::Free(row.items);
        }
        MemoryManager::Free(a->rows);
        MemoryManager::Free(a);
    }
}

// Lets go of whatever the value holds and leaves a null payload; the kind word is the caller's.
void DropPayload(ScriptValue *v) {
    uint32_t kind = ScriptValue_Kind(*v);
    if (kind == kKindString)
        MemoryManager::Free(v->string);
    else if (kind == kKindArray && v->array != nullptr)
        DropReference(v->array, v);
    v->string = nullptr;
}

ScriptArray *CloneRows(const ScriptArray *source, ScriptValue *owner) {
    ScriptArray *a = ScriptArray_Create(owner);
    if (source->rowCount <= 0)
        return a;
    a->rows = MemoryManager::AllocArray<ScriptArrayRow>(source->rowCount, __FILE__, __LINE__);
    a->rowCount = source->rowCount;
    for (int32_t r = 0; r < source->rowCount; ++r) {
        const ScriptArrayRow &from = source->rows[r];
        if (from.length <= 0)
            continue;
        ScriptArrayRow &to = a->rows[r];
        to.items = MemoryManager::AllocArray<ScriptValue>(from.length, __FILE__, __LINE__);
        to.length = to.capacity = from.length;
        for (int32_t i = 0; i < from.length; ++i)
            ScriptValue_Copy(&to.items[i], &from.items[i]);
    }
    return a;
}

// Copy and Assign differ only in what an array source gives the destination. The new
// payload is made before the old one is dropped, so a source that lives inside the
// destination's own array stays valid throughout.
template <bool Deep> void CopyValue(ScriptValue *dest, const ScriptValue *source) {
    if (dest == source)
        return;
    // Most copies are of a real over a real: nothing to allocate or release.
    if (ScriptValue_Kind(*source) == kKindReal && ScriptValue_Kind(*dest) == kKindReal) {
        dest->kind = source->kind;
        dest->string = nullptr;
        dest->real = source->real;
        return;
    }
    ScriptValue result;
    result.kind = source->kind;
    switch (ScriptValue_Kind(*source)) {
    case kKindString:
        if (source->string != nullptr) {
            size_t n = std::strlen(source->string) + 1;
            char *block = ScriptValue_Kind(*dest) == kKindString ? dest->string : nullptr;
            if (MemoryManager::GetSize(block) >= n)
                dest->string = nullptr; // reused: keep it out of the drop below
            else
                block = static_cast<char *>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
            std::memmove(block, source->string, n);
            result.string = block;
        }
        break;
    case kKindArray:
        result.real = source->real;
        if (source->array != nullptr) {
            if constexpr (Deep) {
                result.array = CloneRows(source->array, dest);
            } else {
                result.array = source->array;
                ++result.array->refcount;
            }
        }
        break;
    default:
        result.real = source->real;
        break;
    }
    DropPayload(dest);
    *dest = result;
}

struct ElementPosition {
    int32_t row;
    int32_t column;
};

ElementPosition Split(int32_t index) {
    return {index / kArrayRowStride, index % kArrayRowStride};
}

void RecordFailure(const ScriptArray *a, ElementPosition at) {
    IndexFailure.flag = 1;
    IndexFailure.row = at.row;
    IndexFailure.column = at.column;
    IndexFailure.rowCount = a != nullptr ? a->rowCount : 0;
    bool rowExists = a != nullptr && at.row >= 0 && at.row < a->rowCount;
    IndexFailure.rowLength = rowExists ? a->rows[at.row].length : -1;
}

// Makes room for `count` records in a block holding `capacity`: the capacity at least doubles,
// so that filling an array upward costs linear time. Records past `used` up to `count` are
// zeroed (real 0, empty row), whatever an earlier shrink left there.
template <typename T> T *GrowBlock(T *block, size_t &capacity, int32_t used, int32_t count) {
    if (size_t(count) > capacity) {
        capacity = std::max<size_t>(std::max<size_t>(size_t(count), capacity * 2), 4);
        // Uncleared: the records this call hands out are cleared below, the rest stay unread.
        block = static_cast<T *>(
            MemoryManager::ReallocUncleared(block, capacity * sizeof(T), __FILE__, __LINE__));
    }
    if (count == used + 1) // an append: one record, cleared without a call
        std::memset(static_cast<void *>(block + used), 0, sizeof(T));
    else if (count > used)
        std::memset(static_cast<void *>(block + used), 0, size_t(count - used) * sizeof(T));
    return block;
}

// Makes row and column exist (new rows empty, new items real 0). A negative column still
// grows the rows up to its row; the result is null for a negative row or column.
ScriptValue *GrowTo(ScriptArray *a, ElementPosition at) {
    if (at.row < 0)
        return nullptr;
    if (at.row >= a->rowCount) {
        size_t capacity = MemoryManager::GetSize(a->rows) / sizeof(ScriptArrayRow);
        a->rows = GrowBlock(a->rows, capacity, a->rowCount, at.row + 1);
        a->rowCount = at.row + 1;
    }
    if (at.column < 0)
        return nullptr;
    ScriptArrayRow &row = a->rows[at.row];
    if (at.column >= row.length) {
        // Rows made elsewhere may leave the capacity 0: the block's size tells it then.
        size_t capacity =
            row.capacity > 0 ? size_t(row.capacity) : MemoryManager::GetSize(row.items) / sizeof(ScriptValue);
        row.items = GrowBlock(row.items, capacity, row.length, at.column + 1);
        row.capacity = int32_t(capacity);
        row.length = at.column + 1;
    }
    return &row.items[at.column];
}

// Text of one value. Arrays already being written (a script can store an array inside
// itself) and nesting beyond kMaxTextDepth are written as "{ ... }" instead of recursing
// without end.
constexpr size_t kMaxTextDepth = 256;

struct TextOut {
    char **cursor;
    char **start;
    size_t *capacity;
    void Add(const char *s) { Code_AppendText(cursor, start, capacity, s); }
};

void AppendReal(TextOut &out, double real) {
    if (std::isnan(real)) {
        out.Add("NaN");
        return;
    }
    // Wide enough for any fixed-point double; to_chars never reads the locale.
    char text[400];
    std::to_chars_result end;
    int32_t whole = Real_RoundInt32(real);
    if (static_cast<double>(whole) == real)
        end = std::to_chars(text, text + sizeof text - 1, whole);
    else
        end = std::to_chars(text, text + sizeof text - 1, real, std::chars_format::fixed, 2);
    // The text of one real is held to 255 characters, as a 256-byte buffer would hold it.
    constexpr ptrdiff_t kRealTextLimit = 255;
    if (end.ptr - text > kRealTextLimit)
        end.ptr = text + kRealTextLimit;
    *end.ptr = '\0';
    out.Add(text);
}

void AppendValue(TextOut &out, const ScriptValue *v, std::vector<const ScriptArray *> &open) {
    switch (v->kind) { // the whole word: a value carrying flags adds nothing
    case kKindReal:
        AppendReal(out, v->real);
        break;
    case kKindString:
        if (v->string != nullptr)
            out.Add(v->string);
        break;
    case kKindArray: {
        const ScriptArray *a = v->array;
        if (a != nullptr &&
            (open.size() >= kMaxTextDepth || std::find(open.begin(), open.end(), a) != open.end())) {
            out.Add("{ ... }");
            break;
        }
        out.Add("{ ");
        if (a != nullptr) {
            open.push_back(a);
            for (int32_t r = 0; r < a->rowCount; ++r) {
                for (int32_t i = 0; i < a->rows[r].length; ++i) {
                    if (i > 0)
                        out.Add(",");
                    AppendValue(out, &a->rows[r].items[i], open);
                }
            }
            open.pop_back();
        }
        out.Add(" }");
        break;
    }
    default:
        break;
    }
}

} // namespace

ScriptArray *ScriptArray_Create(ScriptValue *owner) {
    auto *a = static_cast<ScriptArray *>(MemoryManager::Alloc(sizeof(ScriptArray), __FILE__, __LINE__, true));
    a->refcount = 1;
    a->owner = owner;
    return a;
}

ScriptArray *ScriptArray_Clone(ScriptArray *source, ScriptValue *owner) {
    ScriptArray *a = CloneRows(source, owner);
    // The new owner holds the clone from now on, so it no longer owns the source.
    DropReference(source, owner);
    return a;
}

void ScriptValue_Free(ScriptValue *v) noexcept {
    uint32_t kind = ScriptValue_Kind(*v);
    if (kind == kKindString) {
        MemoryManager::Free(v->string);
        v->string = nullptr;
    } else if (kind == kKindArray) {
        DropPayload(v);
        v->kind = kKindReal;
    }
}

ScriptValue ScriptValue_MakeString(const char *text) {
    ScriptValue v;
    ScriptValue_SetString(v, text);
    return v;
}

void ScriptValue_SetReal(ScriptValue &v, double real) {
    ScriptValue_Free(&v);
    v.kind = kKindReal;
    v.string = nullptr;
    v.real = real;
}

void ScriptValue_SetString(ScriptValue &v, const char *text) {
    ScriptValue_SetString(v, text, text != nullptr ? std::strlen(text) : 0);
}

void ScriptValue_SetString(ScriptValue &v, const char *text, size_t length) {
    // A string result is often written over the previous one: reuse its block when it fits.
    char *block = ScriptValue_Kind(v) == kKindString ? v.string : nullptr;
    if (MemoryManager::GetSize(block) < length + 1) {
        ScriptValue_Free(&v);
        block = static_cast<char *>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    }
    if (length > 0)
        std::memmove(block, text, length);
    block[length] = '\0';
    v.kind = kKindString;
    v.string = block;
    v.real = 0.0;
}

void ScriptValue_TakeString(ScriptValue &v, char *block) {
    ScriptValue_Free(&v);
    v.kind = kKindString;
    v.string = block;
    v.real = 0.0;
}

void ScriptValue_SetArray(ScriptValue &v, ScriptArray *array) {
    ScriptValue_Free(&v);
    v.kind = kKindArray;
    v.array = array;
    v.real = 0.0;
}

void ScriptValue_Copy(ScriptValue *dest, const ScriptValue *source) {
    CopyValue<false>(dest, source);
}

void ScriptValue_Assign(ScriptValue *dest, const ScriptValue *source) {
    CopyValue<true>(dest, source);
}

bool ScriptValue_GetElement(ScriptValue *out, ScriptValue *v, int32_t index) {
    if (ScriptValue_Kind(*v) != kKindArray) {
        if (index != kWholeValue)
            g_errorHook("trying to index variable that is not an array");
        ScriptValue_Copy(out, v);
        return true;
    }
    ScriptArray *a = v->array;
    if (a != nullptr && a->owner == nullptr)
        a->owner = v;
    if (index == kWholeValue) {
        ScriptValue_Copy(out, v);
        return true;
    }
    ElementPosition at = Split(index);
    if (a != nullptr && at.row >= 0 && at.row < a->rowCount && at.column >= 0 &&
        at.column < a->rows[at.row].length) {
        ScriptValue_Copy(out, &a->rows[at.row].items[at.column]);
        return true;
    }
    RecordFailure(a, at);
    DropPayload(out);
    out->kind = kKindReal;
    out->real = 0.0;
    return false;
}

void ScriptValue_SetElement(ScriptValue *slot, const ScriptValue *v, int32_t index) {
    if (index == kWholeValue) {
        // The value being stored becomes the owner of an ownerless array, as when it is read.
        if (ScriptValue_Kind(*slot) == kKindArray && ScriptValue_Kind(*v) == kKindArray &&
            v->array != nullptr && v->array->owner == nullptr)
            v->array->owner = const_cast<ScriptValue *>(v);
        ScriptValue_Copy(slot, v);
        return;
    }
    if (ScriptValue_Kind(*slot) != kKindArray) {
        DropPayload(slot);
        slot->kind = kKindArray;
        slot->real = 0.0;
    }
    ScriptArray *a = slot->array;
    if (a == nullptr)
        a = slot->array = ScriptArray_Create(slot);
    else if (a->owner != slot && a->refcount != 1)
        a = slot->array = ScriptArray_Clone(a, slot);
    else if (a->owner == nullptr)
        a->owner = slot;

    ElementPosition at = Split(index);
    ScriptValue *item = GrowTo(a, at);
    if (item == nullptr) {
        RecordFailure(a, at);
        return;
    }
    ScriptValue_Copy(item, v);
}

ScriptValue *ScriptArray_Grow(ScriptArray *array, int32_t index) {
    return GrowTo(array, Split(index));
}

ScriptValue *ScriptValue_GetElementForWrite(ScriptValue *slot, int32_t index) {
    if (ScriptValue_Kind(*slot) != kKindArray || slot->array == nullptr) {
        DropPayload(slot);
        slot->kind = kKindArray;
        slot->real = 0.0;
        slot->array = ScriptArray_Create(slot);
    } else if (slot->array->refcount != 1) {
        slot->array = ScriptArray_Clone(slot->array, slot);
    }
    return GrowTo(slot->array, Split(index));
}

void ScriptValue_SetErrorHook(ScriptValueErrorHook hook) {
    g_errorHook = hook != nullptr ? hook : DefaultErrorHook;
}

void Code_AppendText(char **cursor, char **start, size_t *capacity, const char *s) {
    size_t offset = *start != nullptr ? static_cast<size_t>(*cursor - *start) : 0;
    size_t used = offset + 1;
    size_t length = std::strlen(s);
    if (*capacity < used + length) {
        size_t grown = *capacity * 2;
        if (used + length + 1 > grown)
            grown = used + length + 1;
        *start = static_cast<char *>(MEM_REALLOC(*start, grown));
        *capacity = grown;
        *cursor = *start + offset;
    }
    std::memcpy(*cursor, s, length + 1);
    *cursor += length;
}

void ScriptValue_ToString(char **cursor, char **start, size_t *capacity, const ScriptValue *v) {
    TextOut out{cursor, start, capacity};
    std::vector<const ScriptArray *> open;
    AppendValue(out, v, open);
}

void *Code_Alloc(size_t size) {
    return MemoryManager::Alloc(size, __FILE__, __LINE__, false);
}

void Code_Free(void *p) {
    MemoryManager::Free(p);
}

void Code_ClearArguments() {
    for (ScriptValue &slot : ArgumentSlots) {
        ScriptValue_Free(&slot);
        slot = ScriptValue{};
    }
}

std::string ScriptValue_Text(const ScriptValue &v) {
    char *start = nullptr;
    char *cursor = nullptr;
    size_t capacity = 0;
    ScriptValue_ToString(&cursor, &start, &capacity, &v);
    std::string text = start != nullptr ? start : "";
    MemoryManager::Free(start);
    return text;
}
