// CPhysicsFixture, the fixture registry and the polygon checks.
#include "Files/Physics/Physics_Fixture.h"

#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Main.h"

#include <cstdio>
#include <map>

namespace {

// Ordered, so that clearing at exit is deterministic; nothing walks it in a script-visible order.
std::map<int, std::unique_ptr<CPhysicsFixture>> g_fixtures;
int g_lastFixtureId = 0;

// Box2D's welding distance (half the linear slop) and its check on a polygon's area.
constexpr float kWeldDistance = 0.5f * b2_linearSlop;
// Box2D asserts area > b2_epsilon; keep a margin for rounding differences with the library.
constexpr float kMinArea = 4.0f * b2_epsilon;
// A polygon far from the body origin whose own inertia is tiny beside that distance loses the
// inertia to rounding when Box2D moves it to the centre of mass, and Box2D asserts on it.
constexpr double kMinInertiaRatio = 1e-5;

void ReportFatalForObject(const char *format, const CInstance *instance) {
    char message[512];
    const char *name = instance != nullptr ? Object_Name(instance->objectIndex) : "";
    std::snprintf(message, sizeof message, format, name);
    Error_Runtime(message, true);
}

} // namespace

void Physics_RefuseValue(const char *what) {
    char message[256];
    std::snprintf(message, sizeof message, "Physics: invalid %s", what);
    Error_Runtime(message, false);
}

bool Physics_CheckPolygon(const b2Vec2 *points, int count) {
    if (count < 3 || count > kFixtureMaxPoints)
        return false;
    // The steps of b2PolygonShape::Set, so that what passes here is what Box2D accepts.
    b2Vec2 ps[kFixtureMaxPoints];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        b2Vec2 v = points[i];
        if (!Physics_Within(v.x, kPhysicsMaxLength) || !Physics_Within(v.y, kPhysicsMaxLength))
            return false;
        bool unique = true;
        for (int j = 0; j < n; ++j)
            if (b2DistanceSquared(v, ps[j]) < kWeldDistance * kWeldDistance) {
                unique = false;
                break;
            }
        if (unique)
            ps[n++] = v;
    }
    if (n < 3)
        return false;
    int i0 = 0;
    float x0 = ps[0].x;
    for (int i = 1; i < n; ++i) {
        float x = ps[i].x;
        if (x > x0 || (x == x0 && ps[i].y < ps[i0].y)) {
            i0 = i;
            x0 = x;
        }
    }
    int hull[kFixtureMaxPoints];
    int m = 0;
    int ih = i0;
    for (;;) {
        if (m == kFixtureMaxPoints)
            return false;
        hull[m] = ih;
        int ie = 0;
        for (int j = 1; j < n; ++j) {
            if (ie == ih) {
                ie = j;
                continue;
            }
            b2Vec2 r = ps[ie] - ps[hull[m]];
            b2Vec2 v = ps[j] - ps[hull[m]];
            float c = b2Cross(r, v);
            if (c < 0.0f)
                ie = j;
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared())
                ie = j;
        }
        ++m;
        ih = ie;
        if (ie == i0)
            break;
    }
    if (m < 3)
        return false;
    // Hull edges are longer than the welding distance, so Box2D's edge check holds. The area as Box2D's
    // ComputeMass forms it, and the inertia about the centroid.
    b2Vec2 s = ps[hull[0]];
    float area = 0;
    double darea = 0, cx = 0, cy = 0, inertia = 0;
    for (int i = 0; i < m; ++i) {
        b2Vec2 e1 = ps[hull[i]] - s;
        b2Vec2 e2 = (i + 1 < m ? ps[hull[i + 1]] : ps[hull[0]]) - s;
        float d = b2Cross(e1, e2);
        area += 0.5f * d;
        double a = 0.5 * double(d);
        darea += a;
        cx += a * (double(e1.x) + e2.x) / 3.0;
        cy += a * (double(e1.y) + e2.y) / 3.0;
        double intx2 = double(e1.x) * e1.x + double(e2.x) * e1.x + double(e2.x) * e2.x;
        double inty2 = double(e1.y) * e1.y + double(e2.y) * e1.y + double(e2.y) * e2.y;
        inertia += (0.25 / 3.0 * double(d)) * (intx2 + inty2);
    }
    if (!(area > kMinArea) || !Physics_Finite(area))
        return false;
    cx /= darea;
    cy /= darea;
    // Per unit of mass: about s, then about the centroid; set against the centroid's distance.
    double aboutCentroid = inertia / darea - (cx * cx + cy * cy);
    double ox = cx + s.x, oy = cy + s.y;
    return aboutCentroid > kMinInertiaRatio * (ox * ox + oy * oy);
}

bool Physics_CheckMass(float mass, float inertia) {
    // With forces up to kPhysicsMaxForce the inverses keep velocities finite.
    constexpr float kMinMass = 1e-10f;
    constexpr float kMaxMass = 1e10f;
    constexpr float kMinInertia = 1e-20f;
    constexpr float kMaxInertia = 1e30f;
    return (mass == 0 || (mass >= kMinMass && mass <= kMaxMass)) &&
           (inertia == 0 || (inertia >= kMinInertia && inertia <= kMaxInertia));
}

bool Physics_CheckMass(const b2Shape &shape, float density) {
    if (!(density > 0))
        return true; // Box2D gives the fixture no mass
    b2MassData data;
    shape.ComputeMass(&data, density);
    return Physics_CheckMass(data.mass, data.I);
}

CPhysicsFixture::CPhysicsFixture(int id) : m_id(id) {
    m_def.friction = 0.2f;
    m_def.restitution = 0;
    m_def.density = 0;
    m_def.isSensor = false;
}

void CPhysicsFixture::TakeShape(std::unique_ptr<b2Shape> shape, FixtureShape kind, int points) {
    m_shape = std::move(shape);
    m_def.shape = m_shape.get();
    m_shapeKind = kind;
    m_pointCount = points;
}

bool CPhysicsFixture::SetCircleShape(float radius) {
    if (!Physics_Within(radius, kPhysicsMaxLength) || radius < 0) {
        Physics_RefuseValue("circle radius");
        return false;
    }
    auto circle = std::make_unique<b2CircleShape>();
    circle->m_radius = radius;
    TakeShape(std::move(circle), FixtureShape::Circle, 0);
    return true;
}

bool CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight) {
    // Box2D gives the box a mass from its area and asserts that there is one.
    if (!Physics_Within(halfWidth, kPhysicsMaxLength) || !Physics_Within(halfHeight, kPhysicsMaxLength) ||
        !(halfWidth > 0) || !(halfHeight > 0) || !(4.0f * halfWidth * halfHeight > kMinArea)) {
        Physics_RefuseValue("box size");
        return false;
    }
    auto box = std::make_unique<b2PolygonShape>();
    box->SetAsBox(halfWidth, halfHeight);
    box->m_radius = 0.01f;
    TakeShape(std::move(box), FixtureShape::Box, 0);
    return true;
}

void CPhysicsFixture::SetPolygonShape() {
    auto polygon = std::make_unique<b2PolygonShape>();
    polygon->m_radius = 0.01f;
    TakeShape(std::move(polygon), FixtureShape::Polygon, 0);
}

bool CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2) {
    if (!Physics_Within(x1, kPhysicsMaxLength) || !Physics_Within(y1, kPhysicsMaxLength) ||
        !Physics_Within(x2, kPhysicsMaxLength) || !Physics_Within(y2, kPhysicsMaxLength)) {
        Physics_RefuseValue("edge position");
        return false;
    }
    auto edge = std::make_unique<b2EdgeShape>();
    edge->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
    edge->m_radius = 0.01f;
    TakeShape(std::move(edge), FixtureShape::Edge, 2);
    m_points[0] = b2Vec2(x1, y1);
    m_points[1] = b2Vec2(x2, y2);
    return true;
}

bool CPhysicsFixture::AddPoint(float x, float y) {
    if (m_shapeKind != FixtureShape::Polygon || m_pointCount >= kFixtureMaxPoints)
        return false;
    if (!Physics_Within(x, kPhysicsMaxLength) || !Physics_Within(y, kPhysicsMaxLength)) {
        Physics_RefuseValue("polygon point");
        return false;
    }
    m_points[size_t(m_pointCount++)] = b2Vec2(x, y);
    return CheckConvex();
}

bool CPhysicsFixture::CheckConvex() {
    int n = m_pointCount;
    if (n < 3)
        return true;
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        const b2Vec2 &pi = m_points[size_t(i)];
        const b2Vec2 &pj = m_points[size_t(j)];
        for (int k = 0; k < n; ++k) {
            if (k == i || k == j)
                continue;
            const b2Vec2 &pk = m_points[size_t(k)];
            float c = (pk.y - pi.y) * (pj.x - pi.x) - (pk.x - pi.x) * (pj.y - pi.y);
            if (c <= 0) {
                char message[128];
                std::snprintf(message, sizeof message,
                              "ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise",
                              m_id);
                Error_Runtime(message, false);
                return false;
            }
        }
    }
    return true;
}

bool CPhysicsFixture::CommitPolygon(const CInstance *instance) {
    if (m_shapeKind != FixtureShape::Polygon)
        return true; // circles, boxes and edges are final when set
    // Box2D asserts on (and then misbuilds) a polygon that is not one, so the report ends the
    // bind here instead of going on with an empty shape.
    if (!Physics_CheckPolygon(m_points.data(), m_pointCount)) {
        ReportFatalForObject("Too few vertices in polygon shape fixture for %s", instance);
        return false;
    }
    static_cast<b2PolygonShape *>(m_shape.get())->Set(m_points.data(), m_pointCount);
    return true;
}

bool CPhysicsFixture::SetDensity(float density) {
    // Box2D sums a negative density's mass into the body's and asserts on the result; refused,
    // the fixture keeps density 0 and makes the same static body a negative one made.
    if (!Physics_Finite(density) || density < 0) {
        Physics_RefuseValue("density");
        return false;
    }
    m_def.density = density;
    return true;
}

bool CPhysicsFixture::SetFriction(float friction) {
    if (!Physics_Within(friction, kPhysicsMaxFactor) || friction < 0) {
        Physics_RefuseValue("friction");
        return false;
    }
    m_def.friction = friction;
    return true;
}

bool CPhysicsFixture::SetRestitution(float restitution) {
    if (!Physics_Within(restitution, kPhysicsMaxFactor)) {
        Physics_RefuseValue("restitution");
        return false;
    }
    m_def.restitution = restitution;
    return true;
}

bool CPhysicsFixture::SetLinearDamping(float damping) {
    if (!Physics_Within(damping, kPhysicsMaxFactor) || damping < 0) {
        Physics_RefuseValue("linear damping");
        return false;
    }
    m_linearDamping = damping;
    return true;
}

bool CPhysicsFixture::SetAngularDamping(float damping) {
    if (!Physics_Within(damping, kPhysicsMaxFactor) || damping < 0) {
        Physics_RefuseValue("angular damping");
        return false;
    }
    m_angularDamping = damping;
    return true;
}

CPhysicsFixture *Physics_CreateFixture() {
    int id = ++g_lastFixtureId;
    auto fixture = std::make_unique<CPhysicsFixture>(id);
    CPhysicsFixture *made = fixture.get();
    g_fixtures[id] = std::move(fixture);
    return made;
}

CPhysicsFixture *Physics_FindFixture(int id) {
    auto found = g_fixtures.find(id);
    return found != g_fixtures.end() ? found->second.get() : nullptr;
}

bool Physics_DeleteFixture(int id) {
    return g_fixtures.erase(id) != 0;
}

void Physics_ClearFixtures() {
    g_fixtures.clear();
}
