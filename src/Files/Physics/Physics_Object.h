// CPhysicsObject: the Box2D body of one instance, the fixtures bound to it under per-instance
// ids, and the body operations the builtins reach (metres, radians and degrees as named).
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <utility>
#include <vector>

class CInstance;
class CPhysicsWorld;

class CPhysicsObject {
public:
    CPhysicsObject(CPhysicsWorld *world, b2Body *body, int categorySlot, float offsetX, float offsetY);
    CPhysicsObject(const CPhysicsObject &) = delete;
    CPhysicsObject &operator=(const CPhysicsObject &) = delete;
    ~CPhysicsObject(); // destroys the body (and with it its fixtures) in its world

    int AddFixture(b2Fixture *fixture); // the bound-fixture id: 0, 1, 2 ... per body
    bool RemoveFixture(int boundId);
    b2Fixture *FindFixture(int boundId) const;

    // Every operation refuses (with a report) values that are not finite numbers.
    void SetPosition(float x, float y);
    void SetRotation(float degrees);
    void SetLinearVelocity(float vx, float vy);
    void SetAngularVelocity(float degreesPerSecond);
    void ApplyForce(float px, float py, float fx, float fy);
    void ApplyImpulse(float px, float py, float ix, float iy);
    void ApplyLocalForce(float px, float py, float fx, float fy);
    void ApplyLocalImpulse(float px, float py, float ix, float iy);
    void ApplyTorque(float torque);
    void SetMassProperties(float mass, float centreX, float centreY,
                           float inertia); // inertia about the centre
    float GetFriction(int boundId) const;  // 0 for an id not bound
    float GetDensity(int boundId) const;
    float GetRestitution(int boundId) const;
    void SetFriction(int boundId, float friction);
    void SetDensity(int boundId, float density);
    void SetRestitution(int boundId, float restitution);
    // This body's fixtures, then its joints, in the drawing colour; unit: room units per metre.
    void DrawDebug(float unit) const;

    b2Body *Body() const { return m_body; }
    CPhysicsWorld *World() const { return m_world; }

    float offsetX; // room units: the instance origin from the body position, in the body frame
    float offsetY;
    float previousX; // metres: the body position before the last step
    float previousY;
    float settledX; // metres: where the last step left the body, or where it was put since
    float settledY;
    int32_t categorySlot;
    // Set by the write-back when the body was asleep where the last step left it and its
    // instance already stood there (x and y, packed, and angle as below, bit for bit): while
    // the body sleeps and nothing moves it or the instance, the next write-back has nothing to
    // do. Moving the body clears it.
    bool resting = false;
    float restingAngle = 0;
    uint64_t restingPosition = 0;

private:
    CPhysicsWorld *m_world;
    b2Body *m_body; // never null
    int32_t m_nextBoundId = 0;
    std::vector<std::pair<int32_t, b2Fixture *>> m_fixtures; // ascending ids
};

// Whether a's fixtures placed at (x, y) metres and angle radians overlap b's where b's body is.
bool Physics_TestOverlap(CInstance *a, CInstance *b, float x, float y, float angle);
