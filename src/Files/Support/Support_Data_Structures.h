// The ds_* data structures: index tables, value comparison, nesting marks, and the stack,
// queue, list and priority-queue classes. Maps: DS_Map.h; builtins: DS_Builtins.h.
#pragma once

#include "Files/Code/Code_Main.h"
#include "Files/Support/DS_Values.h"
#include "Platform/MemoryManager.h"

#include <cstdint>
#include <vector>

class CDS_Map;
class CStream;

// Kind numbers as ds_exists takes them.
enum class DS_Kind : int { Map = 1, List = 2, Stack = 3, Queue = 4, Grid = 5, Priority = 6 };

// A real whose kind word carries one of these is the index of a nested list / map.
constexpr uint32_t kDSMarkList = 0x40000000;
constexpr uint32_t kDSMarkMap = 0x80000000;

constexpr const char *kDSMissingMessage = "Data structure with index does not exist.";

// One structure by kind and index: what a marked value names.
struct DS_Ref {
    DS_Kind kind;
    int32_t index;
};
using DS_RefList = std::vector<DS_Ref>;

// Support_Data_Structures.cpp
int DS_CompareValues(const ScriptValue &a, const ScriptValue &b); // -1, 0 or 1; reals within DS_Precision
uint32_t DS_ValueMark(const ScriptValue &v); // its mark bits; none unless the kind word's low 16 bits are 0
// Appends what a marked value names; a value carrying both marks names a map and a list.
void DS_CollectMark(const ScriptValue &v, DS_RefList &refs);
void DS_CopyOutAny(ScriptValue &result, const ScriptValue &item); // DS_CopyOut for every kind
// The copy scripts get: marks cleared. A real handed to a real result (most finds) needs
// nothing allocated or released, so it stays inline.
inline void DS_CopyOut(ScriptValue &result, const ScriptValue &item) {
    if (ScriptValue_Kind(item) == kKindReal && ScriptValue_Kind(result) == kKindReal) {
        result.kind = kKindReal;
        result.string = nullptr;
        result.real = item.real;
        return;
    }
    DS_CopyOutAny(result, item);
}
void DS_ReportMissing();                  // kDSMissingMessage, not fatal
bool DS_Exists(int kind, int index);      // false for an unknown kind
void DS_Destroy(DS_Kind kind, int index); // lists and maps take what they mark with them
void DS_DestroyAll(DS_RefList &refs);     // empties refs; each structure is freed once at most
void DS_FreeAll();                        // every structure of every kind (shutdown, tests)

// A table of structures of one kind, indexed by the number scripts hold. The array is a
// MemoryManager block grown 16 slots at a time; destroying leaves a null slot and the count
// never shrinks.
template <typename T> class CDS_Table {
public:
    static constexpr int32_t kGrowth = 16;

    CDS_Table() = default;
    ~CDS_Table() { FreeAll(); }
    CDS_Table(const CDS_Table &) = delete;
    CDS_Table &operator=(const CDS_Table &) = delete;

    int32_t NewIndex() const; // the lowest empty slot below the count, else the count
    int32_t Add(T *item);     // takes ownership; stored at NewIndex()
    T *Get(int32_t index) const { return index >= 0 && index < m_count ? m_items[index] : nullptr; }
    T *Take(int32_t index); // the slot emptied; the caller owns the result (null when none)
    void FreeAll();         // every structure deleted, the block freed
    // Who holds the structure at an index: each Add gives a serial the table never gives again
    // (0: no structure there). A structure that a script makes after destroying another may take
    // its index and even its memory, never its serial.
    uint64_t Serial(int32_t index) const { return Get(index) != nullptr ? m_serials[index] : 0; }

    int32_t Count() const { return m_count; }
    T *const *Items() const { return m_items; }

private:
    T **m_items = nullptr;
    uint64_t *m_serials = nullptr; // beside m_items, as long
    uint64_t m_lastSerial = 0;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    int32_t m_searchFrom = 0; // every slot below it is taken, so the search for a free one starts here
};

template <typename T> int32_t CDS_Table<T>::NewIndex() const {
    for (int32_t i = m_searchFrom; i < m_count; ++i)
        if (m_items[i] == nullptr)
            return i;
    return m_count;
}

template <typename T> int32_t CDS_Table<T>::Add(T *item) {
    int32_t index = NewIndex();
    if (index == m_count) {
        if (m_count == m_capacity) {
            m_capacity += kGrowth;
            m_items = static_cast<T **>(MEM_REALLOC(m_items, static_cast<size_t>(m_capacity) * sizeof(T *)));
            m_serials = static_cast<uint64_t *>(
                MEM_REALLOC(m_serials, static_cast<size_t>(m_capacity) * sizeof(uint64_t)));
        }
        ++m_count;
    }
    m_items[index] = item;
    m_serials[index] = ++m_lastSerial;
    m_searchFrom = index + 1;
    return index;
}

template <typename T> T *CDS_Table<T>::Take(int32_t index) {
    T *item = Get(index);
    if (item != nullptr) {
        m_items[index] = nullptr;
        if (index < m_searchFrom)
            m_searchFrom = index;
    }
    return item;
}

template <typename T> void CDS_Table<T>::FreeAll() {
    for (int32_t i = 0; i < m_count; ++i)
        delete Take(i);
    MemoryManager::Free(m_items);
    MemoryManager::Free(m_serials);
    m_items = nullptr;
    m_serials = nullptr;
    m_count = 0;
    m_capacity = 0;
    m_searchFrom = 0;
}

class CDS_Stack;
class CDS_Queue;
class CDS_List;
class CDS_Priority;
class CDS_Grid; // DS_Grid.h

// The tables, one per kind.
CDS_Table<CDS_Map> &DS_GetMapTable();
CDS_Table<CDS_List> &DS_GetListTable();
CDS_Table<CDS_Stack> &DS_GetStackTable();
CDS_Table<CDS_Queue> &DS_GetQueueTable();
CDS_Table<CDS_Priority> &DS_GetPriorityTable();
CDS_Table<CDS_Grid> &DS_GetGridTable();
int32_t DS_Map_NewIndex();
int32_t DS_List_NewIndex();

// Support_Data_Structures_Stack.cpp
class CDS_Stack {
public:
    CDS_Stack() = default;
    ~CDS_Stack();
    CDS_Stack(const CDS_Stack &) = delete;
    CDS_Stack &operator=(const CDS_Stack &) = delete;

    void Push(const ScriptValue &v);    // a full stack grows to size + 16
    bool Pop(ScriptValue &result);      // false when empty (result untouched)
    const ScriptValue *Top() const;     // null when empty
    void Clear();                       // items released, array freed
    void Copy(const CDS_Stack &source); // size, capacity and copies of the items

    int32_t Size() const { return m_size; }
    int32_t Capacity() const { return m_items.Capacity(); }
    const ScriptValue *Items() const { return m_items.Data(); } // bottom first

    // Support_Data_Structures_Text.cpp
    bool WriteToStream(CStream &stream) const; // the record form; false when it outgrew the stream
    bool ReadFromStream(CStream &stream);      // false, and nothing changed, unless the record is valid

private:
    int32_t m_size = 0;
    DS_ValueArray m_items;
};

// Support_Data_Structures_Queue.cpp
class CDS_Queue {
public:
    CDS_Queue() = default;
    ~CDS_Queue();
    CDS_Queue(const CDS_Queue &) = delete;
    CDS_Queue &operator=(const CDS_Queue &) = delete;

    void Enqueue(const ScriptValue &v); // a full array grows to end + 16
    bool Dequeue(ScriptValue &result);  // false when empty (result untouched)
    const ScriptValue *Head() const;    // null when empty
    const ScriptValue *Tail() const;    // null when empty
    void Clear();                       // items released, array freed
    void Copy(const CDS_Queue &source); // end, head, capacity and copies of every slot

    int32_t Size() const { return m_end - m_head; }
    int32_t End() const { return m_end; }
    int32_t HeadIndex() const { return m_head; }
    int32_t Capacity() const { return m_items.Capacity(); }
    const ScriptValue *Items() const { return m_items.Data(); } // every slot; live ones are head .. end - 1

    // Support_Data_Structures_Text.cpp
    bool WriteToStream(CStream &stream) const; // the record form; false when it outgrew the stream
    bool ReadFromStream(CStream &stream);      // false, and nothing changed, unless the record is valid

private:
    int32_t m_end = 0;
    int32_t m_head = 0;
    DS_ValueArray m_items;
};

// Support_Data_Structures_List.cpp
class CDS_List {
public:
    CDS_List() = default;
    ~CDS_List(); // items released; marked structures are left alone (ClearNested follows them)
    CDS_List(const CDS_List &) = delete;
    CDS_List &operator=(const CDS_List &) = delete;

    void Add(const ScriptValue &v);                       // a full list grows by max(capacity / 8, 16)
    bool Insert(int32_t position, const ScriptValue &v);  // 0 <= position <= size; grows as Add does
    bool Replace(int32_t position, const ScriptValue &v); // 0 <= position < size
    bool Set(int32_t position, const ScriptValue &v, ScriptValue *previous); // position >= 0; grows
    bool Delete(int32_t position);                                           // 0 <= position < size
    int32_t FindIndex(const ScriptValue &v) const;                           // first equal item, else -1
    const ScriptValue *Get(int32_t position) const;                          // null out of range
    const ScriptValue *Mark(int32_t position, uint32_t mark);                // null out of range
    void Sort(bool ascending);
    void Shuffle();                        // size x 8 swaps
    void Copy(const CDS_List &source);     // size, capacity and copies of the items
    void ClearNested();                    // destroys what marked items name, then empties the list
    void ReleaseItems(DS_RefList *marked); // empties the list, noting what marked items name

    int32_t Size() const { return m_size; }
    int32_t Capacity() const { return m_items.Capacity(); }
    const ScriptValue *Items() const { return m_items.Data(); }

    // Support_Data_Structures_Text.cpp
    bool WriteToStream(CStream &stream) const; // the record form; false when it outgrew the stream
    bool ReadFromStream(CStream &stream);      // false, and nothing changed, unless the record is valid

private:
    void Grow(int64_t capacity);

    int32_t m_size = 0;
    DS_ValueArray m_items;
};

// Support_Data_Structures_Priority.cpp
class CDS_Priority {
public:
    CDS_Priority() = default;
    ~CDS_Priority();
    CDS_Priority(const CDS_Priority &) = delete;
    CDS_Priority &operator=(const CDS_Priority &) = delete;

    void Add(const ScriptValue &value, const ScriptValue &priority); // full arrays grow by 16
    bool ChangePriority(const ScriptValue &value, const ScriptValue &priority);
    const ScriptValue *FindPriority(const ScriptValue &value) const; // null when absent
    bool DeleteValue(const ScriptValue &value);                      // the last entry takes its place
    int32_t FindMin() const; // position, -1 when empty; earliest among equals
    int32_t FindMax() const;
    void TakeAt(int32_t position, ScriptValue &result); // copy of the value out, entry removed
    void Clear();                                       // entries released, arrays freed
    void Copy(const CDS_Priority &source);

    int32_t Size() const { return m_size; }
    const ScriptValue *Values() const { return m_values.Data(); }
    const ScriptValue *Priorities() const { return m_priorities.Data(); } // value i has priority i

    // Support_Data_Structures_Text.cpp
    bool WriteToStream(CStream &stream) const; // the record form; false when it outgrew the stream
    bool ReadFromStream(CStream &stream);      // false, and nothing changed, unless the record is valid

private:
    int32_t Find(const ScriptValue &value) const;
    int32_t FindExtreme(int sign) const;

    int32_t m_size = 0;
    DS_ValueArray m_values;
    DS_ValueArray m_priorities;
};

// Native callers that hold a queue by index (invalid indexes report as the builtins do).
bool DS_QueueDequeue(int index, ScriptValue &result); // false when invalid or empty
int DS_QueueSize(int index);                          // 0 when invalid
void DS_QueueClear(int index);
