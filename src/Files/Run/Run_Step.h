// One game step: the stages in their fixed order, the list upkeep after each, and the early end
// when a stage asks for a room change.
#pragma once

#include <cstdint>

class CPhysicsWorld;

// The stages that belong to subsystems above the runner. Each installs its entry at start-up;
// an empty entry skips the stage.
struct StepHooks {
    void (*queuedLoad)() = nullptr;  // a queued game load carried out
    void (*inputUpdate)() = nullptr; // includes the platform-service tick
    bool (*frozen)() = nullptr;      // freeze-while-inactive and the window is not active
    void (*networkTick)() = nullptr;
    void (*keyboard)() = nullptr;
    void (*joystick)() = nullptr;
    void (*mouse)() = nullptr;
    // Steps the room's physics world; anyWithPath tells whether an instance follows a path.
    void (*physicsStep)(CPhysicsWorld *world, int roomSpeed, bool anyWithPath) = nullptr;
    void (*particles)() = nullptr;
    void (*debugRefresh)() = nullptr;
};
extern StepHooks Step_Hooks;

extern int64_t Step_PreviousTime; // microseconds
extern int Step_Running;          // steps under way (nested through the debugger's single step)
extern int64_t Step_Delta;        // delta_time

void Run_Step();
// Object and depth changes, then the activation changes.
void Step_ListUpkeep();
