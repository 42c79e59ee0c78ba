// One game step.
#include "Files/Run/Run_Step.h"

#include "Files/Base/Timing.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Event_Dispatch.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Pending.h"
#include "Files/Timeline/TimeLine_Main.h"

#include <cmath>

StepHooks Step_Hooks;
int64_t Step_PreviousTime = 0;
int64_t Step_Delta = 0;

namespace {

constexpr int kOtherAnimationEnd = 7;
constexpr int kOtherEndOfPath = 8;

struct AnimationNotes {
    bool anyTimeline = false;
    bool anyPath = false;
};

bool Pending() {
    return Run_NewRoom != kRoomNone;
}

AnimationNotes Animate() {
    AnimationNotes notes;
    for (CInstance *instance = Run_Room->active.head; instance != nullptr;) {
        CInstance *next = instance->next; // Animation End may file instances anew
        instance->xprevious = instance->x;
        instance->yprevious = instance->y;
        instance->pathPositionPrevious = instance->pathPosition;
        instance->imageIndex += instance->imageSpeed;
        int count = Step_Hooks.imageCount != nullptr ? Step_Hooks.imageCount(instance->spriteIndex) : 0;
        if (std::trunc(instance->imageIndex) >= float(count)) {
            instance->imageIndex -= float(count);
            PerformEvent_Instance(instance, instance, kEventOther, kOtherAnimationEnd);
        } else if (instance->imageIndex < 0) {
            instance->imageIndex += float(count);
            PerformEvent_Instance(instance, instance, kEventOther, kOtherAnimationEnd);
        }
        notes.anyTimeline |= instance->timelineRunning != 0;
        notes.anyPath |= instance->pathIndex >= 0;
        instance = next;
    }
    return notes;
}

bool Receives(const CInstance *instance, uint64_t before) {
    return instance->stepMade <= before && instance->markedForDeletion == 0 && instance->deactivated == 0;
}

void Timelines() {
    uint64_t before = Run_StepStamp++;
    for (CInstance *instance = Run_Room->active.head; instance != nullptr;) {
        CInstance *next = instance->next;
        if (Receives(instance, before) && instance->timelineRunning != 0)
            TimeLine_Advance(instance, instance->timelineIndex, instance->timelinePosition,
                             instance->timelineSpeed, instance->timelineLoop != 0);
        instance = next;
    }
}

void Alarms() {
    uint64_t before = Run_StepStamp++;
    for (int number = 0; number < kAlarmCount; ++number) {
        for (int32_t index : ObjectLists_Get(kEventAlarm, number)) {
            CObject *object = Object_Data(index);
            if (object == nullptr)
                continue;
            for (auto *node = object->Instances().Head(); node != nullptr;) {
                CInstance *instance = node->value;
                node = node->next;
                if (!Receives(instance, before) || instance->alarm[number] < 0)
                    continue;
                if (--instance->alarm[number] == 0)
                    PerformEvent(instance, instance, index, kEventAlarm, number);
            }
        }
    }
}

// True when the room's physics world moved the instances instead.
bool Motion(bool anyPath) {
    if (Run_Room->world != nullptr) {
        if (Step_Hooks.physicsStep != nullptr)
            Step_Hooks.physicsStep(Run_Room->world, Run_Room->speed, anyPath);
        return true;
    }
    uint64_t before = Run_StepStamp++;
    for (CInstance *instance = Run_Room->active.head; instance != nullptr;) {
        CInstance *next = instance->next;
        instance->ApplyFrictionGravity();
        if (instance->AdvancePath() && instance->stepMade <= before)
            PerformEvent_Instance(instance, instance, kEventOther, kOtherEndOfPath);
        instance->SetPosition(instance->x + instance->hspeed, instance->y + instance->vspeed);
        instance = next;
    }
    return false;
}

void Call(void (*hook)()) {
    if (hook != nullptr)
        hook();
}

// The upkeep after a stage; true when the step must end.
bool Settle() {
    Step_ListUpkeep();
    return Pending() || Run_Room == nullptr;
}

} // namespace

void Step_ListUpkeep() {
    if (Run_Room == nullptr)
        return;
    Instance_ApplyChanges(Run_Room->active);
    Run_Room->UpdateActivation();
}

void Run_Step() {
    int64_t now = Timing_Time();
    Step_Delta = now - Step_PreviousTime;
    Step_PreviousTime = now;
    Call(Step_Hooks.queuedLoad);
    Call(Step_Hooks.inputUpdate);
    if (Step_Hooks.frozen != nullptr && Step_Hooks.frozen())
        return;
    if (Run_Room == nullptr)
        return;

    AnimationNotes notes = Animate();
    Event_DispatchStep(1);
    if (Settle())
        return;
    Call(Step_Hooks.networkTick);
    if (Settle())
        return;
    if (notes.anyTimeline) {
        Timelines();
        if (Settle())
            return;
    }
    Alarms();
    if (Settle())
        return;
    for (void (*input)() : {Step_Hooks.keyboard, Step_Hooks.joystick, Step_Hooks.mouse}) {
        Call(input);
        if (Settle())
            return;
    }
    Event_DispatchStep(0);
    if (Settle())
        return;
    bool physics = Motion(notes.anyPath);
    if (Settle())
        return;
    Call(Step_Hooks.otherEvents);
    if (Settle())
        return;
    Event_AsyncStage();
    if (Settle())
        return;
    if (!physics) {
        Call(Step_Hooks.collisions);
        if (Settle())
            return;
    }
    Event_DispatchStep(2);
    if (Settle())
        return;
    Call(Step_Hooks.particles);

    Run_Room->RemoveDeleted();
    if (Run_DrawEventEnabled != 0 && Run_Hooks.drawRoom != nullptr) {
        Run_Hooks.drawRoom();
        Step_ListUpkeep();
    }
    // The per-step routine over the scrambled strings is left out.
    Run_Room->ScrollBackgrounds();
    Step_ListUpkeep();
    ++Run_StepCount;
    Call(Step_Hooks.debugRefresh);
}
