// The contact stack and the listener that fills it.
#include "Files/Physics/Physics_Contact.h"

#include "Files/Base/Console.h"
#include "Files/Physics/Physics_World.h"

#include <algorithm>

namespace {

// The same slot for (a, b) and (b, a).
size_t PairHash(const b2Fixture *a, const b2Fixture *b) {
    // The XOR and the sum of two addresses both stay the same when the fixtures swap, so the key
    // does too; the final shift folds high bits down into the low bits that the caller's mask
    // keeps.
    auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    uint64_t key = uint64_t(x ^ y) * 0x9E3779B97F4A7C15ull + uint64_t(x + y);
    return size_t(key ^ (key >> 29));
}

// Compares the pair in either order, to match the symmetric hash: a pair reported as (b, a) later
// in the step lands on the record filed as (a, b).
bool SamePair(const PhysicsContactRecord &record, const b2Fixture *a, const b2Fixture *b) {
    return (record.fixtureA == a && record.fixtureB == b) || (record.fixtureA == b && record.fixtureB == a);
}

} // namespace

// The world form is built from the transforms and skin radii stored with the same recording, so
// index must be below manifoldCount for the manifold and both transforms to be ones that were
// written.
b2WorldManifold PhysicsContactRecord::WorldManifold(int index) const {
    b2WorldManifold world{};
    world.Initialize(&manifolds[index], transformsA[index], radiusA, transformsB[index], radiusB);
    return world;
}

// Linear probing from the hashed slot until a match or an empty slot. The walk ends only because
// Add keeps the table at most half full and its size a power of two for the mask. On a miss, slot
// is left at the empty slot that stopped the walk.
int32_t PhysicsContactStack::FindRecord(const b2Fixture *a, const b2Fixture *b, size_t &slot) const {
    const size_t mask = m_index.size() - 1;
    for (slot = PairHash(a, b) & mask; m_index[slot] != 0; slot = (slot + 1) & mask) {
        const int32_t record = m_index[slot] - 1;
        if (SamePair(m_records[size_t(record)], a, b))
            return record;
    }
    return -1;
}

// Takes the first empty slot from the hash onward without looking for the same pair, since Reindex
// only refiles records already known to be distinct.
void PhysicsContactStack::IndexRecord(int32_t record) {
    const PhysicsContactRecord &added = m_records[size_t(record)];
    const size_t mask = m_index.size() - 1;
    size_t slot = PairHash(added.fixtureA, added.fixtureB) & mask;
    while (m_index[slot] != 0)
        slot = (slot + 1) & mask;
    m_index[slot] = record + 1;
}

// Kept at most half full; growing re-files every record.
void PhysicsContactStack::Reindex(size_t slots) {
    // Sizes start at 64 and double, so mask = size - 1 selects the low bits of the hash.
    m_index.assign(slots, 0);
    for (int32_t i = 0; i < m_count; ++i)
        IndexRecord(i);
}

void PhysicsContactStack::Add(b2Contact *contact) {
    b2Fixture *a = contact->GetFixtureA();
    b2Fixture *b = contact->GetFixtureB();
    const b2Manifold &manifold = *contact->GetManifold();
    const b2Transform &transformA = a->GetBody()->GetTransform();
    const b2Transform &transformB = b->GetBody()->GetTransform();
    // Grows before the search so that the slot FindRecord returns belongs to the table the record
    // is filed in. On the first call the empty table gives 2 > 0 and 64 slots; with 64 slots, 32
    // records pass (64 > 64 is false) and the 33rd grows the table to 128.
    if (size_t(m_count + 1) * 2 > m_index.size())
        Reindex(std::max<size_t>(64, m_index.size() * 2));
    else if (m_indexStale)
        Reindex(m_index.size());
    // Either Reindex above files only the first m_count records, so no slot is left pointing at a
    // popped record.
    m_indexStale = false;
    size_t slot = 0;
    const int32_t found = FindRecord(a, b, slot);
    if (found >= 0) {
        AddManifold(m_records[size_t(found)], manifold, transformA, transformB);
        return;
    }
    // Records past m_count are reused from earlier steps; a reused record keeps old entries past
    // manifoldCount.
    if (size_t(m_count) == m_records.size())
        m_records.emplace_back();
    PhysicsContactRecord &record = m_records[size_t(m_count++)];
    record.manifoldCount = 1;
    record.fixtureA = a;
    record.fixtureB = b;
    record.radiusA = a->GetShape()->m_radius;
    record.radiusB = b->GetShape()->m_radius;
    record.manifolds[0] = manifold;
    record.transformsA[0] = transformA;
    record.transformsB[0] = transformB;
    m_index[slot] = m_count; // the record's index + 1, where the search stopped
}

void PhysicsContactStack::AddManifold(PhysicsContactRecord &record, const b2Manifold &manifold,
                                      const b2Transform &a, const b2Transform &b) {
    // With 8 slots, the ninth recording of the same pair in one step is dropped, and the first
    // eight are kept.
    if (record.manifoldCount >= kContactMaxManifolds) {
        DebugConsole.Output("WARNING: Too many manifolds in collision\n");
        return;
    }
    record.manifolds[record.manifoldCount] = manifold;
    record.transformsA[record.manifoldCount] = a;
    record.transformsB[record.manifoldCount] = b;
    ++record.manifoldCount;
}

// The slot of the popped record is not emptied, because an empty slot in the middle of a probe run
// would cut off later searches; the whole table is rebuilt by the next Add instead.
PhysicsContactRecord *PhysicsContactStack::Pop() {
    if (m_count == 0)
        return nullptr;
    m_indexStale = true;
    return &m_records[size_t(--m_count)];
}

// Only live records are visited. m_index is left alone: the record keeps its slot, but SamePair
// can no longer match it to the removed fixture.
void PhysicsContactStack::ForgetFixture(b2Fixture *fixture) {
    for (int32_t i = 0; i < m_count; ++i) {
        PhysicsContactRecord &record = m_records[size_t(i)];
        if (record.fixtureA == fixture)
            record.fixtureA = nullptr;
        if (record.fixtureB == fixture)
            record.fixtureB = nullptr;
    }
}

// Box2D does not solve sensor contacts, so PostSolve never reports them; their beginning is the
// only time they are recorded.
void CRunnerContactListener::BeginContact(b2Contact *contact) {
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
        m_world->AddContact(contact);
}

// Box2D calls this for each touching solid contact on every step, so a resting pair adds one
// manifold per step to the same record through Add.
void CRunnerContactListener::PostSolve(b2Contact *contact, const b2ContactImpulse *) {
    m_world->AddContact(contact);
}
