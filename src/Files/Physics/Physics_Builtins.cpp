// The physics_* builtins: argument conversions (room pixels to metres, degrees to radians), the
// checks and messages in front of the world, fixture, body and joint operations.
#include "Files/Physics/Physics_Builtins.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/Physics_Fixture.h"
#include "Files/Physics/Physics_Joint.h"
#include "Files/Physics/Physics_Object.h"
#include "Files/Physics/Physics_World.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Platform/RealConvert.h"

#include <cstdio>
#include <iterator>

namespace {

constexpr const char *kNoRoom = "No room is available to create a physics world for";
constexpr const char *kNoWorld = "The current room does not have a physics world representation";
constexpr const char *kNoFixture = "The physics fixture does not exist";
constexpr const char *kNoBody = "The instance does not have an associated physics representation";
constexpr const char *kNoBindWorld = "Cannot bind a fixture if no physics world exists for the current room";
constexpr const char *kNoJoint = "A joint does not exist";
// The text begins with two spaces and is reported as it stands, both by bind and by fixture
// removal.
constexpr const char *kNotValid = "  is not valid.";
// A target at or above this is looked up as an instance id. Below it, -1 and -3 (and -2 for
// joints) are handled first, and any other number is looked up as an object index.
constexpr int kInstanceIdBase = 100000;
constexpr int kTargetSelf = -1;
constexpr int kTargetOther = -2;
constexpr int kTargetAll = -3;

void Report(const char *message) {
    Error_Runtime(message, false);
}

// Script numbers are doubles. Indices, ids and integer settings go through Real_RoundInt32 before
// use.
int Int(const ScriptValue *a, int i) {
    return Real_RoundInt32(a[i].real);
}
float F(const ScriptValue *a, int i) {
    return float(a[i].real);
}
bool Flag(const ScriptValue *a, int i) {
    // True only above 0.5, so 0.5 itself is false, and a NaN compares false.
    return a[i].real > 0.5;
}
// The joint builtins round their flags first.
bool JointFlag(const ScriptValue *a, int i) {
    // Rounding first changes the threshold: 0.7 rounds to 1 and is true, while 0.3 rounds to 0 and
    // is false. Every negative value is false.
    return Int(a, i) > 0;
}
float Radians(float degrees) {
    // Computed in float: 90 degrees gives about 1.5708.
    return degrees * kPhysicsPi / 180.0f;
}
void Result(ScriptValue &result, double value) {
    ScriptValue_SetReal(result, value);
}

CPhysicsWorld *World() {
    // Null, with no message, both when no room runs and when the room has no world.
    return Run_Room != nullptr ? Run_Room->world : nullptr;
}
CPhysicsWorld *NeedWorld() {
    // The message is reported, but the caller must still test for null.
    CPhysicsWorld *world = World();
    if (world == nullptr)
        Report(kNoWorld);
    return world;
}
// Room pixels to metres, in single precision.
float Metres(const ScriptValue *a, int i, const CPhysicsWorld *world) {
    // The pixel value is multiplied by the world's scale, so the scale is metres per pixel. With
    // 0.1, 50 pixels become 5 metres.
    return F(a, i) * world->Scale();
}
b2Vec2 MetresPoint(const ScriptValue *a, int i, const CPhysicsWorld *world) {
    return b2Vec2(Metres(a, i, world), Metres(a, i + 1, world));
}

CPhysicsFixture *NeedFixture(const ScriptValue *a) {
    // Every fixture builtin takes the fixture id as argument 0.
    CPhysicsFixture *fixture = Physics_FindFixture(Int(a, 0));
    if (fixture == nullptr)
        Report(kNoFixture);
    return fixture;
}
CPhysicsObject *NeedBody(CInstance *self) {
    // A null caller and a caller without a body both get the same message.
    if (self != nullptr && self->physicsBody != nullptr)
        return self->physicsBody;
    Report(kNoBody);
    return nullptr;
}
PhysicsJoint *NeedJoint(const ScriptValue *a, int i) {
    PhysicsJoint *joint = Physics_FindJoint(Int(a, i));
    if (joint == nullptr)
        Report(kNoJoint);
    return joint;
}

bool Live(const CInstance *instance) {
    // Only the room-wide and the object cases below filter with this. The caller and an explicit
    // id are visited as they are.
    return instance->markedForDeletion == 0 && instance->deactivated == 0;
}

// The instances a bind, removal or overlap target names: -1 the caller, -3 every live instance
// of the room, an id that instance, else the live instances of an object and its descendants.
// visit answers true to stop. False when an id names no instance.
template <typename Visit> bool ForEachTarget(CInstance *self, int target, Visit visit) {
    // This case needs a non-null caller. With a null caller, -1 falls through to the object lookup
    // at the end.
    if (target == kTargetSelf && self != nullptr) {
        visit(self);
        return true;
    }
    // A visit that answers true stops the walk at that instance. The overlap test uses this to
    // stop at its first hit.
    if (target == kTargetAll) {
        // Every caller has already found a world, which needs Run_Room, so the room is present
        // here.
        for (CInstance *i = Run_Room->active.head; i != nullptr; i = i->next)
            if (Live(i) && visit(i))
                break;
        return true;
    }
    // This is the only case that returns false, and only when no instance has that id. Each caller
    // reports that itself.
    if (target >= kInstanceIdBase) {
        CInstance *instance = Instance_Find(target);
        if (instance == nullptr)
            return false;
        visit(instance);
        return true;
    }
    CObject *object = Object_Data(target);
    // An unknown object index is not reported. Nothing is visited, and the caller's result keeps
    // its default, such as -1 for bind.
    if (object == nullptr)
        return true;
    for (SLinkedListNode<CInstance> *node = object->AllInstances().Head(); node != nullptr; node = node->next)
        if (Live(node->value) && visit(node->value))
            break;
    return true;
}

// World

void F_PhysicsWorldCreate(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Without a room there is no room to own a world, so nothing is created.
    if (Run_Room == nullptr) {
        Report(kNoRoom);
        return;
    }
    float scale = F(a, 0);
    // A scale of 0 or below, or not a number, makes every position divide by zero or flip.
    if (!Physics_Finite(scale) || !(scale > 0)) {
        Physics_RefuseValue("scale");
        return;
    }
    // Calling again on a room that has a world keeps that world and its bodies. It only applies
    // the new scale and takes the room speed again as the update speed.
    if (Run_Room->world != nullptr) {
        Run_Room->world->SetScale(scale);
        Run_Room->world->SetUpdateSpeed(Run_Room->speed);
        return;
    }
    Run_Room->world = new CPhysicsWorld(scale, Run_Room->speed);
}

// Unlike NeedWorld, this tells a missing room (kNoRoom) apart from a room without a world
// (kNoWorld). Gravity, update speed and iterations use it, while the debug draw calls NeedWorld
// directly.
CPhysicsWorld *RoomWorld() {
    if (Run_Room == nullptr) {
        Report(kNoRoom);
        return nullptr;
    }
    return NeedWorld();
}

void F_PhysicsWorldGravity(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    if (CPhysicsWorld *world = RoomWorld())
        world->SetGravity(F(a, 0), F(a, 1));
}

void F_PhysicsWorldUpdateSpeed(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    if (CPhysicsWorld *world = RoomWorld())
        world->SetUpdateSpeed(Int(a, 0));
}

void F_PhysicsWorldUpdateIterations(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    if (CPhysicsWorld *world = RoomWorld())
        world->SetIterations(Int(a, 0));
}

void F_PhysicsWorldDrawDebug(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    if (CPhysicsWorld *world = NeedWorld())
        world->DrawDebug(uint8_t(Int(a, 0) & 0xFF));
}

void F_PhysicsPauseEnable(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    CPhysicsWorld *world = World();
    if (world == nullptr) {
        Report("physics_pause_enable() The current room does not have a physics world representation");
        return;
    }
    // The pause flag follows Flag: only values above 0.5 pause.
    world->SetPaused(Flag(a, 0));
}

// Fixture definitions

void F_PhysicsFixtureCreate(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // A fixture can be created without a room or world. The result is the new fixture's id.
    Result(result, Physics_CreateFixture()->Id());
}

void F_PhysicsFixtureSetKinematic(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    if (CPhysicsFixture *fixture = NeedFixture(a))
        fixture->kinematic = true;
}

void F_PhysicsFixtureSetAwake(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    if (CPhysicsFixture *fixture = NeedFixture(a))
        fixture->awake = Flag(a, 1);
}

void F_PhysicsFixtureSetDensity(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    if (CPhysicsFixture *fixture = NeedFixture(a))
        fixture->SetDensity(F(a, 1));
}

void F_PhysicsFixtureSetRestitution(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    if (CPhysicsFixture *fixture = NeedFixture(a))
        fixture->SetRestitution(F(a, 1));
}

void F_PhysicsFixtureSetFriction(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    if (CPhysicsFixture *fixture = NeedFixture(a))
        fixture->SetFriction(F(a, 1));
}

void F_PhysicsFixtureSetCollisionGroup(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    if (CPhysicsFixture *fixture = NeedFixture(a))
        fixture->SetCollisionGroup(Int(a, 1));
}

void F_PhysicsFixtureSetSensor(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    if (CPhysicsFixture *fixture = NeedFixture(a))
        fixture->SetSensor(Flag(a, 1));
}

void F_PhysicsFixtureSetLinearDamping(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    if (CPhysicsFixture *fixture = NeedFixture(a))
        fixture->SetLinearDamping(F(a, 1));
}

void F_PhysicsFixtureSetAngularDamping(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    if (CPhysicsFixture *fixture = NeedFixture(a))
        fixture->SetAngularDamping(F(a, 1));
}

void F_PhysicsFixtureSetCircleShape(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    CPhysicsFixture *fixture = NeedFixture(a);
    // The world is looked up only after the fixture is found, so a missing fixture gives one
    // message, not two. Lengths are converted with the scale in force now, so a world must exist
    // before a shape is sized.
    CPhysicsWorld *world = fixture != nullptr ? NeedWorld() : nullptr;
    if (world != nullptr)
        fixture->SetCircleShape(Metres(a, 1, world));
}

void F_PhysicsFixtureSetBoxShape(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    CPhysicsFixture *fixture = NeedFixture(a);
    CPhysicsWorld *world = fixture != nullptr ? NeedWorld() : nullptr;
    if (world != nullptr)
        fixture->SetBoxShape(Metres(a, 1, world), Metres(a, 2, world));
}

void F_PhysicsFixtureSetPolygonShape(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // The polygon shape takes no lengths and needs no world. Its points come later through
    // physics_fixture_add_point.
    if (CPhysicsFixture *fixture = NeedFixture(a))
        fixture->SetPolygonShape();
}

void F_PhysicsFixtureSetEdgeShape(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    CPhysicsFixture *fixture = NeedFixture(a);
    CPhysicsWorld *world = fixture != nullptr ? NeedWorld() : nullptr;
    if (world != nullptr)
        fixture->SetEdgeShape(Metres(a, 1, world), Metres(a, 2, world), Metres(a, 3, world),
                              Metres(a, 4, world));
}

void F_PhysicsFixtureAddPoint(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    CPhysicsFixture *fixture = NeedFixture(a);
    CPhysicsWorld *world = fixture != nullptr ? NeedWorld() : nullptr;
    // Both coordinates are converted to metres before AddPoint decides. A false from AddPoint is
    // reported with the rules given in the message.
    if (world != nullptr && !fixture->AddPoint(Metres(a, 1, world), Metres(a, 2, world)))
        Report(
            "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
}

void Bind(ScriptValue &result, CInstance *self, ScriptValue *a, float offsetX, float offsetY) {
    // The result is set to -1 first, so every early return answers -1.
    Result(result, -1);
    CPhysicsFixture *fixture = NeedFixture(a);
    if (fixture == nullptr)
        return;
    CPhysicsWorld *world = World();
    if (world == nullptr) {
        Report(kNoBindWorld);
        return;
    }
    int bound = -1;
    // The visitor always answers false, so each target instance gets the fixture bound. With
    // several instances, the result is the value from the last bind.
    bool found = ForEachTarget(self, Int(a, 1), [&](CInstance *instance) {
        bound = world->BindFixture(fixture, instance, offsetX, offsetY);
        return false;
    });
    // Only an id that names no instance reaches this. An unknown object index silently answers -1.
    if (!found)
        Report(kNotValid);
    Result(result, bound);
}

void F_PhysicsFixtureBind(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *a) {
    Bind(result, self, a, 0, 0);
}

void F_PhysicsFixtureBindExt(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *a) {
    // Arguments 2 and 3 reach BindFixture as given, without conversion through Metres.
    Bind(result, self, a, F(a, 2), F(a, 3));
}

void F_PhysicsFixtureDelete(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // There is no lookup or message here; the id goes straight to Physics_DeleteFixture.
    Physics_DeleteFixture(Int(a, 0));
}

// Bodies of the calling instance

// The body, then (for the operations that scale) the world; null after a message.
CPhysicsObject *BodyAndWorld(CInstance *self, CPhysicsWorld *&world) {
    // The body is checked first, so a caller without a body reports kNoBody rather than kNoWorld.
    CPhysicsObject *body = NeedBody(self);
    world = body != nullptr ? NeedWorld() : nullptr;
    return world != nullptr ? body : nullptr;
}

void F_PhysicsApplyForce(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *a) {
    CPhysicsWorld *world = nullptr;
    if (CPhysicsObject *body = BodyAndWorld(self, world))
        body->ApplyForce(Metres(a, 0, world), Metres(a, 1, world), F(a, 2), F(a, 3));
}

void F_PhysicsApplyImpulse(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *a) {
    CPhysicsWorld *world = nullptr;
    if (CPhysicsObject *body = BodyAndWorld(self, world))
        body->ApplyImpulse(Metres(a, 0, world), Metres(a, 1, world), F(a, 2), F(a, 3));
}

void F_PhysicsApplyLocalForce(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *a) {
    CPhysicsWorld *world = nullptr;
    if (CPhysicsObject *body = BodyAndWorld(self, world))
        body->ApplyLocalForce(Metres(a, 0, world), Metres(a, 1, world), F(a, 2), F(a, 3));
}

void F_PhysicsApplyLocalImpulse(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *a) {
    CPhysicsWorld *world = nullptr;
    if (CPhysicsObject *body = BodyAndWorld(self, world))
        body->ApplyLocalImpulse(Metres(a, 0, world), Metres(a, 1, world), F(a, 2), F(a, 3));
}

void F_PhysicsApplyTorque(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *a) {
    // Torque needs no world, since nothing is converted.
    if (CPhysicsObject *body = NeedBody(self))
        body->ApplyTorque(F(a, 0));
}

void F_PhysicsMassProperties(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *a) {
    CPhysicsWorld *world = nullptr;
    // Arguments 1 and 2 are converted to metres, and arguments 0 and 3 pass as given.
    if (CPhysicsObject *body = BodyAndWorld(self, world))
        body->SetMassProperties(F(a, 0), Metres(a, 1, world), Metres(a, 2, world), F(a, 3));
}

void F_PhysicsGetFriction(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *a) {
    // Each getter answers -1 without a body. Otherwise argument 0 is rounded and passed to the
    // body's getter.
    Result(result, -1);
    if (CPhysicsObject *body = NeedBody(self))
        Result(result, body->GetFriction(Int(a, 0)));
}

void F_PhysicsGetDensity(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *a) {
    Result(result, -1);
    if (CPhysicsObject *body = NeedBody(self))
        Result(result, body->GetDensity(Int(a, 0)));
}

void F_PhysicsGetRestitution(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *a) {
    Result(result, -1);
    if (CPhysicsObject *body = NeedBody(self))
        Result(result, body->GetRestitution(Int(a, 0)));
}

void F_PhysicsSetFriction(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *a) {
    if (CPhysicsObject *body = NeedBody(self))
        body->SetFriction(Int(a, 0), F(a, 1));
}

void F_PhysicsSetDensity(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *a) {
    if (CPhysicsObject *body = NeedBody(self))
        body->SetDensity(Int(a, 0), F(a, 1));
}

void F_PhysicsSetRestitution(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *a) {
    if (CPhysicsObject *body = NeedBody(self))
        body->SetRestitution(Int(a, 0), F(a, 1));
}

void F_PhysicsDrawDebug(ScriptValue &, CInstance *self, CInstance *, int, ScriptValue *) {
    CPhysicsWorld *world = NeedWorld();
    // The world scale is inverted to give pixels per metre: 0.1 gives 10. A missing world is
    // reported, but a caller without a body draws nothing and reports nothing.
    if (world != nullptr && self != nullptr && self->physicsBody != nullptr)
        self->physicsBody->DrawDebug(float(1.0 / double(world->Scale())));
}

void F_PhysicsTestOverlap(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *a) {
    Result(result, 0);
    CPhysicsWorld *world = nullptr;
    if (BodyAndWorld(self, world) == nullptr)
        return;
    // The pose is converted once, before the walk, so every target is tested against the same
    // position. The angle goes from degrees to radians.
    float x = Metres(a, 0, world), y = Metres(a, 1, world), angle = Radians(F(a, 2));
    bool overlap = false;
    bool found = ForEachTarget(self, Int(a, 3), [&](CInstance *instance) {
        overlap = Physics_TestOverlap(self, instance, x, y, angle);
        // Answering the overlap stops the walk at the first overlapping instance. The result is 1
        // then, and otherwise the last test's answer, which is 0.
        return overlap;
    });
    if (!found)
        Report("physics_test_overlap:   is not valid.");
    Result(result, overlap ? 1 : 0);
}

void F_PhysicsRemoveFixture(ScriptValue &result, CInstance *self, CInstance *, int, ScriptValue *a) {
    Result(result, -1);
    // A world must exist, but it is not used. Argument 0 is the target and argument 1 the bound
    // fixture to remove.
    if (World() == nullptr) {
        Report(kNoBindWorld);
        return;
    }
    int bound = Int(a, 1);
    bool found = ForEachTarget(self, Int(a, 0), [&](CInstance *instance) {
        // Instances without a body are skipped, so the result stays -1 unless one has a body. With
        // several such instances, the last one's answer is kept.
        if (instance->physicsBody != nullptr)
            Result(result, instance->physicsBody->RemoveFixture(bound) ? 1 : 0);
        return false;
    });
    if (!found)
        Report(kNotValid);
}

// Joints

// -1 self, -2 other, an id that instance, else the first instance of an object; null after
// "Unable to find instance".
CInstance *JointInstance(CInstance *self, CInstance *other, const ScriptValue *a, int i) {
    // Unlike ForEachTarget, this accepts -2 for the other instance. An object index takes the head
    // of AllInstances without the live check.
    int value = Int(a, i);
    CInstance *instance = nullptr;
    if (value == kTargetSelf)
        instance = self;
    else if (value == kTargetOther)
        instance = other;
    else if (value >= kInstanceIdBase)
        instance = Instance_Find(value);
    else if (CObject *object = Object_Data(value);
             object != nullptr && object->AllInstances().Head() != nullptr)
        instance = object->AllInstances().Head()->value;
    // The rounded value is shown, as in "Unable to find instance: 42".
    if (instance == nullptr) {
        char message[256];
        std::snprintf(message, sizeof message, "Unable to find instance: %d", value);
        Report(message);
    }
    return instance;
}

// The two bodies a creator joins, and the world that scales its arguments; false after a message.
bool JointBodies(const char *name, CInstance *self, CInstance *other, const ScriptValue *a,
                 CPhysicsObject *&bodyA, CPhysicsObject *&bodyB, CPhysicsWorld *&world) {
    CInstance *first = JointInstance(self, other, a, 0);
    if (first == nullptr)
        return false;
    CInstance *second = JointInstance(self, other, a, 1);
    if (second == nullptr)
        return false;
    // The world is fetched before the body check, so when a body is missing and there is no world,
    // the world message is reported instead of the body message.
    world = World();
    if (first->physicsBody == nullptr || second->physicsBody == nullptr) {
        if (world == nullptr) {
            Report(kNoWorld);
        } else {
            char message[256];
            std::snprintf(message, sizeof message,
                          "%s: An instance does not have an associated physics representation", name);
            Report(message);
        }
        return false;
    }
    // Both bodies exist but the current room has no world. The joint is still refused, because its
    // arguments are converted with that world's scale.
    if (world == nullptr) {
        Report(kNoWorld);
        return false;
    }
    bodyA = first->physicsBody;
    bodyB = second->physicsBody;
    return true;
}

void F_PhysicsJointDistanceCreate(ScriptValue &result, CInstance *self, CInstance *other, int,
                                  ScriptValue *a) {
    Result(result, -1);
    CPhysicsObject *bodyA = nullptr, *bodyB = nullptr;
    CPhysicsWorld *world = nullptr;
    if (!JointBodies("physics_joint_distance_create", self, other, a, bodyA, bodyB, world))
        return;
    // Arguments 2 to 5 are two points in metres, and argument 6 is a rounded flag.
    Result(result, world->CreateDistanceJoint(bodyA, bodyB, MetresPoint(a, 2, world),
                                              MetresPoint(a, 4, world), JointFlag(a, 6)));
}

void F_PhysicsJointRevoluteCreate(ScriptValue &result, CInstance *self, CInstance *other, int,
                                  ScriptValue *a) {
    Result(result, -1);
    CPhysicsObject *bodyA = nullptr, *bodyB = nullptr;
    CPhysicsWorld *world = nullptr;
    if (!JointBodies("physics_joint_revolute_create", self, other, a, bodyA, bodyB, world))
        return;
    // Argument 2 starts a point in metres, and arguments 4 and 5 are angles in degrees turned into
    // radians. Arguments 7 and 8 pass unconverted, and 6, 9 and 10 are rounded flags.
    Result(result, world->CreateRevoluteJoint(bodyA, bodyB, MetresPoint(a, 2, world), Radians(F(a, 4)),
                                              Radians(F(a, 5)), JointFlag(a, 6), F(a, 7), F(a, 8),
                                              JointFlag(a, 9), JointFlag(a, 10)));
}

void F_PhysicsJointPrismaticCreate(ScriptValue &result, CInstance *self, CInstance *other, int,
                                   ScriptValue *a) {
    Result(result, -1);
    CPhysicsObject *bodyA = nullptr, *bodyB = nullptr;
    CPhysicsWorld *world = nullptr;
    if (!JointBodies("physics_joint_prismatic_create", self, other, a, bodyA, bodyB, world))
        return;
    // The pair at arguments 4 and 5 is passed unconverted as a vector, while arguments 6 and 7 are
    // lengths in metres.
    Result(result,
           world->CreatePrismaticJoint(bodyA, bodyB, MetresPoint(a, 2, world), b2Vec2(F(a, 4), F(a, 5)),
                                       Metres(a, 6, world), Metres(a, 7, world), JointFlag(a, 8), F(a, 9),
                                       F(a, 10), JointFlag(a, 11), JointFlag(a, 12)));
}

void F_PhysicsJointPulleyCreate(ScriptValue &result, CInstance *self, CInstance *other, int, ScriptValue *a) {
    Result(result, -1);
    CPhysicsObject *bodyA = nullptr, *bodyB = nullptr;
    CPhysicsWorld *world = nullptr;
    if (!JointBodies("physics_joint_pulley_create", self, other, a, bodyA, bodyB, world))
        return;
    // Four points in metres occupy arguments 2 to 9. Argument 10 passes as given, arguments 11 and
    // 12 are metres, and 13 is a rounded flag, which makes 14 arguments.
    Result(result, world->CreatePulleyJoint(bodyA, bodyB, MetresPoint(a, 2, world), MetresPoint(a, 4, world),
                                            MetresPoint(a, 6, world), MetresPoint(a, 8, world), F(a, 10),
                                            Metres(a, 11, world), Metres(a, 12, world), JointFlag(a, 13)));
}

void F_PhysicsJointGearCreate(ScriptValue &result, CInstance *self, CInstance *other, int, ScriptValue *a) {
    Result(result, -1);
    CPhysicsObject *bodyA = nullptr, *bodyB = nullptr;
    CPhysicsWorld *world = nullptr;
    if (!JointBodies("physics_joint_gear_create", self, other, a, bodyA, bodyB, world))
        return;
    // Arguments 2 and 3 are existing joint ids. If either is missing, one message is reported and
    // the result stays -1.
    PhysicsJoint *joint1 = Physics_FindJoint(Int(a, 2));
    PhysicsJoint *joint2 = Physics_FindJoint(Int(a, 3));
    if (joint1 == nullptr || joint2 == nullptr) {
        Report(kNoJoint);
        return;
    }
    Result(result, world->CreateGearJoint(bodyA, bodyB, joint1, joint2, F(a, 4)));
}

void F_PhysicsJointEnableMotor(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    if (PhysicsJoint *joint = NeedJoint(a, 0))
        joint->EnableMotor(JointFlag(a, 1));
}

// The current world's update speed; without one, that of the world the joint is in.
int JointUpdateSpeed(const PhysicsJoint *joint) {
    // The current room's world is used first. Otherwise the speed comes from the world of body A's
    // instance, and otherwise it is 0.
    if (CPhysicsWorld *world = World())
        return world->UpdateSpeed();
    CInstance *instance = Physics_BodyInstance(joint->Joint()->GetBodyA());
    if (instance != nullptr && instance->physicsBody != nullptr)
        return instance->physicsBody->World()->UpdateSpeed();
    return 0;
}

void F_PhysicsJointGetValue(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *a) {
    // Without the joint, the result is not written.
    if (PhysicsJoint *joint = NeedJoint(a, 0))
        Result(result, joint->GetValue(Int(a, 1), JointUpdateSpeed(joint)));
}

void F_PhysicsJointSetValue(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    if (PhysicsJoint *joint = NeedJoint(a, 0))
        joint->SetValue(Int(a, 1), F(a, 2));
}

void F_PhysicsJointDelete(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    CPhysicsWorld *world = NeedWorld();
    // A false from DeleteJoint is reported with the missing-joint message. Without a world,
    // NeedWorld has already reported.
    if (world != nullptr && !world->DeleteJoint(Int(a, 0)))
        Report(kNoJoint);
}

// Each row gives a script name, its handler and a number. In every row, that number equals the
// count of arguments the handler reads: the prismatic handler reads a[12], so its row says 13.
constexpr BuiltinRow kBuiltins[] = {
    {"physics_world_create", F_PhysicsWorldCreate, 1},
    {"physics_world_gravity", F_PhysicsWorldGravity, 2},
    {"physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1},
    {"physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1},
    {"physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1},
    {"physics_pause_enable", F_PhysicsPauseEnable, 1},
    {"physics_fixture_create", F_PhysicsFixtureCreate, 0},
    {"physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1},
    {"physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2},
    {"physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2},
    {"physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2},
    {"physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2},
    {"physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2},
    {"physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2},
    {"physics_fixture_set_linear_damping", F_PhysicsFixtureSetLinearDamping, 2},
    {"physics_fixture_set_angular_damping", F_PhysicsFixtureSetAngularDamping, 2},
    {"physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2},
    {"physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3},
    {"physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1},
    {"physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5},
    {"physics_fixture_add_point", F_PhysicsFixtureAddPoint, 3},
    {"physics_fixture_bind", F_PhysicsFixtureBind, 2},
    {"physics_fixture_bind_ext", F_PhysicsFixtureBindExt, 4},
    {"physics_fixture_delete", F_PhysicsFixtureDelete, 1},
    {"physics_apply_force", F_PhysicsApplyForce, 4},
    {"physics_apply_impulse", F_PhysicsApplyImpulse, 4},
    {"physics_apply_local_force", F_PhysicsApplyLocalForce, 4},
    {"physics_apply_local_impulse", F_PhysicsApplyLocalImpulse, 4},
    {"physics_apply_torque", F_PhysicsApplyTorque, 1},
    {"physics_mass_properties", F_PhysicsMassProperties, 4},
    {"physics_get_friction", F_PhysicsGetFriction, 1},
    {"physics_get_density", F_PhysicsGetDensity, 1},
    {"physics_get_restitution", F_PhysicsGetRestitution, 1},
    {"physics_set_friction", F_PhysicsSetFriction, 2},
    {"physics_set_density", F_PhysicsSetDensity, 2},
    {"physics_set_restitution", F_PhysicsSetRestitution, 2},
    {"physics_draw_debug", F_PhysicsDrawDebug, 0},
    {"physics_test_overlap", F_PhysicsTestOverlap, 4},
    {"physics_remove_fixture", F_PhysicsRemoveFixture, 2},
    {"physics_joint_distance_create", F_PhysicsJointDistanceCreate, 7},
    {"physics_joint_revolute_create", F_PhysicsJointRevoluteCreate, 11},
    {"physics_joint_prismatic_create", F_PhysicsJointPrismaticCreate, 13},
    {"physics_joint_pulley_create", F_PhysicsJointPulleyCreate, 14},
    {"physics_joint_gear_create", F_PhysicsJointGearCreate, 5},
    {"physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2},
    {"physics_joint_get_value", F_PhysicsJointGetValue, 2},
    {"physics_joint_set_value", F_PhysicsJointSetValue, 3},
    {"physics_joint_delete", F_PhysicsJointDelete, 1},
};
// Adding or removing a row without changing this count stops the build.
static_assert(std::size(kBuiltins) == 48);

} // namespace

void Physics_RegisterBuiltins() {
    // All 48 rows are handed over in one call.
    Function_AddTable(kBuiltins);
}
