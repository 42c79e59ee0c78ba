// The engine routines behind the motion, instance, collision and room-change builtins, also
// called by the action builtins and by compiled game code: free tests and moves, searches over
// the instances a target names, creating, changing, destroying, (de)activating, and the room
// change requests.
#pragma once

#include "Files/Object/Instance_Class.h"
#include "Files/Variable/Variable_Main.h"

#include <cstdint>

// Targets: an instance id from kFirstInstanceId up, any other non-negative value an object
// index; kTargetAll and kFirstInstanceId come with the variables.
constexpr int kTargetSelf = -1;
constexpr int kTargetOther = -2;
constexpr int kTargetNoone = -4; // the result that means no instance

// Present, not marked deleted and not deactivated.
inline bool Instance_IsLive(const CInstance *instance) {
    return instance != nullptr && instance->markedForDeletion == 0 && instance->deactivated == 0;
}

// What the motion routines need of graphics; installed at start-up, nothing without them.
struct MotionHooks {
    // Draw_RectangleColour: a rectangle with four corner colours, filled unless outline.
    void (*drawRectangleColour)(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                                uint32_t c4, bool outline) = nullptr;
    bool (*transitionDefine)(int kind, const char *scriptName) = nullptr;
    bool (*transitionExists)(int kind) = nullptr;
};
extern MotionHooks Motion_Hooks;

// Motion_Place.cpp: free tests, moves and distances.
bool Instance_Place_Free(CInstance *instance, float x, float y); // no solid instance met there
bool Instance_PlaceEmpty(CInstance *instance, float x, float y); // no instance met there
// The first live instance of the target (-3, an id or an object) met by the instance at (x, y).
CInstance *Instance_PlaceMeeting(CInstance *instance, float x, float y, int target);
void Instance_MoveContact(CInstance *instance, float direction, float maximum, bool all);
void Instance_MoveOutside(CInstance *instance, float direction, float maximum, bool all);
void Instance_MoveBounce(CInstance *instance, bool advanced, bool all);
void Instance_MoveSnap(CInstance *instance, float hsnap, float vsnap);
bool Instance_PlaceSnapped(const CInstance *instance, float hsnap, float vsnap);
void Instance_MoveTowardsPoint(CInstance *instance, float x, float y, float speed);
void Instance_MoveRandom(CInstance *instance, int hsnap, int vsnap);
void Instance_MoveWrap(CInstance *instance, bool horizontal, bool vertical, float margin);
void Instance_Wrap(CInstance *instance, bool horizontal, bool vertical); // the wrap action
double Instance_DistanceToPoint(CInstance *instance, float x, float y);
double Instance_DistanceBetween(CInstance *a, CInstance *b);
double Instance_DistanceToObject(CInstance *self, CInstance *other, int target);

// Motion_Search.cpp: searches over the live instances a target names, in list order.
enum class CollisionShape { Point, Rectangle, Ellipse, Line };
CInstance *Instance_CollisionSearch(CInstance *self, CollisionShape shape, float x1, float y1, float x2,
                                    float y2, int target, bool precise, bool notme);
CInstance *Instance_FindNth(int target, int n);
CInstance *Instance_Nearest(float x, float y, int target, bool furthest);
int Instance_Number(int target);
bool Instance_TargetExists(CInstance *self, CInstance *other, int target);
bool Instance_PendingActivationOfObject(int object);
// Walks the live instances of -3 or an object index (and an id's instance) in list order until
// visit answers true; that instance, or null.
CInstance *Target_First(int target, bool (*visit)(CInstance *instance, void *context), void *context);

// Motion_Instance.cpp: making, changing and destroying instances, and (de)activation.
CInstance *Instance_Create(int object, float x, float y);
int Instance_CreateAndGetId(int object, float x, float y); // the id, or -1
CInstance *Instance_Copy(CInstance *self, bool performCreate);
void Instance_Destroy(CInstance *instance);
void Instance_DestroyFromCode(CInstance *instance);
void Instance_Change(CInstance *instance, int object, bool performEvents);
void Instance_SetSprite(CInstance *instance, int sprite);
void Instance_PositionDestroy(float x, float y);
void Instance_PositionChange(float x, float y, int object, bool performEvents);

struct ActivationRegionState {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    bool inside = false;
};
extern ActivationRegionState ActivationRegion;
void Instance_Deactivate(CInstance *instance);
void Instance_Activate(CInstance *instance);
void Instance_DeactivateAll(CInstance *self, bool notme);
void Instance_DeactivateObject(CInstance *self, CInstance *other, int target);
void Instance_DeactivateRegion(CInstance *self, float left, float top, float width, float height, bool inside,
                               bool notme);
void Instance_ActivateAll();
void Instance_ActivateObject(CInstance *self, CInstance *other, int target);
void Instance_ActivateRegion(float left, float top, float width, float height, bool inside);

// Motion_Room.cpp: requests the main loop acts on after the step.
void Room_Goto(int room);
void Room_Restart();
void Room_GotoPrevious();
void Room_GotoNext();
void Room_GotoNextFromCode();
int Room_PreviousOf(int room); // -1 for no room or the first
int Room_NextOf(int room);     // -1 for no room or the last
void Game_End();
void Game_Restart();
// The text followed by the number in decimal, in one buffer that the next call overwrites.
const char *Run_MessageWithNumber(const char *text, int64_t number);
