// The instance physics services over the world, fixtures and bodies of this folder.
#include "Files/Physics/Physics_Main.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Services.h"
#include "Files/Physics/Physics_Fixture.h"
#include "Files/Physics/Physics_Joint.h"
#include "Files/Physics/Physics_Object.h"
#include "Files/Physics/Physics_World.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Variable_BuiltIn.h"

namespace {

// Forwards instance requests to the world and the fixtures. The true or false answers of the
// fixture setters are dropped, because each setter already reports its own refusal.
class PhysicsServices : public IPhysicsServices {
public:
    // Without a world the scale is 1.
    float WorldScale(CPhysicsWorld *world) override { return world != nullptr ? world->Scale() : 1.0f; }
    CPhysicsFixture *CreateFixture() override { return Physics_CreateFixture(); }
    void SetCircleShape(CPhysicsFixture *fixture, float radius) override { fixture->SetCircleShape(radius); }
    void SetPolygonShape(CPhysicsFixture *fixture) override { fixture->SetPolygonShape(); }
    void AddPoint(CPhysicsFixture *fixture, float x, float y) override { fixture->AddPoint(x, y); }
    // Each setter refuses on its own, so one bad value keeps only that property at its old value
    // while the rest still apply.
    void SetFixture(CPhysicsFixture *fixture, const FixtureSettings &settings) override {
        fixture->SetDensity(settings.density);
        fixture->SetRestitution(settings.restitution);
        fixture->SetFriction(settings.friction);
        fixture->SetSensor(settings.sensor);
        fixture->SetCollisionGroup(settings.collisionGroup);
        fixture->SetLinearDamping(settings.linearDamping);
        fixture->SetAngularDamping(settings.angularDamping);
        fixture->awake = settings.awake;
        fixture->kinematic = settings.kinematic;
    }
    // With no world nothing is bound. The answer is whatever the instance's physicsBody holds
    // after the call, which may be null.
    CPhysicsObject *BindFixture(CPhysicsWorld *world, CPhysicsFixture *fixture, CInstance *instance, float x,
                                float y) override {
        if (world != nullptr)
            world->BindFixture(fixture, instance, x, y);
        return instance->physicsBody;
    }
    // Without a world the object is deleted directly; its destructor still reaches the Box2D body
    // through the body's own world.
    void DestroyBody(CPhysicsWorld *world, CPhysicsObject *object) override {
        if (world != nullptr)
            world->DestroyBody(object);
        else
            delete object;
    }
    void DeleteBody(CPhysicsObject *object) override { delete object; }
    // Disables the body rather than destroying it. Nothing is done when there is no body, when it
    // is already disabled, or while its world steps.
    void WithdrawBody(CPhysicsObject *object) override {
        b2Body *body = object->Body();
        if (body != nullptr && body->IsEnabled() && !body->GetWorld()->IsLocked())
            body->SetEnabled(false); // its contacts go with it
    }
};

PhysicsServices g_services;

// The phy_* variables over the body: Box2D's values in metres and radians.
class PhysicsVariables : public IPhysicsVariables {
public:
    // A null object answers false and leaves the state untouched.
    bool GetBody(CPhysicsObject *object, PhysicsBodyState &state) override {
        if (object == nullptr)
            return false;
        const b2Body *body = object->Body();
        state.angle = body->GetAngle();
        state.x = body->GetPosition().x;
        state.y = body->GetPosition().y;
        state.angularVelocity = body->GetAngularVelocity();
        state.velocityX = body->GetLinearVelocity().x;
        state.velocityY = body->GetLinearVelocity().y;
        state.angularDamping = body->GetAngularDamping();
        state.linearDamping = body->GetLinearDamping();
        state.bullet = body->IsBullet();
        state.fixedRotation = body->IsFixedRotation();
        state.active = body->IsEnabled();
        state.mass = body->GetMass();
        // Box2D answers the inertia about the origin; the variable adds the shift back itself.
        b2Vec2 centre = body->GetLocalCenter();
        state.localComX = centre.x;
        state.localComY = centre.y;
        // The subtraction is done in double. For example, mass 2, centre (1, 0) and a Box2D
        // inertia of 5 give 5 - 2 x 1 = 3.
        state.inertia = double(body->GetInertia()) -
                        state.mass * (state.localComX * state.localComX + state.localComY * state.localComY);
        state.worldComX = body->GetWorldCenter().x;
        state.worldComY = body->GetWorldCenter().y;
        // Box2D's body type enum as a number: static 0, kinematic 1, dynamic 2.
        state.type = int32_t(body->GetType());
        state.awake = body->IsAwake();
        // These come from the object, not from Box2D.
        state.previousX = object->previousX;
        state.previousY = object->previousY;
        return true;
    }
    // Range checks and refusals for these four setters happen in CPhysicsObject.
    void SetPosition(CPhysicsObject *object, float x, float y) override { object->SetPosition(x, y); }
    void SetRotation(CPhysicsObject *object, float degrees) override { object->SetRotation(degrees); }
    void SetLinearVelocity(CPhysicsObject *object, float vx, float vy) override {
        object->SetLinearVelocity(vx, vy);
    }
    void SetAngularVelocity(CPhysicsObject *object, float degrees) override {
        object->SetAngularVelocity(degrees);
    }
    void SetAngularDamping(CPhysicsObject *object, float damping) override {
        if (Damping(damping))
            object->Body()->SetAngularDamping(damping);
    }
    void SetLinearDamping(CPhysicsObject *object, float damping) override {
        if (Damping(damping))
            object->Body()->SetLinearDamping(damping);
    }
    // Unlike fixed rotation and active, this is applied even while the world steps, without a lock
    // check.
    void SetBullet(CPhysicsObject *object, bool on) override { object->Body()->SetBullet(on); }
    void SetFixedRotation(CPhysicsObject *object, bool on) override {
        // Box2D recomputes the mass itself; it may not while its world steps.
        if (!Locked(object))
            object->Body()->SetFixedRotation(on);
    }
    void SetActive(CPhysicsObject *object, bool on) override {
        if (!Locked(object))
            object->Body()->SetEnabled(on);
    }
    // The world must not be null here, unlike in WorldScale.
    int32_t GetCollisionPointCount(CPhysicsWorld *world, CInstance *instance) override {
        return world->GetCollisionPointCount(instance);
    }
    bool GetCollisionPoint(CPhysicsWorld *world, CInstance *instance, int index, float &x,
                           float &y) override {
        return world->GetCollisionPoint(instance, index, &x, &y);
    }
    bool GetCollisionNormal(CPhysicsWorld *world, CInstance *instance, int index, float &x,
                            float &y) override {
        return world->GetCollisionNormal(instance, index, &x, &y);
    }

private:
    // Box2D divides by 1 + step x damping: a negative damping can make that 0 or turn motion round.
    static bool Damping(float damping) {
        // NaN fails Physics_Within, so it is refused along with out-of-range and negative values.
        if (!Physics_Within(damping, kPhysicsMaxFactor) || damping < 0) {
            Physics_RefuseValue("damping");
            return false;
        }
        return true;
    }
    static bool Locked(CPhysicsObject *object) { return object->Body()->GetWorld()->IsLocked(); }
};

PhysicsVariables g_variables;

} // namespace

// Must run before any room makes a world, since rooms create, copy and delete worlds only through
// these hooks.
void Physics_Init() {
    Instance_SetPhysicsServices(&g_services);
    Variable_SetPhysicsVariables(&g_variables);
    // Rooms make, copy and delete their worlds through these. They stay installed after
    // shutdown, so rooms freed late still delete their worlds.
    Room_Hooks.createWorld = [](float scale, int speed) { return new CPhysicsWorld(scale, speed); };
    // Copies through CPhysicsWorld's copy constructor.
    Room_Hooks.copyWorld = [](CPhysicsWorld *source) { return new CPhysicsWorld(*source); };
    Room_Hooks.setGravity = [](CPhysicsWorld *world, float x, float y) { world->SetGravity(x, y); };
    Room_Hooks.deleteWorld = [](CPhysicsWorld *world) { delete world; };
}

// Clears the services first, so instances and variables stop reaching physics, then frees the
// fixtures and the joint wrappers. The Box2D joints stay with their worlds.
void Physics_Shutdown() {
    Instance_SetPhysicsServices(nullptr);
    Variable_SetPhysicsVariables(nullptr);
    Physics_ClearFixtures();
    Physics_ClearJoints();
}
