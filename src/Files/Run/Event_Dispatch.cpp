// Event dispatch: performing events with the nesting limit, the per-event object lists and the
// passes over their instances, and asynchronous delivery.
#include "Files/Run/Event_Dispatch.h"
#include "Files/Code/Code_Error.h"
#include "Files/IO/IO_Http.h"
#include "Files/Object/Event_Globals.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Pending.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/Support_Data_Structures.h"

#include <algorithm>
#include <array>
#include <set>

// -1 whenever no asynchronous delivery is in progress.
int32_t Async_Load = -1;

namespace {

// Nesting count of PerformEvent calls that passed the depth check.
int g_depth = 0;
// Indexed by type then number. Only numbers up to kListedUpTo for each type are ever filled.
std::array<std::array<std::vector<int32_t>, kEventListNumbers>, kEventTypeCount> g_lists;
std::vector<std::pair<int32_t, int32_t>> g_collisionPairs;

// The highest number listed for each type (inclusive); -1: the type is not listed by number.
constexpr std::array<int, kEventTypeCount> kListedUpTo = {0, 0, 12, 16, -1, 128, 128, 128, 0, 128, 128, -1};

// One pass over the own instances of an object, skipping those that may not receive it.
template <typename Visit> void ForEachReceiving(CObject *object, uint64_t before, Visit &&visit) {
    // Only the object's own instances are visited. A child object's instances are reached through
    // the child's own entry in the list.
    for (SLinkedListNode<CInstance> *node = object->Instances().Head(); node != nullptr; node = node->next) {
        CInstance *instance = node->value;
        // stepMade later than the stamp taken when the pass began means the instance arrived
        // during the pass.
        if (instance->stepMade > before || instance->markedForDeletion != 0 || instance->deactivated != 0)
            continue;
        visit(instance);
    }
}

bool IsAsyncNumber(int number) {
    return (number >= 60 && number <= 64) || number == 67 || (number >= 69 && number <= 71);
}

// Unlike Event_DeliverAsync, the map is left alive after dispatch.
void DispatchHttp(int event, int32_t map, void *) {
    Async_Load = map;
    Event_DispatchAsync(event);
    Async_Load = -1;
}

} // namespace

// *owner is set before the null check, so a missing object yields a null owner. GetEventInherited
// may then replace it with the ancestor that defines the event.
CEvent *Event_Find(int objectIndex, int type, int number, const CObject **owner) {
    const CObject *object = Object_Data(objectIndex);
    if (owner != nullptr)
        *owner = object;
    if (object == nullptr)
        return nullptr;
    return object->GetEventInherited(type, number, owner);
}

void PerformEvent(CInstance *self, CInstance *other, int objectIndex, int type, int number) {
    // During a pending room change, only a persistent instance's Create gets through.
    if (Run_NewRoom != kRoomNone && !(type == kEventCreate && self != nullptr && self->persistent != 0))
        return;
    const CObject *owner = nullptr;
    CEvent *event = Event_Find(objectIndex, type, number, &owner);
    if (event == nullptr)
        return;
    // The counter is raised before the test, so the 33rd nested call fails. It is lowered again
    // there to keep the count balanced.
    if (++g_depth > kEventMaxDepth) {
        Error_Runtime("PerformEvent recursion depth failure - check for infinite loops, check objects for "
                      "parenting",
                      true);
        --g_depth;
        return;
    }
    {
        // The inner block ends CSavedEvent's lifetime right after Execute and before the depth
        // counter drops.
        CSavedEvent saved;
        // Event_Object is the defining object, which may be a parent, not the objectIndex that was
        // asked for.
        Event_Object = owner->Index();
        Event_Number = number;
        Event_Type = type;
        event->Execute(self, other);
    }
    --g_depth;
}

void PerformEvent_Instance(CInstance *self, CInstance *other, int type, int number) {
    if (self != nullptr)
        PerformEvent(self, other, self->objectIndex, type, number);
}

void PerformEvent_All(int type, int number) {
    // Each instance is both self and other.
    if (Run_NewRoom != kRoomNone || Run_Room == nullptr)
        return;
    for (CInstance *instance = Run_Room->active.head; instance != nullptr; instance = instance->next)
        if (instance->markedForDeletion == 0 && instance->deactivated == 0)
            PerformEvent(instance, instance, instance->objectIndex, type, number);
}

int Event_Depth() {
    return g_depth;
}

void Event_DispatchListed(int type, int number) {
    // Post-increment: before keeps the value from prior to the pass while the counter moves on, so
    // instances stamped later compare greater.
    uint64_t before = Run_StepStamp++;
    for (int32_t index : ObjectLists_Get(type, number)) {
        CObject *object = Object_Data(index);
        if (object == nullptr)
            continue;
        // The listed index, not the instance's own, is passed, so Event_Find resolves the event
        // through that object's parents.
        ForEachReceiving(object, before,
                         [&](CInstance *instance) { PerformEvent(instance, instance, index, type, number); });
    }
}

void Event_DispatchStep(int number) {
    Event_DispatchListed(kEventStep, number);
}

void Event_DispatchAsync(int number) {
    if (IsAsyncNumber(number))
        Event_DispatchListed(kEventOther, number);
}

void Event_DispatchMouse(int number, bool (*test)(CInstance *, void *), void *context) {
    for (int32_t index : ObjectLists_Get(kEventMouse, number)) {
        CObject *object = Object_Data(index);
        if (object == nullptr)
            continue;
        // A fresh stamp is taken per object. An instance created by an earlier object's event in
        // this call still receives the event from later listed objects.
        uint64_t before = Run_StepStamp++;
        ForEachReceiving(object, before, [&](CInstance *instance) {
            // A null test accepts every receiving instance.
            if (test == nullptr || test(instance, context))
                PerformEvent(instance, instance, index, kEventMouse, number);
        });
    }
}

void Event_DeliverAsync(int number, int32_t map) {
    const DS_OwnedMap owned = DS_Map_Own(map);
    Async_Load = map;
    // Numbers below 60 dispatch nothing, but the map is still destroyed below.
    if (number >= 60)
        Event_DispatchAsync(number);
    DS_Map_DestroyOwned(owned); // not a map a script made in its place
    Async_Load = -1;
}

void Event_AsyncStage() {
    // The platform's purchase and deferred-call queues never hold work here.
    Http_Poll();
    // Each finished request is dispatched through DispatchHttp, which sets async_load for its
    // event. The context is unused.
    Http_CompleteRequests(DispatchHttp, nullptr);
}

void ObjectLists_Rebuild() {
    // Frees the lists first, so a repeated rebuild does not append duplicates.
    ObjectLists_Free();
    for (int type = 0; type < kEventTypeCount; ++type) {
        // A type marked -1 runs no iterations. For type 2, kListedUpTo gives 12, so numbers 0 to
        // 12 are listed.
        for (int number = 0; number <= kListedUpTo[size_t(type)]; ++number) {
            std::vector<int32_t> &list = g_lists[size_t(type)][size_t(number)];
            // Ascending index order keeps each list sorted by object index.
            for (int index = 0; index < Object_Count; ++index) {
                const CObject *object = Object_Data(index);
                if (object != nullptr && object->HasEventInherited(type, number))
                    list.push_back(index);
            }
        }
    }
    // Both orders fold into one pair. If object 3 collides with 5 and 5 with 3, only {3, 5} is
    // kept. A self-collision gives {4, 4}.
    std::set<std::pair<int32_t, int32_t>> seen;
    for (int first = 0; first < Object_Count; ++first) {
        const CObject *object = Object_Data(first);
        if (object == nullptr)
            continue;
        for (int second = 0; second < Object_Count; ++second) {
            // The second object must exist as well.
            if (Object_Data(second) == nullptr ||
                object->GetEventInherited(kEventCollision, second) == nullptr)
                continue;
            std::pair<int32_t, int32_t> pair{std::min(first, second), std::max(first, second)};
            if (seen.insert(pair).second)
                g_collisionPairs.push_back(pair);
        }
    }
}

void ObjectLists_Free() {
    for (auto &type : g_lists)
        for (std::vector<int32_t> &list : type) {
            list.clear();
            list.shrink_to_fit();
        }
    g_collisionPairs.clear();
    g_collisionPairs.shrink_to_fit();
}

const std::vector<int32_t> &ObjectLists_Get(int type, int number) {
    static const std::vector<int32_t> kNone;
    // Numbers within range but past kListedUpTo return an empty vector from g_lists rather than
    // kNone.
    if (type < 0 || type >= kEventTypeCount || number < 0 || number >= kEventListNumbers)
        return kNone;
    return g_lists[size_t(type)][size_t(number)];
}

const std::vector<std::pair<int32_t, int32_t>> &ObjectLists_CollisionPairs() {
    return g_collisionPairs;
}
