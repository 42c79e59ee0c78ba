// CPhysicsWorld: construction, the step with its sub-steps, the write-back to instances, gravity,
// the collision categories and binding fixtures to instances.
#include "Files/Physics/Physics_World.h"

#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/Physics_Fixture.h"
#include "Files/Physics/Physics_Joint.h"
#include "Files/Physics/Physics_Object.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The type and number passed to performEvent, with the instance as both self and other, when
// AdvancePath reports true in SyncInstances.
constexpr int kEventOther = 7;
constexpr int kOtherEndOfPath = 8;

PhysicsRunnerHooks g_hooks;

// Until the runner installs its hooks there is no pair list, so this answers an empty span and no
// object gets a collision category.
std::span<const std::pair<int32_t, int32_t>> CollisionPairs() {
    if (g_hooks.collisionPairs == nullptr)
        return {};
    return g_hooks.collisionPairs();
}

// The other member of every pair that holds the object, in pair order.
void CollectPartners(int objectIndex, std::vector<int> &partners) {
    // The vector is reused by GetCollisionCategory for the parent walk, so it is emptied here
    // rather than appended to.
    partners.clear();
    for (const auto &[a, b] : CollisionPairs()) {
        // A pair such as (3, 3) gives the object itself as its partner, once; a pair that does not
        // hold the object gives -1 and is skipped.
        int other = a == objectIndex ? b : (b == objectIndex ? a : -1);
        if ((a == objectIndex || b == objectIndex) && other != -1)
            partners.push_back(other);
    }
}

// Rotates (x, y) by angle a as the write-back does; (0, 0) stays exact.
b2Vec2 RotateOffset(float x, float y, float a) {
    if (x == 0 && y == 0)
        return b2Vec2(0, 0);
    float c = float(std::cos(double(a)));
    float s = float(std::sin(double(a)));
    return b2Vec2(x * c - y * s, y * c + x * s);
}

bool SameBits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

} // namespace

// When both fixtures share a non-zero group, the group alone decides: for example, group -1 on
// both never collides and group 2 on both always does, whatever the category bits. Otherwise each
// fixture's mask must meet the other's category.
bool CPhysicsContactFilter::ShouldCollide(b2Fixture *a, b2Fixture *b) {
    const b2Filter &fa = a->GetFilterData();
    const b2Filter &fb = b->GetFilterData();
    if (fa.groupIndex == fb.groupIndex && fa.groupIndex != 0)
        return fa.groupIndex > 0;
    return (Mask(a) & Category(b)) != 0 && (Category(a) & Mask(b)) != 0;
}

void Physics_SetRunnerHooks(const PhysicsRunnerHooks &hooks) {
    g_hooks = hooks;
}
const PhysicsRunnerHooks &Physics_RunnerHooks() {
    return g_hooks;
}

// Gravity starts at (0, 10) metres per second squared; the room constructor replaces it with the
// room's values.
CPhysicsWorld::CPhysicsWorld(float scale, int updateSpeed)
    : m_world(b2Vec2(0, 10)), m_updateSpeed(updateSpeed), m_scale(scale) {
    m_world.SetAllowSleeping(true);
    m_world.SetContactFilter(&m_filter);
    m_world.SetContactListener(&m_listener);
    // Forces set by scripts act over every sub-step of a room step; Update clears them after.
    m_world.SetAutoClearForces(false);
}

CPhysicsWorld::CPhysicsWorld(const PhysicsRoomFields &room, int roomSpeed)
    : CPhysicsWorld(room.scale, roomSpeed) {
    SetGravity(float(room.gravityX), float(room.gravityY));
}

// Only scale, update speed, iterations and gravity are carried over; pause starts at 0, every
// category slot starts free and the world has no bodies or joints.
CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld &source)
    : CPhysicsWorld(source.m_scale, source.m_updateSpeed) {
    m_iterations = source.m_iterations;
    m_world.SetGravity(source.m_world.GetGravity());
}

CPhysicsWorld::~CPhysicsWorld() {
    // Joints go first so that none is left referring to a body that RemoveInstanceBodies deletes.
    DeleteAllJoints();
    // Every instance whose body lives here forgets it, whichever room list it is in, so that
    // none keeps a body of a world that is gone.
    RemoveInstanceBodies();
}

void CPhysicsWorld::RemoveInstanceBodies() {
    b2Body *body = m_world.GetBodyList();
    while (body != nullptr) {
        // The next body is read before the delete, because deleting the object destroys this body.
        b2Body *next = body->GetNext();
        CInstance *instance = Physics_BodyInstance(body);
        // The instance's object is deleted only when it owns this very body, so an instance
        // pointing at a body of another world is left alone.
        if (instance != nullptr && instance->physicsBody != nullptr &&
            instance->physicsBody->Body() == body) {
            delete instance->physicsBody;
            instance->physicsBody = nullptr;
        }
        body = next;
    }
}

void CPhysicsWorld::DestroyBody(CPhysicsObject *object) {
    if (object == nullptr)
        return;
    b2Body *body = object->Body();
    CInstance *instance = body != nullptr ? Physics_BodyInstance(body) : nullptr;
    // The instance pointer is cleared only if it still points to this object; the object is
    // deleted either way.
    if (instance != nullptr && instance->physicsBody == object)
        instance->physicsBody = nullptr;
    delete object;
}

void CPhysicsWorld::Update(int roomSpeed, bool pathFlag) {
    // A room speed below 1 does nothing at all, not even the path sync.
    if (roomSpeed < 1)
        return;
    // Paths advance before the pause check, so instances on paths keep moving while the world is
    // paused.
    if (pathFlag)
        SyncInstances();
    if (m_paused != 0)
        return;
    // The step count n is update speed over room speed. For update speed 60 and room speed 40, n
    // is 1.5: one step of 1/60 s, then one of 0.5 × 1/60 s, then n is -0.5 and the loop ends, 1/40
    // s in all. With update speed 0, n is 0 and nothing steps.
    float dt = float(1.0 / double(float(m_updateSpeed)));
    float n = float(double(float(m_updateSpeed)) / double(float(roomSpeed)));
    while (n > 0) {
        // The same iteration count is used for velocity and position iterations.
        m_world.Step(n > 1 ? dt : n * dt, m_iterations, m_iterations);
        float left = float(n - 1.0);
        if (left == n)
            break; // beyond 2^24 steps the count no longer goes down
        n = left;
    }
    // Forces are cleared only after all the sub-steps, because auto-clearing is off.
    m_world.ClearForces();
    // Box2D puts a body to sleep after half a second at rest; a room step shorter than that
    // cannot wake a sleeping body, move it and put it back to sleep unseen.
    UpdateInstances(roomSpeed >= 3);
    // Collision events run after the write-back, so scripts see instance positions that already
    // match their bodies.
    DispatchCollisionEvents();
}

void CPhysicsWorld::DispatchCollisionEvents() {
    // The popped record stays in m_current.record while its events run, so that ForgetFixture can
    // null its fixture pointers. When the stack is empty, the loop leaves the pointer null.
    while ((m_current.record = m_contacts.Pop()) != nullptr) {
        const PhysicsContactRecord &record = *m_current.record;
        if (record.fixtureA == nullptr || record.fixtureB == nullptr)
            continue;
        b2Body *bodyA = record.fixtureA->GetBody();
        b2Body *bodyB = record.fixtureB->GetBody();
        CInstance *a = bodyA != nullptr ? Physics_BodyInstance(bodyA) : nullptr;
        CInstance *b = bodyB != nullptr ? Physics_BodyInstance(bodyB) : nullptr;
        // An instance destroyed by an earlier record's event raises no more, as in the collision
        // stage; both events of a record still run.
        if (a == nullptr || b == nullptr || a->markedForDeletion != 0 || b->markedForDeletion != 0)
            continue;
        // Read once: the first event may remove either fixture or body.
        m_current.instanceA = a;
        m_current.instanceB = b;
        m_hasCurrent = true;
        // Both events use the instances read before the first one, even if that event destroys a
        // fixture or marks an instance for deletion.
        if (g_hooks.performEvent != nullptr) {
            g_hooks.performEvent(a, b, kEventCollision, b->objectIndex);
            g_hooks.performEvent(b, a, kEventCollision, a->objectIndex);
        }
        // After the pair of events no instance can query the contact, so CurrentContact answers
        // null again.
        m_hasCurrent = false;
        m_current.instanceA = nullptr;
        m_current.instanceB = nullptr;
    }
}

void CPhysicsWorld::ForgetFixture(b2Fixture *fixture) {
    m_contacts.ForgetFixture(fixture);
    // Only the record being dispatched needs this; records still on the stack are handled by the
    // contact stack's own ForgetFixture.
    if (m_current.record != nullptr && m_current.record->fixtureA == fixture)
        m_current.record->fixtureA = nullptr;
    if (m_current.record != nullptr && m_current.record->fixtureB == fixture)
        m_current.record->fixtureB = nullptr;
}

bool CPhysicsWorld::CurrentPoint(const CInstance *instance, int index, b2WorldManifold *manifold,
                                 int *point) const {
    // Queries are only answered during a Collision event and only for one of its two instances;
    // any other instance, or a negative index, gets false.
    if (!m_hasCurrent || instance == nullptr || index < 0 ||
        (instance != m_current.instanceA && instance != m_current.instanceB))
        return false;
    const PhysicsContactRecord &record = *m_current.record;
    int before = 0;
    // Point indices run through the manifolds in order. With manifolds of 2 and 1 points, index 2
    // skips the first (before becomes 2), then falls in the second as its point 0.
    for (int m = 0; m < record.manifoldCount; ++m) {
        int count = record.manifolds[m].pointCount;
        if (index < before + count) {
            *point = index - before;
            *manifold = record.WorldManifold(m);
            return true;
        }
        before += count;
    }
    return false;
}

int CPhysicsWorld::GetCollisionPointCount(const CInstance *instance) const {
    if (!m_hasCurrent || instance == nullptr ||
        (instance != m_current.instanceA && instance != m_current.instanceB))
        return 0;
    int total = 0;
    for (int m = 0; m < m_current.record->manifoldCount; ++m)
        total += m_current.record->manifolds[m].pointCount;
    return total;
}

bool CPhysicsWorld::GetCollisionPoint(const CInstance *instance, int index, float *x, float *y) const {
    int point = 0;
    b2WorldManifold manifold;
    if (!CurrentPoint(instance, index, &manifold, &point))
        return false;
    // Box2D points are in metres; multiplying by 1/scale gives room units. At scale 0.1, a point
    // at 3 m becomes 30.
    float unit = float(1.0 / double(m_scale));
    *x = manifold.points[point].x * unit;
    *y = manifold.points[point].y * unit;
    return true;
}

bool CPhysicsWorld::GetCollisionNormal(const CInstance *instance, int index, float *x, float *y) const {
    int point = 0;
    b2WorldManifold manifold;
    if (!CurrentPoint(instance, index, &manifold, &point))
        return false;
    *x = manifold.normal.x;
    *y = manifold.normal.y;
    return true;
}

bool CPhysicsWorld::JointBodies(CPhysicsObject *a, CPhysicsObject *b) {
    // These failures answer false silently; only joining a body to itself is reported.
    if (a == nullptr || b == nullptr || a->Body()->GetWorld() != &m_world ||
        b->Body()->GetWorld() != &m_world || m_world.IsLocked())
        return false;
    // Box2D asserts that a joint has two bodies.
    if (a->Body() == b->Body()) {
        Physics_RefuseValue("joint: an instance cannot be joined to itself");
        return false;
    }
    Physics_Wake(a->Body());
    Physics_Wake(b->Body());
    return true;
}

int CPhysicsWorld::CreateJoint(const b2JointDef &def) {
    return Physics_RegisterJoint(m_world.CreateJoint(&def))->Id();
}

namespace {
bool FinitePoints(std::initializer_list<b2Vec2> points) {
    for (b2Vec2 p : points) {
        if (!Physics_Finite(p.x) || !Physics_Finite(p.y) || std::fabs(p.x) > kPhysicsMaxLength ||
            std::fabs(p.y) > kPhysicsMaxLength)
            return false;
    }
    return true;
}
bool FiniteValues(std::initializer_list<float> values) {
    for (float v : values) {
        if (!Physics_Finite(v))
            return false;
    }
    return true;
}
} // namespace

int CPhysicsWorld::CreateDistanceJoint(CPhysicsObject *a, CPhysicsObject *b, b2Vec2 anchorA, b2Vec2 anchorB,
                                       bool collide) {
    // Anchors are checked before the bodies, so a bad anchor is reported even when the bodies
    // would also have been refused.
    if (!FinitePoints({anchorA, anchorB})) {
        Physics_RefuseValue("joint anchor");
        return -1;
    }
    if (!JointBodies(a, b))
        return -1;
    b2DistanceJointDef def;
    def.Initialize(a->Body(), b->Body(), anchorA, anchorB);
    def.collideConnected = collide;
    int id = CreateJoint(def);
    // The wrapper was just registered by CreateJoint, so the lookup by its id finds it.
    Physics_FindJoint(id)->SetSpring(0, 0); // frequency 0: rigid
    return id;
}

int CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject *a, CPhysicsObject *b, b2Vec2 anchor, float lowerAngle,
                                       float upperAngle, bool limit, float maxMotorTorque, float motorSpeed,
                                       bool motor, bool collide) {
    if (!FinitePoints({anchor}) || !FiniteValues({lowerAngle, upperAngle, maxMotorTorque, motorSpeed})) {
        Physics_RefuseValue("joint value");
        return -1;
    }
    if (!JointBodies(a, b))
        return -1;
    b2RevoluteJointDef def;
    def.Initialize(a->Body(), b->Body(), anchor);
    def.enableLimit = limit;
    def.lowerAngle = lowerAngle;
    def.upperAngle = upperAngle;
    def.enableMotor = motor;
    def.motorSpeed = motorSpeed;
    def.maxMotorTorque = maxMotorTorque;
    def.collideConnected = collide;
    return CreateJoint(def);
}

int CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject *a, CPhysicsObject *b, b2Vec2 anchor, b2Vec2 axis,
                                        float lowerTranslation, float upperTranslation, bool limit,
                                        float maxMotorForce, float motorSpeed, bool motor, bool collide) {
    // Box2D normalises the axis (a zero axis would divide by zero) and asserts on crossed limits.
    if (!FinitePoints({anchor, axis}) || axis.LengthSquared() <= b2_epsilon * b2_epsilon ||
        !FiniteValues({lowerTranslation, upperTranslation, maxMotorForce, motorSpeed}) ||
        lowerTranslation > upperTranslation) {
        Physics_RefuseValue("joint value");
        return -1;
    }
    if (!JointBodies(a, b))
        return -1;
    b2PrismaticJointDef def;
    def.Initialize(a->Body(), b->Body(), anchor, axis);
    def.enableLimit = limit;
    def.lowerTranslation = lowerTranslation;
    def.upperTranslation = upperTranslation;
    def.enableMotor = motor;
    def.motorSpeed = motorSpeed;
    def.maxMotorForce = maxMotorForce;
    def.collideConnected = collide;
    return CreateJoint(def);
}

int CPhysicsWorld::CreatePulleyJoint(CPhysicsObject *a, CPhysicsObject *b, b2Vec2 groundA, b2Vec2 groundB,
                                     b2Vec2 localA, b2Vec2 localB, float ratio, float, float, bool collide) {
    // Box2D asserts on a ratio that is not above its epsilon.
    if (!FinitePoints({groundA, groundB, localA, localB}) || !Physics_Finite(ratio) || ratio <= b2_epsilon ||
        ratio > kPhysicsMaxFactor) {
        Physics_RefuseValue("joint value");
        return -1;
    }
    if (!JointBodies(a, b))
        return -1;
    b2PulleyJointDef def;
    // Initialize takes world anchors, so the local anchors are mapped through each body's current
    // transform.
    def.Initialize(a->Body(), b->Body(), groundA, groundB, b2Mul(a->Body()->GetTransform(), localA),
                   b2Mul(b->Body()->GetTransform(), localB), ratio);
    def.collideConnected = collide;
    return CreateJoint(def);
}

int CPhysicsWorld::CreateGearJoint(CPhysicsObject *a, CPhysicsObject *b, PhysicsJoint *joint1,
                                   PhysicsJoint *joint2, float ratio) {
    // A joint counts as being in this world when its body A is, and only revolute and prismatic
    // joints qualify; anything else answers -1 without a report.
    auto gearable = [this](PhysicsJoint *j) {
        return j != nullptr && j->Joint()->GetBodyA()->GetWorld() == &m_world &&
               (j->Joint()->GetType() == e_revoluteJoint || j->Joint()->GetType() == e_prismaticJoint);
    };
    if (!gearable(joint1) || !gearable(joint2))
        return -1;
    // Box2D asserts that the second body of each geared joint is dynamic.
    if (joint1->Joint()->GetBodyB()->GetType() != b2_dynamicBody ||
        joint2->Joint()->GetBodyB()->GetType() != b2_dynamicBody) {
        Physics_RefuseValue("gear joint body");
        return -1;
    }
    if (!Physics_Finite(ratio)) {
        Physics_RefuseValue("joint value");
        return -1;
    }
    if (!JointBodies(a, b))
        return -1;
    b2GearJointDef def;
    def.bodyA = a->Body();
    def.bodyB = b->Body();
    def.joint1 = joint1->Joint();
    def.joint2 = joint2->Joint();
    def.ratio = ratio;
    // A gear joint never lets its two bodies collide, whatever the caller wants.
    def.collideConnected = false;
    return CreateJoint(def);
}

bool CPhysicsWorld::DeleteJoint(int id) {
    PhysicsJoint *joint = Physics_FindJoint(id);
    // An id of a joint in another world is refused, so one world cannot delete another's joints.
    if (joint == nullptr || joint->Joint()->GetBodyA()->GetWorld() != &m_world)
        return false;
    return Physics_DeleteJoint(&m_world, id);
}

void CPhysicsWorld::DeleteAllJoints() {
    // Gears go first so that none is left over a joint already gone.
    for (int pass = 0; pass < 2; ++pass) {
        b2Joint *joint = m_world.GetJointList();
        while (joint != nullptr) {
            b2Joint *next = joint->GetNext();
            PhysicsJoint *wrapper = Physics_FindJointByB2Joint(joint);
            if (wrapper != nullptr && (pass == 1 || joint->GetType() == e_gearJoint)) {
                Physics_DeleteJoint(&m_world, wrapper->Id());
                // The walk restarts from the head of the list, because the saved next joint may
                // have been deleted with this one.
                next = m_world.GetJointList(); // deletion may take others with it
            }
            joint = next;
        }
    }
}

void CPhysicsWorld::SyncInstances() {
    CActiveList *active = g_hooks.activeList != nullptr ? g_hooks.activeList() : nullptr;
    if (active == nullptr)
        return;
    for (CInstance *instance = active->head; instance != nullptr;) {
        // The next instance is read before the path and its event run.
        CInstance *next = instance->next;
        if (instance->Extra().pathIndex >= 0) {
            if (instance->AdvancePath() && g_hooks.performEvent != nullptr)
                g_hooks.performEvent(instance, instance, kEventOther, kOtherEndOfPath);
            CPhysicsObject *object = instance->physicsBody;
            // Only static and kinematic bodies are moved to follow the instance; a dynamic body
            // keeps its simulated position. The position is the instance's, times scale, in
            // metres.
            if (object != nullptr && object->Body()->GetType() != b2_dynamicBody)
                object->SetPosition(instance->x * m_scale, instance->y * m_scale);
        }
        instance = next;
    }
}

namespace {

// x and y of an instance, or a resting body's copy of them, as one word: compared bit for bit.
uint64_t PositionBits(const float &x, const float &y) {
    // x goes in the low 32 bits and y in the high 32 bits. Bit comparison treats 0 and -0 as
    // different, so any change in the stored floats ends the resting state.
    return uint64_t(std::bit_cast<uint32_t>(x)) | uint64_t(std::bit_cast<uint32_t>(y)) << 32;
}

} // namespace

// One pass after the step: each body's position before it (where the last pass or a move since
// left it) and the write-back to its instance. An instance its body left where it was keeps its
// entry in the collision index: most bodies of a settled scene sleep. A body asleep at this pass
// and the last one, not moved between them, over an instance that has not changed since, gives
// what the last pass gave, so it is passed over (RestingStays: the step was too short for the
// body to have woken, moved and fallen asleep again).
template <bool RestingStays> void CPhysicsWorld::WriteBack() {
    // This converts metres to room units; at scale 0.1 it is 10.
    float inv = float(1.0 / double(m_scale));
    for (b2Body *body = m_world.GetBodyList(); body != nullptr; body = body->GetNext()) {
        CInstance *instance = Physics_BodyInstance(body);
        // Bodies whose instance has no object are skipped and keep whatever position they had.
        if (instance == nullptr || instance->physicsBody == nullptr)
            continue;
        CPhysicsObject &object = *instance->physicsBody;
        if (object.resting) {
            if (RestingStays && !body->IsAwake() &&
                PositionBits(instance->x, instance->y) == object.restingPosition &&
                SameBits(instance->imageAngle, object.restingAngle)) {
                // Even when skipped, the bounding box is flagged dirty, as on the unchanged path
                // below.
                instance->bboxDirty = 1;
                continue;
            }
            // Any mismatch, or a body found awake, drops the resting state, and the body goes
            // through the full write-back.
            object.resting = false;
        }
        const b2Vec2 &p = body->GetPosition();
        // previous and settled are only updated for the body the object owns, never for a body
        // that merely names the instance.
        bool own = object.Body() == body;
        if (own) {
            object.previousX = object.settledX;
            object.previousY = object.settledY;
            object.settledX = p.x;
            object.settledY = p.y;
        }
        float a = body->GetAngle();
        b2Vec2 offset = RotateOffset(object.offsetX, object.offsetY, a);
        float x = p.x * inv + offset.x;
        float y = p.y * inv + offset.y;
        // Box2D angles are counter-clockwise radians and image angles are degrees the other way,
        // so a body angle of π/2 gives an image angle of -90.
        float angle = -a * 180.0f / kPhysicsPi;
        if (SameBits(x, instance->x) && SameBits(y, instance->y) && !(angle != instance->imageAngle)) {
            instance->bboxDirty = 1;
            // Resting needs the body to be its instance's own, asleep, and at exactly the same
            // bits as before the step, so a body that slid and then fell asleep rests only on the
            // following pass.
            if (own && !body->IsAwake() && SameBits(object.previousX, object.settledX) &&
                SameBits(object.previousY, object.settledY)) {
                object.resting = true;
                object.restingPosition = PositionBits(instance->x, instance->y);
                object.restingAngle = instance->imageAngle;
            }
            continue;
        }
        instance->x = x;
        instance->y = y;
        // The angle is only written when it changed, so an equal value is left untouched.
        if (angle != instance->imageAngle)
            instance->imageAngle = angle; // as SetImageAngle, which would tell the index a second time
        instance->MarkBoxDirty();
    }
}

void CPhysicsWorld::UpdateInstances(bool restingStays) {
    if (restingStays)
        WriteBack<true>();
    else
        WriteBack<false>();
}

void CPhysicsWorld::SetGravity(float x, float y) {
    // Each component must be within kPhysicsMaxSpeed; a refused value leaves the old gravity in
    // place.
    if (!Physics_Within(x, kPhysicsMaxSpeed) || !Physics_Within(y, kPhysicsMaxSpeed)) {
        Physics_RefuseValue("gravity");
        return;
    }
    m_world.SetGravity(b2Vec2(x, y));
    // Zero gravity wakes nothing; any other value wakes every sleeping dynamic body, even if
    // gravity did not change.
    if (x == 0 && y == 0)
        return;
    for (b2Body *body = m_world.GetBodyList(); body != nullptr; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody)
            Physics_Wake(body);
}

void CPhysicsWorld::FreeCategories() {
    // Every slot becomes free, with objectIndex -1 and no bits and no mask.
    m_categories.fill(CategorySlot{});
}

int CPhysicsWorld::GetCollisionCategory(int objectIndex) {
    std::vector<int> partners;
    CollectPartners(objectIndex, partners);
    // An object with no collision pairs gets no category; BindFixture then packs 0, so its
    // fixtures meet others only through a shared positive group.
    if (partners.empty())
        return -1;
    // Children that collide with as many objects as their parent share its category.
    int owner = objectIndex;
    std::vector<int> parentPartners;
    const CObject *object = Object_Data(objectIndex);
    // The walk climbs while each parent has as many partners as the child, counting them but not
    // comparing them. The guard bounds it at Object_Count + 1 parents.
    for (int guard = 0; object != nullptr && guard <= Object_Count; ++guard) {
        const CObject *parent = Object_Data(object->ParentIndex());
        if (parent == nullptr)
            break;
        CollectPartners(parent->Index(), parentPartners);
        if (parentPartners.size() != partners.size())
            break;
        owner = parent->Index();
        object = parent;
    }
    int slot = AssignCollisionCategory(owner);
    if (slot < 0)
        return -1;
    CategorySlot &own = m_categories[size_t(slot)];
    // Masks are made symmetric, but only with partners that already hold a slot. A partner that
    // gets its slot later adds both bits then, when its own call runs.
    for (int partner : partners)
        for (CategorySlot &other : m_categories)
            if (other.objectIndex == partner) {
                own.mask |= other.bits;
                other.mask |= own.bits;
            }
    return slot;
}

int CPhysicsWorld::AssignCollisionCategory(int objectIndex) {
    // An object that already has a slot keeps it, so repeated binds on one object use only one of
    // the 32 slots.
    for (int i = 0; i < kCollisionCategories; ++i)
        if (m_categories[size_t(i)].objectIndex == objectIndex)
            return i;
    for (int i = 0; i < kCollisionCategories; ++i) {
        CategorySlot &slot = m_categories[size_t(i)];
        if (slot.objectIndex == -1) {
            slot.objectIndex = objectIndex;
            // Slot i owns the single category bit 1 << i, and a new slot starts with an empty
            // mask.
            slot.bits = 1u << i;
            slot.mask = 0;
            return i;
        }
    }
    char message[512];
    std::snprintf(message, sizeof message,
                  "Unable to assign a collision category for object %s.\nConsider using parenting to reduce "
                  "collision overheads where possible.",
                  Object_Name(objectIndex));
    // When all 32 slots are taken, a runtime error is raised and -1 is returned, leaving the
    // fixture uncategorised.
    Error_Runtime(message, false);
    return -1;
}

void CPhysicsWorld::RefreshCollisionFilters() {
    for (b2Body *body = m_world.GetBodyList(); body != nullptr; body = body->GetNext()) {
        CInstance *instance = Physics_BodyInstance(body);
        if (instance == nullptr || instance->physicsBody == nullptr ||
            instance->physicsBody->categorySlot < 0)
            continue;
        const CategorySlot &slot = m_categories[size_t(instance->physicsBody->categorySlot)];
        // A new slot can widen older slots' masks, so every fixture is repacked from its slot.
        // Only fixtures whose packed value changed are refiltered.
        uintptr_t bits = CPhysicsContactFilter::Pack(slot.bits, slot.mask);
        for (b2Fixture *fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            if (fixture->GetUserData().pointer != bits) {
                fixture->GetUserData().pointer = bits;
                fixture->Refilter();
            }
    }
}

int CPhysicsWorld::BindFixture(CPhysicsFixture *fixture, CInstance *instance, float offsetX, float offsetY) {
    if (fixture == nullptr || instance == nullptr)
        return -1;
    // The order matters: the polygon is committed, then the shape, the mass and the world lock are
    // checked, all before any body is made, so a refused fixture leaves the instance unchanged.
    if (!fixture->CommitPolygon(instance))
        return -1;
    if (fixture->Definition().shape == nullptr) {
        char message[512];
        std::snprintf(message, sizeof message, "No fixture shape data present for %s\n",
                      Object_Name(instance->objectIndex));
        Error_Message(message, true);
        return -1;
    }
    if (!Physics_CheckMass(*fixture->Definition().shape, fixture->Definition().density)) {
        Physics_RefuseValue("density for the fixture's shape");
        return -1;
    }
    // Box2D asserts when its world is changed during a step (from a contact callback).
    if (m_world.IsLocked())
        return -1;
    CPhysicsObject *object = instance->physicsBody;
    b2Body *body = object != nullptr ? object->Body() : nullptr;
    b2BodyDef bodyDef;
    if (body == nullptr) {
        // The body is placed so that the instance origin ends up at the instance position. For
        // example, at scale 0.1, with the instance at (100, 50), offset (10, 0) and image angle 0,
        // the body goes to (9, 5) metres.
        float angle = -instance->imageAngle * kPhysicsPi / 180.0f;
        b2Vec2 r = RotateOffset(offsetX, offsetY, angle);
        bodyDef.position.Set((instance->x - r.x) * m_scale, (instance->y - r.y) * m_scale);
        bodyDef.angle = angle;
        if (!Physics_Finite(angle) || !Physics_Within(bodyDef.position.x, kPhysicsMaxLength) ||
            !Physics_Within(bodyDef.position.y, kPhysicsMaxLength)) {
            Physics_RefuseValue("body position");
            return -1;
        }
        const b2FixtureDef &def = fixture->Definition();
        // Density above zero makes a dynamic body; otherwise the fixture's kinematic flag chooses
        // between kinematic and static. Only the first bound fixture decides this.
        bodyDef.type =
            def.density > 0 ? b2_dynamicBody : (fixture->kinematic ? b2_kinematicBody : b2_staticBody);
        bodyDef.linearDamping = fixture->LinearDamping();
        bodyDef.angularDamping = fixture->AngularDamping();
        bodyDef.allowSleep = true;
        bodyDef.awake = fixture->awake;
        // The body's user data holds the instance, which Physics_BodyInstance reads back.
        bodyDef.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    }
    // The category is looked up on every bind, but an existing object keeps the slot it got on its
    // first bind.
    int slot = GetCollisionCategory(instance->objectIndex);
    b2FixtureDef def = fixture->Definition();
    def.filter.groupIndex = int16_t(fixture->CollisionGroup());
    // Slot -1 packs 0: no category and no mask.
    def.userData.pointer = slot >= 0 ? CPhysicsContactFilter::Pack(m_categories[size_t(slot)].bits,
                                                                   m_categories[size_t(slot)].mask)
                                     : 0;
    if (body == nullptr) {
        body = m_world.CreateBody(&bodyDef);
        b2Fixture *made = body->CreateFixture(&def);
        object = new CPhysicsObject(this, body, slot, offsetX, offsetY);
        instance->physicsBody = object;
        int id = object->AddFixture(made);
        // Binding a new object may have widened other slots' masks, so existing fixtures are
        // repacked. Later binds on the same body add no slot and skip this.
        RefreshCollisionFilters();
        return id;
    }
    // Later fixtures on an existing body get ids 1, 2 and so on from the object.
    return object->AddFixture(body->CreateFixture(&def));
}
