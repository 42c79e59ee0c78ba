// Fixture definitions: a shape and material values kept under a fixture id until scripts bind
// them to instances, and the checks that keep bad shapes away from Box2D.
#pragma once

#include <box2d/box2d.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

class CInstance;

constexpr int kFixtureMaxPoints = 8;
static_assert(kFixtureMaxPoints <= b2_maxPolygonVertices, "Box2D must hold every point a fixture takes");

enum class FixtureShape { None, Circle, Box, Polygon, Edge };

class CPhysicsFixture {
public:
    explicit CPhysicsFixture(int id);
    CPhysicsFixture(const CPhysicsFixture &) = delete;
    CPhysicsFixture &operator=(const CPhysicsFixture &) = delete;

    // Sizes and points in metres. A value that is not a finite number, lies beyond the ranges
    // below or is a negative size is reported and refused: the fixture keeps what it had and the
    // call answers false.
    bool SetCircleShape(float radius);
    bool SetBoxShape(float halfWidth, float halfHeight);
    void SetPolygonShape(); // empty, room for 8 points
    bool SetEdgeShape(float x1, float y1, float x2, float y2);
    bool AddPoint(float x, float y); // false when refused, full, or the points stop being convex
    bool CheckConvex();              // reports the concave message on failure
    // At each bind: turns the points into Box2D's polygon. A polygon Box2D cannot take gives the
    // fatal message for the instance's object and false, and then no fixture may be made.
    bool CommitPolygon(const CInstance *instance);

    // Material values; refused (reported, false) outside the ranges below, and density, friction
    // and dampings when negative (Box2D asserts on the mass a negative density gives and on a
    // body made with a negative damping, and mixes frictions by a square root).
    bool SetDensity(float density);
    bool SetFriction(float friction);
    bool SetRestitution(float restitution);
    bool SetLinearDamping(float damping);
    bool SetAngularDamping(float damping);
    void SetSensor(bool sensor) { m_def.isSensor = sensor; }
    void SetCollisionGroup(int32_t group) { m_group = group; } // compared as its low 16 bits

    int Id() const { return m_id; }
    FixtureShape Shape() const { return m_shapeKind; }
    int PointCount() const { return m_pointCount; }
    const b2Vec2 &Point(int i) const { return m_points[size_t(i)]; }
    int32_t CollisionGroup() const { return m_group; }
    // The definition a Box2D fixture is made from; its shape is null until one is set.
    const b2FixtureDef &Definition() const { return m_def; }

    float LinearDamping() const { return m_linearDamping; } // the body's, at the first bind
    float AngularDamping() const { return m_angularDamping; }

    bool awake = true;
    bool kinematic = false;

private:
    void TakeShape(std::unique_ptr<b2Shape> shape, FixtureShape kind, int points);

    int m_id;
    FixtureShape m_shapeKind = FixtureShape::None;
    std::unique_ptr<b2Shape> m_shape;
    std::array<b2Vec2, kFixtureMaxPoints> m_points{};
    int m_pointCount = 0;
    int32_t m_group = 0;
    float m_linearDamping = 0;
    float m_angularDamping = 0;
    b2FixtureDef m_def;
};

// The fixture registry: ids from 1 upwards, never reused.
CPhysicsFixture *Physics_CreateFixture();
CPhysicsFixture *Physics_FindFixture(int id);
bool Physics_DeleteFixture(int id); // bodies made from it keep their Box2D fixtures
void Physics_ClearFixtures();       // at exit; the id counter goes on

// Whether Box2D can make a polygon of these points (metres): 3 to 8 finite points that, once
// Box2D welds the close ones and takes their hull, still enclose an area it can give a mass.
bool Physics_CheckPolygon(const b2Vec2 *points, int count);

// Whether Box2D can give a body this shape at this density: a mass and inertia it can invert
// and sum (a tiny mass makes its inverse infinite, and Box2D asserts on the NaN that follows).
bool Physics_CheckMass(const b2Shape &shape, float density);
bool Physics_CheckMass(float mass, float inertia);

// Reports a value refused before it could reach Box2D (non-fatal): "Physics: invalid <what>".
void Physics_RefuseValue(const char *what);
inline bool Physics_Finite(float v) {
    return std::isfinite(v);
}

// Ranges in which Box2D's arithmetic stays finite (a product that overflows turns into NaN
// positions, and Box2D asserts on those). Far beyond any room: a room of 100,000 pixels at 0.1
// metres per pixel is 10 km.
constexpr float kPhysicsMaxLength = 1e6f; // metres: positions, points, sizes
constexpr float kPhysicsMaxSpeed = 1e9f;  // metres (or radians) per second; also gravity
constexpr float kPhysicsMaxForce = 1e15f; // forces, impulses, torques
constexpr float kPhysicsMaxFactor = 1e6f; // friction, restitution, damping
inline bool Physics_Within(float v, float limit) {
    return std::fabs(v) <= limit;
} // false for NaN
