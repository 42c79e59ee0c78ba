// One game step.
#include "Files/Run/Run_Step.h"

#include "Files/Run/Run_Profiler.h"

#include "Files/Base/Timing.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Instance_Services.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Event_Dispatch.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Pending.h"
#include "Files/Timeline/TimeLine_Main.h"

#include <cmath>

// Filled in by the subsystems at start-up, and read through Call or a null check.
StepHooks Step_Hooks;
// Start time of the previous step, kept so the next step can take the difference into Step_Delta.
int64_t Step_PreviousTime = 0;
int64_t Step_Delta = 0;
// Run_Step's local guard lowers this again on every return path, early ones included.
int Step_Running = 0;

namespace {

// Other-event numbers raised in this file: Animation End from Animate, End of Path from Motion.
constexpr int kOtherAnimationEnd = 7;
constexpr int kOtherEndOfPath = 8;

// What Animate saw across the active instances, so UpdateStages can skip the timeline pass and
// tell the physics hook whether any path is followed.
struct AnimationNotes {
    bool anyTimeline = false;
    bool anyPath = false;
};

// A room change is queued whenever Run_NewRoom holds anything but kRoomNone, and every stage check
// ends the step on it.
bool Pending() {
    return Run_NewRoom != kRoomNone;
}

AnimationNotes Animate() {
    AnimationNotes notes;
    for (CInstance *instance = Run_Room->active.head; instance != nullptr;) {
        CInstance *next = instance->next; // Animation End may file instances anew
        instance->xprevious = instance->x;
        instance->yprevious = instance->y;
        if (InstanceExtra *e = instance->extra)
            e->pathPositionPrevious = e->pathPosition;
        instance->imageIndex += instance->imageSpeed;
        int count = instance->GetImageNumber();
        if (std::trunc(instance->imageIndex) >= float(count)) {
            instance->imageIndex -= float(count);
            PerformEvent_Instance(instance, instance, kEventOther, kOtherAnimationEnd);
        } else if (instance->imageIndex < 0) {
            instance->imageIndex += float(count);
            PerformEvent_Instance(instance, instance, kEventOther, kOtherAnimationEnd);
        }
        // One instance with a running timeline, or with a path index of 0 or more, sets the flag
        // for the whole room.
        notes.anyTimeline |= instance->Extra().timelineRunning != 0;
        notes.anyPath |= instance->Extra().pathIndex >= 0;
        instance = next;
    }
    return notes;
}

// An instance takes part in a pass only when its stepMade stamp is no later than the pass's
// cut-off and it is neither marked for deletion nor deactivated. Instances stamped after the
// cut-off wait for a later pass.
bool Receives(const CInstance *instance, uint64_t before) {
    return instance->stepMade <= before && instance->markedForDeletion == 0 && instance->deactivated == 0;
}

void Timelines() {
    // The post-increment gives this pass the current stamp as its cut-off and moves the counter
    // on, so each pass gets its own cut-off.
    uint64_t before = Run_StepStamp++;
    for (CInstance *instance = Run_Room->active.head; instance != nullptr;) {
        CInstance *next = instance->next;
        if (Receives(instance, before) && instance->Extra().timelineRunning != 0)
            TimeLine_Advance(instance, instance->extra->timelineIndex, instance->extra->timelinePosition,
                             instance->extra->timelineSpeed, instance->extra->timelineLoop != 0);
        instance = next;
    }
}

// Alarms run in number order, over the objects listed for that alarm only. A negative alarm is
// off; any other is decremented and fires on reaching 0. Example: an alarm set to 3 fires on the
// third pass, and one left at 0 drops to -1 without firing.
void Alarms() {
    uint64_t before = Run_StepStamp++;
    for (int number = 0; number < kAlarmCount; ++number) {
        for (int32_t index : ObjectLists_Get(kEventAlarm, number)) {
            CObject *object = Object_Data(index);
            if (object == nullptr)
                continue;
            for (auto *node = object->Instances().Head(); node != nullptr;) {
                CInstance *instance = node->value;
                // The next node is taken before the alarm event runs, because that event may
                // refile instances.
                node = node->next;
                if (!Receives(instance, before) || instance->Extra().alarm[number] < 0)
                    continue;
                if (--instance->extra->alarm[number] == 0)
                    PerformEvent(instance, instance, index, kEventAlarm, number);
            }
        }
    }
}

// True when the room's physics world moved the instances instead.
bool Motion(bool anyPath) {
    // With a physics world, the hook (if installed) moves the instances. True is returned even
    // without a hook, so the move loop below and the collision pass in UpdateStages are both
    // skipped.
    if (Run_Room->world != nullptr) {
        if (Step_Hooks.physicsStep != nullptr)
            Step_Hooks.physicsStep(Run_Room->world, Run_Room->speed, anyPath);
        return true;
    }
    uint64_t before = Run_StepStamp++;
    for (CInstance *instance = Run_Room->active.head; instance != nullptr;) {
        CInstance *next = instance->next;
        // Friction and gravity change the speeds first, then the path advances, then the speed is
        // added to the position. End of Path runs only when AdvancePath reports it and the
        // instance predates the cut-off.
        instance->ApplyFrictionGravity();
        if (instance->AdvancePath() && instance->stepMade <= before)
            PerformEvent_Instance(instance, instance, kEventOther, kOtherEndOfPath);
        instance->SetPosition(instance->x + instance->hspeed, instance->y + instance->vspeed);
        instance = next;
    }
    return false;
}

// The Other events that compare an instance with the room or a view: without a sprite or mask
// its point, else its bounding box.
struct Area {
    float left, top, right, bottom;
};

// True when the sprite index names a sprite, or failing that a non-negative mask index does. Only
// then do the Other checks use the bounding box instead of the point.
bool HasShape(CInstance *instance) {
    SpriteInfo info;
    ISpriteServices &sprites = Instance_Sprites();
    if (sprites.GetSprite(instance->spriteIndex, info) ||
        (instance->maskIndex >= 0 && sprites.GetSprite(instance->maskIndex, info)))
        return true;
    return false;
}

// Recomputes the box only when it is flagged dirty, then turns its edges into floats for
// comparison with room and view areas.
Area BoxOf(CInstance *instance) {
    if (instance->bboxDirty != 0)
        instance->Compute_BoundingBox();
    return {float(instance->bboxLeft), float(instance->bboxTop), float(instance->bboxRight),
            float(instance->bboxBottom)};
}

bool PointInside(const CInstance *instance, const Area &area) {
    return instance->x >= area.left && instance->x <= area.right && instance->y >= area.top &&
           instance->y <= area.bottom;
}

// Edges count: a box whose right edge equals the area's left edge still overlaps.
bool Overlaps(const Area &box, const Area &area) {
    return box.right >= area.left && box.left <= area.right && box.bottom >= area.top &&
           box.top <= area.bottom;
}

// Full containment with edges included; the boundary events fire when this fails.
bool Within(const Area &box, const Area &area) {
    return box.left >= area.left && box.right <= area.right && box.top >= area.top &&
           box.bottom <= area.bottom;
}

// One pass over the instances of the objects that have Other event `number`.
template <typename Visit> void ForOther(int number, Visit &&visit) {
    uint64_t before = Run_StepStamp++;
    for (int32_t index : ObjectLists_Get(kEventOther, number)) {
        CObject *object = Object_Data(index);
        if (object == nullptr)
            continue;
        for (auto *node = object->Instances().Head(); node != nullptr;) {
            CInstance *instance = node->value;
            node = node->next;
            if (Receives(instance, before))
                visit(instance, index);
        }
    }
}

constexpr int kOtherOutsideRoom = 0;
constexpr int kOtherIntersectBoundary = 1;
constexpr int kOtherOutsideView = 40;
constexpr int kOtherBoundaryView = 50;

// Outside Room fires once when an instance leaves and re-arms when it is back inside. Intersect
// Boundary fires on every pass where the box is not wholly inside. With views on, each visible
// view v adds events 40+v and 50+v; for example, view 2 uses 42 and 52.
void OtherEvents() {
    auto perform = [](CInstance *instance, int index, int number) {
        PerformEvent(instance, instance, index, kEventOther, number);
    };
    auto roomArea = [] { return Area{0, 0, float(Run_Room->width), float(Run_Room->height)}; };
    ForOther(kOtherOutsideRoom, [&](CInstance *instance, int index) {
        Area room = roomArea();
        bool inside = HasShape(instance) ? Overlaps(BoxOf(instance), room) : PointInside(instance, room);
        // outsideReported latches the event so it is not repeated while the instance stays out.
        if (inside) {
            instance->outsideReported = 0;
        } else if (instance->outsideReported == 0) {
            perform(instance, index, kOtherOutsideRoom);
            instance->outsideReported = 1;
        }
    });
    ForOther(kOtherIntersectBoundary, [&](CInstance *instance, int index) {
        Area room = roomArea();
        bool inside = HasShape(instance) ? Within(BoxOf(instance), room) : PointInside(instance, room);
        if (!inside)
            perform(instance, index, kOtherIntersectBoundary);
    });
    if (!Run_Room->viewsEnabled)
        return;
    for (int v = 0; v < kRoomViewCount; ++v) {
        if (Run_Room == nullptr || !Run_Room->views[size_t(v)].visible)
            continue;
        const RoomView &view = Run_Room->views[size_t(v)];
        // For example, a 320 by 240 view at 100,50 covers x 100 to 420 and y 50 to 290.
        Area area{float(view.xview), float(view.yview), float(view.xview + view.wview),
                  float(view.yview + view.hview)};
        ForOther(kOtherOutsideView + v, [&](CInstance *instance, int index) {
            bool inside = HasShape(instance) ? Overlaps(BoxOf(instance), area) : PointInside(instance, area);
            if (!inside)
                perform(instance, index, kOtherOutsideView + v);
        });
        ForOther(kOtherBoundaryView + v, [&](CInstance *instance, int index) {
            bool inside = HasShape(instance) ? Within(BoxOf(instance), area) : PointInside(instance, area);
            if (!inside)
                perform(instance, index, kOtherBoundaryView + v);
        });
    }
}

// Undoes this step's move: the previous position, plus the path position saved by Animate when
// extra data exists.
void StepBack(CInstance *instance) {
    instance->SetPosition(instance->xprevious, instance->yprevious);
    if (InstanceExtra *e = instance->extra)
        e->pathPosition = e->pathPositionPrevious;
}

// If either instance is solid, both are put back before the two collision events, each naming the
// other. Afterwards both take their path and speed move again, and if they still collide both are
// put back once more.
void Collide(CInstance *a, CInstance *b) {
    bool solid = a->solid != 0 || b->solid != 0;
    if (solid) {
        StepBack(a);
        StepBack(b);
    }
    PerformEvent(a, b, a->objectIndex, kEventCollision, b->objectIndex);
    PerformEvent(b, a, b->objectIndex, kEventCollision, a->objectIndex);
    if (!solid)
        return;
    for (CInstance *instance : {a, b}) {
        instance->AdvancePath();
        instance->SetPosition(instance->x + instance->hspeed, instance->y + instance->vspeed);
    }
    if (a->CollisionInstance(b, true)) {
        StepBack(a);
        StepBack(b);
    }
}

void Collisions() {
    for (const auto &[first, second] : ObjectLists_CollisionPairs()) {
        // The cut-off is taken per object pair, so instances made during one pair's events sit out
        // only the pairs that follow in this step.
        uint64_t before = Run_StepStamp++;
        CObject *a = Object_Data(first);
        CObject *b = Object_Data(second);
        if (a == nullptr || b == nullptr)
            continue;
        for (auto *i = a->Instances().Head(); i != nullptr; i = i->next) {
            if (!Receives(i->value, before))
                continue;
            for (auto *j = b->Instances().Head(); j != nullptr; j = j->next) {
                // i is checked again because a collision event run against an earlier j may have
                // deleted or deactivated it. The pointer test stops an instance colliding with
                // itself when both objects are the same.
                if (!Receives(j->value, before) || !Receives(i->value, before) || i->value == j->value)
                    continue;
                if (i->value->CollisionInstance(j->value, true))
                    Collide(i->value, j->value);
            }
        }
    }
}

void Call(void (*hook)()) {
    if (hook != nullptr)
        hook();
}

// The upkeep after a stage; true when the step must end.
bool Settle() {
    // Runs after every stage so that changes made by that stage's events are in the lists before
    // the next stage walks them.
    Step_ListUpkeep();
    return Pending() || Run_Room == nullptr;
}

} // namespace

// Does nothing without a room. Object and depth changes go to the active list first. The
// activation update runs only when changes are queued, and clearing the queue afterwards stops the
// next upkeep redoing them.
void Step_ListUpkeep() {
    if (Run_Room == nullptr)
        return;
    Instance_ApplyChanges(Run_Room->active);
    if (!ActivationChangeList.empty()) {
        Run_Room->UpdateActivation();
        ActivationList_Clear();
    }
}

namespace {

// The stages between Begin Step and the particles; false when one ended the step early.
bool UpdateStages() {
    // Animate runs before the first dispatch so the previous positions and wrapped image indexes
    // hold for every later stage.
    AnimationNotes notes = Animate();
    Event_DispatchStep(1);
    if (Settle())
        return false;
    Call(Step_Hooks.networkTick);
    if (Settle())
        return false;
    // The timeline pass is skipped entirely when Animate found no running timeline.
    if (notes.anyTimeline) {
        Timelines();
        if (Settle())
            return false;
    }
    Alarms();
    if (Settle())
        return false;
    // Keyboard, joystick and mouse run in that order, each followed by its own upkeep and check.
    for (void (*input)() : {Step_Hooks.keyboard, Step_Hooks.joystick, Step_Hooks.mouse}) {
        Call(input);
        if (Settle())
            return false;
    }
    Event_DispatchStep(0);
    if (Settle())
        return false;
    // The result is kept so the collision pass can be skipped when the physics world moved the
    // instances.
    bool physics = Motion(notes.anyPath);
    if (Settle())
        return false;
    OtherEvents();
    if (Settle())
        return false;
    Event_AsyncStage();
    if (Settle())
        return false;
    if (!physics) {
        Collisions();
        if (Settle())
            return false;
    }
    Event_DispatchStep(2);
    if (Settle())
        return false;
    Call(Step_Hooks.particles);
    return true;
}

// A profiler marker around a block of the step.
class CProfilerSection {
public:
    // The push here and the pop in the destructor pair up on every exit from the block, early
    // returns included. Copying is deleted so one section cannot pop twice.
    CProfilerSection(uint32_t colour, const char *name) { Profiler_Push(colour, name); }
    ~CProfilerSection() { Profiler_Pop(); }
    CProfilerSection(const CProfilerSection &) = delete;
    CProfilerSection &operator=(const CProfilerSection &) = delete;
};

} // namespace

void Run_Step() {
    ++Step_Running;
    struct Leave {
        ~Leave() { --Step_Running; }
    } leave;
    int64_t now = Timing_Time();
    // Example in microseconds: previous start 1000000 and now 1016667 give a Step_Delta of 16667.
    Step_Delta = now - Step_PreviousTime;
    Step_PreviousTime = now;
    // The queued load runs before input and the stages, so the step proceeds on the loaded state.
    Call(Step_Hooks.queuedLoad);
    {
        CProfilerSection section(0xff00ff00u, "IO&Bivo");
        Call(Step_Hooks.inputUpdate);
    }
    // A frozen game leaves here after the time and input updates, so Step_Delta is still measured
    // but no stage runs and Run_StepCount stays as it was.
    if (Step_Hooks.frozen != nullptr && Step_Hooks.frozen())
        return;
    if (Run_Room == nullptr)
        return;
    {
        CProfilerSection section(0xff0000ffu, "Update");
        // An early end, from a room change or a lost room, skips drawing, scrolling and the step
        // count.
        if (!UpdateStages())
            return;
    }
    {
        CProfilerSection section(0xff00ffffu, "Draw");
        Run_Room->RemoveDeleted();
        if (Run_DrawEventEnabled != 0 && Run_Hooks.drawRoom != nullptr) {
            Run_Hooks.drawRoom();
            // Draw events can change the lists, so upkeep follows only when drawing took place.
            Step_ListUpkeep();
        }
    }
    // The per-step routine over the scrambled strings is left out.
    CProfilerSection section(0xff008080u, "Scroll");
    Run_Room->ScrollBackgrounds();
    Step_ListUpkeep();
    // Only steps that reach the end are counted.
    ++Run_StepCount;
    Call(Step_Hooks.debugRefresh);
}
