// Fixture definitions: ids, shapes, the polygon checks and the values refused before Box2D.
#include "PhysicsFixture.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

using ::testing::HasSubstr;

namespace {

// Quiet NaN and infinity are the two non-finite inputs that the refusal checks below are fed.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Ids are handed out in sequence. Deleting an id succeeds once and then reports false. The next
// fixture gets second + 1, so the deleted id is not given out again, and the surviving first
// fixture stays findable.
TEST_F(PhysicsTest, Physics_CreateFixture_IdsCountFromOneAndAreNeverReused) {
    int first = Physics_CreateFixture()->Id();
    int second = Physics_CreateFixture()->Id();
    EXPECT_EQ(second, first + 1);
    EXPECT_TRUE(Physics_DeleteFixture(second));
    EXPECT_FALSE(Physics_DeleteFixture(second));
    EXPECT_EQ(Physics_FindFixture(second), nullptr);
    EXPECT_NE(Physics_FindFixture(first), nullptr);
    EXPECT_EQ(Physics_CreateFixture()->Id(), second + 1);
}

// Earlier tests in this process have already taken ids, so the check runs in a child process where
// the counter starts from zero.
TEST(Physics_CreateFixture, FirstIdIsOne) {
    // In a process of its own the counter starts at 0; here earlier tests may have used ids.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only if its first two fixtures get ids 1 and 2. The threadsafe style
    // re-runs the test binary, so the child does not inherit the parent's counter.
    EXPECT_EXIT(
        { std::exit(Physics_CreateFixture()->Id() == 1 && Physics_CreateFixture()->Id() == 2 ? 0 : 1); },
        ::testing::ExitedWithCode(0), "");
}

// Points are only taken once the fixture is a polygon, and each new point is checked against the
// points already added.
TEST_F(PhysicsTest, CPhysicsFixture_AddPoint) {
    CPhysicsFixture *fixture = Physics_CreateFixture();
    EXPECT_FALSE(fixture->AddPoint(0, 0)); // no polygon yet
    fixture->SetPolygonShape();
    // Clockwise on screen (y down): convex and accepted.
    const float square[][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {-0.5f, 0.8f}, {-0.8f, 0.5f}, {-0.9f, 0.3f}};
    // These seven points run clockwise with y down, so every step keeps the outline convex and
    // each one is accepted.
    for (const auto &p : square)
        EXPECT_TRUE(fixture->AddPoint(p[0], p[1])) << p[0] << ", " << p[1];
    EXPECT_EQ(LastError(), "");
    // Eight points is the limit: the eighth is accepted, the ninth is refused, and PointCount
    // stays at 8.
    EXPECT_TRUE(fixture->AddPoint(-0.95f, 0.1f));  // eighth
    EXPECT_FALSE(fixture->AddPoint(-0.5f, -0.1f)); // ninth
    EXPECT_EQ(fixture->PointCount(), 8);

    // Collinear points count as concave (c = 0), and are kept.
    CPhysicsFixture *line = Physics_CreateFixture();
    // Two points can't yet be judged, so the collinear third point is the first one checked.
    line->SetPolygonShape();
    line->AddPoint(0, 0);
    line->AddPoint(1, 0);
    EXPECT_FALSE(line->AddPoint(2, 0));
    // The refused third point is still stored, so the count is 3 even though AddPoint returned
    // false.
    EXPECT_EQ(line->PointCount(), 3);
    EXPECT_THAT(LastError(), HasSubstr("is concave or ordered anti-clockwise"));
    // The error text names the fixture by its id, so the message can be traced back to the fixture
    // that caused it.
    EXPECT_THAT(LastError(), HasSubstr("fixture " + std::to_string(line->Id())));

    // A point that is not a number never enters.
    ClearError();
    // A NaN coordinate is refused before storing, unlike the concave case, so the count stays at
    // 3.
    EXPECT_FALSE(line->AddPoint(kNaN, 1));
    EXPECT_EQ(line->PointCount(), 3);
    EXPECT_THAT(LastError(), HasSubstr("Physics: invalid polygon point"));
}

// Physics_CheckPolygon judges a raw point array directly, without going through a fixture.
TEST_F(PhysicsTest, Physics_CheckPolygon) {
    struct Case {
        const char *name;
        std::vector<b2Vec2> points;
        bool accepted;
    };
    // Refusals cover fewer than three points, collinear or welded points, near-zero area, a tiny
    // triangle far from the origin where float precision gives out, an infinite coordinate and
    // more than eight points. Winding order alone is not refused.
    const Case cases[] = {
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, true},
        {"anti-clockwise triangle (Box2D orders the hull)", {{0, 0}, {0, 1}, {1, 0}}, true},
        {"two points", {{0, 0}, {1, 0}}, false},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false},
        {"welded to two points", {{0, 0}, {1, 0}, {0.001f, 0.001f}}, false},
        {"area Box2D cannot give a mass", {{0, 0}, {1, 0}, {1, 0.000001f}}, false},
        {"tiny and far from the origin", {{1000, 1000}, {1000.01f, 1000}, {1000, 1000.01f}}, false},
        {"far from the origin but sized", {{100, 100}, {102, 100}, {100, 102}}, true},
        {"infinite point", {{0, 0}, {kInf, 0}, {0, 1}}, false},
        {"nine points",
         {{0, 0}, {1, 0}, {2, 1}, {2, 2}, {1, 3}, {0, 3}, {-1, 2}, {-1, 1}, {-0.5f, 0.2f}},
         false},
    };
    // The case name is streamed on failure, so a failing row can be identified.
    for (const Case &c : cases)
        EXPECT_EQ(Physics_CheckPolygon(c.points.data(), int(c.points.size())), c.accepted) << c.name;
}

// Each setter returns false on a non-finite value, or on a negative one where Box2D would assert,
// and leaves the earlier value in place.
TEST_F(PhysicsTest, CPhysicsFixture_RefusesValuesThatAreNotFinite) {
    CPhysicsFixture *fixture = Physics_CreateFixture();
    EXPECT_TRUE(fixture->SetCircleShape(0.5f));
    EXPECT_FALSE(fixture->SetCircleShape(kNaN));
    EXPECT_FALSE(fixture->SetCircleShape(-1));
    // After the two refused calls the shape is still a circle and the accepted radius of 0.5
    // survives.
    EXPECT_EQ(fixture->Shape(), FixtureShape::Circle);
    EXPECT_FLOAT_EQ(fixture->Definition().shape->m_radius, 0.5f); // kept
    EXPECT_FALSE(fixture->SetBoxShape(kInf, 1));
    EXPECT_FALSE(fixture->SetBoxShape(-1, -1)); // Box2D would give it a negative area
    // A zero half-width is refused as well as a negative one.
    EXPECT_FALSE(fixture->SetBoxShape(0, 1));
    EXPECT_FALSE(fixture->SetEdgeShape(0, 0, kNaN, 1));
    // The refused box and edge calls leave the circle shape unchanged.
    EXPECT_EQ(fixture->Shape(), FixtureShape::Circle);
    EXPECT_FALSE(fixture->SetDensity(kNaN));
    EXPECT_FALSE(fixture->SetDensity(-2)); // a negative mass Box2D asserts on
    EXPECT_FALSE(fixture->SetFriction(kInf));
    EXPECT_FALSE(fixture->SetRestitution(-kInf));
    EXPECT_FALSE(fixture->SetLinearDamping(kNaN));
    EXPECT_FALSE(fixture->SetAngularDamping(kNaN));
    EXPECT_FALSE(fixture->SetLinearDamping(-1)); // Box2D asserts on a body made with it
    EXPECT_FALSE(fixture->SetAngularDamping(-0.5f));
    // Every refused setter left its default: linear damping 0, density 0 and friction 0.2.
    EXPECT_EQ(fixture->LinearDamping(), 0);
    EXPECT_EQ(fixture->Definition().density, 0);
    EXPECT_FLOAT_EQ(fixture->Definition().friction, 0.2f);
    EXPECT_THAT(LastError(), HasSubstr("Physics: invalid "));
    // A valid edge does replace the circle, and it is stored as two points.
    EXPECT_TRUE(fixture->SetEdgeShape(0, 0, 1, 1));
    EXPECT_EQ(fixture->Shape(), FixtureShape::Edge);
    EXPECT_EQ(fixture->PointCount(), 2);
}

// Each of these point sets fails only when a body is built. The bind then returns -1, raises a
// FATAL error and attaches no body.
TEST_F(PhysicsTest, CPhysicsWorld_BindFixture_PolygonsBox2DCannotTakeMakeNoFixture) {
    int object = MakeObject();
    struct Case {
        const char *name;
        std::vector<b2Vec2> points;
    };
    const Case cases[] = {
        {"none", {}},
        {"two points", {{0, 0}, {1, 0}}},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}},
        {"welded", {{0, 0}, {0.001f, 0}, {0, 0.001f}}},
    };
    for (const Case &c : cases) {
        ClearError();
        CPhysicsFixture *fixture = Physics_CreateFixture();
        fixture->SetPolygonShape();
        fixture->SetDensity(1);
        for (const b2Vec2 &p : c.points)
            fixture->AddPoint(p.x, p.y);
        CInstance *instance = MakeInstance(0, 0, object);
        // No instance gets a body, so all four failed binds leave the world with no bodies at all.
        EXPECT_EQ(world->BindFixture(fixture, instance, 0, 0), -1) << c.name;
        EXPECT_EQ(instance->physicsBody, nullptr) << c.name;
        EXPECT_THAT(LastError(), HasSubstr("Too few vertices in polygon shape fixture for __newobject"))
            << c.name;
        EXPECT_THAT(LastError(), HasSubstr("FATAL")) << c.name;
    }
    // Confirms that no half-built body from a failed bind stays behind in the Box2D world.
    EXPECT_EQ(world->World().GetBodyCount(), 0);
}

// A fixture with no shape set fails the bind. The error names the instance's object, and
// GameQuitting is set to 1.
TEST_F(PhysicsTest, CPhysicsWorld_BindFixture_NoShape) {
    CInstance *instance = MakeInstance(0, 0, MakeObject());
    EXPECT_EQ(world->BindFixture(Physics_CreateFixture(), instance, 0, 0), -1);
    EXPECT_THAT(LastError(), HasSubstr("No fixture shape data present for __newobject0\n"));
    EXPECT_EQ(GameQuitting, 1); // with the abort flag
    EXPECT_EQ(instance->physicsBody, nullptr);
}

// The body type follows from density and the kinematic flag: zero density gives static, or
// kinematic if flagged, and any positive density gives dynamic whatever the flag says.
TEST_F(PhysicsTest, CPhysicsWorld_BindFixture_BodyFromFixtureAndInstance) {
    int object = MakeObject();
    struct Case {
        float density;
        bool kinematic;
        b2BodyType type;
    };
    const Case cases[] = {
        {0, false, b2_staticBody}, {0, true, b2_kinematicBody}, {0.5f, true, b2_dynamicBody}};
    for (const Case &c : cases) {
        CPhysicsFixture *fixture = Box(c.density);
        fixture->kinematic = c.kinematic;
        CInstance *instance = MakeInstance(100, 50, object);
        EXPECT_EQ(world->BindFixture(fixture, instance, 0, 0), 0);
        ASSERT_NE(instance->physicsBody, nullptr);
        EXPECT_EQ(instance->physicsBody->Body()->GetType(), c.type) << c.density << " " << c.kinematic;
    }

    // Twice on one instance: bound ids 0 and 1, one body with two fixtures; the second bind
    // keeps the body as it was.
    CPhysicsFixture *fixture = Box(1);
    // The first bind takes the body settings from the fixture: damping 0.25 and not awake.
    fixture->SetLinearDamping(0.25f);
    fixture->awake = false;
    CInstance *twice = MakeInstance(100, 50, object);
    twice->imageAngle = 90;
    EXPECT_EQ(world->BindFixture(fixture, twice, 10, 0), 0);
    fixture->SetLinearDamping(0.75f);
    // The second bind returns id 1 and adds a fixture to the same body. Its damping of 0.75 does
    // not replace the body's 0.25.
    EXPECT_EQ(world->BindFixture(fixture, twice, 0, 0), 1);
    b2Body *body = twice->physicsBody->Body();
    int fixtures = 0;
    for (b2Fixture *f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        ++fixtures;
    EXPECT_EQ(fixtures, 2);
    EXPECT_FLOAT_EQ(body->GetLinearDamping(), 0.25f);
    EXPECT_FALSE(body->IsAwake());
    // image_angle 90 is body angle -pi/2; the offset (10, 0) turned by it is (0, -10).
    EXPECT_FLOAT_EQ(body->GetAngle(), -kPhysicsPi / 2);
    // At 0.1 metres per pixel, x of 100 px is 10 m. The turned offset has no x part, so x stays at
    // 10 m.
    EXPECT_NEAR(body->GetPosition().x, 10.0f, 1e-5f);
    EXPECT_NEAR(body->GetPosition().y, 6.0f, 1e-5f);
    // The body's user data holds the instance pointer, which is how the world maps a body back to
    // its instance.
    EXPECT_EQ(body->GetUserData().pointer, reinterpret_cast<uintptr_t>(twice));

    // A later change of the fixture does not reach fixtures already bound.
    fixture->SetFriction(0.9f);
    // Bound fixtures keep the values copied when they were bound, so friction stays at the default
    // 0.2.
    EXPECT_FLOAT_EQ(twice->physicsBody->GetFriction(0), 0.2f);

    // An instance whose position is not a number gets no body.
    CInstance *lost = MakeInstance(std::numeric_limits<float>::quiet_NaN(), 0, object);
    // A NaN instance position is refused at bind time, so no body is placed at an undefined point.
    EXPECT_EQ(world->BindFixture(Box(1), lost, 0, 0), -1);
    EXPECT_EQ(lost->physicsBody, nullptr);
}

TEST_F(PhysicsTest, CPhysicsWorld_BindFixture_RefusesMassesBox2DCannotInvert) {
    // A density so small that the mass's inverse overflows, or so large that the mass does:
    // Box2D would turn either into NaN and assert.
    int object = MakeObject();
    // Two densities too small for the inverse mass and one too large for the mass are each refused
    // with an invalid-density error.
    for (float density : {6e-39f, 1e-20f, 1e30f}) {
        ClearError();
        CPhysicsFixture *fixture = Physics_CreateFixture();
        fixture->SetCircleShape(0.25f);
        fixture->SetDensity(density);
        CInstance *instance = MakeInstance(0, 0, object);
        EXPECT_EQ(world->BindFixture(fixture, instance, 0, 0), -1) << density;
        EXPECT_EQ(instance->physicsBody, nullptr) << density;
        EXPECT_THAT(LastError(), HasSubstr("Physics: invalid density")) << density;
    }
    // Far beyond any room.
    CInstance *far = MakeInstance(2e7f, 0, object);
    // A position of 2e7 px is refused just like a non-finite one.
    EXPECT_EQ(world->BindFixture(Box(1), far, 0, 0), -1);
    EXPECT_EQ(far->physicsBody, nullptr);
}

} // namespace
