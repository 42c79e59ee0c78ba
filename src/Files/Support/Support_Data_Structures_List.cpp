// CDS_List: the ds_list.
#include "Files/Base/Random.h"
#include "Files/Support/DS_Values.h"
#include "Files/Support/Support_Data_Structures.h"

#include <algorithm>
#include <cstring>
#include <utility>

// ReleaseItems with a null list collects no marks, so nothing the items name is handed to
// DS_DestroyAll; only ClearNested does that.
CDS_List::~CDS_List() {
    ReleaseItems(nullptr);
}

void CDS_List::Grow(int64_t capacity) {
    m_items.Grow(capacity);
}

void CDS_List::Add(const ScriptValue &v) {
    ScriptValue copy = DS_OwnedCopy(v);
    if (m_size >= m_items.Capacity())
        Grow(static_cast<int64_t>(m_items.Capacity()) + std::max(m_items.Capacity() / 8, 16));
    m_items[m_size++] = copy;
}

bool CDS_List::Insert(int32_t position, const ScriptValue &v) {
    if (position < 0 || position > m_size)
        return false;
    ScriptValue copy = DS_OwnedCopy(v);
    if (m_size >= m_items.Capacity())
        Grow(static_cast<int64_t>(m_items.Capacity()) + std::max(m_items.Capacity() / 8, 16));
    // Items from position to the end move up one slot as raw bytes, with no copy or release, so
    // ownership moves with them. When position equals m_size, no bytes move and this is an append.
    std::memmove(static_cast<void *>(m_items.Data() + position + 1), m_items.Data() + position,
                 static_cast<size_t>(m_size - position) * sizeof(ScriptValue));
    m_items[position] = copy;
    ++m_size;
    return true;
}

bool CDS_List::Replace(int32_t position, const ScriptValue &v) {
    if (position < 0 || position >= m_size)
        return false;
    // Unlike Set, Replace never grows the list: the position must already hold an item, and
    // ScriptValue_Copy overwrites it in place.
    ScriptValue_Copy(&m_items[position], &v);
    return true;
}

bool CDS_List::Set(int32_t position, const ScriptValue &v, ScriptValue *previous) {
    if (position < 0)
        return false;
    ScriptValue copy = DS_OwnedCopy(v);
    if (position >= m_size) {
        // Setting past the end extends the list up to position: position 5 on a 2-item list gives
        // size 6. It grows with 16 spare slots only when capacity is short.
        int64_t size = static_cast<int64_t>(position) + 1;
        if (size > m_items.Capacity())
            Grow(size + 16);
        m_size = static_cast<int32_t>(size); // the new items are the real 0 already
    }
    ScriptValue &item = m_items[position];
    // The old value is copied out before it is released, so previous still holds it afterwards.
    if (previous != nullptr)
        DS_CopyOut(*previous, item);
    ScriptValue_Release(item);
    item = copy;
    return true;
}

bool CDS_List::Delete(int32_t position) {
    if (position < 0 || position >= m_size)
        return false;
    ScriptValue_Release(m_items[position]);
    std::memmove(static_cast<void *>(m_items.Data() + position), m_items.Data() + position + 1,
                 static_cast<size_t>(m_size - position - 1) * sizeof(ScriptValue));
    // After the shift, the old last slot still holds the bytes of the item moved down. Resetting
    // it leaves one owner, so a later release cannot free that value twice.
    m_items[--m_size] = ScriptValue{};
    return true;
}

int32_t CDS_List::FindIndex(const ScriptValue &v) const {
    // The first match under DS_CompareValues wins. An empty list or no match gives -1.
    for (int32_t i = 0; i < m_size; ++i)
        if (DS_CompareValues(m_items[i], v) == 0)
            return i;
    return -1;
}

const ScriptValue *CDS_List::Get(int32_t position) const {
    return position >= 0 && position < m_size ? &m_items[position] : nullptr;
}

const ScriptValue *CDS_List::Mark(int32_t position, uint32_t mark) {
    if (position < 0 || position >= m_size)
        return nullptr;
    // Mark bits are ORed into kind on top of the plain kind. ReleaseItems masks them off again
    // with kKindMask, and ClearNested collects them first.
    m_items[position].kind |= mark;
    return &m_items[position];
}

// Insertion sort, as scripts have always seen it: ascending keeps equal items in order,
// descending reverses them.
void CDS_List::Sort(bool ascending) {
    for (int32_t i = 1; i < m_size; ++i) {
        for (int32_t j = i; j > 0; --j) {
            int c = DS_CompareValues(m_items[j - 1], m_items[j]);
            bool move = ascending ? c > 0 : c <= 0;
            if (!move)
                break;
            std::swap(m_items[j - 1], m_items[j]);
        }
    }
}

void CDS_List::Shuffle() {
    // There are eight random swaps per item, and a and b may be equal. An empty list does no
    // swaps, so Random_Int is never asked for a position in an empty range.
    int64_t swaps = static_cast<int64_t>(m_size) * 8;
    for (int64_t n = 0; n < swaps; ++n) {
        int32_t a = Random_Int(m_size);
        int32_t b = Random_Int(m_size);
        std::swap(m_items[a], m_items[b]);
    }
}

void CDS_List::Copy(const CDS_List &source) {
    if (&source == this)
        return;
    m_items.CopyFrom(source.m_items);
    m_size = source.m_size;
}

// The list is emptied before anything it names is destroyed: it may name itself.
void CDS_List::ClearNested() {
    DS_RefList marked;
    ReleaseItems(&marked);
    DS_DestroyAll(marked);
}

void CDS_List::ReleaseItems(DS_RefList *marked) {
    for (int32_t i = 0; i < m_size; ++i) {
        if (marked != nullptr)
            DS_CollectMark(m_items[i], *marked);
        // Marks are stripped first so ScriptValue_Release sees only the plain kind.
        m_items[i].kind &= kKindMask;
        ScriptValue_Release(m_items[i]);
    }
    m_size = 0;
}
