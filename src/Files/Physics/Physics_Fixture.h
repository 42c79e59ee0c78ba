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

    // Sizes and points in metres. A value that is not a finite number (or a negative size) is
    // reported and refused: the fixture keeps what it had and the call answers false.
    bool SetCircleShape(float radius);
    bool SetBoxShape(float halfWidth, float halfHeight);
    void SetPolygonShape(); // empty, room for 8 points
    bool SetEdgeShape(float x1, float y1, float x2, float y2);
    bool AddPoint(float x, float y); // false when refused, full, or the points stop being convex
    bool CheckConvex();              // reports the concave message on failure
    // At each bind: turns the points into Box2D's polygon. A polygon Box2D cannot take gives the
    // fatal message for the instance's object and false, and then no fixture may be made.
    bool CommitPolygon(const CInstance *instance);

    // Material values; refused (reported, false) when not a finite number.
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

    float linearDamping = 0; // the body's, at the first bind
    float angularDamping = 0;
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

// Reports a value refused before it could reach Box2D (non-fatal): "Physics: invalid <what>".
void Physics_RefuseValue(const char *what);
inline bool Physics_Finite(float v) {
    return std::isfinite(v);
}
