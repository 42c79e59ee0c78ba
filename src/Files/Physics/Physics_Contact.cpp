// The contact stack and the listener that fills it.
#include "Files/Physics/Physics_Contact.h"

#include "Files/Base/Console.h"
#include "Files/Physics/Physics_World.h"

void PhysicsContactStack::Add(b2Contact *contact) {
    b2Fixture *a = contact->GetFixtureA();
    b2Fixture *b = contact->GetFixtureB();
    const b2Manifold &manifold = *contact->GetManifold();
    b2WorldManifold worldManifold{};
    worldManifold.Initialize(&manifold, a->GetBody()->GetTransform(), a->GetShape()->m_radius,
                             b->GetBody()->GetTransform(), b->GetShape()->m_radius);
    for (PhysicsContactRecord &record : m_records) {
        if ((record.fixtureA == a && record.fixtureB == b) ||
            (record.fixtureA == b && record.fixtureB == a)) {
            AddManifold(record, manifold, worldManifold);
            return;
        }
    }
    PhysicsContactRecord &record = m_records.emplace_back();
    record.manifoldCount = 1;
    record.fixtureA = a;
    record.fixtureB = b;
    record.manifolds[0] = manifold;
    record.worldManifolds[0] = worldManifold;
}

void PhysicsContactStack::AddManifold(PhysicsContactRecord &record, const b2Manifold &manifold,
                                      const b2WorldManifold &worldManifold) {
    if (record.manifoldCount >= kContactMaxManifolds) {
        DebugConsole.Output("WARNING: Too many manifolds in collision\n");
        return;
    }
    record.manifolds[record.manifoldCount] = manifold;
    record.worldManifolds[record.manifoldCount] = worldManifold;
    ++record.manifoldCount;
}

bool PhysicsContactStack::Pop(PhysicsContactRecord &out) {
    if (m_records.empty())
        return false;
    out = m_records.back();
    m_records.pop_back();
    return true;
}

void PhysicsContactStack::ForgetFixture(b2Fixture *fixture) {
    for (PhysicsContactRecord &record : m_records) {
        if (record.fixtureA == fixture)
            record.fixtureA = nullptr;
        if (record.fixtureB == fixture)
            record.fixtureB = nullptr;
    }
}

void CRunnerContactListener::BeginContact(b2Contact *contact) {
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
        m_world->AddContact(contact);
}

void CRunnerContactListener::PostSolve(b2Contact *contact, const b2ContactImpulse *) {
    m_world->AddContact(contact);
}
