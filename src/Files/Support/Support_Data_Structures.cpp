// What every ds_* kind shares: the tables, value comparison, marks, destruction of nested
// structures, and the value arrays the classes keep.
#include "Files/Support/Support_Data_Structures.h"

#include "Files/Code/Code_Error.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Precision.h"
#include "Files/Support/DS_Values.h"
#include "Platform/RealConvert.h"

#include <cmath>
#include <cstring>

namespace {

CDS_Table<CDS_Map> g_maps;
CDS_Table<CDS_List> g_lists;
CDS_Table<CDS_Stack> g_stacks;
CDS_Table<CDS_Queue> g_queues;
CDS_Table<CDS_Priority> g_priorities;
CDS_Table<CDS_Grid> g_grids;

const char *OrEmpty(const char *s) {
    return s != nullptr ? s : "";
}

} // namespace

CDS_Table<CDS_Map> &DS_GetMapTable() {
    return g_maps;
}

CDS_Table<CDS_List> &DS_GetListTable() {
    return g_lists;
}

CDS_Table<CDS_Stack> &DS_GetStackTable() {
    return g_stacks;
}

CDS_Table<CDS_Queue> &DS_GetQueueTable() {
    return g_queues;
}

CDS_Table<CDS_Priority> &DS_GetPriorityTable() {
    return g_priorities;
}

CDS_Table<CDS_Grid> &DS_GetGridTable() {
    return g_grids;
}

int32_t DS_Map_NewIndex() {
    return g_maps.NewIndex();
}

int32_t DS_List_NewIndex() {
    return g_lists.NewIndex();
}

int DS_CompareValues(const ScriptValue &a, const ScriptValue &b) {
    // Whole kind words: a marked real is no plain real and sorts after the reals.
    if (a.kind == kKindReal && b.kind == kKindReal) {
        // Single precision on purpose: scripts rely on 0.1 matching 0.10000001.
        float d = static_cast<float>(a.real) - static_cast<float>(b.real);
        if (DS_Precision > std::fabs(d))
            return 0;
        return d < 0 ? -1 : 1;
    }
    if (a.kind == kKindString && b.kind == kKindString) {
        // A null string is the empty string here as everywhere else.
        int c = std::strcmp(OrEmpty(a.string), OrEmpty(b.string));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return a.kind == kKindReal ? -1 : 1;
}

uint32_t DS_ValueMark(const ScriptValue &v) {
    if ((v.kind & 0xFFFF) != 0)
        return 0;
    return v.kind & (kDSMarkList | kDSMarkMap);
}

void DS_CollectMark(const ScriptValue &v, DS_RefList &refs) {
    uint32_t mark = DS_ValueMark(v);
    if (mark == 0)
        return;
    int32_t index = Real_RoundInt32(v.real);
    if ((mark & kDSMarkMap) != 0)
        refs.push_back({DS_Kind::Map, index});
    if ((mark & kDSMarkList) != 0)
        refs.push_back({DS_Kind::List, index});
}

void DS_CopyOutAny(ScriptValue &result, const ScriptValue &item) {
    ScriptValue_Copy(&result, &item);
    result.kind &= kKindMask;
}

void DS_ReportMissing() {
    Error_Runtime(kDSMissingMessage, false);
}

bool DS_Exists(int kind, int index) {
    switch (static_cast<DS_Kind>(kind)) {
    case DS_Kind::Map:
        return g_maps.Get(index) != nullptr;
    case DS_Kind::List:
        return g_lists.Get(index) != nullptr;
    case DS_Kind::Stack:
        return g_stacks.Get(index) != nullptr;
    case DS_Kind::Queue:
        return g_queues.Get(index) != nullptr;
    case DS_Kind::Priority:
        return g_priorities.Get(index) != nullptr;
    case DS_Kind::Grid:
        return g_grids.Get(index) != nullptr;
    }
    return false;
}

void DS_Destroy(DS_Kind kind, int index) {
    DS_RefList refs{{kind, index}};
    DS_DestroyAll(refs);
}

// A work list rather than recursion: nesting can be as deep as a script likes, and a
// structure leaves its slot before its contents are followed, so a cycle (a list holding
// itself, two maps naming one list) reaches an empty slot instead of freeing twice.
void DS_DestroyAll(DS_RefList &refs) {
    while (!refs.empty()) {
        DS_Ref ref = refs.back();
        refs.pop_back();
        switch (ref.kind) {
        case DS_Kind::Map:
            if (CDS_Map *map = g_maps.Take(ref.index)) {
                map->ReleaseEntries(&refs);
                delete map;
            }
            break;
        case DS_Kind::List:
            if (CDS_List *list = g_lists.Take(ref.index)) {
                list->ReleaseItems(&refs);
                delete list;
            }
            break;
        case DS_Kind::Stack:
            delete g_stacks.Take(ref.index);
            break;
        case DS_Kind::Queue:
            delete g_queues.Take(ref.index);
            break;
        case DS_Kind::Priority:
            delete g_priorities.Take(ref.index);
            break;
        case DS_Kind::Grid:
            delete g_grids.Take(ref.index);
            break;
        }
    }
}

void DS_FreeAll() {
    g_maps.FreeAll();
    g_lists.FreeAll();
    g_stacks.FreeAll();
    g_queues.FreeAll();
    g_priorities.FreeAll();
    g_grids.FreeAll();
}

ScriptValue *DS_GrowValues(ScriptValue *items, int64_t capacity) {
    if (capacity <= 0)
        return items;
    // Realloc zero-fills the new tail, and zero bytes are the real 0.
    return static_cast<ScriptValue *>(MemoryManager::Realloc(
        items, static_cast<size_t>(capacity) * sizeof(ScriptValue), __FILE__, __LINE__));
}

void DS_ReleaseValues(ScriptValue *items, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        ScriptValue_Release(items[i]);
}

ScriptValue DS_OwnedCopy(const ScriptValue &v) {
    ScriptValue copy;
    ScriptValue_Copy(&copy, &v);
    return copy;
}

void DS_ValueArray::Grow(int64_t capacity) {
    m_items = DS_GrowValues(m_items, capacity);
    m_capacity = static_cast<int32_t>(capacity);
}

void DS_ValueArray::Clear() {
    DS_ReleaseValues(m_items, m_capacity);
    MemoryManager::Free(m_items);
    m_items = nullptr;
    m_capacity = 0;
}

void DS_ValueArray::CopyFrom(const DS_ValueArray &source) {
    if (&source == this)
        return;
    Clear();
    if (source.m_capacity <= 0)
        return;
    Grow(source.m_capacity);
    for (int32_t i = 0; i < m_capacity; ++i)
        ScriptValue_Copy(&m_items[i], &source.m_items[i]);
}

void DS_ValueArray::Adopt(ScriptValue *block, int32_t capacity) {
    Clear();
    m_items = block;
    m_capacity = capacity;
}
