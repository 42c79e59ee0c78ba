// What instances need of sprites and of physics bodies. Graphics and physics sit above the
// runner, so they install these at start-up; until then there are no sprites and no bodies.
#pragma once

#include <cstdint>

class CInstance;
class CPhysicsFixture;
class CPhysicsObject;
class CPhysicsWorld;

// The fields of a sprite that geometry reads; the box is in whole pixels, frame-relative.
struct SpriteInfo {
    int32_t bboxLeft = 0;
    int32_t bboxTop = 0;
    int32_t bboxRight = 0;
    int32_t bboxBottom = 0;
    int32_t frames = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t xorigin = 0;
    int32_t yorigin = 0;
    bool precise = false; // precise collision masks
};

struct InstanceBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// A sprite frame placed as an instance shows it, for the precise tests.
struct PlacedSprite {
    int32_t sprite;
    int32_t frame;
    InstanceBox box;
    int32_t x;
    int32_t y;
    float xscale;
    float yscale;
    float angle;
};

class ISpriteServices {
public:
    virtual ~ISpriteServices() = default;

    // Sprite_Data: false when the index names no sprite.
    virtual bool GetSprite(int /*index*/, SpriteInfo & /*out*/) { return false; }
    virtual bool CollidePoint(const PlacedSprite &, int /*px*/, int /*py*/) { return false; }
    virtual bool CollideRectangle(const PlacedSprite &, int /*left*/, int /*top*/, int /*right*/,
                                  int /*bottom*/) {
        return false;
    }
    // The ellipse inscribed in the rectangle.
    virtual bool CollideEllipse(const PlacedSprite &, int /*left*/, int /*top*/, int /*right*/,
                                int /*bottom*/) {
        return false;
    }
    virtual bool CollideLine(const PlacedSprite &, float /*x1*/, float /*y1*/, float /*x2*/, float /*y2*/) {
        return false;
    }
    virtual bool CollideSprite(const PlacedSprite &, const PlacedSprite &) { return false; }
};

// The fixture settings an object gives the body of each of its instances.
struct FixtureSettings {
    float density;
    float restitution;
    float friction;
    bool sensor;
    int16_t collisionGroup;
    float linearDamping;
    float angularDamping;
    bool awake;
    bool kinematic;
};

class IPhysicsServices {
public:
    virtual ~IPhysicsServices() = default;

    virtual float WorldScale(CPhysicsWorld *) { return 1.0f; } // metres per pixel
    virtual CPhysicsFixture *CreateFixture() { return nullptr; }
    virtual void SetCircleShape(CPhysicsFixture *, float /*radius*/) {}
    virtual void SetPolygonShape(CPhysicsFixture *) {}
    virtual void AddPoint(CPhysicsFixture *, float /*x*/, float /*y*/) {}
    virtual void SetFixture(CPhysicsFixture *, const FixtureSettings &) {}
    // Binds the fixture to the instance, making the instance's body on the first bind.
    virtual CPhysicsObject *BindFixture(CPhysicsWorld *, CPhysicsFixture *, CInstance *, float /*xoffset*/,
                                        float /*yoffset*/) {
        return nullptr;
    }
    virtual void DestroyBody(CPhysicsWorld *, CPhysicsObject *) {}
    virtual void DeleteBody(CPhysicsObject *) {} // joints, body and fixtures, when an instance goes
    // The body of an instance marked for deletion takes no further part in its world's steps and
    // contacts; it is kept, still readable, until the instance is removed.
    virtual void WithdrawBody(CPhysicsObject *) {}
};

void Instance_SetSpriteServices(ISpriteServices *services); // null restores the default
ISpriteServices &Instance_Sprites();
void Instance_SetPhysicsServices(IPhysicsServices *services);
IPhysicsServices &Instance_Physics();
