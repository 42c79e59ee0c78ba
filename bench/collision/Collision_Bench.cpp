// 10,000 moving instances, each asking place_meeting and instance_place once per step through
// the builtins, against the same questions answered by walking the lists (what a plain scan of
// every instance costs).
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Motion.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Instance_Services.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kCount = 10000;
constexpr int kObjects = 4;
constexpr int kRoomSize = 2560; // about one instance in every 26 x 26 pixels

using Clock = std::chrono::steady_clock;

// Sprite services that know only sprite 0: a 16 × 16 image with one frame and a bounding box from
// 0 to 15 on both axes. Any other index is reported as missing.
class BoxSprites : public ISpriteServices {
public:
    bool GetSprite(int index, SpriteInfo &out) override {
        if (index != 0)
            return false;
        out = SpriteInfo();
        out.bboxRight = 15;
        out.bboxBottom = 15;
        out.width = 16;
        out.height = 16;
        out.frames = 1;
        return true;
    }
};

// One room of kCount instances spread over kObjects objects, all using sprite 0, built afresh for
// each benchmark.
struct World {
    BoxSprites sprites;
    std::unique_ptr<CRoom> room;
    std::vector<CInstance *> instances;
    int placeMeeting = -1, instancePlace = -1;

    World() {
        int id;
        // Builtins are registered only when place_meeting is not yet known, because a World is
        // built once for each benchmark.
        if (!Function_FindId("place_meeting", &id))
            Motion_RegisterBuiltins();
        Function_FindId("place_meeting", &placeMeeting);
        Function_FindId("instance_place", &instancePlace);
        Object_Init();
        for (int n = 0; n < kObjects; ++n) {
            CObject *object = Object_Data(Object_Add());
            object->SetSpriteIndex(0);
            object->SetDepth(n);
        }
        Instance_Init();
        Instance_LastId = 100000;
        Instance_SetSpriteServices(&sprites);
        room = std::make_unique<CRoom>();
        room->width = room->height = kRoomSize;
        Run_Room = room.get();
        // A fixed seed gives every World the same layout and speeds. The first steps of the two
        // benchmarks therefore ask the same questions, and their hit counts can be compared.
        std::mt19937 random(2101988);
        std::uniform_real_distribution<float> at(0, kRoomSize), speed(-2, 2);
        for (int i = 0; i < kCount; ++i) {
            // Objects are assigned round-robin by i % kObjects, at uniform positions, with speeds
            // in [-2, 2) on each axis.
            CInstance *c = room->AddInstance(at(random), at(random), i % kObjects);
            c->SetHSpeed(speed(random));
            c->SetVSpeed(speed(random));
            instances.push_back(c);
        }
    }
    ~World() {
        // Run_Room is cleared before the room it points to is destroyed; instances and objects are
        // shut down after that.
        Run_Room = nullptr;
        room.reset();
        Instance_Shutdown();
        Object_Free();
        Instance_SetSpriteServices(nullptr);
    }
    void Move() {
        // One step: each position advances by its speed, with no bounds check.
        for (CInstance *c : instances)
            c->SetPosition(c->x + c->hspeed, c->y + c->vspeed);
    }
};

// Calls the builtin straight through the function table with three real arguments and the instance
// as self, and returns the real result.
double Call(int id, CInstance *self, double a, double b, double c) {
    ScriptValue args[3];
    args[0].real = a;
    args[1].real = b;
    args[2].real = c;
    ScriptValue result;
    FunctionTable.entries[id].function(result, self, self, 3, args);
    return result.real;
}

// The same answers by walking every instance of the list.
CInstance *Walk(CInstance *self, float x, float y, int target) {
    // Moves self to the asked position and takes the first instance of `target` whose collision
    // test against self succeeds. It then puts self back where it was.
    float ox = self->x, oy = self->y;
    self->SetPosition(x, y);
    // The callback is a lambda without captures, so self reaches it through this context pointer.
    struct Context {
        CInstance *self;
    } context{self};
    CInstance *found = Target_First(
        target,
        [](CInstance *c, void *p) { return static_cast<Context *>(p)->self->CollisionInstance(c, true); },
        &context);
    self->SetPosition(ox, oy);
    return found;
}

// Filled by the benchmarks and read by main for the summary.
double g_indexedStep = 0, g_walkedStep = 0;
int64_t g_indexedHits = 0, g_walkedHits = 0;

void Indexed(benchmark::State &state) {
    World world;
    int steps = 0;
    Clock::time_point start = Clock::now();
    for (auto _ : state) {
        world.Move();
        int64_t hits = 0;
        for (CInstance *c : world.instances) {
            // place_meeting is asked at the position after the next move, against the next object
            // index; instance_place is asked at the current position.
            hits +=
                Call(world.placeMeeting, c, c->x + c->hspeed, c->y + c->vspeed, (c->id + 1) % kObjects) != 0;
            hits += Call(world.instancePlace, c, c->x, c->y, -3) != -4;
        }
        // Hits are kept from the first step only, the step both benchmarks share.
        if (steps++ == 0)
            g_indexedHits = hits;
    }
    // Mean wall milliseconds per step, including Move, measured from before the first step.
    g_indexedStep = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / steps;
    state.counters["step_ms"] = g_indexedStep;
}

void Walked(benchmark::State &state) {
    World world;
    int steps = 0;
    Clock::time_point start = Clock::now();
    for (auto _ : state) {
        world.Move();
        int64_t hits = 0;
        for (CInstance *c : world.instances) {
            hits += Walk(c, c->x + c->hspeed, c->y + c->vspeed, (c->id + 1) % kObjects) != nullptr;
            hits += Walk(c, c->x, c->y, -3) != nullptr;
        }
        if (steps++ == 0)
            g_walkedHits = hits;
    }
    g_walkedStep = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / steps;
    state.counters["step_ms"] = g_walkedStep;
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    // Per-step means make the 20-step and 1-step runs comparable.
    benchmark::RegisterBenchmark("collision/indexed", Indexed)->Iterations(20)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("collision/list_walk", Walked)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    if (g_indexedStep > 0 && g_walkedStep > 0) {
        std::printf(
            "\n10000 instances, place_meeting + instance_place each per step (hits on the first step: %lld "
            "indexed, %lld walked)\n",
            static_cast<long long>(g_indexedHits), static_cast<long long>(g_walkedHits));
        // A ratio below 1 means the builtins answer faster than the plain walk.
        std::printf("summary collision step_ms=%.2f list_walk_ms=%.1f ratio=%.4f (below 1 is faster)\n",
                    g_indexedStep, g_walkedStep, g_indexedStep / g_walkedStep);
    }
    benchmark::Shutdown();
    return 0;
}
