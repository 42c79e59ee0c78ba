// The world: sub-steps, forces over them, write-back to instances, pause, gravity, the room's
// world and its copy, collision categories and the 32-bit filter.
#include "PhysicsFixture.h"

#include <gmock/gmock.h>

#include <cmath>

using ::testing::HasSubstr;

namespace {

// A dynamic 2 x 2 metre box of density 1 (mass 4) at (0, 0), no damping.
CInstance *Falling(PhysicsTest &, CPhysicsWorld &world, CInstance *instance, CPhysicsFixture *fixture) {
    EXPECT_EQ(world.BindFixture(fixture, instance, 0, 0), 0);
    return instance;
}

TEST_F(PhysicsTest, CPhysicsWorld_Update_SubSteps) {
    // Under gravity g from rest, k steps of dt leave the body at g dt^2 k (k + 1) / 2 (Box2D
    // integrates velocity first) moving at g k dt.
    struct Case {
        int updateSpeed;
        int roomSpeed;
        std::vector<float> steps; // the time steps taken
    };
    const Case cases[] = {
        {60, 60, {1 / 60.0f}}, {60, 30, {1 / 60.0f, 1 / 60.0f}},
        {30, 60, {0.5f / 30}}, {45, 30, {1 / 45.0f, 0.5f / 45}},
        {0, 60, {}},           {60, 0, {}}, // a room speed below 1 does nothing, not even the write-back
    };
    int object = MakeObject();
    for (const Case &c : cases) {
        CPhysicsWorld stepped(0.1f, c.updateSpeed);
        stepped.SetGravity(0, 10);
        CInstance *instance = MakeInstance(0, 0, object);
        Falling(*this, stepped, instance, Box(1));
        instance->y = 1234; // rewritten from the body by every update that runs
        stepped.Update(c.roomSpeed, false);
        float v = 0, y = 0;
        for (float dt : c.steps) {
            v += 10 * dt;
            y += v * dt;
        }
        b2Body *body = instance->physicsBody->Body();
        EXPECT_NEAR(body->GetLinearVelocity().y, v, 1e-5f) << c.updateSpeed << "/" << c.roomSpeed;
        EXPECT_NEAR(body->GetPosition().y, y, 1e-6f) << c.updateSpeed << "/" << c.roomSpeed;
        EXPECT_FLOAT_EQ(instance->y, c.roomSpeed < 1 ? 1234 : y * 10) << c.updateSpeed << "/" << c.roomSpeed;
        instance->Remove();
    }
}

TEST_F(PhysicsTest, CPhysicsWorld_Update_ForcesActOverEverySubStepThenClear) {
    world->SetUpdateSpeed(60);
    CInstance *instance = Falling(*this, *world, MakeInstance(0, 0, MakeObject()), Box(1));
    CPhysicsObject &body = *instance->physicsBody;
    body.ApplyForce(0, 0, 8, 0); // 2 m/s^2 on a mass of 4
    world->Update(30, false);    // two sub-steps
    EXPECT_NEAR(body.Body()->GetLinearVelocity().x, 2 * 2 / 60.0f, 1e-6f);
    world->Update(30, false);
    EXPECT_NEAR(body.Body()->GetLinearVelocity().x, 2 * 2 / 60.0f, 1e-6f); // cleared after the last
}

TEST_F(PhysicsTest, CPhysicsWorld_Update_PausedWorldStandsStillButPathsMove) {
    world->SetGravity(0, 10);
    int object = MakeObject();
    CInstance *falling = Falling(*this, *world, MakeInstance(0, 0, object), Box(1));
    ActiveList_Insert(active, falling);
    world->Update(60, false);
    float y = falling->y;
    float previous = falling->physicsBody->previousY;
    world->SetPaused(true);
    world->Update(60, false);
    EXPECT_EQ(falling->y, y);
    EXPECT_EQ(falling->physicsBody->previousY, previous);
    world->SetPaused(false);
    world->Update(60, false);
    EXPECT_GT(falling->y, y);
    EXPECT_FLOAT_EQ(falling->physicsBody->previousY, y / 10);
    ActiveList_Remove(active, falling);
}

// The previous position is where the body stood when the step began: where the last step left
// it, or where it was put since. An instance its body left in place gets the body's place back.
TEST_F(PhysicsTest, CPhysicsWorld_Update_PreviousIsWhereTheStepBegan) {
    world->SetGravity(0, 10);
    CInstance *falling = Falling(*this, *world, MakeInstance(0, 0, MakeObject()), Box(1));
    CPhysicsObject &body = *falling->physicsBody;
    world->Update(60, false);
    b2Vec2 left = body.Body()->GetPosition();
    world->Update(60, false);
    EXPECT_EQ(body.previousX, left.x);
    EXPECT_EQ(body.previousY, left.y);
    body.SetPosition(5, 6);
    world->Update(60, false);
    EXPECT_EQ(body.previousX, 5);
    EXPECT_EQ(body.previousY, 6);

    CInstance *resting = MakeInstance(0, 0, MakeObject());
    ASSERT_EQ(world->BindFixture(Box(0), resting, 0, 0), 0);
    world->Update(60, false);
    float x = resting->x, y = resting->y;
    resting->SetPosition(x + 7, y - 3);
    world->Update(60, false);
    EXPECT_EQ(resting->x, x);
    EXPECT_EQ(resting->y, y);
}

// A body asleep over an instance that stands where it left it is passed over by the write-back;
// whatever moves either of them since must still show in the next one.
TEST_F(PhysicsTest, CPhysicsWorld_Update_SleepingBodiesStillWriteBackWhatMoved) {
    world->SetGravity(0, 0);
    CPhysicsFixture *asleep = Box(1);
    asleep->awake = false;
    CInstance *dynamic = MakeInstance(10, 20, MakeObject());
    ASSERT_EQ(world->BindFixture(asleep, dynamic, 0, 0), 0);
    CInstance *fixed = MakeInstance(50, 60, MakeObject());
    ASSERT_EQ(world->BindFixture(Box(0), fixed, 0, 0), 0);
    for (int i = 0; i < 3; ++i)
        world->Update(60, false);
    ASSERT_FALSE(dynamic->physicsBody->Body()->IsAwake());
    for (CInstance *instance : {dynamic, fixed}) {
        float x = instance->x, y = instance->y;
        instance->SetPosition(x + 7, y - 3); // the instance moved, its body not
        world->Update(60, false);
        EXPECT_EQ(instance->x, x);
        EXPECT_EQ(instance->y, y);
        instance->imageAngle = 45;
        world->Update(60, false);
        EXPECT_EQ(instance->imageAngle, 0);
        world->Update(60, false);
        // The body put somewhere else (a static body never wakes) and turned.
        instance->physicsBody->SetPosition(2, 3);
        world->Update(60, false);
        EXPECT_FLOAT_EQ(instance->x, 20);
        EXPECT_FLOAT_EQ(instance->y, 30);
        EXPECT_EQ(instance->physicsBody->previousX, 2);
        world->Update(60, false);
        instance->physicsBody->SetRotation(90);
        world->Update(60, false);
        EXPECT_FLOAT_EQ(instance->imageAngle, -90);
        instance->physicsBody->Body()->SetAwake(false);
        world->Update(60, false);
    }

    // A room step of a whole second: woken with a crawl under the sleep tolerance, the body
    // moves and falls asleep again within the step, and the instance follows it.
    world->SetUpdateSpeed(60);
    b2Body *body = dynamic->physicsBody->Body();
    ASSERT_FALSE(body->IsAwake());
    float x = dynamic->x;
    body->SetAwake(true);
    body->SetLinearVelocity(b2Vec2(0.005f, 0));
    world->Update(1, false);
    EXPECT_FALSE(body->IsAwake());
    EXPECT_EQ(dynamic->x, body->GetPosition().x * float(1.0 / double(0.1f)));
    EXPECT_GT(dynamic->x, x);
}

TEST_F(PhysicsTest, CPhysicsWorld_UpdateInstances_OffsetTurnsWithTheBody) {
    CInstance *instance = MakeInstance(0, 0, MakeObject());
    ASSERT_EQ(world->BindFixture(Box(0), instance, 10, 0), 0);
    CPhysicsObject &body = *instance->physicsBody;
    body.SetPosition(3, 4);
    body.Body()->SetTransform(b2Vec2(3, 4), kPhysicsPi / 2);
    world->UpdateInstances(false);
    EXPECT_NEAR(instance->x, 30, 1e-4f);
    EXPECT_NEAR(instance->y, 50, 1e-4f);
    EXPECT_FLOAT_EQ(instance->imageAngle, -90);

    // Offset (0, 0): exactly body / scale with the scale's inverse rounded to single.
    CInstance *plain = MakeInstance(0, 0, MakeObject());
    ASSERT_EQ(world->BindFixture(Box(0), plain, 0, 0), 0);
    plain->physicsBody->SetPosition(0.3f, 0.7f);
    world->UpdateInstances(false);
    float inv = float(1.0 / double(0.1f));
    EXPECT_EQ(plain->x, 0.3f * inv);
    EXPECT_EQ(plain->y, 0.7f * inv);
}

TEST_F(PhysicsTest, CPhysicsWorld_SetGravity_WakesSleepersOnlyWhenNotZero) {
    CPhysicsFixture *fixture = Box(1);
    fixture->awake = false;
    CInstance *instance = MakeInstance(0, 0, MakeObject());
    world->BindFixture(fixture, instance, 0, 0);
    b2Body *body = instance->physicsBody->Body();
    ASSERT_FALSE(body->IsAwake());
    world->SetGravity(0, 0);
    EXPECT_FALSE(body->IsAwake());
    world->SetGravity(0, 5);
    EXPECT_TRUE(body->IsAwake());
    world->SetGravity(std::nanf(""), 0);
    EXPECT_EQ(world->World().GetGravity().y, 5); // refused
}

TEST_F(PhysicsTest, CPhysicsWorld_RoomWorldAndItsCopy) {
    CPhysicsWorld room(PhysicsRoomFields{3, -20, 0.05f}, 30);
    EXPECT_FLOAT_EQ(room.Scale(), 0.05f);
    EXPECT_EQ(room.UpdateSpeed(), 30);
    EXPECT_EQ(room.Iterations(), 10);
    EXPECT_FALSE(room.Paused());
    EXPECT_EQ(room.World().GetGravity(), b2Vec2(3, -20));
    EXPECT_FALSE(room.World().GetAutoClearForces());

    CInstance *instance = MakeInstance(0, 0, MakeObject());
    room.BindFixture(Box(1), instance, 0, 0);
    room.SetIterations(4);
    CPhysicsWorld copy(room);
    EXPECT_EQ(copy.World().GetGravity(), b2Vec2(3, -20));
    EXPECT_EQ(copy.Iterations(), 4);
    EXPECT_EQ(copy.World().GetBodyCount(), 0);
    EXPECT_EQ(CPhysicsWorld(0.1f, 60).World().GetGravity(), b2Vec2(0, 10));
}

TEST_F(PhysicsTest, CPhysicsWorld_Destruction_InstancesForgetTheirBodies) {
    auto doomed = std::make_unique<CPhysicsWorld>(0.1f, 60);
    CInstance *instance = MakeInstance(0, 0, MakeObject());
    doomed->BindFixture(Box(1), instance, 0, 0);
    ASSERT_NE(instance->physicsBody, nullptr);
    doomed.reset();
    EXPECT_EQ(instance->physicsBody, nullptr);
}

TEST_F(PhysicsTest, CPhysicsWorld_SyncInstances_MovesBodiesThatAreNotDynamic) {
    // Without a path nothing moves; a path is the runner's, so here the instance only reports
    // whether it reached an end (no path: AdvancePath does nothing).
    int object = MakeObject();
    CInstance *still = MakeInstance(10, 20, object);
    world->BindFixture(Box(0), still, 0, 0);
    ActiveList_Insert(active, still);
    still->EditExtra().pathIndex = 0; // names no path: the instance stays, its static body follows it
    still->x = 50;
    world->Update(60, true);
    EXPECT_FLOAT_EQ(still->physicsBody->Body()->GetPosition().x, 5);
    EXPECT_FLOAT_EQ(still->x, 50);
    ActiveList_Remove(active, still);
}

TEST_F(PhysicsTest, CPhysicsWorld_GetCollisionCategory) {
    // 33 objects that all collide with each other: the 33rd finds no slot.
    std::vector<int> objects;
    for (int i = 0; i < 33; ++i)
        objects.push_back(MakeObject());
    for (int a = 0; a < 33; ++a)
        for (int b = a + 1; b < 33; ++b)
            pairs.emplace_back(objects[size_t(a)], objects[size_t(b)]);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(world->GetCollisionCategory(objects[size_t(i)]), i);
    EXPECT_EQ(world->Category(0).mask, 0xFFFFFFFEu); // every other slot, not its own
    EXPECT_EQ(world->Category(31).bits, 0x80000000u);
    EXPECT_EQ(world->GetCollisionCategory(objects[32]), -1);
    EXPECT_THAT(LastError(), HasSubstr("Unable to assign a collision category for object __newobject32.\n"
                                       "Consider using parenting"));
}

TEST_F(PhysicsTest, CPhysicsWorld_GetCollisionCategory_ChildrenShareWithParents) {
    int wall = MakeObject();
    int parent = MakeObject();
    int same = MakeObject(parent);  // as many partners as its parent: shares its slot
    int other = MakeObject(parent); // one more partner: a slot of its own
    int loner = MakeObject();
    pairs = {{wall, parent}, {wall, same}, {wall, other}, {other, other}};
    int wallSlot = world->GetCollisionCategory(wall);
    int parentSlot = world->GetCollisionCategory(parent);
    EXPECT_EQ(world->GetCollisionCategory(same), parentSlot);
    int otherSlot = world->GetCollisionCategory(other);
    EXPECT_NE(otherSlot, parentSlot);
    EXPECT_EQ(world->GetCollisionCategory(loner), -1);
    EXPECT_EQ(world->Category(wallSlot).mask,
              world->Category(parentSlot).bits | world->Category(otherSlot).bits);
    EXPECT_EQ(world->Category(otherSlot).mask,
              world->Category(wallSlot).bits | world->Category(otherSlot).bits);
}

TEST_F(PhysicsTest, CPhysicsContactFilter_OnlyPairedObjectsTouch) {
    // A box dropped on a static floor: it lands only when its object and the floor's are paired,
    // including when the floor was made before the pair's second category existed.
    struct Case {
        const char *name;
        bool paired;
        int16_t boxGroup, floorGroup;
        bool lands;
    };
    const Case cases[] = {
        {"paired", true, 0, 0, true},
        {"not paired", false, 0, 0, false},
        {"paired, same negative group", true, -1, -1, false},
        {"not paired, same positive group", false, 2, 2, true},
        {"paired, different groups", true, -1, -2, true},
    };
    for (const Case &c : cases) {
        CPhysicsWorld room(0.1f, 60);
        room.SetGravity(0, 10);
        int floorObject = MakeObject();
        int boxObject = MakeObject();
        pairs.clear();
        if (c.paired)
            pairs.emplace_back(floorObject, boxObject);
        CPhysicsFixture *floorFixture = Physics_CreateFixture();
        floorFixture->SetBoxShape(50, 1);
        floorFixture->SetCollisionGroup(c.floorGroup);
        CInstance *floor = MakeInstance(0, 100, floorObject);
        room.BindFixture(floorFixture, floor, 0, 0);
        CPhysicsFixture *boxFixture = Box(1, 0.5f);
        boxFixture->SetCollisionGroup(c.boxGroup);
        CInstance *box = MakeInstance(0, 80, boxObject);
        room.BindFixture(boxFixture, box, 0, 0);
        for (int i = 0; i < 120; ++i)
            room.Update(60, false);
        EXPECT_EQ(box->y < 90, c.lands) << c.name << ": y " << box->y;
        box->Remove();
        floor->Remove();
    }
}

} // namespace
