// Event dispatch: finding an object's event through its parents, performing it for an instance,
// the per-event object lists the step walks, and asynchronous results delivered as events.
// Plain functions, so that the builtin library and the dialogs can call them directly.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class CEvent;
class CInstance;
class CObject;

constexpr int kEventCreate = 0;
constexpr int kEventDestroy = 1;
constexpr int kEventAlarm = 2;
constexpr int kEventStep = 3;
constexpr int kEventKeyboard = 5;
constexpr int kEventMouse = 6;
constexpr int kEventOther = 7;
constexpr int kEventDraw = 8;
constexpr int kEventKeyPress = 9;
constexpr int kEventKeyRelease = 10;
constexpr int kEventListNumbers = 256; // numbers 0 to 255 per type
constexpr int kEventMaxDepth = 32;     // PerformEvent calls in progress at most

// async_load: the ds_map of the asynchronous event being dispatched, else -1.
extern int32_t Async_Load;

// The event to run for an object, or null; *owner (may be null) gets the object defining it.
CEvent *Event_Find(int objectIndex, int type, int number, const CObject **owner = nullptr);
// Nothing while a room change is pending, except a persistent instance's Create.
void PerformEvent(CInstance *self, CInstance *other, int objectIndex, int type, int number);
void PerformEvent_Instance(CInstance *self, CInstance *other, int type, int number); // self's object
// Every active instance of the current room, in list order; no pass counter.
void PerformEvent_All(int type, int number);
int Event_Depth(); // PerformEvent calls in progress

// Passes over the instances of the listed objects, object index then creation order. An instance
// made during the pass, marked deleted or deactivated does not receive it.
void Event_DispatchStep(int number);
// One pass over the objects listed for any event (the keyboard stages use it).
void Event_DispatchListed(int type, int number);
// Other events 60 to 64, 67, 69, 70 and 71; any other number is ignored.
void Event_DispatchAsync(int number);
// Mouse events; the pass counter moves once per listed object. With a test, only the instances
// it accepts (the under-the-mouse events).
void Event_DispatchMouse(int number, bool (*test)(CInstance *instance, void *context) = nullptr,
                         void *context = nullptr);

// Delivers an asynchronous result: async_load is the map while Other event `number` (60 or more)
// is dispatched; the map (when >= 0) is destroyed afterwards either way.
void Event_DeliverAsync(int number, int32_t map);
// The step's asynchronous stage: HTTP requests polled and completed, their events delivered.
void Event_AsyncStage();

// The per-event object lists: object indices in index order.
void ObjectLists_Rebuild();
void ObjectLists_Free();
const std::vector<int32_t> &ObjectLists_Get(int type, int number); // empty outside the lists
// Unordered pairs of objects, smaller first, whose first object has a collision with the second.
const std::vector<std::pair<int32_t, int32_t>> &ObjectLists_CollisionPairs();
