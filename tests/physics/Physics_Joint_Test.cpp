// Joints: the registry and its ids, deletion with bodies, worlds and gears, and the selectors.
#include "PhysicsFixture.h"

#include "Files/Physics/Physics_Joint.h"

#include <algorithm>
#include <cmath>

namespace {

class PhysicsJointTest : public PhysicsTest {
protected:
    CPhysicsObject *Body(float x, float y, float density = 1) {
        CInstance *instance = MakeInstance(x, y, object);
        EXPECT_EQ(world->BindFixture(Box(density, 0.5f), instance, 0, 0), 0);
        return instance->physicsBody;
    }
    int Revolute(CPhysicsObject *a, CPhysicsObject *b) {
        return world->CreateRevoluteJoint(a, b, a->Body()->GetPosition(), 0, 0, false, 0, 0, false, false);
    }
    void SetUp() override {
        PhysicsTest::SetUp();
        object = MakeObject();
    }
    int object = -1;
};

TEST_F(PhysicsJointTest, Physics_DeleteJoint_IdsAndBodies) {
    CPhysicsObject *a = Body(0, 0);
    CPhysicsObject *b = Body(30, 0);
    int first = world->CreateDistanceJoint(a, b, b2Vec2(0, 0), b2Vec2(3, 0), false);
    EXPECT_GE(first, 1); // 1 in a fresh process: the counter lives as long as the program
    EXPECT_EQ(Physics_FindJoint(first)->Joint()->GetType(), e_distanceJoint);
    EXPECT_TRUE(world->DeleteJoint(first));
    EXPECT_FALSE(world->DeleteJoint(first));
    EXPECT_EQ(Physics_FindJoint(first), nullptr);
    int second = Revolute(a, b);
    EXPECT_EQ(second, first + 1); // never reused
    // Destroying a body deletes its joints first; their ids are gone.
    world->DestroyBody(b);
    EXPECT_EQ(Physics_FindJoint(second), nullptr);
    EXPECT_FALSE(world->DeleteJoint(second));
    EXPECT_EQ(world->World().GetJointCount(), 0);
    // A joint of another world, a missing body: -1; the world's destruction deletes its joints.
    CPhysicsObject *c = Body(60, 0);
    CPhysicsWorld other(0.1f, 60);
    CInstance *far = MakeInstance(0, 0, object);
    other.BindFixture(Box(1), far, 0, 0);
    EXPECT_EQ(world->CreateDistanceJoint(a, far->physicsBody, b2Vec2(0, 0), b2Vec2(1, 0), false), -1);
    EXPECT_EQ(world->CreateDistanceJoint(a, nullptr, b2Vec2(0, 0), b2Vec2(1, 0), false), -1);
    int third = Revolute(a, c);
    world.reset();
    EXPECT_EQ(Physics_FindJoint(third), nullptr);
}

// Box2D's gear keeps its two joints and their bodies: deleting either joint, or a body of one,
// deletes the gear with it, so no gear is left over a joint that is gone.
TEST_F(PhysicsJointTest, CreateGearJoint_NeverOutlivesItsJoints) {
    enum Removal { kJoint1, kJoint2, kBodyOfJoint1, kGearBody };
    for (Removal removal : {kJoint1, kJoint2, kBodyOfJoint1, kGearBody}) {
        SCOPED_TRACE(int(removal));
        CPhysicsObject *ground = Body(0, 0, 0);
        CPhysicsObject *wheel1 = Body(0, 0);
        CPhysicsObject *wheel2 = Body(40, 0);
        int j1 = Revolute(ground, wheel1);
        int j2 = Revolute(ground, wheel2);
        int gear = world->CreateGearJoint(wheel1, wheel2, Physics_FindJoint(j1), Physics_FindJoint(j2), 2);
        ASSERT_GT(gear, 0);
        switch (removal) {
        case kJoint1:
            world->DeleteJoint(j1);
            break;
        case kJoint2:
            world->DeleteJoint(j2);
            break;
        case kBodyOfJoint1:
            world->DestroyBody(ground);
            break;
        case kGearBody:
            world->DestroyBody(wheel2);
            break;
        }
        EXPECT_EQ(Physics_FindJoint(gear), nullptr);
        world->Update(60, false); // steps without the gear
        for (int id : {j1, j2})
            world->DeleteJoint(id);
        EXPECT_EQ(world->World().GetJointCount(), 0);
    }
    // Only revolute and prismatic joints gear.
    CPhysicsObject *a = Body(0, 0);
    CPhysicsObject *b = Body(30, 0);
    int distance = world->CreateDistanceJoint(a, b, b2Vec2(0, 0), b2Vec2(3, 0), false);
    int revolute = Revolute(a, b);
    EXPECT_EQ(world->CreateGearJoint(a, b, Physics_FindJoint(distance), Physics_FindJoint(revolute), 1), -1);
    EXPECT_EQ(world->CreateGearJoint(a, b, nullptr, Physics_FindJoint(revolute), 1), -1);
}

// What Box2D would stop the program on is refused first: a joint of a body with itself (every
// kind), and a prismatic joint whose limits cross.
TEST_F(PhysicsJointTest, CreatorsRefuseWhatBox2DAssertsOn) {
    CPhysicsObject *ground = Body(0, 0, 0);
    CPhysicsObject *a = Body(0, 0);
    CPhysicsObject *b = Body(30, 0);
    PhysicsJoint *j1 = Physics_FindJoint(Revolute(ground, a));
    PhysicsJoint *j2 = Physics_FindJoint(Revolute(ground, b));
    const b2Vec2 o(0, 0), x(1, 0);
    const int refused[] = {
        world->CreateDistanceJoint(a, a, o, x, false),
        world->CreateRevoluteJoint(a, a, o, 0, 1, true, 0, 0, false, false),
        world->CreatePrismaticJoint(a, a, o, x, 0, 1, true, 0, 0, false, false),
        world->CreatePulleyJoint(a, a, o, x, o, o, 1, 5, 5, false),
        world->CreateGearJoint(a, a, j1, j2, 1),
        world->CreatePrismaticJoint(a, b, o, x, 2, 1, false, 0, 0, false, false),
    };
    for (size_t i = 0; i < std::size(refused); ++i)
        EXPECT_EQ(refused[i], -1) << i;
    EXPECT_EQ(world->World().GetJointCount(), 2);
    EXPECT_GT(world->CreatePrismaticJoint(a, b, o, x, 1, 1, true, 0, 0, false, false), 0);
}

TEST_F(PhysicsJointTest, PhysicsJoint_SetValue_RevoluteLimitsAndMotor) {
    CPhysicsObject *a = Body(0, 0);
    CPhysicsObject *b = Body(30, 0);
    int id = world->CreateRevoluteJoint(a, b, b2Vec2(0, 0), -0.5f, 1, true, 10, 0, true, false);
    PhysicsJoint &joint = *Physics_FindJoint(id);
    auto &revolute = *static_cast<b2RevoluteJoint *>(joint.Joint());
    joint.SetValue(kJointLowerAngle, 45);
    EXPECT_FLOAT_EQ(revolute.GetLowerLimit(), kPhysicsPi / 4);
    EXPECT_FLOAT_EQ(revolute.GetUpperLimit(), 1);
    EXPECT_FLOAT_EQ(joint.GetValue(kJointLowerAngle, 60), 45);
    joint.SetValue(kJointUpperAngle, 30); // below the lower limit: Box2D would assert
    EXPECT_FLOAT_EQ(revolute.GetUpperLimit(), 1);
    EXPECT_EQ(joint.GetValue(kJointLimitEnabled, 60), 1);
    joint.SetValue(kJointLimitEnabled, 0.5f);
    EXPECT_EQ(joint.GetValue(kJointLimitEnabled, 60), 0);
    // The motor speed wakes both bodies.
    a->Body()->SetAwake(false);
    b->Body()->SetAwake(false);
    joint.SetValue(kJointMotorSpeed, 3);
    EXPECT_TRUE(a->Body()->IsAwake());
    EXPECT_TRUE(b->Body()->IsAwake());
    EXPECT_EQ(joint.GetValue(kJointMotorSpeed, 60), 3);
    // Selectors of other kinds: 0, and setting changes nothing.
    for (int selector : {int(kJointTranslation), int(kJointLength1), int(kJointFrequency), 22, -1})
        EXPECT_EQ(joint.GetValue(selector, 60), 0) << selector;
    joint.SetValue(kJointFrequency, 5);
    EXPECT_EQ(joint.GetValue(kJointFrequency, 60), 0);
}

TEST_F(PhysicsJointTest, PhysicsJoint_SetSpring_FrequencyAndDampingRatio) {
    CPhysicsObject *a = Body(0, 0);
    CPhysicsObject *b = Body(30, 0);
    PhysicsJoint &joint =
        *Physics_FindJoint(world->CreateDistanceJoint(a, b, b2Vec2(0, 0), b2Vec2(3, 0), true));
    auto &distance = *static_cast<b2DistanceJoint *>(joint.Joint());
    EXPECT_EQ(joint.GetValue(kJointAngle, 60), 0);
    EXPECT_FLOAT_EQ(joint.GetValue(kJointLength1, 60), 3);
    EXPECT_EQ(distance.GetMinLength(), distance.GetMaxLength()); // frequency 0: rigid
    joint.SetValue(kJointFrequency, 4);
    joint.SetValue(kJointDampingRatio, 0.5f);
    float stiffness = 0, damping = 0;
    b2LinearStiffness(stiffness, damping, 4, 0.5f, a->Body(), b->Body());
    EXPECT_FLOAT_EQ(distance.GetStiffness(), stiffness);
    EXPECT_FLOAT_EQ(distance.GetDamping(), damping);
    EXPECT_GT(stiffness, 0);
    EXPECT_LT(distance.GetMinLength(), distance.GetMaxLength());
    EXPECT_EQ(joint.GetValue(kJointFrequency, 60), 4);
    EXPECT_EQ(joint.GetValue(kJointDampingRatio, 60), 0.5f);
    // Pushed apart, a spring stretches (near 0.09 m here); a rigid joint does not.
    auto maxStretch = [&] {
        b->SetLinearVelocity(5, 0);
        float most = 0;
        for (int i = 0; i < 30; ++i) {
            world->Update(60, false);
            most =
                std::max(most, std::fabs((b->Body()->GetPosition() - a->Body()->GetPosition()).Length() - 3));
        }
        return most;
    };
    EXPECT_GT(maxStretch(), 0.05f);
    joint.SetValue(kJointFrequency, 0);
    EXPECT_LT(maxStretch(), 0.01f);
    joint.SetValue(kJointFrequency, 0);
    joint.SetValue(kJointLength1, 2);
    EXPECT_EQ(distance.GetMinLength(), 2);
    EXPECT_EQ(distance.GetMaxLength(), 2);
}

} // namespace
