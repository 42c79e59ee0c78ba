// Joints between the bodies of two instances, registered under ids that scripts hold, and the
// numeric selectors through which scripts read and write them.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;

// The phy_joint_* selectors; 19 to 21 (revolute limits in degrees, limit flag) have no constant.
enum PhysicsJointValue : int32_t {
    kJointAnchor1X = 0,
    kJointAnchor1Y = 1,
    kJointAnchor2X = 2,
    kJointAnchor2Y = 3,
    kJointReactionForceX = 4,
    kJointReactionForceY = 5,
    kJointReactionTorque = 6,
    kJointMotorSpeed = 7,
    kJointAngle = 8,
    kJointMotorTorque = 9,
    kJointMaxMotorTorque = 10,
    kJointTranslation = 11,
    kJointSpeed = 12,
    kJointMotorForce = 13,
    kJointMaxMotorForce = 14,
    kJointLength1 = 15,
    kJointLength2 = 16,
    kJointDampingRatio = 17,
    kJointFrequency = 18,
    kJointLowerAngle = 19,
    kJointUpperAngle = 20,
    kJointLimitEnabled = 21,
};

class PhysicsJoint {
public:
    PhysicsJoint(b2Joint *joint, int32_t id) : m_joint(joint), m_id(id) {}
    b2Joint *Joint() const { return m_joint; }
    int32_t Id() const { return m_id; }

    void EnableMotor(bool enable); // revolute or prismatic: both bodies woken first
    // updateSpeed: the current world's, for the reaction force and torque and the motor's.
    float GetValue(int selector, int updateSpeed) const;
    void SetValue(int selector, float value);

    // Box2D 2.4 keeps a spring's stiffness and damping; scripts see frequency and damping ratio.
    void SetSpring(float frequency, float dampingRatio);

private:
    b2Joint *m_joint;
    int32_t m_id;
    float m_frequency = 0;
    float m_dampingRatio = 0;
};

PhysicsJoint *Physics_RegisterJoint(b2Joint *joint); // the next id, from 1, never reused
PhysicsJoint *Physics_FindJoint(int32_t id);
PhysicsJoint *Physics_FindJointByB2Joint(b2Joint *joint);
// False when the id is not registered. A gear joint over the deleted joint goes first.
bool Physics_DeleteJoint(b2World *world, int32_t id);
void Physics_DeleteBodyJoints(b2Body *body); // before Box2D destroys the body
void Physics_ClearJoints();                  // program exit: wrappers only
