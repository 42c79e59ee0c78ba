// Debug views of physics: a world drawn through Box2D's debug-draw interface, and one instance's
// own fixtures and joints, both in room units with the 2D primitives of the draw event.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;

// The Box2D flags selected by the script's phy_debug_render_* bits (obb and core shapes none).
uint32_t Physics_DebugDrawFlags(uint8_t scriptFlags);
// A Box2D colour (0 to 1 a component) as a script colour. Each component is scaled by 256 and
// kept below 256, so a full component is 255 rather than wrapping to 0.
uint32_t Physics_DebugColour(const b2Color &colour);

// Each operation first makes the Box2D colour the drawing colour (left set afterwards); every
// coordinate is taken from metres to room units by f32(1 / scale).
class CPhysicsDebugRender : public b2Draw {
public:
    explicit CPhysicsDebugRender(const CPhysicsWorld *world);
    void DrawPolygon(const b2Vec2 *vertices, int32 count, const b2Color &colour) override;
    void DrawSolidPolygon(const b2Vec2 *vertices, int32 count, const b2Color &colour) override;
    void DrawCircle(const b2Vec2 &centre, float radius, const b2Color &colour) override;
    void DrawSolidCircle(const b2Vec2 &centre, float radius, const b2Vec2 &axis,
                         const b2Color &colour) override;
    void DrawSegment(const b2Vec2 &p1, const b2Vec2 &p2, const b2Color &colour) override;
    void DrawTransform(const b2Transform &transform) override;
    // Box2D 2.4 marks points of edges and joints; the views here have none, so nothing is drawn.
    void DrawPoint(const b2Vec2 &, float, const b2Color &) override {}

private:
    float m_unit; // room units per metre
};

// Draws what the renderer's flags select, in the order and form the scripts' debug view has
// always had: shapes (an edge is a two-point polygon, which draws nothing), joints as lines
// between bodies and anchors, bounding boxes, centre-of-mass frames. Box2D 2.4's own joint
// drawing (points, limits, springs) is not used.
void Physics_DrawWorldDebug(b2World &world, b2Draw &draw);
