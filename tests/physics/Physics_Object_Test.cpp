// Bodies: velocities, forces, mass, bound fixtures and their materials, the overlap test, and
// bodies made for instances of physics objects.
#include "PhysicsFixture.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

using ::testing::HasSubstr;

namespace {

// A quiet NaN, fed below to setters and to the overlap test to show that each refuses a value that
// is not finite.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(PhysicsTest, CPhysicsObject_SetLinearVelocity_StaticBodiesTurnKinematicWhenMoved) {
    int object = MakeObject();
    CInstance *resting = MakeInstance(0, 0, object);
    world->BindFixture(Box(0), resting, 0, 0);
    // A zero velocity leaves a static body static; only a velocity that would move it makes it
    // kinematic.
    resting->physicsBody->SetLinearVelocity(0, 0);
    EXPECT_EQ(resting->physicsBody->Body()->GetType(), b2_staticBody);

    CInstance *moved = MakeInstance(0, 0, object);
    world->BindFixture(Box(0), moved, 0, 0);
    moved->physicsBody->SetLinearVelocity(6, 0);
    EXPECT_EQ(moved->physicsBody->Body()->GetType(), b2_kinematicBody);
    world->Update(60, false);
    EXPECT_NEAR(moved->x, 1, 1e-4f); // 6 m/s for 1/60 s is 0.1 m, 1 pixel
}

TEST_F(PhysicsTest, CPhysicsObject_ForcesMoveOnlyDynamicBodies) {
    int object = MakeObject();
    // The kinematic flag is set on both fixtures, yet only density decides the outcome: the
    // density 1 box is dynamic and takes the forces, while the density 0 one stays at rest.
    for (float density : {0.0f, 1.0f}) {
        CPhysicsFixture *fixture = Box(density);
        fixture->kinematic = true;
        CInstance *instance = MakeInstance(0, 0, object);
        world->BindFixture(fixture, instance, 0, 0);
        CPhysicsObject &body = *instance->physicsBody;
        body.ApplyForce(1, 0, 0, 40);
        body.ApplyImpulse(0, 0, 4, 0);
        body.ApplyTorque(3);
        body.ApplyLocalImpulse(0, 0, 0, 4);
        bool dynamic = density > 0;
        // Only the impulses show before the step: 4 along x, and 4 along the local y on a mass of
        // 4, each give 1 m/s; the force and torque act in the step.
        EXPECT_FLOAT_EQ(body.Body()->GetLinearVelocity().x, dynamic ? 1 : 0);
        EXPECT_FLOAT_EQ(body.Body()->GetLinearVelocity().y, dynamic ? 1 : 0);
        world->Update(60, false);
        // The force at (1, 0) turns the box as well: torque 1 x 40 + 3.
        EXPECT_EQ(body.Body()->GetAngularVelocity() > 0, dynamic) << density;
    }
}

TEST_F(PhysicsTest, CPhysicsObject_RefusesValuesBox2DCannotTake) {
    CInstance *instance = MakeInstance(10, 20, MakeObject());
    world->BindFixture(Box(1), instance, 0, 0);
    CPhysicsObject &body = *instance->physicsBody;
    // Each setter here gets a value Box2D cannot take and must leave the body untouched, reporting
    // an error instead.
    body.SetPosition(kNaN, 0);
    body.SetRotation(std::numeric_limits<float>::infinity());
    body.SetLinearVelocity(0, kNaN);
    body.SetAngularVelocity(kNaN);
    body.ApplyForce(0, 0, kNaN, 0);
    body.ApplyLocalForce(0, kNaN, 0, 0);
    body.ApplyImpulse(0, 0, 0, kNaN);
    body.ApplyTorque(kNaN);
    body.SetMassProperties(kNaN, 0, 0, 1);
    body.SetDensity(0, kNaN);
    // A negative density is refused as well, not only a NaN.
    body.SetDensity(0, -1);
    body.SetFriction(0, kNaN);
    body.SetRestitution(0, kNaN);
    // Finite but beyond what Box2D's arithmetic keeps finite.
    body.SetPosition(1e7f, 0);
    body.SetLinearVelocity(1e10f, 0);
    body.ApplyForce(0, 0, 1e16f, 0);
    body.ApplyImpulse(1e7f, 0, 1, 0);
    body.ApplyTorque(-1e16f);
    body.SetMassProperties(1e-12f, 0, 0, 1);
    body.SetMassProperties(1, 0, 0, 1e-25f);
    body.SetFriction(0, -0.5f); // Box2D mixes frictions by a square root
    body.SetDensity(0, 1e30f);
    EXPECT_THAT(LastError(), HasSubstr("Physics: invalid "));
    world->Update(60, false);
    EXPECT_FLOAT_EQ(instance->x, 10);
    EXPECT_FLOAT_EQ(instance->y, 20);
    // Nothing got through: the 2 x 2 metre box keeps density 1, so its mass stays 4, and the step
    // leaves the instance where it was placed.
    EXPECT_FLOAT_EQ(body.GetDensity(0), 1);
    EXPECT_FLOAT_EQ(body.Body()->GetMass(), 4);
}

TEST_F(PhysicsTest, CPhysicsObject_SetMassProperties) {
    CInstance *instance = MakeInstance(0, 0, MakeObject());
    world->BindFixture(Box(1), instance, 0, 0);
    b2Body *body = instance->physicsBody->Body();
    // The arguments are mass, centre x and y, then inertia about the centre.
    instance->physicsBody->SetMassProperties(2, 0.5f, 0, 3);
    EXPECT_FLOAT_EQ(body->GetMass(), 2);
    EXPECT_FLOAT_EQ(body->GetLocalCenter().x, 0.5f);
    EXPECT_FLOAT_EQ(body->GetInertia(), 3 + 2 * 0.25f); // Box2D answers about the origin
    // An inertia Box2D would lose to rounding (and assert on) leaves the body unable to turn.
    instance->physicsBody->SetMassProperties(1, 1e4f, 0, 1e-6f);
    // About the origin the inertia would be 1e-6 + 1 x 1e4 squared, which single precision rounds
    // to 1e8, so nothing of the 1e-6 survives.
    EXPECT_FLOAT_EQ(body->GetMass(), 1);
    instance->physicsBody->ApplyTorque(5);
    EXPECT_EQ(body->GetAngularVelocity(), 0);
}

TEST_F(PhysicsTest, CPhysicsObject_BoundFixtures) {
    CInstance *instance = MakeInstance(0, 0, MakeObject());
    CPhysicsFixture *fixture = Box(1);
    fixture->SetRestitution(0.5f);
    // The same fixture can be bound twice; each binding gets the next id on the body.
    ASSERT_EQ(world->BindFixture(fixture, instance, 0, 0), 0);
    ASSERT_EQ(world->BindFixture(fixture, instance, 0, 0), 1);
    CPhysicsObject &body = *instance->physicsBody;
    // Two 2 x 2 boxes of density 1 give 8; with the second at density 3, 4 + 12 gives 16; removing
    // the first leaves 12.
    EXPECT_FLOAT_EQ(body.Body()->GetMass(), 8);
    EXPECT_FLOAT_EQ(body.GetRestitution(1), 0.5f);
    // Getters on an id that is not bound answer 0.
    EXPECT_EQ(body.GetRestitution(2), 0);
    body.SetDensity(1, 3);
    EXPECT_FLOAT_EQ(body.Body()->GetMass(), 16); // mass recomputed
    body.SetFriction(0, 0.7f);
    EXPECT_FLOAT_EQ(body.GetFriction(0), 0.7f);
    body.SetFriction(5, 0.7f); // not bound: nothing
    EXPECT_TRUE(body.RemoveFixture(0));
    EXPECT_FALSE(body.RemoveFixture(0));
    EXPECT_FALSE(body.RemoveFixture(7));
    EXPECT_FLOAT_EQ(body.Body()->GetMass(), 12);
    EXPECT_EQ(body.GetFriction(0), 0);
    EXPECT_EQ(world->BindFixture(fixture, instance, 0, 0), 2); // ids are not reused
}

TEST_F(PhysicsTest, Physics_TestOverlap) {
    int object = MakeObject();
    CInstance *a = MakeInstance(0, 0, object);
    CInstance *b = MakeInstance(100, 0, object); // 10 metres away, no categories: they never collide
    world->BindFixture(Box(1), a, 0, 0);
    world->BindFixture(Box(1), b, 0, 0);
    // b's box spans 9 to 11 metres in x. Placed at 9, a's box covers 8 to 10 and meets it. At 7.5
    // it ends at 8.5. Turned 45 degrees at 7.7, its corner reaches 7.7 + 1.41 = 9.11.
    EXPECT_FALSE(Physics_TestOverlap(a, b, 0, 0, 0));
    EXPECT_TRUE(Physics_TestOverlap(a, b, 9, 0, 0));
    EXPECT_FALSE(Physics_TestOverlap(a, b, 7.5f, 0, 0));
    EXPECT_TRUE(Physics_TestOverlap(a, b, 7.7f, 0, kPhysicsPi / 4)); // the corner reaches
    EXPECT_FALSE(Physics_TestOverlap(a, b, kNaN, 0, 0));
    CInstance *none = MakeInstance(0, 0, object);
    // An instance without a body overlaps nothing, whichever side it is passed on.
    EXPECT_FALSE(Physics_TestOverlap(a, none, 0, 0, 0));
    EXPECT_FALSE(Physics_TestOverlap(none, a, 0, 0, 0));
}

TEST_F(PhysicsTest, CInstance_CreatePhysicsBody_FromTheObject) {
    // Clears whatever sprite services were registered before, so the object's shape comes from the
    // stub below.
    Instance_SetSpriteServices(nullptr);
    struct Sprites : ISpriteServices {
        // Every sprite reports one frame, which is all the body creation asks of it here.
        bool GetSprite(int, SpriteInfo &out) override {
            out.frames = 1;
            return true;
        }
    } sprites;
    Instance_SetSpriteServices(&sprites);
    int object = MakeObject();
    ObjectPhysics physics;
    physics.usesPhysics = true;
    physics.shape = 1;
    // A 20 x 20 pixel square, 2 x 2 metres at this world's scale of 0.1.
    physics.points = {-10, -10, 10, -10, 10, 10, -10, 10};
    physics.density = 0.5f;
    physics.friction = 0.4f;
    Object_Data(object)->SetPhysics(physics);
    Object_Data(object)->SetSpriteIndex(0);
    CInstance *instance = MakeInstance(50, 60, object);
    instance->spriteIndex = 0;
    instance->CreatePhysicsBody(world.get());
    ASSERT_NE(instance->physicsBody, nullptr);
    b2Body *body = instance->physicsBody->Body();
    EXPECT_EQ(body->GetType(), b2_dynamicBody);
    EXPECT_FLOAT_EQ(body->GetMass(), 2); // 2 x 2 metres at 0.5
    EXPECT_FLOAT_EQ(body->GetFixtureList()->GetFriction(), 0.4f);
    // 50 pixels at 0.1 is 5 metres.
    EXPECT_FLOAT_EQ(body->GetPosition().x, 5);

    // The object's polygon with too few points: the fatal report and no body.
    physics.points = {0, 0, 10, 0};
    Object_Data(object)->SetPhysics(physics);
    CInstance *broken = MakeInstance(0, 0, object);
    broken->spriteIndex = 0;
    broken->CreatePhysicsBody(world.get());
    EXPECT_EQ(broken->physicsBody, nullptr);
    EXPECT_THAT(LastError(), HasSubstr("Too few vertices in polygon shape fixture for __newobject0"));

    // Removing the instance destroys its body; the broken one never had a body, so the world is
    // left with none.
    instance->Remove();
    EXPECT_EQ(instance->physicsBody, nullptr);
    EXPECT_EQ(world->World().GetBodyCount(), 0);
    // The stub is a local, so it is unregistered before it goes out of scope and later tests
    // cannot reach it.
    Instance_SetSpriteServices(nullptr);
}

} // namespace
