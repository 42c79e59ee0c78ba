// CInstance physics body: the fixture an object describes, bound to the instance.
#include "Files/Object/Instance_Class.h"

#include "Files/Code/Code_Error.h"

#include <cmath>
#include <cstdio>

namespace {

// Builds the message from the format with the object's name, or an empty string when it has none,
// into a 512-byte buffer that snprintf truncates, then reports it through Error_Runtime.
void ShowShapeError(const char *format, const CObject &object) {
    char message[512];
    std::snprintf(message, sizeof message, format, object.Name() != nullptr ? object.Name() : "");
    Error_Runtime(message, false);
}

} // namespace

// No body is made without an object, a world, a physics-using object or a sprite, or when the
// services give no fixture, as the default services never do; otherwise the fixture is shaped from
// the object's points, given the object's settings and bound, and physicsBody holds what the bind
// returns.
void CInstance::CreatePhysicsBody(CPhysicsWorld *world) {
    if (object == nullptr || world == nullptr || !object->Physics().usesPhysics)
        return;
    SpriteInfo sprite;
    if (!SpriteOf(spriteIndex, sprite))
        return;
    IPhysicsServices &physics = Instance_Physics();
    const ObjectPhysics &shape = object->Physics();
    float scale = physics.WorldScale(world);
    CPhysicsFixture *fixture = physics.CreateFixture();
    if (fixture == nullptr)
        return;
    // Points are stored as x, y pairs, so an odd last value is ignored; a circle's radius is the x
    // of its second point, e.g. points {0, 0, 16, 0} at world scale 0.1 give a radius of 1.6.
    size_t points = shape.points.size() / 2;
    if (shape.shape == 0) {
        // Decided here: without a second point there is no radius, so no body is made.
        if (points < 2) {
            ShowShapeError("Corrupt shape data for %s\n", *object);
            return;
        }
        float radius = shape.points[2] * scale;
        // Scales that differ by 0.0001 or more show an error, but the body is still made, with its
        // radius left unscaled by the image.
        if (std::fabs(imageXScale - imageYScale) >= 0.0001f)
            ShowShapeError(
                "Image scale for physics object using circle collision should not vary across axes: %s\n",
                *object);
        else
            radius *= std::fabs(imageXScale);
        physics.SetCircleShape(fixture, radius);
    } else {
        physics.SetPolygonShape(fixture);
        // A negative product means the sprite is mirrored on one axis, so the points are added
        // last to first to keep their winding, e.g. xscale -1 with yscale 1.
        bool reversed = imageXScale * imageYScale < 0;
        for (size_t n = 0; n < points; ++n) {
            size_t i = reversed ? points - 1 - n : n;
            physics.AddPoint(fixture, shape.points[2 * i] * scale * imageXScale,
                             shape.points[2 * i + 1] * scale * imageYScale);
        }
    }
    physics.SetFixture(fixture, {shape.density, shape.restitution, shape.friction, shape.sensor,
                                 int16_t(shape.collisionGroup), shape.linearDamping, shape.angularDamping,
                                 shape.awake, shape.kinematic});
    physicsBody = physics.BindFixture(world, fixture, this, 0, 0);
}

// Any old body is destroyed first, so after a failed creation physicsBody stays null rather than
// pointing at a freed body.
void CInstance::RebuildPhysicsBody(CPhysicsWorld *world) {
    if (physicsBody != nullptr) {
        Instance_Physics().DestroyBody(world, physicsBody);
        physicsBody = nullptr;
    }
    if (object != nullptr && object->Physics().usesPhysics)
        CreatePhysicsBody(world);
}
