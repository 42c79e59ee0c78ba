// The instance physics services over the world, fixtures and bodies of this folder.
#include "Files/Physics/Physics_Main.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Services.h"
#include "Files/Physics/Physics_Fixture.h"
#include "Files/Physics/Physics_Joint.h"
#include "Files/Physics/Physics_Object.h"
#include "Files/Physics/Physics_World.h"

namespace {

class PhysicsServices : public IPhysicsServices {
public:
    float WorldScale(CPhysicsWorld *world) override { return world != nullptr ? world->Scale() : 1.0f; }
    CPhysicsFixture *CreateFixture() override { return Physics_CreateFixture(); }
    void SetCircleShape(CPhysicsFixture *fixture, float radius) override { fixture->SetCircleShape(radius); }
    void SetPolygonShape(CPhysicsFixture *fixture) override { fixture->SetPolygonShape(); }
    void AddPoint(CPhysicsFixture *fixture, float x, float y) override { fixture->AddPoint(x, y); }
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
    CPhysicsObject *BindFixture(CPhysicsWorld *world, CPhysicsFixture *fixture, CInstance *instance, float x,
                                float y) override {
        if (world != nullptr)
            world->BindFixture(fixture, instance, x, y);
        return instance->physicsBody;
    }
    void DestroyBody(CPhysicsWorld *world, CPhysicsObject *object) override {
        if (world != nullptr)
            world->DestroyBody(object);
        else
            delete object;
    }
    void DeleteBody(CPhysicsObject *object) override { delete object; }
};

PhysicsServices g_services;

} // namespace

void Physics_Init() {
    Instance_SetPhysicsServices(&g_services);
}

void Physics_Shutdown() {
    Instance_SetPhysicsServices(nullptr);
    Physics_ClearFixtures();
    Physics_ClearJoints();
}
