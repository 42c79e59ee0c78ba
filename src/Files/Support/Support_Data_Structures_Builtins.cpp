// The ds_* builtins of stacks, queues, lists, priority queues and maps, and their registration.
#include "Files/Support/DS_Builtins.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Precision.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/RealConvert.h"

#include <iterator>

namespace {

// Indexes and positions are rounded to the nearest whole number, ties to even.
int32_t Whole(const ScriptValue &v) {
    return Real_RoundInt32(v.real);
}

// The structure an argument names, or null after the report.
template <typename T> T *Lookup(CDS_Table<T> &table, const ScriptValue &index) {
    T *item = table.Get(Whole(index));
    if (item == nullptr)
        DS_ReportMissing();
    return item;
}

// A copy of the element with its marks cleared; an absent one is the real 0.
void Give(ScriptValue &result, const ScriptValue *item) {
    if (item != nullptr)
        DS_CopyOut(result, *item);
    else
        DS_SetReal(result, 0.0);
}

void GiveFlag(ScriptValue &result, bool flag) {
    DS_SetReal(result, flag ? 1.0 : 0.0);
}

template <typename T> void Create(ScriptValue &result, CDS_Table<T> &table) {
    DS_SetReal(result, table.Add(new T()));
}

template <typename T> void Destroy(DS_Kind kind, CDS_Table<T> &table, const ScriptValue &index) {
    if (Lookup(table, index) != nullptr)
        DS_Destroy(kind, Whole(index));
}

template <typename T>
void Copy(CDS_Table<T> &table, const ScriptValue &destination, const ScriptValue &source) {
    T *to = Lookup(table, destination);
    if (to == nullptr)
        return;
    if (T *from = Lookup(table, source))
        to->Copy(*from);
}

template <typename T> void Size(ScriptValue &result, CDS_Table<T> &table, const ScriptValue &index) {
    if (T *item = Lookup(table, index))
        DS_SetReal(result, item->Size());
}

template <typename T> void Empty(ScriptValue &result, CDS_Table<T> &table, const ScriptValue &index) {
    if (T *item = Lookup(table, index))
        GiveFlag(result, item->Size() == 0);
}

void ds_set_precision(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    DS_SetPrecision(args[0].real);
}

void ds_exists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    GiveFlag(result, DS_Exists(Whole(args[1]), Whole(args[0])));
}

// Stacks.

CDS_Table<CDS_Stack> &Stacks() {
    return DS_GetStackTable();
}

void ds_stack_create(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    Create(result, Stacks());
}

void ds_stack_destroy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Destroy(DS_Kind::Stack, Stacks(), args[0]);
}

void ds_stack_clear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Stack *stack = Lookup(Stacks(), args[0]))
        stack->Clear();
}

void ds_stack_copy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Copy(Stacks(), args[0], args[1]);
}

void ds_stack_size(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Size(result, Stacks(), args[0]);
}

void ds_stack_empty(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Empty(result, Stacks(), args[0]);
}

void ds_stack_push(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Stack *stack = Lookup(Stacks(), args[0]))
        stack->Push(args[1]);
}

void ds_stack_pop(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    CDS_Stack *stack = Lookup(Stacks(), args[0]);
    if (stack != nullptr && !stack->Pop(result))
        DS_SetReal(result, 0.0);
}

void ds_stack_top(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Stack *stack = Lookup(Stacks(), args[0]))
        Give(result, stack->Top());
}

// Queues.

CDS_Table<CDS_Queue> &Queues() {
    return DS_GetQueueTable();
}

void ds_queue_create(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    Create(result, Queues());
}

void ds_queue_destroy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Destroy(DS_Kind::Queue, Queues(), args[0]);
}

void ds_queue_clear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Queue *queue = Lookup(Queues(), args[0]))
        queue->Clear();
}

void ds_queue_copy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Copy(Queues(), args[0], args[1]);
}

void ds_queue_size(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Size(result, Queues(), args[0]);
}

void ds_queue_empty(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Empty(result, Queues(), args[0]);
}

void ds_queue_enqueue(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Queue *queue = Lookup(Queues(), args[0]))
        queue->Enqueue(args[1]);
}

void ds_queue_dequeue(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    CDS_Queue *queue = Lookup(Queues(), args[0]);
    if (queue != nullptr && !queue->Dequeue(result))
        DS_SetReal(result, 0.0);
}

void ds_queue_head(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Queue *queue = Lookup(Queues(), args[0]))
        Give(result, queue->Head());
}

void ds_queue_tail(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Queue *queue = Lookup(Queues(), args[0]))
        Give(result, queue->Tail());
}

// Lists.

CDS_Table<CDS_List> &Lists() {
    return DS_GetListTable();
}

void ds_list_destroy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Destroy(DS_Kind::List, Lists(), args[0]);
}

void ds_list_clear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_List *list = Lookup(Lists(), args[0]))
        list->ClearNested();
}

void ds_list_copy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Copy(Lists(), args[0], args[1]);
}

void ds_list_size(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Size(result, Lists(), args[0]);
}

void ds_list_empty(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Empty(result, Lists(), args[0]);
}

void ds_list_add(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_List *list = Lookup(Lists(), args[0]))
        list->Add(args[1]);
}

void ds_list_insert(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_List *list = Lookup(Lists(), args[0]))
        list->Insert(Whole(args[1]), args[2]);
}

void ds_list_replace(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_List *list = Lookup(Lists(), args[0]))
        list->Replace(Whole(args[1]), args[2]);
}

void ds_list_set(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_List *list = Lookup(Lists(), args[0]))
        list->Set(Whole(args[1]), args[2], nullptr);
}

void ds_list_set_pre(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    CDS_List *list = Lookup(Lists(), args[0]);
    if (list != nullptr && list->Set(Whole(args[1]), args[2], nullptr))
        DS_CopyOut(result, args[2]);
}

void ds_list_set_post(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_List *list = Lookup(Lists(), args[0]))
        list->Set(Whole(args[1]), args[2], &result);
}

void ds_list_delete(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_List *list = Lookup(Lists(), args[0]))
        list->Delete(Whole(args[1]));
}

void ds_list_find_index(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_List *list = Lookup(Lists(), args[0]))
        DS_SetReal(result, list->FindIndex(args[1]));
}

void ds_list_find_value(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_List *list = Lookup(Lists(), args[0]))
        Give(result, list->Get(Whole(args[1])));
}

void ds_list_mark_as_list(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_List *list = Lookup(Lists(), args[0]))
        Give(result, list->Mark(Whole(args[1]), kDSMarkList));
}

void ds_list_mark_as_map(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_List *list = Lookup(Lists(), args[0]))
        Give(result, list->Mark(Whole(args[1]), kDSMarkMap));
}

void ds_list_sort(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_List *list = Lookup(Lists(), args[0]))
        list->Sort(args[1].real >= 0.5);
}

void ds_list_shuffle(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_List *list = Lookup(Lists(), args[0]))
        list->Shuffle();
}

// Priority queues.

CDS_Table<CDS_Priority> &Priorities() {
    return DS_GetPriorityTable();
}

void ds_priority_create(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    Create(result, Priorities());
}

void ds_priority_destroy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Destroy(DS_Kind::Priority, Priorities(), args[0]);
}

void ds_priority_clear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Priority *queue = Lookup(Priorities(), args[0]))
        queue->Clear();
}

void ds_priority_copy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Copy(Priorities(), args[0], args[1]);
}

void ds_priority_size(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Size(result, Priorities(), args[0]);
}

void ds_priority_empty(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Empty(result, Priorities(), args[0]);
}

void ds_priority_add(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Priority *queue = Lookup(Priorities(), args[0]))
        queue->Add(args[1], args[2]);
}

void ds_priority_change_priority(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Priority *queue = Lookup(Priorities(), args[0]))
        queue->ChangePriority(args[1], args[2]);
}

void ds_priority_find_priority(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Priority *queue = Lookup(Priorities(), args[0]))
        Give(result, queue->FindPriority(args[1]));
}

void ds_priority_delete_value(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Priority *queue = Lookup(Priorities(), args[0]))
        queue->DeleteValue(args[1]);
}

void FindExtreme(ScriptValue &result, const ScriptValue &index, bool max) {
    if (CDS_Priority *queue = Lookup(Priorities(), index)) {
        int32_t at = max ? queue->FindMax() : queue->FindMin();
        Give(result, at >= 0 ? &queue->Values()[at] : nullptr);
    }
}

void DeleteExtreme(ScriptValue &result, const ScriptValue &index, bool max) {
    if (CDS_Priority *queue = Lookup(Priorities(), index)) {
        int32_t at = max ? queue->FindMax() : queue->FindMin();
        if (at >= 0)
            queue->TakeAt(at, result);
        else
            DS_SetReal(result, 0.0);
    }
}

void ds_priority_find_min(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    FindExtreme(result, args[0], false);
}

void ds_priority_find_max(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    FindExtreme(result, args[0], true);
}

void ds_priority_delete_min(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    DeleteExtreme(result, args[0], false);
}

void ds_priority_delete_max(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    DeleteExtreme(result, args[0], true);
}

// Maps.

CDS_Table<CDS_Map> &Maps() {
    return DS_GetMapTable();
}

void ds_map_destroy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Destroy(DS_Kind::Map, Maps(), args[0]);
}

void ds_map_copy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Copy(Maps(), args[0], args[1]);
}

void ds_map_size(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Size(result, Maps(), args[0]);
}

void ds_map_empty(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Empty(result, Maps(), args[0]);
}

void ds_map_set(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Map *map = Lookup(Maps(), args[0]))
        map->Set(args[1], args[2], nullptr);
}

void ds_map_set_pre(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Map *map = Lookup(Maps(), args[0])) {
        map->Set(args[1], args[2], nullptr);
        DS_CopyOut(result, args[2]);
    }
}

void ds_map_set_post(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Map *map = Lookup(Maps(), args[0]))
        map->Set(args[1], args[2], &result);
}

// The value of the nested-structure builtins: a plain real naming a structure of the kind,
// stored with its mark; null after the report otherwise.
bool Marked(ScriptValue &marked, const ScriptValue &value, uint32_t mark) {
    bool valid = value.kind == kKindReal && (mark == kDSMarkList ? Lists().Get(Whole(value)) != nullptr
                                                                 : Maps().Get(Whole(value)) != nullptr);
    if (!valid) {
        Error_Runtime(mark == kDSMarkList ? "Invalid list index for value" : "Invalid map index for value",
                      false);
        return false;
    }
    marked.kind = kKindReal | mark;
    marked.real = value.real;
    return true;
}

void AddNested(ScriptValue &result, ScriptValue *args, uint32_t mark) {
    CDS_Map *map = Lookup(Maps(), args[0]);
    ScriptValue marked;
    if (map != nullptr && Marked(marked, args[2], mark))
        GiveFlag(result, map->Add(args[1], marked));
}

void ReplaceNested(ScriptValue &result, ScriptValue *args, uint32_t mark) {
    CDS_Map *map = Lookup(Maps(), args[0]);
    ScriptValue marked;
    if (map != nullptr && Marked(marked, args[2], mark))
        GiveFlag(result, map->Replace(args[1], marked));
}

void ds_map_add_list(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    AddNested(result, args, kDSMarkList);
}

void ds_map_add_map(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    AddNested(result, args, kDSMarkMap);
}

void ds_map_replace(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Map *map = Lookup(Maps(), args[0]))
        GiveFlag(result, map->Replace(args[1], args[2]));
}

void ds_map_replace_list(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ReplaceNested(result, args, kDSMarkList);
}

void ds_map_replace_map(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ReplaceNested(result, args, kDSMarkMap);
}

void ds_map_delete(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Map *map = Lookup(Maps(), args[0]))
        map->Delete(args[1]);
}

void ds_map_find_value(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Map *map = Lookup(Maps(), args[0])) {
        DS_MapEntry *entry = map->Find(args[1]);
        Give(result, entry != nullptr ? &entry->value : nullptr);
    }
}

void ds_map_find_first(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Map *map = Lookup(Maps(), args[0]))
        Give(result, map->FindFirst());
}

void ds_map_find_last(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Map *map = Lookup(Maps(), args[0]))
        Give(result, map->FindLast());
}

void ds_map_find_next(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Map *map = Lookup(Maps(), args[0]))
        Give(result, map->FindNext(args[1]));
}

void ds_map_find_previous(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Map *map = Lookup(Maps(), args[0]))
        Give(result, map->FindPrevious(args[1]));
}

} // namespace

// Called directly by other subsystems as well as through the table.

void ds_list_create(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    Create(result, Lists());
}

// Without an argument the map has 4096 buckets, else the first argument's count (decided: any
// further arguments are ignored). A count below 1 gives one bucket: a mask of count - 1 would
// name buckets that do not exist.
void ds_map_create(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    int32_t buckets = argc >= 1 ? Whole(args[0]) : static_cast<int32_t>(CDS_Map::kDefaultBuckets);
    if (buckets < 1)
        buckets = 1;
    DS_SetReal(result, Maps().Add(new CDS_Map(static_cast<uint32_t>(buckets))));
}

void ds_map_clear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Map *map = Lookup(Maps(), args[0]))
        map->ClearNested();
}

void ds_map_add(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Map *map = Lookup(Maps(), args[0]))
        GiveFlag(result, map->Add(args[1], args[2]));
}

void ds_map_exists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Map *map = Lookup(Maps(), args[0]))
        GiveFlag(result, map->Find(args[1]) != nullptr);
}

namespace {

struct Registration {
    const char *name;
    BuiltinRoutine routine;
    int argCount;
};

// In this order, one builtin a line. The text-form builtins (ds_*_write, ds_*_read) take
// their places after each kind's last entry when the text forms are built; the grid builtins
// follow the maps.
constexpr Registration kBuiltins[] = {
    {"ds_set_precision", ds_set_precision, 1},
    {"ds_exists", ds_exists, 2},

    {"ds_stack_create", ds_stack_create, 0},
    {"ds_stack_destroy", ds_stack_destroy, 1},
    {"ds_stack_clear", ds_stack_clear, 1},
    {"ds_stack_copy", ds_stack_copy, 2},
    {"ds_stack_size", ds_stack_size, 1},
    {"ds_stack_empty", ds_stack_empty, 1},
    {"ds_stack_push", ds_stack_push, 2},
    {"ds_stack_pop", ds_stack_pop, 1},
    {"ds_stack_top", ds_stack_top, 1},
    // ds_stack_write, ds_stack_read

    {"ds_queue_create", ds_queue_create, 0},
    {"ds_queue_destroy", ds_queue_destroy, 1},
    {"ds_queue_clear", ds_queue_clear, 1},
    {"ds_queue_copy", ds_queue_copy, 2},
    {"ds_queue_size", ds_queue_size, 1},
    {"ds_queue_empty", ds_queue_empty, 1},
    {"ds_queue_enqueue", ds_queue_enqueue, 2},
    {"ds_queue_dequeue", ds_queue_dequeue, 1},
    {"ds_queue_head", ds_queue_head, 1},
    {"ds_queue_tail", ds_queue_tail, 1},
    // ds_queue_write, ds_queue_read

    {"ds_list_create", ds_list_create, 0},
    {"ds_list_destroy", ds_list_destroy, 1},
    {"ds_list_clear", ds_list_clear, 1},
    {"ds_list_copy", ds_list_copy, 2},
    {"ds_list_size", ds_list_size, 1},
    {"ds_list_empty", ds_list_empty, 1},
    {"ds_list_add", ds_list_add, 2},
    {"ds_list_insert", ds_list_insert, 3},
    {"ds_list_replace", ds_list_replace, 3},
    {"ds_list_set", ds_list_set, 3},
    {"ds_list_set_pre", ds_list_set_pre, 3},
    {"ds_list_set_post", ds_list_set_post, 3},
    {"ds_list_delete", ds_list_delete, 2},
    {"ds_list_find_index", ds_list_find_index, 2},
    {"ds_list_find_value", ds_list_find_value, 2},
    {"ds_list_mark_as_list", ds_list_mark_as_list, 2},
    {"ds_list_mark_as_map", ds_list_mark_as_map, 2},
    {"ds_list_sort", ds_list_sort, 2},
    {"ds_list_shuffle", ds_list_shuffle, 1},
    // ds_list_write, ds_list_read

    {"ds_priority_create", ds_priority_create, 0},
    {"ds_priority_destroy", ds_priority_destroy, 1},
    {"ds_priority_clear", ds_priority_clear, 1},
    {"ds_priority_copy", ds_priority_copy, 2},
    {"ds_priority_size", ds_priority_size, 1},
    {"ds_priority_empty", ds_priority_empty, 1},
    {"ds_priority_add", ds_priority_add, 3},
    {"ds_priority_change_priority", ds_priority_change_priority, 3},
    {"ds_priority_find_priority", ds_priority_find_priority, 2},
    {"ds_priority_delete_value", ds_priority_delete_value, 2},
    {"ds_priority_find_min", ds_priority_find_min, 1},
    {"ds_priority_find_max", ds_priority_find_max, 1},
    {"ds_priority_delete_min", ds_priority_delete_min, 1},
    {"ds_priority_delete_max", ds_priority_delete_max, 1},
    // ds_priority_write, ds_priority_read

    {"ds_map_create", ds_map_create, kArgCountAny}, // none or the bucket count
    {"ds_map_destroy", ds_map_destroy, 1},
    {"ds_map_clear", ds_map_clear, 1},
    {"ds_map_copy", ds_map_copy, 2},
    {"ds_map_size", ds_map_size, 1},
    {"ds_map_empty", ds_map_empty, 1},
    {"ds_map_add", ds_map_add, 3},
    {"ds_map_set", ds_map_set, 3},
    {"ds_map_set_pre", ds_map_set_pre, 3},
    {"ds_map_set_post", ds_map_set_post, 3},
    {"ds_map_add_list", ds_map_add_list, 3},
    {"ds_map_add_map", ds_map_add_map, 3},
    {"ds_map_replace", ds_map_replace, 3},
    {"ds_map_replace_list", ds_map_replace_list, 3},
    {"ds_map_replace_map", ds_map_replace_map, 3},
    {"ds_map_delete", ds_map_delete, 2},
    {"ds_map_exists", ds_map_exists, 2},
    {"ds_map_find_value", ds_map_find_value, 2},
    {"ds_map_find_first", ds_map_find_first, 1},
    {"ds_map_find_last", ds_map_find_last, 1},
    {"ds_map_find_next", ds_map_find_next, 2},
    {"ds_map_find_previous", ds_map_find_previous, 2},
    // ds_map_write, ds_map_read

    // The grid builtins.
};

// Grows by the text-form and grid builtins when they are added above.
static_assert(std::size(kBuiltins) == 76);

} // namespace

void DS_RegisterBuiltins() {
    for (const Registration &r : kBuiltins)
        Function_Add(r.name, r.routine, r.argCount);
}
