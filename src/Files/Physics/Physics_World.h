// CPhysicsWorld: a room's Box2D world with the runner's state around it (scale, update speed,
// pause, the 32 collision categories), its step, and the binding of fixtures to instances.
#pragma once

#include "Files/Physics/Physics_Contact.h"

#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <span>
#include <utility>

class CInstance;
class CPhysicsFixture;
class CPhysicsObject;
class PhysicsJoint;
struct CActiveList;

constexpr float kPhysicsPi = 3.1415927410125732f;
constexpr int kCollisionCategories = 32;

// The room record's physics fields, as the room keeps them (gravity already whole numbers).
struct PhysicsRoomFields {
    int32_t gravityX = 0;
    int32_t gravityY = 0;
    float scale = 0.1f; // metres per pixel
};

// Two fixtures meet when each one's category bits meet the other's mask; Box2D's own filter has
// 16 bits, so these live in the fixture's user data (category low, mask high) and this filter
// reads them. Equal non-zero groups decide first, as Box2D's filter does.
class CPhysicsContactFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture *a, b2Fixture *b) override;
    static uintptr_t Pack(uint32_t category, uint32_t mask) { return (uintptr_t(mask) << 32) | category; }
    static uint32_t Category(b2Fixture *f) { return uint32_t(f->GetUserData().pointer); }
    static uint32_t Mask(b2Fixture *f) { return uint32_t(f->GetUserData().pointer >> 32); }
};

class CPhysicsWorld {
public:
    CPhysicsWorld(float scale, int updateSpeed);
    CPhysicsWorld(const PhysicsRoomFields &room, int roomSpeed); // the room loader's: gravity set too
    CPhysicsWorld(const CPhysicsWorld &source);                  // a room's copy: no bodies
    CPhysicsWorld &operator=(const CPhysicsWorld &) = delete;
    ~CPhysicsWorld(); // every body of this world leaves its instance first

    // One room step: the motion stage calls this instead of moving instances. The path flag is
    // set when an instance of the room follows a path.
    void Update(int roomSpeed, bool pathFlag);
    void SyncInstances();
    // The write-back after the step; restingStays when the step was shorter than half a second.
    void UpdateInstances(bool restingStays);
    void SetGravity(float x, float y); // metres per second squared; wakes sleeping dynamic bodies

    // Collision categories, from the object collision-pair list.
    int GetCollisionCategory(int objectIndex);
    int AssignCollisionCategory(int objectIndex);
    void RefreshCollisionFilters();

    // The fixture on the instance's body (made on the first bind); the bound-fixture id or -1.
    int BindFixture(CPhysicsFixture *fixture, CInstance *instance, float offsetX, float offsetY);
    void DestroyBody(CPhysicsObject *object); // the object, its joints and its body
    void RemoveInstanceBodies();              // every body of this world leaves its instance
    // Contacts: recorded while the world steps, turned into Collision events after the step.
    void AddContact(b2Contact *contact) { m_contacts.Add(contact); }
    void DispatchCollisionEvents();
    void ForgetFixture(b2Fixture *fixture); // records and the current contact stop naming it
    const PhysicsContactStack &Contacts() const { return m_contacts; }
    // Null outside a Collision event of this world.
    const PhysicsCurrentContact *CurrentContact() const { return m_hasCurrent ? &m_current : nullptr; }
    // Queries on the current contact for one of its two instances; points in room units.
    int GetCollisionPointCount(const CInstance *instance) const;
    bool GetCollisionPoint(const CInstance *instance, int index, float *x, float *y) const;
    bool GetCollisionNormal(const CInstance *instance, int index, float *x, float *y) const;

    // Joints between two bodies of this world; each answers the new joint id, or -1 (a body
    // missing or of another world, the world stepping, a value Box2D cannot take). Both bodies
    // are woken first. Metres and radians.
    int CreateDistanceJoint(CPhysicsObject *a, CPhysicsObject *b, b2Vec2 anchorA, b2Vec2 anchorB,
                            bool collide);
    int CreateRevoluteJoint(CPhysicsObject *a, CPhysicsObject *b, b2Vec2 anchor, float lowerAngle,
                            float upperAngle, bool limit, float maxMotorTorque, float motorSpeed, bool motor,
                            bool collide);
    int CreatePrismaticJoint(CPhysicsObject *a, CPhysicsObject *b, b2Vec2 anchor, b2Vec2 axis,
                             float lowerTranslation, float upperTranslation, bool limit, float maxMotorForce,
                             float motorSpeed, bool motor, bool collide);
    // Box2D 2.4's pulley has no maximum lengths: they are accepted and not kept.
    int CreatePulleyJoint(CPhysicsObject *a, CPhysicsObject *b, b2Vec2 groundA, b2Vec2 groundB, b2Vec2 localA,
                          b2Vec2 localB, float ratio, float maxLengthA, float maxLengthB, bool collide);
    // -1 unless both joints are revolute or prismatic joints of this world.
    int CreateGearJoint(CPhysicsObject *a, CPhysicsObject *b, PhysicsJoint *joint1, PhysicsJoint *joint2,
                        float ratio);
    bool DeleteJoint(int id);
    void DeleteAllJoints();
    // The debug view of the whole world (the script's phy_debug_render_* flags, low 8 bits).
    void DrawDebug(uint8_t flags);

    b2World &World() { return m_world; }
    float Scale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }
    int UpdateSpeed() const { return m_updateSpeed; }
    void SetUpdateSpeed(int speed) { m_updateSpeed = speed; }
    int Iterations() const { return m_iterations; }
    void SetIterations(int iterations) { m_iterations = iterations; }
    bool Paused() const { return m_paused != 0; }
    void SetPaused(bool paused) { m_paused = paused ? 1 : 0; }

    struct CategorySlot {
        int32_t objectIndex = -1; // -1: free
        uint32_t bits = 0;
        uint32_t mask = 0;
    };
    const CategorySlot &Category(int slot) const { return m_categories[size_t(slot)]; }

private:
    template <bool RestingStays> void WriteBack();
    void FreeCategories();
    bool JointBodies(CPhysicsObject *a, CPhysicsObject *b); // usable here; both woken
    int CreateJoint(const b2JointDef &def);
    // The world manifold holding point `index` of the current contact; false when there is none.
    bool CurrentPoint(const CInstance *instance, int index, b2WorldManifold *manifold, int *point) const;

    PhysicsContactStack m_contacts;
    PhysicsCurrentContact m_current;
    bool m_hasCurrent = false;
    CPhysicsContactFilter m_filter;
    CRunnerContactListener m_listener{this};
    b2World m_world; // after the filter and listener it points to
    int32_t m_updateSpeed;
    int32_t m_iterations = 10;
    float m_scale;
    uint8_t m_paused = 0;
    std::array<CategorySlot, kCollisionCategories> m_categories;
};

// What the world reads of the running game. Rooms, dispatch and the step are the runner's; the
// start-up installs these. Until then there are no pairs, no room and no events.
struct PhysicsRunnerHooks {
    // The object collision-pair list: unordered pairs (lower index first).
    std::span<const std::pair<int32_t, int32_t>> (*collisionPairs)() = nullptr;
    CActiveList *(*activeList)() = nullptr; // the current room's
    // PerformEvent_Instance (self, other, type, number).
    void (*performEvent)(CInstance *self, CInstance *other, int type, int number) = nullptr;
};
void Physics_SetRunnerHooks(const PhysicsRunnerHooks &hooks);
const PhysicsRunnerHooks &Physics_RunnerHooks();

// Box2D's body user data holds the instance.
inline CInstance *Physics_BodyInstance(b2Body *body) {
    return reinterpret_cast<CInstance *>(body->GetUserData().pointer);
}
// Only a body that sleeps is woken (its sleep time restarts).
inline void Physics_Wake(b2Body *body) {
    if (!body->IsAwake())
        body->SetAwake(true);
}
