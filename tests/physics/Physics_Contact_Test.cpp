// Contacts: records per fixture pair and step, the Collision events for both instances, the
// current contact's points and normals, and fixtures removed while the events run.
#include "PhysicsFixture.h"

#include "Files/Base/Console.h"
#include "Files/Object/Object_Class.h"

#include <algorithm>
#include <set>
#include <string>

namespace {

class PhysicsContactTest : public PhysicsTest {
protected:
    // A static floor whose top is at y = 90 px and dynamic boxes of 1 x 1 m resting on it.
    void SetUp() override {
        PhysicsTest::SetUp();
        world->SetGravity(0, 10);
        floorObject = MakeObject();
        boxObject = MakeObject();
        pairs.emplace_back(floorObject, boxObject);
        CPhysicsFixture *fixture = Physics_CreateFixture();
        fixture->SetBoxShape(5, 1);
        floor = MakeInstance(0, 100, floorObject);
        ASSERT_EQ(world->BindFixture(fixture, floor, 0, 0), 0);
    }
    CInstance *RestingBox(float x) {
        CInstance *box = MakeInstance(x, 85, boxObject);
        EXPECT_EQ(world->BindFixture(Box(1, 0.5f), box, 0, 0), 0);
        return box;
    }

    int floorObject = -1;
    int boxObject = -1;
    CInstance *floor = nullptr;
};

TEST_F(PhysicsContactTest, DispatchCollisionEvents_BothInstancesWithOtherAndNumber) {
    CInstance *box = RestingBox(0);
    world->Update(60, false);
    ASSERT_EQ(events.size(), 2u);
    // The pair as Box2D ordered it: each instance once, with the other as other.
    EXPECT_EQ(events[0].other, events[1].self);
    EXPECT_EQ(events[1].other, events[0].self);
    for (const Event &e : events) {
        EXPECT_EQ(e.type, kEventCollision);
        EXPECT_EQ(e.number, e.other->objectIndex);
        EXPECT_TRUE(e.self == box || e.self == floor);
    }
    EXPECT_NE(events[0].self, events[1].self);
    // Nothing carries over: the stack is empty and no contact is current after the step.
    EXPECT_EQ(world->Contacts().Count(), 0);
    EXPECT_EQ(world->CurrentContact(), nullptr);
    EXPECT_EQ(world->GetCollisionPointCount(box), 0);
}

TEST_F(PhysicsContactTest, AddContact_OneRecordPerPairWithAManifoldPerSubStep) {
    std::string log;
    Console_SetListener(
        [](const tagIConsole *, const char *text, void *out) { *static_cast<std::string *>(out) += text; },
        &log);
    Console_SetQuiet(true);
    struct Case {
        int updateSpeed;
        int roomSpeed;
        int manifolds;
        int warnings;
    };
    const Case cases[] = {{60, 60, 1, 0}, {60, 30, 2, 0}, {480, 60, 8, 0}, {600, 60, 8, 2}};
    CInstance *box = RestingBox(0);
    for (const Case &c : cases) {
        log.clear();
        events.clear();
        world->SetUpdateSpeed(c.updateSpeed);
        std::vector<int> counts;
        duringEvent = [&](CInstance *self) {
            counts.push_back(world->GetCollisionPointCount(self));
            EXPECT_EQ(world->CurrentContact()->record->manifoldCount, c.manifolds);
        };
        world->Update(c.roomSpeed, false);
        // Box on box: two points per manifold, counted for either instance.
        EXPECT_EQ(counts, std::vector<int>(2, 2 * c.manifolds)) << c.updateSpeed << "/" << c.roomSpeed;
        std::string line = "WARNING: Too many manifolds in collision\n";
        std::string expected;
        for (int i = 0; i < c.warnings; ++i)
            expected += line;
        EXPECT_EQ(log, expected) << c.updateSpeed << "/" << c.roomSpeed;
    }
    EXPECT_EQ(world->GetCollisionPointCount(box), 0);
    Console_SetListener(nullptr, nullptr);
    Console_SetQuiet(false);
}

TEST_F(PhysicsContactTest, AddContact_ManyPairsKeepOneRecordEachAcrossSteps) {
    // More pairs than the records' index first holds, over two steps with two sub-steps each.
    // A long floor of its own, away from the fixture's short one.
    constexpr int kBoxes = 45;
    CPhysicsFixture *fixture = Physics_CreateFixture();
    fixture->SetBoxShape(70, 1);
    ASSERT_EQ(world->BindFixture(fixture, MakeInstance(800, 100, floorObject), 0, 0), 0);
    for (int i = 0; i < kBoxes; ++i)
        RestingBox(200.0f + float(i) * 25.0f);
    world->SetUpdateSpeed(60);
    for (int step = 0; step < 2; ++step) {
        events.clear();
        std::vector<int> manifolds;
        duringEvent = [&](CInstance *) {
            manifolds.push_back(world->CurrentContact()->record->manifoldCount);
        };
        world->Update(30, false);
        EXPECT_EQ(events.size(), size_t(2 * kBoxes)) << step;
        // Each sub-step solved each pair (a first step may add a time-of-impact solve).
        EXPECT_EQ(std::count(manifolds.begin(), manifolds.end(), 1), 0) << step;
        std::set<CInstance *> selves;
        for (const Event &e : events)
            selves.insert(e.self);
        EXPECT_EQ(selves.size(), size_t(kBoxes + 1)) << step; // every box and the long floor
    }
}

TEST_F(PhysicsContactTest, GetCollisionPoint_WalksTheManifoldsInRoomUnits) {
    CInstance *box = RestingBox(0);
    CInstance *stranger = MakeInstance(0, 0, boxObject);
    world->SetUpdateSpeed(60);
    int checked = 0;
    duringEvent = [&](CInstance *self) {
        const PhysicsContactRecord &record = *world->CurrentContact()->record;
        ASSERT_EQ(record.manifoldCount, 2);
        // Index 2 is point 0 of the second manifold; 4 is past the end.
        const int manifoldOf[] = {0, 0, 1, 1};
        const int pointOf[] = {0, 1, 0, 1};
        for (int i = 0; i < 4; ++i) {
            const b2WorldManifold wm = record.WorldManifold(manifoldOf[i]);
            float x = 0, y = 0, nx = 0, ny = 0;
            ASSERT_TRUE(world->GetCollisionPoint(self, i, &x, &y)) << i;
            EXPECT_FLOAT_EQ(x, wm.points[pointOf[i]].x * float(1.0 / double(0.1f))) << i;
            EXPECT_FLOAT_EQ(y, wm.points[pointOf[i]].y * float(1.0 / double(0.1f))) << i;
            EXPECT_NEAR(y, 90, 0.5f) << i; // on the floor's top, in pixels
            ASSERT_TRUE(world->GetCollisionNormal(self, i, &nx, &ny)) << i;
            EXPECT_EQ(nx, wm.normal.x);
            EXPECT_EQ(ny, wm.normal.y);
        }
        float x = 0, y = 0;
        EXPECT_FALSE(world->GetCollisionPoint(self, 4, &x, &y));
        EXPECT_FALSE(world->GetCollisionPoint(self, -1, &x, &y));
        EXPECT_FALSE(world->GetCollisionNormal(self, 4, &x, &y));
        EXPECT_FALSE(world->GetCollisionPoint(stranger, 0, &x, &y));
        EXPECT_EQ(world->GetCollisionPointCount(stranger), 0);
        ++checked;
    };
    world->Update(30, false);
    EXPECT_EQ(checked, 2);
    float x = 0, y = 0;
    EXPECT_FALSE(world->GetCollisionPoint(box, 0, &x, &y));
}

TEST_F(PhysicsContactTest, BeginContact_SensorGivesOneEventWhenTheOverlapBegins) {
    world->SetGravity(0, 0);
    CInstance *box = MakeInstance(300, 300, boxObject);
    ASSERT_EQ(world->BindFixture(Box(1), box, 0, 0), 0);
    CPhysicsFixture *sensor = Box(0, 2);
    sensor->SetSensor(true);
    CInstance *zone = MakeInstance(300, 300, floorObject);
    ASSERT_EQ(world->BindFixture(sensor, zone, 0, 0), 0);
    world->Update(60, false);
    EXPECT_EQ(events.size(), 2u);
    for (int i = 0; i < 5; ++i)
        world->Update(60, false);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(PhysicsContactTest, DispatchCollisionEvents_NoEventsWithoutAPair) {
    pairs.clear();
    RestingBox(0);
    world->Update(60, false);
    EXPECT_TRUE(events.empty());
}

// A fixture or body removed by the first event of a record: the second event still runs for the
// instances read before, the queries answer from the copied record, and later records naming
// the fixture raise nothing.
TEST_F(PhysicsContactTest, ForgetFixture_RemovalInTheFirstEventLeavesNothingDangling) {
    struct Case {
        const char *name;
        void (*remove)(CPhysicsWorld &world, CInstance *floor);
        size_t events;
    };
    const Case cases[] = {
        {"nothing", [](CPhysicsWorld &, CInstance *) {}, 4},
        {"floor fixture",
         [](CPhysicsWorld &, CInstance *f) { EXPECT_TRUE(f->physicsBody->RemoveFixture(0)); }, 2},
        {"floor body", [](CPhysicsWorld &w, CInstance *f) { w.DestroyBody(f->physicsBody); }, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        RestingBox(-20);
        RestingBox(20);
        bool removed = false;
        std::vector<int> counts;
        duringEvent = [&](CInstance *self) {
            if (!removed) {
                removed = true;
                c.remove(*world, floor);
            }
            counts.push_back(world->GetCollisionPointCount(self));
        };
        world->Update(60, false);
        ASSERT_EQ(events.size(), c.events);
        EXPECT_EQ(events[1].self, events[0].other);
        EXPECT_EQ(events[1].other, events[0].self);
        ASSERT_FALSE(counts.empty());
        EXPECT_GT(counts[0], 0);
        EXPECT_EQ(counts, std::vector<int>(c.events, counts[0]));
    }
}

} // namespace
