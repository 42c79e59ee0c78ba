// The joint registry, the selectors, and the joints the world creates.
#include "Files/Physics/Physics_Joint.h"

#include "Files/Physics/Physics_Fixture.h"
#include "Files/Physics/Physics_Object.h"
#include "Files/Physics/Physics_World.h"

#include <map>
#include <memory>
#include <vector>

namespace {

// Owns each joint's wrapper, keyed by id. Erasing an entry frees the wrapper that the Box2D
// joint's user data points at, so an entry must only go when its joint goes too.
std::map<int32_t, std::unique_ptr<PhysicsJoint>> g_joints;
// The last id handed out. It only grows and Physics_ClearJoints leaves it alone, so an id a script
// still holds never names a later joint.
int32_t g_lastJointId = 0;

// Called before a motor change so that both bodies, if asleep, take part in the next step and feel
// the new setting.
void WakeBodies(b2Joint *joint) {
    Physics_Wake(joint->GetBodyA());
    Physics_Wake(joint->GetBodyB());
}

// For example, kPhysicsPi radians gives 180 degrees; Radians below is the inverse.
float Degrees(float radians) {
    return radians * 180.0f / kPhysicsPi;
}
float Radians(float degrees) {
    return degrees * kPhysicsPi / 180.0f;
}

// Only revolute and prismatic joints can sit under a gear joint, so only their deletion needs the
// gear search. A null joint gives false.
bool IsGearable(b2Joint *joint) {
    return joint != nullptr && (joint->GetType() == e_revoluteJoint || joint->GetType() == e_prismaticJoint);
}

} // namespace

// The id is pre-incremented, so the first joint gets 1. The joint must not be null.
PhysicsJoint *Physics_RegisterJoint(b2Joint *joint) {
    int32_t id = ++g_lastJointId;
    auto wrapper = std::make_unique<PhysicsJoint>(joint, id);
    PhysicsJoint *result = wrapper.get();
    // The wrapper lives on the heap and moving its unique_ptr into the map does not move it, so
    // this pointer stays valid until the map entry is erased.
    joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(result);
    g_joints.emplace(id, std::move(wrapper));
    return result;
}

PhysicsJoint *Physics_FindJoint(int32_t id) {
    auto found = g_joints.find(id);
    return found != g_joints.end() ? found->second.get() : nullptr;
}

PhysicsJoint *Physics_FindJointByB2Joint(b2Joint *joint) {
    // The wrapper sits in the joint's user data; a joint made outside the registry has none.
    return joint != nullptr ? reinterpret_cast<PhysicsJoint *>(joint->GetUserData().pointer) : nullptr;
}

// Refuses while the world is stepping (IsLocked), for an unknown id, or for a joint whose bodies
// belong to another world. Each refusal changes nothing.
bool Physics_DeleteJoint(b2World *world, int32_t id) {
    auto found = g_joints.find(id);
    if (found == g_joints.end() || world == nullptr || world->IsLocked())
        return false;
    b2Joint *joint = found->second->Joint();
    if (joint->GetBodyA()->GetWorld() != world)
        return false;
    // Gear ids are gathered first and deleted afterwards, because destroying a joint while walking
    // the world's joint list would break the walk. Gears without a wrapper are not collected.
    if (IsGearable(joint)) {
        // Box2D's gear keeps the joint and its bodies; it may not outlive them.
        std::vector<int32_t> gears;
        for (b2Joint *j = world->GetJointList(); j != nullptr; j = j->GetNext()) {
            auto *gear = j->GetType() == e_gearJoint ? static_cast<b2GearJoint *>(j) : nullptr;
            PhysicsJoint *wrapper = Physics_FindJointByB2Joint(j);
            if (gear != nullptr && wrapper != nullptr &&
                (gear->GetJoint1() == joint || gear->GetJoint2() == joint))
                gears.push_back(wrapper->Id());
        }
        for (int32_t gear : gears)
            Physics_DeleteJoint(world, gear);
        found = g_joints.find(id);
    }
    // The wrapper and the Box2D joint go in the same call, so no lookup can find one without the
    // other.
    g_joints.erase(found);
    world->DestroyJoint(joint);
    return true;
}

// Each pass deletes the first registered joint on the body. The loop ends when none is left or a
// deletion is refused, for example in a locked world, so it cannot spin. Joints without a wrapper
// are left for Box2D to destroy with the body.
void Physics_DeleteBodyJoints(b2Body *body) {
    b2World *world = body->GetWorld();
    // Deleting a joint may delete gears over it, so look again each time. A gear over a joint
    // of this body goes with that joint.
    for (;;) {
        int32_t id = 0;
        // Stops at the first edge whose joint has a wrapper; id 0 means none was found.
        for (b2JointEdge *edge = body->GetJointList(); edge != nullptr && id == 0; edge = edge->next) {
            if (PhysicsJoint *wrapper = Physics_FindJointByB2Joint(edge->joint))
                id = wrapper->Id();
        }
        if (id == 0 || !Physics_DeleteJoint(world, id))
            break;
    }
}

// Only the wrappers are freed; the Box2D joints stay in their worlds, and the id counter is not
// reset.
void Physics_ClearJoints() {
    g_joints.clear();
}

// Other joint types are ignored and their bodies are not woken.
void PhysicsJoint::EnableMotor(bool enable) {
    switch (m_joint->GetType()) {
    case e_revoluteJoint:
        WakeBodies(m_joint);
        static_cast<b2RevoluteJoint *>(m_joint)->EnableMotor(enable);
        break;
    case e_prismaticJoint:
        WakeBodies(m_joint);
        static_cast<b2PrismaticJoint *>(m_joint)->EnableMotor(enable);
        break;
    default:
        break;
    }
}

// The joint must be a distance joint, because the cast is unchecked; SetValue calls this only
// after checking the type. A frequency of 0 or less gives stiffness and damping 0. A positive
// frequency has b2LinearStiffness derive both from the frequency, the ratio and the masses of the
// two bodies.
void PhysicsJoint::SetSpring(float frequency, float dampingRatio) {
    auto *distance = static_cast<b2DistanceJoint *>(m_joint);
    // Kept so that GetValue answers the script's values and SetValue can change one while keeping
    // the other.
    m_frequency = frequency;
    m_dampingRatio = dampingRatio;
    float stiffness = 0, damping = 0;
    if (frequency > 0)
        b2LinearStiffness(stiffness, damping, frequency, dampingRatio, m_joint->GetBodyA(),
                          m_joint->GetBodyB());
    distance->SetStiffness(stiffness);
    distance->SetDamping(damping);
    // 2.4 solves a spring only between its length limits; at frequency 0 the joint is rigid.
    float length = distance->GetLength();
    distance->SetMinLength(frequency > 0 ? 0 : length);
    distance->SetMaxLength(frequency > 0 ? b2_maxFloat : length);
}

float PhysicsJoint::GetValue(int selector, int updateSpeed) const {
    // The value is worked out in double and then narrowed: an updateSpeed of 60 gives about
    // 0.0167. An updateSpeed of 0 gives 0 instead of dividing by zero.
    float invDt = updateSpeed != 0 ? float(1.0 / double(updateSpeed)) : 0;
    b2JointType type = m_joint->GetType();
    // Each cast is null unless the type matches, so every selector below answers 0 for a joint it
    // does not apply to.
    auto *revolute = type == e_revoluteJoint ? static_cast<b2RevoluteJoint *>(m_joint) : nullptr;
    auto *prismatic = type == e_prismaticJoint ? static_cast<b2PrismaticJoint *>(m_joint) : nullptr;
    auto *distance = type == e_distanceJoint ? static_cast<b2DistanceJoint *>(m_joint) : nullptr;
    auto *pulley = type == e_pulleyJoint ? static_cast<b2PulleyJoint *>(m_joint) : nullptr;
    switch (selector) {
    case kJointAnchor1X:
        return m_joint->GetAnchorA().x;
    case kJointAnchor1Y:
        return m_joint->GetAnchorA().y;
    case kJointAnchor2X:
        return m_joint->GetAnchorB().x;
    case kJointAnchor2Y:
        return m_joint->GetAnchorB().y;
    case kJointReactionForceX:
        return m_joint->GetReactionForce(invDt).x;
    case kJointReactionForceY:
        return m_joint->GetReactionForce(invDt).y;
    case kJointReactionTorque:
        return m_joint->GetReactionTorque(invDt);
    case kJointMotorSpeed:
        return revolute != nullptr    ? revolute->GetMotorSpeed()
               : prismatic != nullptr ? prismatic->GetMotorSpeed()
                                      : 0;
    case kJointAngle:
        return revolute != nullptr ? revolute->GetJointAngle() : 0;
    // 2.4 turns the motor's impulse into a torque or force by the step's inverse time.
    case kJointMotorTorque:
        return revolute != nullptr ? revolute->GetMotorTorque(float(updateSpeed)) : 0;
    case kJointTranslation:
        return prismatic != nullptr ? prismatic->GetJointTranslation() : 0;
    case kJointSpeed:
        return prismatic != nullptr ? prismatic->GetJointSpeed() : 0;
    case kJointMotorForce:
        return prismatic != nullptr ? prismatic->GetMotorForce(float(updateSpeed)) : 0;
    case kJointLength1:
        return distance != nullptr ? distance->GetLength()
               : pulley != nullptr ? pulley->GetCurrentLengthA()
                                   : 0;
    case kJointLength2:
        return pulley != nullptr ? pulley->GetCurrentLengthB() : 0;
    case kJointDampingRatio:
        // Answers the stored script values, not the stiffness and damping Box2D keeps.
        return distance != nullptr ? m_dampingRatio : 0;
    case kJointFrequency:
        return distance != nullptr ? m_frequency : 0;
    case kJointLowerAngle:
        // Box2D keeps the limits in radians; for example, -kPhysicsPi/2 reads as -90.
        return revolute != nullptr ? Degrees(revolute->GetLowerLimit()) : 0;
    case kJointUpperAngle:
        return revolute != nullptr ? Degrees(revolute->GetUpperLimit()) : 0;
    case kJointLimitEnabled:
        return revolute != nullptr && revolute->IsLimitEnabled() ? 1 : 0;
    default:
        return 0;
    }
}

void PhysicsJoint::SetValue(int selector, float value) {
    // Only finiteness is checked here, before any selector; range checks are left to the
    // individual cases.
    if (!Physics_Finite(value)) {
        Physics_RefuseValue("joint value");
        return;
    }
    b2JointType type = m_joint->GetType();
    auto *revolute = type == e_revoluteJoint ? static_cast<b2RevoluteJoint *>(m_joint) : nullptr;
    auto *prismatic = type == e_prismaticJoint ? static_cast<b2PrismaticJoint *>(m_joint) : nullptr;
    auto *distance = type == e_distanceJoint ? static_cast<b2DistanceJoint *>(m_joint) : nullptr;
    switch (selector) {
    case kJointMotorSpeed:
        // A motor speed given to any other joint type is dropped silently.
        if (revolute == nullptr && prismatic == nullptr)
            return;
        WakeBodies(m_joint);
        if (revolute != nullptr)
            revolute->SetMotorSpeed(value);
        else
            prismatic->SetMotorSpeed(value);
        return;
    case kJointMaxMotorTorque:
        if (revolute != nullptr)
            revolute->SetMaxMotorTorque(value);
        return;
    case kJointMaxMotorForce:
        if (prismatic != nullptr)
            prismatic->SetMaxMotorForce(value);
        return;
    case kJointLength1:
        if (distance != nullptr) {
            distance->SetLength(value);
            // Re-running the spring after the new length moves a rigid joint's min and max lengths
            // to the new length; without it the joint would stay held at the old length.
            SetSpring(m_frequency, m_dampingRatio); // the rigid limits follow the length
        }
        return;
    case kJointDampingRatio:
        if (distance != nullptr)
            SetSpring(m_frequency, value);
        return;
    case kJointFrequency:
        if (distance != nullptr)
            SetSpring(value, m_dampingRatio);
        return;
    case kJointLowerAngle:
    // Only one limit is replaced and the other is read back from the joint. For example, setting
    // the lower limit to 100 degrees while the upper one is 90 is refused and both stay as they
    // were.
    case kJointUpperAngle: {
        if (revolute == nullptr)
            return;
        float lower = selector == kJointLowerAngle ? Radians(value) : revolute->GetLowerLimit();
        float upper = selector == kJointUpperAngle ? Radians(value) : revolute->GetUpperLimit();
        if (lower > upper) { // Box2D asserts on crossed limits
            Physics_RefuseValue("joint limit");
            return;
        }
        revolute->SetLimits(lower, upper);
        return;
    }
    case kJointLimitEnabled:
        // Any value above 0.5 enables the limit: 1 turns it on, and 0 or 0.4 turn it off.
        if (revolute != nullptr)
            revolute->EnableLimit(value > 0.5f);
        return;
    default:
        return;
    }
}
