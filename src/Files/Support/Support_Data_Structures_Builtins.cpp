// The ds_* builtins of stacks, queues, lists, priority queues, maps and grids, their text
// forms, and their registration.
#include "Files/Support/DS_Builtins.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Precision.h"
#include "Files/Support/DS_Text.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/RealConvert.h"

#include <iterator>

namespace {

// Indexes and positions are rounded to the nearest whole number, ties to even.
int32_t Whole(const ScriptValue &v) {
    // Rounds with Real_RoundInt32, so an argument of 2.5 names index 2 and 3.5 names index 4.
    // Every index and position in this file goes through here, which means a script can pass any
    // real and still get a whole number.
    return Real_RoundInt32(v.real);
}

// The structure an argument names, or null after the report.
template <typename T> T *Lookup(CDS_Table<T> &table, const ScriptValue &index) {
    // CDS_Table::Get gives null for a negative index, for one at or past the count, and for a slot
    // emptied by a destroy. All three cases end in the same report.
    T *item = table.Get(Whole(index));
    // DS_ReportMissing does not end the game, so every caller must test for null itself. In that
    // case the builtin's result stays whatever it already held.
    if (item == nullptr)
        DS_ReportMissing();
    return item;
}

// ScriptValue_SetReal, without the call when the result holds a real already.
void GiveReal(ScriptValue &result, double real) {
    // Any result that is not already a real goes through ScriptValue_SetReal, which deals with
    // whatever the result held. The inline path only rewrites the three fields, as the fast path
    // of DS_CopyOut does.
    if (ScriptValue_Kind(result) != kKindReal) {
        ScriptValue_SetReal(result, real);
        return;
    }
    result.kind = kKindReal;
    result.string = nullptr;
    result.real = real;
}

// A copy of the element with its marks cleared; an absent one is the real 0.
void Give(ScriptValue &result, const ScriptValue *item) {
    // Top, head, tail and the find builtins rely on this fallback. An empty structure or a missing
    // entry gives the script 0 rather than leaving the result untouched.
    if (item != nullptr)
        DS_CopyOut(result, *item);
    else
        GiveReal(result, 0.0);
}

// Script booleans are the reals 1 and 0.
void GiveFlag(ScriptValue &result, bool flag) {
    GiveReal(result, flag ? 1.0 : 0.0);
}

// CDS_Table::Add takes ownership and returns the slot, which becomes the script's handle. Suppose
// stacks 0, 1 and 2 exist and 0 is destroyed: the next create returns 0 again, because NewIndex
// reuses the lowest empty slot.
template <typename T> void Create(ScriptValue &result, CDS_Table<T> &table) {
    ScriptValue_SetReal(result, table.Add(new T()));
}

// The lookup comes first, so a bad index is reported before anything happens. DS_Destroy then does
// the freeing, and for lists and maps it also frees what their marked values name.
template <typename T> void Destroy(DS_Kind kind, CDS_Table<T> &table, const ScriptValue &index) {
    if (Lookup(table, index) != nullptr)
        DS_Destroy(kind, Whole(index));
}

template <typename T>
void Copy(CDS_Table<T> &table, const ScriptValue &destination, const ScriptValue &source) {
    // The destination is looked up first. If it is missing, the source is never looked up, so a
    // call with two bad indexes reports only once.
    T *to = Lookup(table, destination);
    if (to == nullptr)
        return;
    if (T *from = Lookup(table, source))
        to->Copy(*from);
}

// The count is stored as a real. On a missing index the result is left as it was.
template <typename T> void Size(ScriptValue &result, CDS_Table<T> &table, const ScriptValue &index) {
    if (T *item = Lookup(table, index))
        ScriptValue_SetReal(result, item->Size());
}

template <typename T> void Empty(ScriptValue &result, CDS_Table<T> &table, const ScriptValue &index) {
    // Gives 1 for a structure with no elements and 0 otherwise.
    if (T *item = Lookup(table, index))
        GiveFlag(result, item->Size() == 0);
}

// Decided: a text too long for a string comes back as the empty string (which reads back as
// nothing) rather than ending the game in the memory manager.
template <typename T> void WriteText(ScriptValue &result, CDS_Table<T> &table, const ScriptValue &index) {
    // ScriptValue_TakeString is handed the text that DS_WriteText built, so nothing is copied
    // again here.
    if (T *item = Lookup(table, index))
        ScriptValue_TakeString(result, DS_WriteText(*item));
}

// Decided: every reader, like the list reader, does nothing when the text argument is not a
// string. A text that is not a valid form leaves the structure as it was.
template <typename T> void ReadText(CDS_Table<T> &table, const ScriptValue &index, const ScriptValue &text) {
    // The structure is looked up before the kind test. A missing index is therefore reported even
    // when the text is not a string.
    T *item = Lookup(table, index);
    if (item != nullptr && ScriptValue_Kind(text) == kKindString)
        DS_ReadText(*item, text.string);
}

// The argument is used as a raw real, not rounded by Whole, because it is a tolerance for
// comparing reals rather than an index.
void ds_set_precision(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    DS_SetPrecision(args[0].real);
}

void ds_exists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Scripts pass (index, kind), while DS_Exists takes (kind, index); hence the swap. For
    // example, ds_exists(3, 2) asks whether list 3 exists, and a kind of 7 simply gives 0. A
    // missing structure is not reported here.
    GiveFlag(result, DS_Exists(Whole(args[1]), Whole(args[0])));
}

// Stacks.

CDS_Table<CDS_Stack> &Stacks() {
    return DS_GetStackTable();
}

// Takes no arguments; the new stack's index is the result.
void ds_stack_create(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    Create(result, Stacks());
}

void ds_stack_destroy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Destroy(DS_Kind::Stack, Stacks(), args[0]);
}

void ds_stack_clear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The stack keeps its index in the table, and only its items and array are released.
    if (CDS_Stack *stack = Lookup(Stacks(), args[0]))
        stack->Clear();
}

void ds_stack_copy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Argument 0 is the destination and argument 1 the source.
    Copy(Stacks(), args[0], args[1]);
}

void ds_stack_size(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Size(result, Stacks(), args[0]);
}

void ds_stack_empty(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Empty(result, Stacks(), args[0]);
}

void ds_stack_push(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Argument 1 is pushed as given, including any mark bits its kind word carries.
    if (CDS_Stack *stack = Lookup(Stacks(), args[0]))
        stack->Push(args[1]);
}

void ds_stack_pop(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Pop writes the popped value straight into result and leaves result alone when the stack is
    // empty. That is why 0 is set here explicitly. When the stack itself is missing, the result
    // stays untouched after the report.
    CDS_Stack *stack = Lookup(Stacks(), args[0]);
    if (stack != nullptr && !stack->Pop(result))
        ScriptValue_SetReal(result, 0.0);
}

void ds_stack_top(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // An empty stack yields a null Top, which Give turns into 0.
    if (CDS_Stack *stack = Lookup(Stacks(), args[0]))
        Give(result, stack->Top());
}

void ds_stack_write(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    WriteText(result, Stacks(), args[0]);
}

void ds_stack_read(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    ReadText(Stacks(), args[0], args[1]);
}

// Queues.

CDS_Table<CDS_Queue> &Queues() {
    return DS_GetQueueTable();
}

void ds_queue_create(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // Takes no arguments; the new queue's index is the result.
    Create(result, Queues());
}

void ds_queue_destroy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Destroy(DS_Kind::Queue, Queues(), args[0]);
}

void ds_queue_clear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Only the items and array go; the queue stays at its index.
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
    // Enqueue adds at the end; the value goes in as given.
    if (CDS_Queue *queue = Lookup(Queues(), args[0]))
        queue->Enqueue(args[1]);
}

void ds_queue_dequeue(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Same pattern as ds_stack_pop. Dequeue fills result itself, and an empty queue gets an
    // explicit 0.
    CDS_Queue *queue = Lookup(Queues(), args[0]);
    if (queue != nullptr && !queue->Dequeue(result))
        ScriptValue_SetReal(result, 0.0);
}

void ds_queue_head(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Head and Tail are the oldest and newest live slots, between HeadIndex and End - 1. Both are
    // null when the queue is empty, which gives 0.
    if (CDS_Queue *queue = Lookup(Queues(), args[0]))
        Give(result, queue->Head());
}

void ds_queue_tail(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Queue *queue = Lookup(Queues(), args[0]))
        Give(result, queue->Tail());
}

void ds_queue_write(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    WriteText(result, Queues(), args[0]);
}

void ds_queue_read(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    ReadText(Queues(), args[0], args[1]);
}

// Lists.

CDS_Table<CDS_List> &Lists() {
    return DS_GetListTable();
}

void ds_list_destroy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Destroying a list also destroys every list or map that its marked items name. Because of
    // this, a nested structure must not be destroyed separately afterwards.
    Destroy(DS_Kind::List, Lists(), args[0]);
}

void ds_list_clear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Uses ClearNested rather than a plain release. Marked items take their nested structures with
    // them, unlike ds_stack_clear or ds_queue_clear.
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
    // Add grows a full list by max(capacity / 8, 16). For example, a list with capacity 256 grows
    // to 288.
    if (CDS_List *list = Lookup(Lists(), args[0]))
        list->Add(args[1]);
}

void ds_list_insert(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Insert refuses a position outside 0 .. size without any report. On a list of 3, positions 0
    // to 3 are accepted and 4 is quietly ignored.
    if (CDS_List *list = Lookup(Lists(), args[0]))
        list->Insert(Whole(args[1]), args[2]);
}

void ds_list_replace(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Replace only accepts an existing position, 0 .. size - 1. Anything else does nothing and
    // gives no report.
    if (CDS_List *list = Lookup(Lists(), args[0]))
        list->Replace(Whole(args[1]), args[2]);
}

void ds_list_set(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Unlike replace, Set grows the list when the position is past the end. Only a negative
    // position is refused.
    if (CDS_List *list = Lookup(Lists(), args[0]))
        list->Set(Whole(args[1]), args[2], nullptr);
}

void ds_list_set_pre(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // The new value is copied out with its marks cleared, and only when Set succeeded. After a
    // refused position, result keeps what it held.
    CDS_List *list = Lookup(Lists(), args[0]);
    if (list != nullptr && list->Set(Whole(args[1]), args[2], nullptr))
        DS_CopyOut(result, args[2]);
}

void ds_list_set_post(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Set writes the element's previous value into result; no copy of the new value is made.
    if (CDS_List *list = Lookup(Lists(), args[0]))
        list->Set(Whole(args[1]), args[2], &result);
}

void ds_list_delete(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // A position outside 0 .. size - 1 is ignored without any report.
    if (CDS_List *list = Lookup(Lists(), args[0]))
        list->Delete(Whole(args[1]));
}

void ds_list_find_index(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Gives -1 when no item equals argument 1, so scripts have to test for a negative rather than
    // for 0.
    if (CDS_List *list = Lookup(Lists(), args[0]))
        ScriptValue_SetReal(result, list->FindIndex(args[1]));
}

void ds_list_find_value(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // A position out of range makes Get return null, so the script quietly gets 0. For example,
    // position 5 on a list of 3 gives 0.
    if (CDS_List *list = Lookup(Lists(), args[0]))
        Give(result, list->Get(Whole(args[1])));
}

void ds_list_mark_as_list(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Mark sets kDSMarkList in the item's kind word and returns the item. The script then gets a
    // copy with the marks cleared, or 0 when the position is out of range.
    if (CDS_List *list = Lookup(Lists(), args[0]))
        Give(result, list->Mark(Whole(args[1]), kDSMarkList));
}

void ds_list_mark_as_map(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Same as mark_as_list but with kDSMarkMap. From then on, clearing or destroying the list also
    // destroys the map whose index the item holds.
    if (CDS_List *list = Lookup(Lists(), args[0]))
        Give(result, list->Mark(Whole(args[1]), kDSMarkMap));
}

void ds_list_sort(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The flag is read as a raw real, with 0.5 or above meaning ascending. So 1 and 0.5 sort
    // ascending, while 0 and 0.4 sort descending.
    if (CDS_List *list = Lookup(Lists(), args[0]))
        list->Sort(args[1].real >= 0.5);
}

void ds_list_shuffle(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Shuffle makes size times 8 random swaps, so a list of 10 gets 80 swaps.
    if (CDS_List *list = Lookup(Lists(), args[0]))
        list->Shuffle();
}

void ds_list_write(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    WriteText(result, Lists(), args[0]);
}

void ds_list_read(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    ReadText(Lists(), args[0], args[1]);
}

// Priority queues.

CDS_Table<CDS_Priority> &Priorities() {
    return DS_GetPriorityTable();
}

void ds_priority_create(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // Takes no arguments; the new queue's index is the result.
    Create(result, Priorities());
}

void ds_priority_destroy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Destroy(DS_Kind::Priority, Priorities(), args[0]);
}

void ds_priority_clear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The entries and both arrays are released; the index stays valid.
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
    // Argument 1 is the value and argument 2 its priority. Both are stored at the same position in
    // the two parallel arrays.
    if (CDS_Priority *queue = Lookup(Priorities(), args[0]))
        queue->Add(args[1], args[2]);
}

void ds_priority_change_priority(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The flag that ChangePriority returns is dropped, so a script is not told whether the value
    // was present.
    if (CDS_Priority *queue = Lookup(Priorities(), args[0]))
        queue->ChangePriority(args[1], args[2]);
}

void ds_priority_find_priority(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Copies the priority of the first equal value. An absent value gives 0, the same as a stored
    // priority of 0.
    if (CDS_Priority *queue = Lookup(Priorities(), args[0]))
        Give(result, queue->FindPriority(args[1]));
}

void ds_priority_delete_value(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The last entry moves into the freed position, which changes the tie order that FindMin and
    // FindMax use. With equal-priority entries A, B and C, deleting A puts C at position 0, so
    // find_min then gives C rather than B.
    if (CDS_Priority *queue = Lookup(Priorities(), args[0]))
        queue->DeleteValue(args[1]);
}

void FindExtreme(ScriptValue &result, const ScriptValue &index, bool max) {
    // FindMin and FindMax return a position rather than an element. A position of -1 means empty,
    // and it becomes a null pointer so that Give returns 0.
    if (CDS_Priority *queue = Lookup(Priorities(), index)) {
        int32_t at = max ? queue->FindMax() : queue->FindMin();
        Give(result, at >= 0 ? &queue->Values()[at] : nullptr);
    }
}

void DeleteExtreme(ScriptValue &result, const ScriptValue &index, bool max) {
    if (CDS_Priority *queue = Lookup(Priorities(), index)) {
        // The same position is passed straight to TakeAt, which copies the value out and removes
        // both the value and its priority.
        int32_t at = max ? queue->FindMax() : queue->FindMin();
        if (at >= 0)
            queue->TakeAt(at, result);
        else
            ScriptValue_SetReal(result, 0.0);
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

void ds_priority_write(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    WriteText(result, Priorities(), args[0]);
}

void ds_priority_read(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    ReadText(Priorities(), args[0], args[1]);
}

// Maps.

CDS_Table<CDS_Map> &Maps() {
    return DS_GetMapTable();
}

void ds_map_destroy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Like lists, a destroyed map also frees the lists and maps that its marked values name.
    Destroy(DS_Kind::Map, Maps(), args[0]);
}

void ds_map_copy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Copies from argument 1 into argument 0; both must exist.
    Copy(Maps(), args[0], args[1]);
}

void ds_map_size(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Size(result, Maps(), args[0]);
}

void ds_map_empty(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Empty(result, Maps(), args[0]);
}

void ds_map_set(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // No result is produced; the map's Set is told to keep no previous value.
    if (CDS_Map *map = Lookup(Maps(), args[0]))
        map->Set(args[1], args[2], nullptr);
}

void ds_map_set_pre(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Map *map = Lookup(Maps(), args[0])) {
        // The outcome of Set is not checked. So whenever the map exists, the script gets the new
        // value with its marks cleared.
        map->Set(args[1], args[2], nullptr);
        DS_CopyOut(result, args[2]);
    }
}

void ds_map_set_post(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Set hands the key's previous value back through result.
    if (CDS_Map *map = Lookup(Maps(), args[0]))
        map->Set(args[1], args[2], &result);
}

// The value of the nested-structure builtins: a plain real naming a structure of the kind,
// stored with its mark; null after the report otherwise.
bool Marked(ScriptValue &marked, const ScriptValue &value, uint32_t mark) {
    // The whole kind word is compared, not ScriptValue_Kind. So only a value whose kind word
    // equals kKindReal exactly, with no mark bits, can name a nested structure. The index must
    // also name a live list or map, as the mark asks.
    bool valid = value.kind == kKindReal && (mark == kDSMarkList ? Lists().Get(Whole(value)) != nullptr
                                                                 : Maps().Get(Whole(value)) != nullptr);
    if (!valid) {
        // The message names the kind the mark expected. Marked stays unset and false is returned,
        // so the caller adds nothing and leaves its result alone.
        Error_Runtime(mark == kDSMarkList ? "Invalid list index for value" : "Invalid map index for value",
                      false);
        return false;
    }
    // The mark is ORed into the kind word, so the stored value is still a real whose number is the
    // nested structure's index.
    marked.kind = kKindReal | mark;
    marked.real = value.real;
    return true;
}

void AddNested(ScriptValue &result, ScriptValue *args, uint32_t mark) {
    // Argument 0 is the map, 1 the key and 2 the nested index. When the map is missing, Marked is
    // never called, so only one report is made.
    CDS_Map *map = Lookup(Maps(), args[0]);
    ScriptValue marked;
    if (map != nullptr && Marked(marked, args[2], mark))
        GiveFlag(result, map->Add(args[1], marked));
}

void ReplaceNested(ScriptValue &result, ScriptValue *args, uint32_t mark) {
    // Follows the same order and rules as AddNested, but goes through the map's Replace.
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
    // The value is stored as given, with no mark added, unlike replace_list and replace_map.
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
    // The key is passed to the map's Delete; nothing is reported either way.
    if (CDS_Map *map = Lookup(Maps(), args[0]))
        map->Delete(args[1]);
}

void ds_map_find_value(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Map *map = Lookup(Maps(), args[0])) {
        DS_MapEntry *entry = map->Find(args[1]);
        // A missing key gives 0, which looks the same as a stored 0. Only ds_map_exists can tell
        // the two apart.
        Give(result, entry != nullptr ? &entry->value : nullptr);
    }
}

void ds_map_find_first(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Whatever FindFirst points at is copied with its marks cleared; an empty map gives 0.
    if (CDS_Map *map = Lookup(Maps(), args[0]))
        Give(result, map->FindFirst());
}

void ds_map_find_last(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Map *map = Lookup(Maps(), args[0]))
        Give(result, map->FindLast());
}

void ds_map_find_next(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Argument 1 is the point the walk continues from; a null answer gives 0.
    if (CDS_Map *map = Lookup(Maps(), args[0]))
        Give(result, map->FindNext(args[1]));
}

void ds_map_find_previous(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Map *map = Lookup(Maps(), args[0]))
        Give(result, map->FindPrevious(args[1]));
}

void ds_map_write(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Uses the map's own string writer rather than the DS_WriteText template that the other kinds
    // go through.
    if (CDS_Map *map = Lookup(Maps(), args[0]))
        ScriptValue_TakeString(result, map->WriteToString());
}

void ds_map_read(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    CDS_Map *map = Lookup(Maps(), args[0]);
    // Same rule as ReadText: a text argument that is not a string is ignored, after the map has
    // been looked up.
    if (map != nullptr && ScriptValue_Kind(args[1]) == kKindString)
        map->ReadFromString(args[1].string);
}

// Grids. Cells and disk centres are named by whole coordinates; a disk's radius is a real.

CDS_Table<CDS_Grid> &Grids() {
    return DS_GetGridTable();
}

void ds_grid_create(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Both dimensions are rounded; the index of the new grid is the result.
    ScriptValue_SetReal(result, Grids().Add(new CDS_Grid(Whole(args[0]), Whole(args[1]))));
}

void ds_grid_destroy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Destroy(DS_Kind::Grid, Grids(), args[0]);
}

void ds_grid_copy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Copy(Grids(), args[0], args[1]);
}

void ds_grid_resize(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    CDS_Grid *grid = Lookup(Grids(), args[0]);
    // An error is raised only when Resize refuses; a successful resize is silent.
    if (grid != nullptr && !grid->Resize(Whole(args[1]), Whole(args[2])))
        Error_Runtime("Error: Can not resize a grid with a dimension of 0\n", true);
}

void ds_grid_width(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Grid *grid = Lookup(Grids(), args[0]))
        ScriptValue_SetReal(result, grid->Width());
}

void ds_grid_height(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CDS_Grid *grid = Lookup(Grids(), args[0]))
        ScriptValue_SetReal(result, grid->Height());
}

void ds_grid_clear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Argument 1 is passed to the grid's Clear, which applies it to the grid.
    if (CDS_Grid *grid = Lookup(Grids(), args[0]))
        grid->Clear(args[1]);
}

// The cell (args[1], args[2]) of grid args[0]; null outside the grid, after the line that
// says so (`access` is "reading" or "writing").
ScriptValue *CheckedCell(const ScriptValue *args, const char *access) {
    // A missing grid is reported by Lookup. A cell outside the grid is reported by the line below,
    // for example "Grid 2, index out of bounds reading [12,3] - size is [10,5]".
    CDS_Grid *grid = Lookup(Grids(), args[0]);
    if (grid == nullptr)
        return nullptr;
    int32_t x = Whole(args[1]);
    int32_t y = Whole(args[2]);
    if (grid->Contains(x, y))
        return &grid->Cell(x, y);
    ErrorConsole.Output("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", Whole(args[0]), access,
                        x, y, grid->Width(), grid->Height());
    return nullptr;
}

// The same without either report, for the quiet accessors.
ScriptValue *QuietCell(const ScriptValue *args) {
    // The table's Get is used directly instead of Lookup, so a missing grid also goes unreported.
    // It simply gives null.
    CDS_Grid *grid = Grids().Get(Whole(args[0]));
    int32_t x = Whole(args[1]);
    int32_t y = Whole(args[2]);
    return grid != nullptr && grid->Contains(x, y) ? &grid->Cell(x, y) : nullptr;
}

void ds_grid_get(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // After an out-of-bounds message the read gives 0, the same as a missing grid.
    Give(result, CheckedCell(args, "reading"));
}

void ds_grid_set(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The cell is overwritten through DS_ApplyOp with the Set operation.
    if (ScriptValue *cell = CheckedCell(args, "writing"))
        DS_ApplyOp(DS_GridOp::Set, *cell, args[3]);
}

// DS_RegisterGridAccessors(false) installs this under the name ds_grid_get. Bad indexes then read
// as 0 without any console line.
void GridGetQuiet(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Give(result, QuietCell(args));
}

void GridSetQuiet(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The quiet counterpart of ds_grid_set; a write outside the grid is dropped without a word.
    if (ScriptValue *cell = QuietCell(args))
        DS_ApplyOp(DS_GridOp::Set, *cell, args[3]);
}

void ds_grid_set_pre(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (ScriptValue *cell = CheckedCell(args, "writing")) {
        DS_ApplyOp(DS_GridOp::Set, *cell, args[3]);
        // The copy is taken from the argument after the write, so the script gets the new value
        // with its marks cleared.
        DS_CopyOut(result, args[3]);
    }
}

void ds_grid_set_post(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (ScriptValue *cell = CheckedCell(args, "writing")) {
        // The old value is copied out before the write. In the other order the script would get
        // the new value back.
        DS_CopyOut(result, *cell);
        DS_ApplyOp(DS_GridOp::Set, *cell, args[3]);
    }
}

void ds_grid_add(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // DS_ApplyOp combines argument 3 into the cell as an addition, and only for a cell inside the
    // grid.
    if (ScriptValue *cell = CheckedCell(args, "writing"))
        DS_ApplyOp(DS_GridOp::Add, *cell, args[3]);
}

void ds_grid_multiply(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Same as ds_grid_add, but combining by multiplication.
    if (ScriptValue *cell = CheckedCell(args, "writing"))
        DS_ApplyOp(DS_GridOp::Multiply, *cell, args[3]);
}

// The area of a region builtin: (x1, y1, x2, y2) or, for a disk, (xm, ym, r) from `at` on.
DS_GridArea AreaOf(const CDS_Grid &grid, const ScriptValue *at, bool disk) {
    // A disk's radius stays a real, while its centre is rounded. Both shapes are given the grid's
    // width and height along with the coordinates.
    if (disk)
        return DS_GridArea::Disk(Whole(at[0]), Whole(at[1]), at[2].real, grid.Width(), grid.Height());
    return DS_GridArea::Rectangle(Whole(at[0]), Whole(at[1]), Whole(at[2]), Whole(at[3]), grid.Width(),
                                  grid.Height());
}

// (grid, area..., value)
void ApplyToArea(ScriptValue *args, DS_GridOp op, bool disk) {
    // The value follows the area. A rectangle uses grid, x1, y1, x2, y2, so the value is at index
    // 5; a disk uses grid, xm, ym, r, so it is at index 4.
    if (CDS_Grid *grid = Lookup(Grids(), args[0]))
        grid->Apply(op, AreaOf(*grid, args + 1, disk), args[disk ? 4 : 5]);
}

void ds_grid_set_region(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    ApplyToArea(args, DS_GridOp::Set, false);
}

void ds_grid_add_region(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    ApplyToArea(args, DS_GridOp::Add, false);
}

void ds_grid_multiply_region(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    ApplyToArea(args, DS_GridOp::Multiply, false);
}

void ds_grid_set_disk(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    ApplyToArea(args, DS_GridOp::Set, true);
}

void ds_grid_add_disk(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    ApplyToArea(args, DS_GridOp::Add, true);
}

void ds_grid_multiply_disk(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    ApplyToArea(args, DS_GridOp::Multiply, true);
}

// (grid, source, x1, y1, x2, y2, xpos, ypos)
void ApplyGridRegion(ScriptValue *args, DS_GridOp op) {
    // The destination is looked up first and the source second, so a bad destination reports once.
    // The same grid may be passed as both.
    CDS_Grid *grid = Lookup(Grids(), args[0]);
    if (grid == nullptr)
        return;
    if (CDS_Grid *source = Lookup(Grids(), args[1]))
        grid->ApplyGrid(op, *source, Whole(args[2]), Whole(args[3]), Whole(args[4]), Whole(args[5]),
                        Whole(args[6]), Whole(args[7]));
}

void ds_grid_set_grid_region(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    ApplyGridRegion(args, DS_GridOp::Set);
}

void ds_grid_add_grid_region(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    ApplyGridRegion(args, DS_GridOp::Add);
}

void ds_grid_multiply_grid_region(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    ApplyGridRegion(args, DS_GridOp::Multiply);
}

enum class GridStatistic { Sum, Max, Min, Mean };

void Statistic(ScriptValue &result, ScriptValue *args, GridStatistic what, bool disk) {
    // A missing grid leaves the result untouched after the report.
    CDS_Grid *grid = Lookup(Grids(), args[0]);
    if (grid == nullptr)
        return;
    // The area arguments start right after the grid index, as they do in ApplyToArea.
    DS_GridArea area = AreaOf(*grid, args + 1, disk);
    switch (what) {
    case GridStatistic::Sum:
        // Sum and Mean always come back as reals.
        ScriptValue_SetReal(result, grid->Sum(area));
        break;
    case GridStatistic::Mean:
        ScriptValue_SetReal(result, grid->Mean(area));
        break;
    case GridStatistic::Max:
        // Max and Min point at a cell, which is copied with its marks cleared. A null answer gives
        // 0.
        Give(result, grid->Max(area));
        break;
    case GridStatistic::Min:
        Give(result, grid->Min(area));
        break;
    }
}

void ds_grid_get_sum(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Statistic(result, args, GridStatistic::Sum, false);
}

void ds_grid_get_max(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Statistic(result, args, GridStatistic::Max, false);
}

void ds_grid_get_min(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Statistic(result, args, GridStatistic::Min, false);
}

void ds_grid_get_mean(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Statistic(result, args, GridStatistic::Mean, false);
}

void ds_grid_get_disk_sum(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Statistic(result, args, GridStatistic::Sum, true);
}

void ds_grid_get_disk_max(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Statistic(result, args, GridStatistic::Max, true);
}

void ds_grid_get_disk_min(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Statistic(result, args, GridStatistic::Min, true);
}

void ds_grid_get_disk_mean(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    Statistic(result, args, GridStatistic::Mean, true);
}

enum class GridFind { Exists, X, Y };

// (grid, area..., value): the first equal cell in scan order; 0 for every answer when none.
void FindValue(ScriptValue &result, ScriptValue *args, GridFind what, bool disk) {
    // Each of the exists, x and y builtins runs its own search. A script that asks for all three
    // scans the area three times.
    CDS_Grid *grid = Lookup(Grids(), args[0]);
    if (grid == nullptr)
        return;
    int32_t x = 0;
    int32_t y = 0;
    // The value sits after the area, at index 5 for a rectangle and 4 for a disk. The search
    // writes the coordinates into x and y.
    bool found = grid->Find(args[disk ? 4 : 5], AreaOf(*grid, args + 1, disk), &x, &y);
    // Exists gives 1 or 0; X and Y give the found coordinate.
    ScriptValue_SetReal(result, what == GridFind::Exists ? (found ? 1 : 0) : (what == GridFind::X ? x : y));
}

void ds_grid_value_exists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    FindValue(result, args, GridFind::Exists, false);
}

void ds_grid_value_x(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    FindValue(result, args, GridFind::X, false);
}

void ds_grid_value_y(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    FindValue(result, args, GridFind::Y, false);
}

void ds_grid_value_disk_exists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    FindValue(result, args, GridFind::Exists, true);
}

void ds_grid_value_disk_x(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    FindValue(result, args, GridFind::X, true);
}

void ds_grid_value_disk_y(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    FindValue(result, args, GridFind::Y, true);
}

void ds_grid_shuffle(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Shuffle acts on the whole grid and takes no area.
    if (CDS_Grid *grid = Lookup(Grids(), args[0]))
        grid->Shuffle();
}

// Only a call with exactly three plain reals sorts.
void ds_grid_sort(ScriptValue &, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // The kinds are tested before Lookup. A string index, for instance, returns silently without
    // any missing-structure report.
    if (argc != 3 || args[0].kind != kKindReal || args[1].kind != kKindReal || args[2].kind != kKindReal)
        return;
    // Argument 1 is rounded, and argument 2 counts as true only above 0.5. So 1 sorts ascending,
    // while 0.5 and 0 do not.
    if (CDS_Grid *grid = Lookup(Grids(), args[0]))
        grid->Sort(Whole(args[1]), args[2].real > 0.5);
}

void ds_grid_write(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Grids write and read through the same DS_WriteText and DS_ReadText templates as stacks,
    // queues, lists and priority queues.
    WriteText(result, Grids(), args[0]);
}

void ds_grid_read(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    ReadText(Grids(), args[0], args[1]);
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
    // The count is rounded, so 0.4 becomes 0 and 5.5 becomes 6. The rounded count then goes
    // through the floor check below.
    int32_t buckets = argc >= 1 ? Whole(args[0]) : static_cast<int32_t>(CDS_Map::kDefaultBuckets);
    // For example, an argument of 0 or -5 becomes a single bucket.
    if (buckets < 1)
        buckets = 1;
    // The cast is from a value already at least 1, so it never wraps.
    ScriptValue_SetReal(result, Maps().Add(new CDS_Map(static_cast<uint32_t>(buckets))));
}

void ds_map_clear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // As with lists, clearing destroys the nested lists and maps that marked values name.
    if (CDS_Map *map = Lookup(Maps(), args[0]))
        map->ClearNested();
}

void ds_map_add(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Gives the flag that the map's Add returns.
    if (CDS_Map *map = Lookup(Maps(), args[0]))
        GiveFlag(result, map->Add(args[1], args[2]));
}

void ds_map_exists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Unlike ds_map_find_value, this tells an absent key (0) apart from a key whose stored value
    // is 0 (1).
    if (CDS_Map *map = Lookup(Maps(), args[0]))
        GiveFlag(result, map->Find(args[1]) != nullptr);
}

namespace {

// In this order, one builtin a line; each kind ends with its text-form pair.
constexpr BuiltinRow kBuiltins[] = {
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
    {"ds_stack_write", ds_stack_write, 1},
    {"ds_stack_read", ds_stack_read, 2},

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
    {"ds_queue_write", ds_queue_write, 1},
    {"ds_queue_read", ds_queue_read, 2},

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
    {"ds_list_write", ds_list_write, 1},
    {"ds_list_read", ds_list_read, 2},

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
    {"ds_priority_write", ds_priority_write, 1},
    {"ds_priority_read", ds_priority_read, 2},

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
    {"ds_map_write", ds_map_write, 1},
    {"ds_map_read", ds_map_read, 2},

    {"ds_grid_create", ds_grid_create, 2},
    {"ds_grid_destroy", ds_grid_destroy, 1},
    {"ds_grid_copy", ds_grid_copy, 2},
    {"ds_grid_resize", ds_grid_resize, 3},
    {"ds_grid_width", ds_grid_width, 1},
    {"ds_grid_height", ds_grid_height, 1},
    {"ds_grid_clear", ds_grid_clear, 2},
    {"ds_grid_set", ds_grid_set, 4},
    {"ds_grid_set_pre", ds_grid_set_pre, 4},
    {"ds_grid_set_post", ds_grid_set_post, 4},
    {"ds_grid_add", ds_grid_add, 4},
    {"ds_grid_multiply", ds_grid_multiply, 4},
    {"ds_grid_get", ds_grid_get, 3},
    {"ds_grid_set_region", ds_grid_set_region, 6},
    {"ds_grid_add_region", ds_grid_add_region, 6},
    {"ds_grid_multiply_region", ds_grid_multiply_region, 6},
    {"ds_grid_set_disk", ds_grid_set_disk, 5},
    {"ds_grid_add_disk", ds_grid_add_disk, 5},
    {"ds_grid_multiply_disk", ds_grid_multiply_disk, 5},
    {"ds_grid_set_grid_region", ds_grid_set_grid_region, 8},
    {"ds_grid_add_grid_region", ds_grid_add_grid_region, 8},
    {"ds_grid_multiply_grid_region", ds_grid_multiply_grid_region, 8},
    {"ds_grid_get_sum", ds_grid_get_sum, 5},
    {"ds_grid_get_max", ds_grid_get_max, 5},
    {"ds_grid_get_min", ds_grid_get_min, 5},
    {"ds_grid_get_mean", ds_grid_get_mean, 5},
    {"ds_grid_get_disk_sum", ds_grid_get_disk_sum, 4},
    {"ds_grid_get_disk_max", ds_grid_get_disk_max, 4},
    {"ds_grid_get_disk_min", ds_grid_get_disk_min, 4},
    {"ds_grid_get_disk_mean", ds_grid_get_disk_mean, 4},
    {"ds_grid_value_exists", ds_grid_value_exists, 6},
    {"ds_grid_value_x", ds_grid_value_x, 6},
    {"ds_grid_value_y", ds_grid_value_y, 6},
    {"ds_grid_value_disk_exists", ds_grid_value_disk_exists, 5},
    {"ds_grid_value_disk_x", ds_grid_value_disk_x, 5},
    {"ds_grid_value_disk_y", ds_grid_value_disk_y, 5},
    {"ds_grid_shuffle", ds_grid_shuffle, 1},
    {"ds_grid_sort", ds_grid_sort, 3},
    {"ds_grid_write", ds_grid_write, 1},
    {"ds_grid_read", ds_grid_read, 2},
};

// A row added or dropped without changing this number stops the build.
static_assert(std::size(kBuiltins) == 126);

} // namespace

void DS_RegisterBuiltins() {
    // Each row gives the builtin's name, its function and its argument count. The count is fixed,
    // except for ds_map_create, which takes any number.
    Function_AddTable(kBuiltins);
}

void DS_RegisterGridAccessors(bool checked) {
    // Both entries are replaced by name. Passing true installs the reporting versions from
    // kBuiltins; passing false installs the quiet ones, which neither look up nor report.
    Function_Replace("ds_grid_get", checked ? ds_grid_get : GridGetQuiet);
    Function_Replace("ds_grid_set", checked ? ds_grid_set : GridSetQuiet);
}
