// A room of objects and instances with a physics world, for the physics tests.
#pragma once

#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/Physics_Fixture.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Physics/Physics_Object.h"
#include "Files/Physics/Physics_World.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Builds a fresh object, instance and physics state for each test and takes it down in reverse
// order. SetUp installs runner hooks whose lambdas capture nothing and reach test state only
// through the static pairs, activeList, events and duringEvent. A test therefore steers collisions
// and watches events by filling or reading those statics. TearDown removes the instances before
// the world is reset, then empties the hooks and shuts the subsystems down in the opposite order
// from SetUp.
class PhysicsTest : public ::testing::Test {
protected:
    // The collisionPairs hook returns a span over this vector, so pairs a test adds after SetUp
    // are seen the next time the hook is called.
    static inline std::vector<std::pair<int32_t, int32_t>> pairs;
    // Points at the fixture's own list after SetUp; a derived fixture may repoint it at a room's
    // list before the hook is used.
    static inline CActiveList *activeList = nullptr;
    // One record is appended for each performEvent call, in call order.
    struct Event {
        CInstance *self;
        CInstance *other;
        int type;
        int number;
    };
    static inline std::vector<Event> events;
    static inline std::function<void(CInstance *self)> duringEvent; // runs inside each event

    void SetUp() override {
        Object_Init();
        Instance_Init();
        Physics_Init();
        pairs.clear();
        events.clear();
        activeList = &active;
        PhysicsRunnerHooks hooks;
        hooks.collisionPairs = [] { return std::span<const std::pair<int32_t, int32_t>>(pairs); };
        hooks.activeList = [] { return activeList; };
        hooks.performEvent = [](CInstance *self, CInstance *other, int type, int number) {
            events.push_back({self, other, type, number});
            if (duringEvent)
                duringEvent(self);
        };
        Physics_SetRunnerHooks(hooks);
        Error_ShowErrors = 0;
        // Scale 0.1 and speed 60, with gravity zeroed, so bodies stay still unless a test moves
        // them.
        world = std::make_unique<CPhysicsWorld>(0.1f, 60);
        world->SetGravity(0, 0);
    }
    void TearDown() override {
        // Each instance is removed while the world is still alive, before world.reset below.
        for (auto &instance : instances)
            instance->Remove();
        instances.clear();
        // Cleared so a lambda that captured a finished test's locals is never called again.
        duringEvent = nullptr;
        world.reset();
        // Empty hooks, so no later code reaches this test's statics.
        Physics_SetRunnerHooks({});
        Physics_Shutdown();
        Instance_Shutdown();
        Object_Free();
        Error_ShowErrors = 1;
        GameQuitting = 0;
    }

    int MakeObject(int parent = -1) {
        int index = Object_Add();
        Object_Data(index)->SetParentIndex(parent);
        return index;
    }
    CInstance *MakeInstance(float x, float y, int object) {
        // Ids count up from 100001, one for each instance made here, so they never repeat within a
        // test.
        instances.push_back(std::make_unique<CInstance>(x, y, 100001 + int(instances.size()), object, false));
        return instances.back().get();
    }
    // A fixture of the given shape: a box of half size (1, 1) metres unless told otherwise.
    CPhysicsFixture *Box(float density, float half = 1) {
        CPhysicsFixture *fixture = Physics_CreateFixture();
        fixture->SetBoxShape(half, half);
        fixture->SetDensity(density);
        return fixture;
    }
    // Gives "" when no error has been recorded.
    std::string LastError() const { return LastErrorText != nullptr ? LastErrorText : ""; }
    // Frees the stored message and also resets GameQuitting, which a reported error can set.
    void ClearError() {
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
        GameQuitting = 0;
    }

    CActiveList active;
    std::unique_ptr<CPhysicsWorld> world;
    std::vector<std::unique_ptr<CInstance>> instances;
};
