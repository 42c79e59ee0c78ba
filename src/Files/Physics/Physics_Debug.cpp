// The physics debug views: the world through Box2D's debug-draw interface and one instance's own
// fixtures and joints, drawn with lines, triangles and ellipses handed to the batcher.
#include "Files/Physics/Physics_Debug.h"

#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Physics/Physics_Object.h"
#include "Files/Physics/Physics_World.h"

#include <array>
#include <cmath>

namespace {

// The drawing builtins' primitives, in the drawing colour at the drawing depth.
void Line(float x1, float y1, float x2, float y2) {
    Draw_Line(x1, y1, x2, y2);
}

void Triangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    Draw_Triangle(x1, y1, x2, y2, x3, y3, false);
}

void Ellipse(float x1, float y1, float x2, float y2, bool outline) {
    Draw_Ellipse(x1, y1, x2, y2, outline);
}

// The negated test also sends NaN to 0. Example: 0.5 gives 128, 0.9 gives 230.4, which becomes
// 230, and 1.0 gives 256, which is clamped to 255.
uint8_t Component(float value) {
    float scaled = value * 256.0f;
    if (!(scaled > 0))
        return 0;
    return scaled >= 255.0f ? 255 : uint8_t(scaled);
}

// Box2D's debug colours of fixtures by the state of their body.
b2Color BodyColour(const b2Body *body) {
    // Order matters. A disabled body takes the disabled colour whatever its type, and the asleep
    // colour is reached only by dynamic bodies, since static and kinematic bodies return first.
    if (!body->IsEnabled())
        return b2Color(0.5f, 0.5f, 0.3f);
    if (body->GetType() == b2_staticBody)
        return b2Color(0.5f, 0.9f, 0.5f);
    if (body->GetType() == b2_kinematicBody)
        return b2Color(0.5f, 0.5f, 0.9f);
    if (!body->IsAwake())
        return b2Color(0.6f, 0.6f, 0.6f);
    return b2Color(0.9f, 0.7f, 0.7f);
}

// xf is the body's transform; vertices go from body-local to world metres here, and the renderer
// then scales them to room units.
void DrawShape(b2Draw &draw, const b2Fixture *fixture, const b2Transform &xf, const b2Color &colour) {
    const b2Shape *shape = fixture->GetShape();
    switch (shape->GetType()) {
    case b2Shape::e_circle: {
        const auto *circle = static_cast<const b2CircleShape *>(shape);
        // The axis argument is ignored by CPhysicsDebugRender, so no radius line marks the
        // rotation.
        draw.DrawSolidCircle(b2Mul(xf, circle->m_p), circle->m_radius, xf.q.GetXAxis(), colour);
        break;
    }
    case b2Shape::e_polygon: {
        const auto *polygon = static_cast<const b2PolygonShape *>(shape);
        // b2_maxPolygonVertices bounds m_count for any b2PolygonShape, so the local array cannot
        // overrun.
        b2Vec2 vertices[b2_maxPolygonVertices];
        for (int32 i = 0; i < polygon->m_count; ++i)
            vertices[i] = b2Mul(xf, polygon->m_vertices[i]);
        draw.DrawSolidPolygon(vertices, polygon->m_count, colour);
        break;
    }
    case b2Shape::e_edge: {
        // An edge is a polygon of two points here: it sets the colour and draws nothing.
        const auto *edge = static_cast<const b2EdgeShape *>(shape);
        b2Vec2 vertices[2] = {b2Mul(xf, edge->m_vertex1), b2Mul(xf, edge->m_vertex2)};
        draw.DrawSolidPolygon(vertices, 2, colour);
        break;
    }
    default:
        break;
    }
}

// Anchors are in world metres. The default case draws three segments: from body A's origin to its
// anchor, from anchor to anchor, and from body B's origin to its anchor.
void DrawJoint(b2Draw &draw, b2Joint *joint) {
    b2Vec2 x1 = joint->GetBodyA()->GetTransform().p;
    b2Vec2 x2 = joint->GetBodyB()->GetTransform().p;
    b2Vec2 p1 = joint->GetAnchorA();
    b2Vec2 p2 = joint->GetAnchorB();
    b2Color colour(0.5f, 0.8f, 0.8f);
    switch (joint->GetType()) {
    case e_distanceJoint:
        draw.DrawSegment(p1, p2, colour);
        break;
    // The two ropes run from each ground anchor to its body anchor, and a third segment joins the
    // two ground anchors.
    case e_pulleyJoint: {
        auto *pulley = static_cast<b2PulleyJoint *>(joint);
        b2Vec2 s1 = pulley->GetGroundAnchorA();
        b2Vec2 s2 = pulley->GetGroundAnchorB();
        draw.DrawSegment(s1, p1, colour);
        draw.DrawSegment(s2, p2, colour);
        draw.DrawSegment(s1, s2, colour);
        break;
    }
    // Mouse joints are left undrawn.
    case e_mouseJoint:
        break;
    default:
        draw.DrawSegment(x1, p1, colour);
        draw.DrawSegment(p1, p2, colour);
        draw.DrawSegment(x2, p2, colour);
        break;
    }
}

} // namespace

// Script bits 16 and 32 select nothing. Example: scriptFlags 3 selects shapes and joints, and 64
// selects Box2D's pair bit.
uint32_t Physics_DebugDrawFlags(uint8_t scriptFlags) {
    uint32_t flags = 0;
    if ((scriptFlags & 1) != 0)
        flags |= b2Draw::e_shapeBit;
    if ((scriptFlags & 2) != 0)
        flags |= b2Draw::e_jointBit;
    if ((scriptFlags & 4) != 0)
        flags |= b2Draw::e_centerOfMassBit;
    if ((scriptFlags & 8) != 0)
        flags |= b2Draw::e_aabbBit;
    if ((scriptFlags & 64) != 0)
        flags |= b2Draw::e_pairBit;
    return flags;
}

// Example: the static-body colour (0.5, 0.9, 0.5) becomes bytes 128, 230, 128.
uint32_t Physics_DebugColour(const b2Color &colour) {
    return Colour_FromBytes(Component(colour.r), Component(colour.g), Component(colour.b));
}

// Worked in double and then narrowed to float. Example: a Scale() of 0.1 gives m_unit 10, so a
// point 3 metres out is drawn at 30.
CPhysicsDebugRender::CPhysicsDebugRender(const CPhysicsWorld *world)
    : m_unit(float(1.0 / double(world->Scale()))) {}

// The modulo closes the outline back to the first vertex. With count 4 the edges are 0-1, 1-2, 2-3
// and 3-0.
void CPhysicsDebugRender::DrawPolygon(const b2Vec2 *vertices, int32 count, const b2Color &colour) {
    Draw_SetColour(Physics_DebugColour(colour));
    for (int32 i = 0; i < count; ++i) {
        const b2Vec2 &a = vertices[i];
        const b2Vec2 &b = vertices[(i + 1) % count];
        Line(a.x * m_unit, a.y * m_unit, b.x * m_unit, b.y * m_unit);
    }
}

// The colour is set before the count check, so even a two-point polygon changes the drawing
// colour.
void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2 *vertices, int32 count, const b2Color &colour) {
    Draw_SetColour(Physics_DebugColour(colour));
    if (count < 3)
        return;
    const b2Vec2 &o = vertices[0];
    // A fan from vertex 0, which covers a convex polygon. With count 4 the triangles are (0,1,2)
    // and (0,2,3).
    for (int32 i = 1; i + 1 < count; ++i) {
        const b2Vec2 &a = vertices[i];
        const b2Vec2 &b = vertices[i + 1];
        Triangle(o.x * m_unit, o.y * m_unit, a.x * m_unit, a.y * m_unit, b.x * m_unit, b.y * m_unit);
    }
}

// The circle is an ellipse whose bounding box is the centre plus and minus the radius, scaled
// corner by corner.
void CPhysicsDebugRender::DrawCircle(const b2Vec2 &centre, float radius, const b2Color &colour) {
    Draw_SetColour(Physics_DebugColour(colour));
    Ellipse((centre.x - radius) * m_unit, (centre.y - radius) * m_unit, (centre.x + radius) * m_unit,
            (centre.y + radius) * m_unit, true);
}

void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2 &centre, float radius, const b2Vec2 &,
                                          const b2Color &colour) {
    Draw_SetColour(Physics_DebugColour(colour));
    Ellipse((centre.x - radius) * m_unit, (centre.y - radius) * m_unit, (centre.x + radius) * m_unit,
            (centre.y + radius) * m_unit, false);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2 &p1, const b2Vec2 &p2, const b2Color &colour) {
    Draw_SetColour(Physics_DebugColour(colour));
    Line(p1.x * m_unit, p1.y * m_unit, p2.x * m_unit, p2.y * m_unit);
}

// Each axis is drawn 0.4 metres long from the frame's origin, the x axis and the y axis in two
// fixed script colours.
void CPhysicsDebugRender::DrawTransform(const b2Transform &xf) {
    constexpr float kAxis = 0.4f;
    b2Vec2 p = xf.p;
    b2Vec2 x = p + kAxis * xf.q.GetXAxis();
    b2Vec2 y = p + kAxis * xf.q.GetYAxis();
    Draw_SetColour(0x0000FF);
    Line(p.x * m_unit, p.y * m_unit, x.x * m_unit, x.y * m_unit);
    Draw_SetColour(0xFF0000);
    Line(p.x * m_unit, p.y * m_unit, y.x * m_unit, y.y * m_unit);
}

// The passes run in a fixed order (shapes, joints, boxes, centres), so each later pass draws over
// the earlier ones.
void Physics_DrawWorldDebug(b2World &world, b2Draw &draw) {
    uint32_t flags = draw.GetFlags();
    if ((flags & b2Draw::e_shapeBit) != 0) {
        for (b2Body *body = world.GetBodyList(); body != nullptr; body = body->GetNext()) {
            const b2Transform &xf = body->GetTransform();
            for (b2Fixture *f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
                DrawShape(draw, f, xf, BodyColour(body));
        }
    }
    if ((flags & b2Draw::e_jointBit) != 0) {
        for (b2Joint *joint = world.GetJointList(); joint != nullptr; joint = joint->GetNext())
            DrawJoint(draw, joint);
    }
    // Broad-phase pairs are selected by a flag but never drawn.
    if ((flags & b2Draw::e_aabbBit) != 0) {
        b2Color colour(0.9f, 0.3f, 0.9f);
        for (b2Body *body = world.GetBodyList(); body != nullptr; body = body->GetNext()) {
            // Disabled bodies have no broad-phase proxies, so their fixtures' boxes are not kept
            // current and are skipped.
            if (!body->IsEnabled())
                continue;
            for (b2Fixture *f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
                // A shape with several children, such as a chain, has one box per child.
                for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) {
                    const b2AABB &box = f->GetAABB(child);
                    b2Vec2 corners[4] = {box.lowerBound, b2Vec2(box.upperBound.x, box.lowerBound.y),
                                         box.upperBound, b2Vec2(box.lowerBound.x, box.upperBound.y)};
                    draw.DrawPolygon(corners, 4, colour);
                }
            }
        }
    }
    if ((flags & b2Draw::e_centerOfMassBit) != 0) {
        for (b2Body *body = world.GetBodyList(); body != nullptr; body = body->GetNext()) {
            // A copy, so the frame keeps the body's rotation but moves to its centre of mass.
            b2Transform xf = body->GetTransform();
            xf.p = body->GetWorldCenter();
            draw.DrawTransform(xf);
        }
    }
}

// A renderer is made for each call, so its unit follows the world's current scale.
void CPhysicsWorld::DrawDebug(uint8_t flags) {
    CPhysicsDebugRender render(this);
    render.SetFlags(Physics_DebugDrawFlags(flags));
    Physics_DrawWorldDebug(m_world, render);
}

// No colour is set here, so everything is drawn in the current drawing colour; unit is room units
// per metre, passed in by the caller.
void CPhysicsObject::DrawDebug(float unit) const {
    const b2Transform &xf = m_body->GetTransform();
    b2Vec2 position = xf.p;
    auto line = [unit](b2Vec2 a, b2Vec2 b) { Line(a.x * unit, a.y * unit, b.x * unit, b.y * unit); };
    for (b2Fixture *f = m_body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        const b2Shape *shape = f->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            // Around the body position: the circle's own centre offset is not applied.
            float r = shape->m_radius;
            Ellipse((position.x - r) * unit, (position.y - r) * unit, (position.x + r) * unit,
                    (position.y + r) * unit, true);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const auto *polygon = static_cast<const b2PolygonShape *>(shape);
            for (int32 i = 0; i < polygon->m_count; ++i)
                line(b2Mul(xf, polygon->m_vertices[i]),
                     b2Mul(xf, polygon->m_vertices[(i + 1) % polygon->m_count]));
        } else if (shape->GetType() == b2Shape::e_edge) {
            // A two-point polygon: there and back.
            const auto *edge = static_cast<const b2EdgeShape *>(shape);
            b2Vec2 a = b2Mul(xf, edge->m_vertex1), b = b2Mul(xf, edge->m_vertex2);
            line(a, b);
            line(b, a);
        }
    }
    for (b2JointEdge *edge = m_body->GetJointList(); edge != nullptr; edge = edge->next) {
        b2Joint *joint = edge->joint;
        switch (joint->GetType()) {
        case e_revoluteJoint: {
            b2Vec2 a = joint->GetAnchorA();
            // The revolute mark is a cross 4 room units wide at anchor A, a fixed size whatever
            // the scale.
            float x = a.x * unit, y = a.y * unit;
            Line(x - 2, y - 2, x + 2, y + 2);
            Line(x - 2, y + 2, x + 2, y - 2);
            break;
        }
        case e_prismaticJoint:
            // A prismatic joint is drawn from anchor A to this body's position.
            line(joint->GetAnchorA(), position);
            break;
        case e_distanceJoint:
            line(joint->GetAnchorA(), joint->GetAnchorB());
            break;
        case e_pulleyJoint: {
            auto *pulley = static_cast<b2PulleyJoint *>(joint);
            // Only the rope on this body's side is drawn, chosen by whether it is body A, together
            // with the line between the ground anchors.
            if (joint->GetBodyA() == m_body)
                line(pulley->GetAnchorA(), pulley->GetGroundAnchorA());
            else
                line(pulley->GetAnchorB(), pulley->GetGroundAnchorB());
            line(pulley->GetGroundAnchorA(), pulley->GetGroundAnchorB());
            break;
        }
        default:
            break;
        }
    }
}
