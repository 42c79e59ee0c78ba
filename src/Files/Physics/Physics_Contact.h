// The contacts of one room step: Box2D reports them to the listener while the world steps; the
// world turns each fixture pair's record into Collision events once the step is over.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

class CInstance;
class CPhysicsWorld;

constexpr int kContactMaxManifolds = 8;

// One pair of fixtures in one room step, with a manifold per recording (one per sub-step for a
// resting contact). A fixture pointer is cleared when its fixture goes. Only the first
// manifoldCount entries of the arrays are meaningful.
struct PhysicsContactRecord {
    int32_t manifoldCount = 0;
    b2Fixture *fixtureA = nullptr;
    b2Fixture *fixtureB = nullptr;
    float radiusA = 0; // the shapes' skins
    float radiusB = 0;
    b2Manifold manifolds[kContactMaxManifolds];
    // Where the bodies stood at each recording: the world form of a manifold is made from them
    // when a script asks for it, not for every contact of every step.
    b2Transform transformsA[kContactMaxManifolds];
    b2Transform transformsB[kContactMaxManifolds];

    b2WorldManifold WorldManifold(int index) const; // metres, normal from A to B
};

class PhysicsContactStack {
public:
    void Add(b2Contact *contact);
    // Drops the manifold (with a warning line) when the record is full.
    static void AddManifold(PhysicsContactRecord &record, const b2Manifold &manifold, const b2Transform &a,
                            const b2Transform &b);
    // The last record (records leave last first), or null when none is left. It stays where it
    // is until the next Add, with ForgetFixture no longer seeing it.
    PhysicsContactRecord *Pop();
    void ForgetFixture(b2Fixture *fixture);
    int Count() const { return m_count; }
    const PhysicsContactRecord &At(int index) const { return m_records[size_t(index)]; }

private:
    // -1 when the pair has none yet, with `slot` the empty slot where it would go.
    int32_t FindRecord(const b2Fixture *a, const b2Fixture *b, size_t &slot) const;
    void IndexRecord(int32_t record);
    void Reindex(size_t slots);

    // The first m_count are the step's records; the rest are kept for later steps to fill
    // without making them anew.
    std::vector<PhysicsContactRecord> m_records;
    int32_t m_count = 0;
    // Open-addressed index of m_records by fixture pair (slots hold record + 1, 0 for empty),
    // so that a step with many contacts finds each pair's record without walking them all.
    // Taking records out leaves it stale; the next addition files the records left anew.
    std::vector<int32_t> m_index;
    bool m_indexStale = false;
};

// Records a sensor contact when it begins and every solid contact each time Box2D solves it.
class CRunnerContactListener : public b2ContactListener {
public:
    explicit CRunnerContactListener(CPhysicsWorld *world) : m_world(world) {}
    void BeginContact(b2Contact *contact) override;
    void EndContact(b2Contact *) override {}
    void PreSolve(b2Contact *, const b2Manifold *) override {}
    void PostSolve(b2Contact *contact, const b2ContactImpulse *) override;

private:
    CPhysicsWorld *m_world;
};

// The record whose two Collision events are running. The instances are read once before the
// events, so a fixture or body removed by the first event leaves the second and the queries
// with nothing to read through.
struct PhysicsCurrentContact {
    PhysicsContactRecord *record = nullptr; // in the world's contact stack, just taken off
    CInstance *instanceA = nullptr;
    CInstance *instanceB = nullptr;
};
