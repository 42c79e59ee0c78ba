// CPhysicsObject: bound fixtures, body operations and the overlap test.
#include "Files/Physics/Physics_Object.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Physics/Physics_Fixture.h"
#include "Files/Physics/Physics_Joint.h"
#include "Files/Physics/Physics_World.h"

#include <algorithm>

namespace {

// True only when both values lie within the limit; NaN in either gives false.
bool Within(float a, float b, float limit) {
    return Physics_Within(a, limit) && Physics_Within(b, limit);
}
// A point and a vector applied at it.
bool Applied(float px, float py, float x, float y) {
    // The point is checked against the length limit and the vector against the force limit; the
    // same check serves forces and impulses.
    return Within(px, py, kPhysicsMaxLength) && Within(x, y, kPhysicsMaxForce);
}

} // namespace

// The previous and settled positions both start at the body's current position; the offset is the
// x and y given.
CPhysicsObject::CPhysicsObject(CPhysicsWorld *world, b2Body *body, int slot, float x, float y)
    : offsetX(x), offsetY(y), previousX(body->GetPosition().x), previousY(body->GetPosition().y),
      settledX(previousX), settledY(previousY), categorySlot(slot), m_world(world), m_body(body) {}

CPhysicsObject::~CPhysicsObject() {
    // Joints go with the body (Box2D destroys the joints attached to it).
    if (m_body->GetWorld()->IsLocked())
        return;
    // Registered joints go through the registry, so their wrappers and any gears over them go too.
    // The fixtures are then forgotten by the world before Box2D destroys the body.
    Physics_DeleteBodyJoints(m_body);
    if (m_world != nullptr) {
        for (b2Fixture *fixture = m_body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            m_world->ForgetFixture(fixture);
    }
    m_body->GetWorld()->DestroyBody(m_body);
}

// The counter advances even when the fixture is null or belongs to another body; that id is
// returned but not stored. Because ids only grow, m_fixtures stays sorted, which the binary
// searches below rely on.
int CPhysicsObject::AddFixture(b2Fixture *fixture) {
    int id = m_nextBoundId++;
    if (fixture != nullptr && fixture->GetBody() == m_body)
        m_fixtures.emplace_back(id, fixture);
    return id;
}

// A binary search by bound id; an unknown id gives null.
b2Fixture *CPhysicsObject::FindFixture(int boundId) const {
    auto found = std::lower_bound(m_fixtures.begin(), m_fixtures.end(), boundId,
                                  [](const auto &entry, int id) { return entry.first < id; });
    return found != m_fixtures.end() && found->first == boundId ? found->second : nullptr;
}

// Refuses an unknown id, and any id while the world steps. The order is: the world forgets the
// fixture, Box2D destroys it, then the entry goes.
bool CPhysicsObject::RemoveFixture(int boundId) {
    auto found = std::lower_bound(m_fixtures.begin(), m_fixtures.end(), boundId,
                                  [](const auto &entry, int id) { return entry.first < id; });
    if (found == m_fixtures.end() || found->first != boundId || m_body->GetWorld()->IsLocked())
        return false;
    b2Fixture *fixture = found->second;
    if (m_world != nullptr)
        m_world->ForgetFixture(fixture);
    m_body->DestroyFixture(fixture);
    m_fixtures.erase(found);
    return true;
}

// The settled position is reset to the new place and resting is cleared, so the move counts as
// fresh motion.
void CPhysicsObject::SetPosition(float x, float y) {
    if (!Within(x, y, kPhysicsMaxLength)) {
        Physics_RefuseValue("body position");
        return;
    }
    m_body->SetTransform(b2Vec2(x, y), m_body->GetAngle());
    resting = false;
    settledX = m_body->GetPosition().x;
    settledY = m_body->GetPosition().y;
    Physics_Wake(m_body);
}

// For example, 90 degrees gives about 1.5708 radians. Only finiteness is checked, with no range
// limit.
void CPhysicsObject::SetRotation(float degrees) {
    float angle = degrees * kPhysicsPi / 180.0f;
    if (!Physics_Finite(angle)) {
        Physics_RefuseValue("body angle");
        return;
    }
    m_body->SetTransform(m_body->GetPosition(), angle);
    resting = false;
    Physics_Wake(m_body);
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
    if (!Within(vx, vy, kPhysicsMaxSpeed)) {
        Physics_RefuseValue("velocity");
        return;
    }
    b2Vec2 v(vx, vy);
    // A nonzero squared length on a static body turns it kinematic so the velocity can take
    // effect. A zero velocity leaves a static body static and unchanged, though it is still woken.
    if (b2Dot(v, v) > 0 && m_body->GetType() == b2_staticBody)
        m_body->SetType(b2_kinematicBody);
    if (m_body->GetType() != b2_staticBody) {
        if (b2Dot(v, v) > 0)
            Physics_Wake(m_body);
        m_body->SetLinearVelocity(v);
    }
    Physics_Wake(m_body);
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond) {
    float w = degreesPerSecond * kPhysicsPi / 180.0f;
    if (!Physics_Within(w, kPhysicsMaxSpeed)) {
        Physics_RefuseValue("angular velocity");
        return;
    }
    if (m_body->GetType() != b2_staticBody) {
        if (w * w > 0)
            Physics_Wake(m_body);
        m_body->SetAngularVelocity(w);
    }
    Physics_Wake(m_body);
}

void CPhysicsObject::ApplyForce(float px, float py, float fx, float fy) {
    if (!Applied(px, py, fx, fy)) {
        Physics_RefuseValue("force");
        return;
    }
    m_body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

void CPhysicsObject::ApplyImpulse(float px, float py, float ix, float iy) {
    if (!Applied(px, py, ix, iy)) {
        Physics_RefuseValue("impulse");
        return;
    }
    m_body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}

void CPhysicsObject::ApplyLocalForce(float px, float py, float fx, float fy) {
    if (!Applied(px, py, fx, fy)) {
        Physics_RefuseValue("force");
        return;
    }
    m_body->ApplyForce(m_body->GetWorldVector(b2Vec2(fx, fy)), m_body->GetWorldPoint(b2Vec2(px, py)), true);
}

void CPhysicsObject::ApplyLocalImpulse(float px, float py, float ix, float iy) {
    if (!Applied(px, py, ix, iy)) {
        Physics_RefuseValue("impulse");
        return;
    }
    m_body->ApplyLinearImpulse(m_body->GetWorldVector(b2Vec2(ix, iy)), m_body->GetWorldPoint(b2Vec2(px, py)),
                               true);
}

void CPhysicsObject::ApplyTorque(float torque) {
    if (!Physics_Within(torque, kPhysicsMaxForce)) {
        Physics_RefuseValue("torque");
        return;
    }
    m_body->ApplyTorque(torque, true);
}

void CPhysicsObject::SetMassProperties(float mass, float centreX, float centreY, float inertia) {
    if (!Physics_Finite(mass) || !Physics_Finite(inertia) || !Within(centreX, centreY, kPhysicsMaxLength) ||
        !Physics_CheckMass(mass > 0 ? mass : 0, inertia > 0 ? inertia : 0)) {
        Physics_RefuseValue("mass");
        return;
    }
    // Box2D takes the inertia about the body origin and asserts that the inertia about the
    // centre it derives from it is positive: give it the sum only when that holds.
    b2MassData data;
    data.mass = mass;
    data.center.Set(centreX, centreY);
    float used = mass > 0 ? mass : 1.0f;
    float shift = used * b2Dot(data.center, data.center);
    data.I = inertia + shift;
    if (!(inertia > 0) || !(data.I - shift > 0))
        data.I = 0;
    m_body->SetMassData(&data);
}

// An unknown bound id reads as 0, as in the two getters below.
float CPhysicsObject::GetFriction(int boundId) const {
    b2Fixture *fixture = FindFixture(boundId);
    return fixture != nullptr ? fixture->GetFriction() : 0;
}

float CPhysicsObject::GetDensity(int boundId) const {
    b2Fixture *fixture = FindFixture(boundId);
    return fixture != nullptr ? fixture->GetDensity() : 0;
}

float CPhysicsObject::GetRestitution(int boundId) const {
    b2Fixture *fixture = FindFixture(boundId);
    return fixture != nullptr ? fixture->GetRestitution() : 0;
}

void CPhysicsObject::SetFriction(int boundId, float friction) {
    b2Fixture *fixture = FindFixture(boundId);
    if (fixture == nullptr)
        return;
    // Friction must be non-negative, while restitution below may be negative within the range.
    if (!Physics_Within(friction, kPhysicsMaxFactor) || friction < 0) {
        Physics_RefuseValue("friction");
        return;
    }
    fixture->SetFriction(friction);
}

void CPhysicsObject::SetRestitution(int boundId, float restitution) {
    b2Fixture *fixture = FindFixture(boundId);
    if (fixture == nullptr)
        return;
    if (!Physics_Within(restitution, kPhysicsMaxFactor)) {
        Physics_RefuseValue("restitution");
        return;
    }
    fixture->SetRestitution(restitution);
}

void CPhysicsObject::SetDensity(int boundId, float density) {
    b2Fixture *fixture = FindFixture(boundId);
    if (fixture == nullptr)
        return;
    // The shape is checked at the new density before it is set; ResetMassData then recomputes the
    // body's mass from all its fixtures.
    if (!Physics_Finite(density) || density < 0 || !Physics_CheckMass(*fixture->GetShape(), density)) {
        Physics_RefuseValue("density");
        return;
    }
    fixture->SetDensity(density);
    m_body->ResetMassData();
}

// Tests whether a's shapes, placed at (x, y) turned by angle in radians, overlap b's shapes where
// b now stands; the first overlapping pair answers true. Bad input and missing bodies give false.
// Only child 0 of each shape is tested.
bool Physics_TestOverlap(CInstance *a, CInstance *b, float x, float y, float angle) {
    if (a == nullptr || b == nullptr || a->physicsBody == nullptr || b->physicsBody == nullptr)
        return false;
    if (!Within(x, y, kPhysicsMaxLength) || !Physics_Finite(angle))
        return false;
    b2Body *bodyA = a->physicsBody->Body();
    b2Body *bodyB = b->physicsBody->Body();
    b2Transform placed(b2Vec2(x, y), b2Rot(angle));
    const b2Transform &where = bodyB->GetTransform();
    for (b2Fixture *fa = bodyA->GetFixtureList(); fa != nullptr; fa = fa->GetNext())
        for (b2Fixture *fb = bodyB->GetFixtureList(); fb != nullptr; fb = fb->GetNext())
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, placed, where))
                return true;
    return false;
}
