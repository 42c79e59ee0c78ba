// A level-like scene (a floor and walls of static boxes, 200 dynamic boxes and polygons, gravity
// (0, 100), 0.1 metres per pixel) stepped 10,000 times through our world, with its instances,
// categories and filter, and through raw Box2D with the same bodies, in one binary.
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/Physics_Fixture.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Physics/Physics_Object.h"
#include "Files/Physics/Physics_World.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Each side runs this many steps of 1/60 s per round, which is about 167 seconds of simulated
// time.
constexpr int kSteps = 10000;
// Dynamics lays these out as 20 columns by 10 rows.
constexpr int kDynamic = 200;
// Metres per pixel: pixel positions and sizes are multiplied by it on both sides, and the Box2D
// checksum divides by it to get back to pixels.
constexpr float kScale = 0.1f;
// main keeps the fastest of this many rounds for each side.
constexpr int kRounds = 5;

using Clock = std::chrono::steady_clock;

// The scene in pixels: static boxes (centre, half size) and dynamic shapes.
struct StaticBox {
    float x, y, hw, hh;
};
struct DynamicShape {
    float x, y;
    bool polygon; // a hexagon of radius 14 px, else a 12 x 12 px half-size box
};

// The first three boxes close a 1280 x 720 px area: the floor spans y 700 to 720, and the walls
// span x 0 to 20 and 1260 to 1280.
const std::vector<StaticBox> kStatics = {
    {640, 710, 640, 10}, {10, 360, 10, 360}, {1270, 360, 10, 360}, // floor and walls
    {320, 500, 120, 8},  {900, 420, 150, 8},                       // ledges
};

// Index i goes to column i % 20 and row i / 20, and odd indices are hexagons; for example, i = 21
// gives (118, 80) and a hexagon, and i = 199 gives (1162, 400).
std::vector<DynamicShape> Dynamics() {
    std::vector<DynamicShape> shapes;
    for (int i = 0; i < kDynamic; ++i)
        shapes.push_back({60.0f + float(i % 20) * 58.0f, 40.0f + float(i / 20) * 40.0f, i % 2 == 1});
    return shapes;
}

// Six corners on a circle of radius 14 px, already in metres, at angle steps of kPhysicsPi / 3;
// both sides use the same points.
std::vector<b2Vec2> Hexagon() {
    std::vector<b2Vec2> points;
    for (int k = 0; k < 6; ++k) {
        float a = float(k) * kPhysicsPi / 3;
        points.emplace_back(14 * kScale * std::cos(a), 14 * kScale * std::sin(a));
    }
    return points;
}

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Our side: objects paired so that everything touches, one instance per body.
double RunOurs(float &checksum) {
    // Set-up runs in this order, and the shutdown at the end runs in the reverse order.
    Object_Init();
    Instance_Init();
    Physics_Init();
    // Statics use the wall object and every dynamic body uses the box object; the pairs below are
    // built from these two.
    int wall = Object_Add();
    int box = Object_Add();
    // Static storage lets the capture-less lambda below read the pairs; it is reassigned on each
    // round.
    static std::vector<std::pair<int32_t, int32_t>> pairs;
    // Walls with boxes and boxes with boxes; there is no wall-with-wall pair.
    pairs = {{wall, box}, {box, box}};
    PhysicsRunnerHooks hooks;
    hooks.collisionPairs = [] { return std::span<const std::pair<int32_t, int32_t>>(pairs); };
    Physics_SetRunnerHooks(hooks);

    std::vector<std::unique_ptr<CInstance>> instances;
    {
        CPhysicsWorld world(kScale, 60);
        world.SetGravity(0, 100);
        for (const StaticBox &s : kStatics) {
            CPhysicsFixture *fixture = Physics_CreateFixture();
            fixture->SetBoxShape(s.hw * kScale, s.hh * kScale);
            // Ids count up from 100001 by position, so the statics get 100001 to 100005 and the
            // dynamics 100006 to 100205.
            instances.push_back(
                std::make_unique<CInstance>(s.x, s.y, 100001 + int(instances.size()), wall, false));
            world.BindFixture(fixture, instances.back().get(), 0, 0);
        }
        // One fixture per shape is shared by every dynamic body of that shape, with the same 0.5
        // density as the Box2D side.
        CPhysicsFixture *boxFixture = Physics_CreateFixture();
        boxFixture->SetBoxShape(12 * kScale, 12 * kScale);
        boxFixture->SetDensity(0.5f);
        CPhysicsFixture *hexFixture = Physics_CreateFixture();
        hexFixture->SetPolygonShape();
        for (const b2Vec2 &p : Hexagon())
            hexFixture->AddPoint(p.x, p.y);
        hexFixture->SetDensity(0.5f);
        for (const DynamicShape &d : Dynamics()) {
            instances.push_back(
                std::make_unique<CInstance>(d.x, d.y, 100001 + int(instances.size()), box, false));
            world.BindFixture(d.polygon ? hexFixture : boxFixture, instances.back().get(), 0, 0);
        }
        // Only the stepping is timed, not the set-up or the teardown.
        Clock::time_point start = Clock::now();
        for (int i = 0; i < kSteps; ++i)
            world.Update(60, false);
        double seconds = Seconds(start);
        checksum = 0;
        // Starting after the statics sums the dynamic bodies only, in pixels, so the result is
        // comparable with the Box2D sum.
        for (size_t i = kStatics.size(); i < instances.size(); ++i)
            checksum += instances[i]->y;
        for (auto &instance : instances)
            instance->Remove();
        instances.clear();
        // The hooks are cleared before Physics_Shutdown, so each round installs its own hooks
        // after a fresh Physics_Init.
        Physics_SetRunnerHooks({});
        Physics_Shutdown();
        Instance_Shutdown();
        Object_Free();
        return seconds;
    }
}

double RunBox2D(float &checksum) {
    b2World world(b2Vec2(0, 100));
    for (const StaticBox &s : kStatics) {
        b2BodyDef def;
        def.position.Set(s.x * kScale, s.y * kScale);
        b2PolygonShape shape;
        shape.SetAsBox(s.hw * kScale, s.hh * kScale);
        // Every shape on this side gets the same 0.01 skin radius.
        shape.m_radius = 0.01f;
        // The default body definition is static, and the shape is given zero density.
        world.CreateBody(&def)->CreateFixture(&shape, 0);
    }
    b2PolygonShape boxShape;
    boxShape.SetAsBox(12 * kScale, 12 * kScale);
    boxShape.m_radius = 0.01f;
    b2PolygonShape hexShape;
    std::vector<b2Vec2> hex = Hexagon();
    hexShape.Set(hex.data(), int32(hex.size()));
    hexShape.m_radius = 0.01f;
    std::vector<b2Body *> bodies;
    for (const DynamicShape &d : Dynamics()) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(d.x * kScale, d.y * kScale);
        b2Body *body = world.CreateBody(&def);
        body->CreateFixture(d.polygon ? &hexShape : &boxShape, 0.5f);
        bodies.push_back(body);
    }
    Clock::time_point start = Clock::now();
    for (int i = 0; i < kSteps; ++i)
        world.Step(1 / 60.0f, 10, 10);
    double seconds = Seconds(start);
    checksum = 0;
    for (b2Body *body : bodies)
        checksum += body->GetPosition().y / kScale;
    return seconds;
}

} // namespace

int main() {
    // The large start values make the first round's times win the first min.
    double ours = 1e30, raw = 1e30;
    // After the loop these hold the values from the last round.
    float ourSum = 0, rawSum = 0;
    for (int round = 0; round < kRounds; ++round) {
        ours = std::min(ours, RunOurs(ourSum));
        raw = std::min(raw, RunBox2D(rawSum));
    }
    std::printf("%d bodies (%zu static), %d steps, best of %d\n", kDynamic + int(kStatics.size()),
                kStatics.size(), kSteps, kRounds);
    std::printf("ours:  %.3f s (sum of the dynamic bodies' y: %.1f)\n", ours, double(ourSum));
    std::printf("Box2D: %.3f s (sum of the dynamic bodies' y: %.1f)\n", raw, double(rawSum));
    // A ratio above 1 means our world took longer.
    std::printf("physics, ours/Box2D: %.2f\n", ours / raw);
    return 0;
}
