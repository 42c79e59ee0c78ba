// The immediate 3D collector and shapes, the lights and the frustum.
#include "Files/Graphics/Graphics_3D.h"

#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_DeviceState.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Recorder.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Runner/Form_Textures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Shared by every primitive. Prim_Begin resets it, Append fills it, Prim_End hands the vertices
// on, and Prim_Flush keeps what a strip or fan needs to go on. Shapes therefore must not be nested
// inside an open primitive.
Prim3DState g_prim;
// Written only by Matrix_BuildFrustum and read by Frustum_TestSphere and Frustum_Planes, so tests
// use the matrices current at the last build.
FrustumPlane g_frustum[6];

constexpr float kPi = 3.1415927410125732f;
constexpr float kDegToRad = 0.01745329238474369f;

// Left to us: kinds outside 1 to 6 hold up to the collector's size and are never drawn.
int ThresholdOf(int kind) {
    // 999 is 333 whole triangles for kind 4, which Shape_DrawBlock fills three vertices at a time,
    // so a mid-shape flush never splits a triangle.
    return kind == 4 ? 999 : Prim3D_Capacity;
}

uint32_t CurrentColour() {
    // The current colour goes out unconverted with its lowest bit cleared. ExplicitColour sets
    // that bit and converts through Colour_ToARGBByte with the alpha byte.
    return g_DrawColour & ~1u;
}

uint32_t ExplicitColour(int32_t colour, float alpha) {
    return Colour_ToARGBByte(static_cast<uint32_t>(colour) | 1u, Alpha_ToByte(alpha));
}

void Append(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u, float v) {
    Prim3DState &p = g_prim;
    // A full buffer is emitted first. Prim_Flush then carries over the vertices that kinds 3, 5
    // and 6 need, so this vertex continues the same shape.
    if (p.count >= p.threshold)
        Prim_Flush();
    p.vertices[p.count++] = {x, y, z, nx, ny, nz, colour, u, v};
}

void AppendMapped(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u,
                  float v) {
    if (const TexturePageEntry *e = g_prim.entry) {
        // Maps u from the texture-page entry into the whole page: sourceX 64, targetWidth 32, page
        // width 256 and u 0.5 give (64 + 16) / 256 = 0.3125. Without an entry, u and v pass as
        // given.
        u = (static_cast<float>(e->sourceX) + static_cast<float>(e->targetWidth) * u) / g_prim.pageWidth;
        v = (static_cast<float>(e->sourceY) + static_cast<float>(e->targetHeight) * v) / g_prim.pageHeight;
    }
    Append(x, y, z, nx, ny, nz, colour, u, v);
}

// Every shape flushes before and after, so that repeat covers its own vertices only.
class ShapeScope {
public:
    // Flushing first keeps anything already batched from being drawn with repeat forced on. The
    // destructor flushes again before putting the earlier setting back.
    ShapeScope() : m_repeat(Texture_GetRepeat()) {
        Graphics_Flush();
        Texture_SetRepeat(true);
    }
    ~ShapeScope() {
        Graphics_Flush();
        Texture_SetRepeat(m_repeat);
    }
    ShapeScope(const ShapeScope &) = delete;
    ShapeScope &operator=(const ShapeScope &) = delete;

private:
    bool m_repeat;
};

void ShapeVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    AppendMapped(x, y, z, nx, ny, nz, CurrentColour(), u, v);
}

struct Rim {
    int steps;
    // 129 entries hold up to 128 steps plus the closing point i == steps. That point has angle 2
    // pi and so lands on the starting point again.
    float cosines[129], sines[129];
    float cx, cy, rx, ry;
    Rim(float x1, float y1, float x2, float y2, int requested) {
        // Requested 200 becomes 128 and 1 becomes 3, so the arrays are never overrun and a rim is
        // at least a triangle.
        steps = std::clamp(requested, 3, 128);
        for (int i = 0; i <= steps; i++) {
            float a = 2.0f * static_cast<float>(i) * kPi / static_cast<float>(steps);
            cosines[i] = std::cos(a);
            sines[i] = std::sin(a);
        }
        cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
        // A box given with x2 < x1 yields a negative radius; the points then run the other way
        // round.
        rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    }
    float X(int i) const { return cx + cosines[i] * rx; }
    float Y(int i) const { return cy + sines[i] * ry; }
    // u runs from 0 at i = 0 to hrepeat at i = steps, so the texture wraps hrepeat times around
    // the rim.
    float U(int i, float hrepeat) const {
        return static_cast<float>(i) * hrepeat / static_cast<float>(steps);
    }
};

// The rim is walked from steps down to 0, the reverse of the top fan in Shape_DrawCylinder, so the
// bottom faces down with normal -z. Every vertex has u and v of 0.
void BottomFan(const Rim &rim, float z1, int64_t texture) {
    Prim_Begin(6, texture);
    ShapeVertex(rim.cx, rim.cy, z1, 0, 0, -1, 0, 0);
    for (int i = rim.steps; i >= 0; i--)
        ShapeVertex(rim.X(i), rim.Y(i), z1, 0, 0, -1, 0, 0);
    Prim_End();
}

} // namespace

Prim3DState &Prim3D_State() {
    return g_prim;
}

NativeTexture *Prim_TextureOf(int64_t texture) {
    // A handle naming an existing texture is used directly. Otherwise, unless it is -1 or the
    // Draw_TexturePageFromHandle hook is unset, the handle is looked up as a texture-page entry
    // and that entry's texture is used.
    if (texture >= 0 && texture <= INT32_MAX && Texture_Exists(static_cast<int>(texture)))
        return Texture_GetD3DTexture(static_cast<int>(texture));
    if (texture == -1 || !Draw_TexturePageFromHandle)
        return nullptr;
    const TexturePageEntry *entry = Draw_TexturePageFromHandle(texture);
    return entry ? Texture_GetD3DTexture(entry->texture) : nullptr;
}

void Prim_Begin(int kind, int64_t texture) {
    Prim3DState &p = g_prim;
    p.count = 0;
    p.kind = kind;
    // The threshold is set per kind, so ThresholdOf decides how many vertices gather before Append
    // flushes.
    p.threshold = ThresholdOf(kind);
    p.entry = nullptr;
    p.texture = -1;
    if (texture >= 0 && texture <= INT32_MAX && Texture_Exists(static_cast<int>(texture))) {
        p.texture = static_cast<int32_t>(texture);
        return;
    }
    if (texture == -1 || !Draw_TexturePageFromHandle)
        return;
    const TexturePageEntry *entry = Draw_TexturePageFromHandle(texture);
    if (!entry)
        return;
    // The page's texture index is kept even when no native texture exists. entry then stays null,
    // so AppendMapped leaves u and v unmapped.
    p.texture = entry->texture;
    // A page without a texture draws untextured with u and v as given.
    if (const NativeTexture *page = Texture_GetD3DTexture(entry->texture)) {
        p.entry = entry;
        p.pageWidth = static_cast<float>(page->width);
        p.pageHeight = static_cast<float>(page->height);
    }
}

void Prim_End() {
    Prim3DState &p = g_prim;
    // Kinds outside 1 to 6 and empty primitives emit nothing, so ThresholdOf's fallback kinds are
    // never drawn.
    if (p.kind < 1 || p.kind > 6 || p.count < 1)
        return;
    // While a recorder is attached, the vertices go only to it and nothing reaches the batch.
    if (p.recorder) {
        p.recorder->AddPrimitive(p.kind, p.count, p.vertices);
        return;
    }
    void *room = Graphics_AllocVerts(static_cast<uint32_t>(p.kind), Texture_GetD3DTexture(p.texture), 36,
                                     static_cast<uint32_t>(p.count));
    // If no room is given, this batch's vertices are dropped and nothing is reported.
    if (room)
        std::memcpy(room, p.vertices, static_cast<size_t>(p.count) * sizeof(Vertex3D));
}

void Prim_Flush() {
    Prim3DState &p = g_prim;
    Prim_End();
    // Prim_End leaves count untouched, so n is the number just emitted.
    int n = p.count;
    p.count = 0;
    Vertex3D *v = p.vertices;
    switch (p.kind) {
    case 3:
        // Kind 3 keeps its last vertex, so the next batch starts where this one ended.
        if (n >= 1)
            v[0] = v[n - 1], p.count = 1;
        break;
    case 5:
        // Kind 5 keeps the last two vertices after an even count. After an odd count it keeps
        // three: n = 7 gives v[5], v[5], v[6], and the doubled vertex adds a degenerate triangle.
        if (n >= 2 && n % 2 == 0) {
            v[0] = v[n - 2], v[1] = v[n - 1], p.count = 2;
        } else if (n >= 3) { // the vertex before last twice keeps the winding
            Vertex3D before = v[n - 2], last = v[n - 1];
            v[0] = before, v[1] = before, v[2] = last, p.count = 3;
        }
        break;
    case 6:
        // Kind 6 keeps v[0] as the fan's centre and moves the last rim vertex to v[1], so the next
        // batch fans on from the same edge.
        if (n >= 2)
            v[1] = v[n - 1], p.count = 2;
        break;
    default:
        break;
    }
}

void Prim_Vertex(float x, float y, float z) {
    // These plain variants send a zero normal and u, v of 0, which are not page-mapped.
    Append(x, y, z, 0, 0, 0, CurrentColour(), 0, 0);
}

void Prim_VertexColour(float x, float y, float z, int32_t colour, float alpha) {
    Append(x, y, z, 0, 0, 0, ExplicitColour(colour, alpha), 0, 0);
}

void Prim_VertexTexture(float x, float y, float z, float u, float v) {
    AppendMapped(x, y, z, 0, 0, 0, CurrentColour(), u, v);
}

void Prim_VertexTextureColour(float x, float y, float z, float u, float v, int32_t colour, float alpha) {
    AppendMapped(x, y, z, 0, 0, 0, ExplicitColour(colour, alpha), u, v);
}

void Prim_VertexNormal(float x, float y, float z, float nx, float ny, float nz) {
    Append(x, y, z, nx, ny, nz, CurrentColour(), 0, 0);
}

void Prim_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, int32_t colour,
                             float alpha) {
    Append(x, y, z, nx, ny, nz, ExplicitColour(colour, alpha), 0, 0);
}

void Prim_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    AppendMapped(x, y, z, nx, ny, nz, CurrentColour(), u, v);
}

void Prim_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                    int32_t colour, float alpha) {
    AppendMapped(x, y, z, nx, ny, nz, ExplicitColour(colour, alpha), u, v);
}

void Shape_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hr,
                     float vr) {
    ShapeScope scope;
    // Each face: the normal, then corners a, b, c, d as (the two varying coordinates, u, v).
    struct Corner {
        float p, q, u, v;
    };
    struct Face {
        int fixedAxis; // 0 x, 1 y, 2 z
        float fixed;
        float nx, ny, nz;
        Corner c[4];
    };
    const Face faces[6] = {
        {2, z1, 0, 0, -1, {{x1, y1, 0, 0}, {x1, y2, 0, vr}, {x2, y2, hr, vr}, {x2, y1, hr, 0}}},
        {2, z2, 0, 0, 1, {{x1, y1, 0, 0}, {x2, y1, hr, 0}, {x2, y2, hr, vr}, {x1, y2, 0, vr}}},
        {1, y2, 0, 1, 0, {{x1, z1, 0, 0}, {x1, z2, 0, vr}, {x2, z2, hr, vr}, {x2, z1, hr, 0}}},
        {0, x2, 1, 0, 0, {{y2, z1, 0, 0}, {y2, z2, 0, vr}, {y1, z2, hr, vr}, {y1, z1, hr, 0}}},
        {1, y1, 0, -1, 0, {{x2, z1, 0, 0}, {x2, z2, 0, vr}, {x1, z2, hr, vr}, {x1, z1, hr, 0}}},
        {0, x1, -1, 0, 0, {{y1, z1, 0, 0}, {y1, z2, 0, vr}, {y2, z2, hr, vr}, {y2, z1, hr, 0}}},
    };
    // Splits each face's corners a, b, c, d into the triangles a, b, c and c, d, a, six vertices
    // per face.
    constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
    Prim_Begin(4, texture);
    for (const Face &f : faces) {
        for (int k : kOrder) {
            const Corner &c = f.c[k];
            // For a face fixed on x, (p, q) are (y, z); fixed on y, they are (x, z); fixed on z,
            // they are (x, y).
            float x = f.fixedAxis == 0 ? f.fixed : c.p;
            float y = f.fixedAxis == 1 ? f.fixed : f.fixedAxis == 0 ? c.p : c.q;
            float z = f.fixedAxis == 2 ? f.fixed : c.q;
            ShapeVertex(x, y, z, f.nx, f.ny, f.nz, c.u, c.v);
        }
    }
    Prim_End();
}

void Shape_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hr,
                        float vr, bool closed, int steps) {
    ShapeScope scope;
    Rim rim(x1, y1, x2, y2, steps);
    if (closed) {
        Prim_Begin(6, texture);
        // The top fan lies at z2 with normal +z, and every vertex carries u 0 and v vr.
        ShapeVertex(rim.cx, rim.cy, z2, 0, 0, 1, 0, vr);
        for (int i = 0; i <= rim.steps; i++)
            ShapeVertex(rim.X(i), rim.Y(i), z2, 0, 0, 1, 0, vr);
        Prim_End();
    }
    Prim_Begin(5, texture);
    for (int i = 0; i <= rim.steps; i++) {
        float u = rim.U(i, hr);
        // Each step adds a top and a bottom vertex with the same u. The normal is the unit-circle
        // direction, not scaled by the two radii.
        ShapeVertex(rim.X(i), rim.Y(i), z2, rim.cosines[i], rim.sines[i], 0, u, vr);
        ShapeVertex(rim.X(i), rim.Y(i), z1, rim.cosines[i], rim.sines[i], 0, u, 0);
    }
    Prim_End();
    if (closed)
        BottomFan(rim, z1, texture);
}

void Shape_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hr,
                    float vr, bool closed, int steps) {
    ShapeScope scope;
    Rim rim(x1, y1, x2, y2, steps);
    Prim_Begin(5, texture);
    for (int i = 0; i <= rim.steps; i++) {
        float u = rim.U(i, hr);
        // The apex is repeated at every step with that step's u, so the side's texture spreads
        // across the full width.
        ShapeVertex(rim.cx, rim.cy, z2, 0, 0, 1, u, vr);
        ShapeVertex(rim.X(i), rim.Y(i), z1, rim.cosines[i], rim.sines[i], 0, u, 0);
    }
    Prim_End();
    if (closed)
        BottomFan(rim, z1, texture);
}

void Shape_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                         float hr, float vr, int steps) {
    ShapeScope scope;
    Rim rim(x1, y1, x2, y2, steps);
    float cz = (z1 + z2) / 2, rz = (z2 - z1) / 2;
    // (steps + 1) / 2 latitude bands, each its own strip from polar angle a0 to a1: 24 steps give
    // 12 bands.
    int h = (rim.steps + 1) / 2;
    float hf = static_cast<float>(h);
    for (int j = 0; j < h; j++) {
        float a0 = static_cast<float>(j) * kPi / hf, a1 = static_cast<float>(j + 1) * kPi / hf;
        float s0 = std::sin(a0), c0 = std::cos(a0), s1 = std::sin(a1), c1 = std::cos(a1);
        float v0 = static_cast<float>(j) * vr / hf, v1 = static_cast<float>(j + 1) * vr / hf;
        Prim_Begin(5, texture);
        for (int i = 0; i <= rim.steps; i++) {
            float ci = rim.cosines[i], si = rim.sines[i], u = rim.U(i, hr);
            // Normals are unit-sphere directions and are not adjusted when the three radii differ.
            ShapeVertex(rim.cx + ci * s0 * rim.rx, rim.cy + si * s0 * rim.ry, cz + c0 * rz, ci * s0, si * s0,
                        c0, u, v0);
            ShapeVertex(rim.cx + ci * s1 * rim.rx, rim.cy + si * s1 * rim.ry, cz + c1 * rz, ci * s1, si * s1,
                        c1, u, v1);
        }
        Prim_End();
    }
}

void Shape_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hr,
                    float vr) {
    ShapeScope scope;
    float dx = x2 - x1, dy = y2 - y1;
    float length = std::sqrt(dx * dx + dy * dy);
    // A zero-length wall has no direction for its normal; the scope still flushes and restores
    // repeat on return.
    if (length == 0)
        return;
    // The normal is the wall direction turned by a right angle: from (0,0) to (10,0) it is (0,-1).
    float nx = dy / length, ny = -dx / length;
    Prim_Begin(6, texture);
    ShapeVertex(x1, y1, z1, nx, ny, 0, 0, 0);
    ShapeVertex(x2, y2, z1, nx, ny, 0, hr, 0);
    ShapeVertex(x2, y2, z2, nx, ny, 0, hr, vr);
    ShapeVertex(x1, y1, z2, nx, ny, 0, 0, vr);
    Prim_End();
}

void Shape_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hr,
                     float vr) {
    ShapeScope scope;
    Prim_Begin(6, texture);
    // The x1 edge lies at z1 and the x2 edge at z2, so a floor can slope along x.
    ShapeVertex(x1, y1, z1, 0, 0, 1, 0, 0);
    ShapeVertex(x1, y2, z1, 0, 0, 1, 0, vr);
    ShapeVertex(x2, y2, z2, 0, 0, 1, hr, vr);
    ShapeVertex(x2, y1, z2, 0, 0, 1, hr, 0);
    Prim_End();
}

void Matrix_BuildRotation(Matrix &out, float x, float y, float z, float xrotation, float yrotation,
                          float zrotation, float xscale, float yscale, float zscale) {
    // Angles are negated and turned into radians before the sines and cosines are taken.
    float a = -xrotation * kDegToRad, b = -yrotation * kDegToRad, c = -zrotation * kDegToRad;
    float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c),
          cc = std::cos(c);
    float *m = out.m;
    m[0] = (cc * cb - sb * sa * sc) * xscale;
    m[1] = (sc * cb + sb * sa * cc) * yscale;
    m[2] = -sb * ca * zscale;
    m[3] = 0;
    m[4] = -sc * ca * xscale;
    m[5] = cc * ca * yscale;
    m[6] = sa * zscale;
    m[7] = 0;
    m[8] = (sa * sc * cb + cc * sb) * xscale;
    m[9] = (sc * sb - sa * cc * cb) * yscale;
    m[10] = cb * ca * zscale;
    m[11] = 0;
    // Translation sits in the last row with m[15] = 1, and the last column is 0 0 0 1.
    m[12] = x, m[13] = y, m[14] = z, m[15] = 1;
}

// Decided: d is scaled with a, b and c, so a plane's value is a true distance and the sphere
// test compares like with like.
void Matrix_BuildFrustum() {
    Matrix view, projection, mm;
    Graphics_GetMatrix(Matrix_View, view);
    Graphics_GetMatrix(Matrix_Projection, projection);
    // Planes are read from the combined view-projection columns. Plane 4 takes column 2 alone, so
    // points with clip z of 0 or more are inside it.
    Matrix_Multiply(mm, view, projection);
    const float *m = mm.m;
    g_frustum[0] = {m[0] + m[3], m[4] + m[7], m[8] + m[11], m[12] + m[15]};
    g_frustum[1] = {m[3] - m[0], m[7] - m[4], m[11] - m[8], m[15] - m[12]};
    g_frustum[2] = {m[3] - m[1], m[7] - m[5], m[11] - m[9], m[15] - m[13]};
    g_frustum[3] = {m[1] + m[3], m[5] + m[7], m[9] + m[11], m[13] + m[15]};
    g_frustum[4] = {m[2], m[6], m[10], m[14]};
    g_frustum[5] = {m[3] - m[2], m[7] - m[6], m[11] - m[10], m[15] - m[14]};
    for (FrustumPlane &p : g_frustum) {
        // After this step a plane's value at a point is its signed distance, which
        // Frustum_TestSphere adds directly to a radius.
        float k = 1.0f / std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
        p.a *= k, p.b *= k, p.c *= k, p.d *= k;
    }
}

const FrustumPlane *Frustum_Planes() {
    return g_frustum;
}

bool Frustum_TestSphere(float x, float y, float z, float radius) {
    for (const FrustumPlane &p : g_frustum) {
        // A sphere is rejected only when it lies wholly behind a plane: a distance of -3 with
        // radius 5 gives 2, which is kept.
        if (p.a * x + p.b * y + p.c * z + p.d + radius < 0)
            return false;
    }
    return true;
}

namespace {

struct LightColour {
    float r, g, b;
};
LightColour LightColourOf(int32_t colour) {
    // The low byte is red: 0x0000FF gives r 1, g 0, b 0. Forcing the top byte has no effect on the
    // three channels read.
    uint32_t c = static_cast<uint32_t>(colour) | 0xFF000000u;
    return {static_cast<float>(c & 255) / 255.0f, static_cast<float>(c >> 8 & 255) / 255.0f,
            static_cast<float>(c >> 16 & 255) / 255.0f};
}

// Vertices already batched keep the lights they were drawn under.
IHostDevice *LightDevice() {
    // Flushing first draws the vertices already batched under the lights they were made with.
    Graphics_Flush();
    return g_GraphicsDevice;
}

} // namespace

void Light_SetDirectional(uint32_t index, float dx, float dy, float dz, int32_t colour) {
    // Only eight lights exist, so index 9 becomes 1.
    index &= 7;
    float k = 1.0f / std::sqrt(dx * dx + dy * dy + dz * dz);
    float nx = dx * k, ny = dy * k, nz = dz * k;
    LightColour c = LightColourOf(colour);
    ShaderLightEntry &e = ShaderLightTable[index];
    e.colour[0] = c.r, e.colour[1] = c.g, e.colour[2] = c.b, e.colour[3] = 1.0f;
    // The shader table stores the negated unit direction with w 1, while the device below gets the
    // unit direction as given.
    e.direction[0] = -nx, e.direction[1] = -ny, e.direction[2] = -nz, e.direction[3] = 1.0f;
    std::fill(std::begin(e.positionRange), std::end(e.positionRange), 0.0f);
    if (IHostDevice *d = LightDevice()) {
        LightDesc light{};
        light.type = LightType::Directional;
        light.diffuse = {c.r, c.g, c.b, 0};
        light.direction[0] = nx, light.direction[1] = ny, light.direction[2] = nz;
        d->SetLight(index, light);
    }
}

void Light_SetPoint(uint32_t index, float x, float y, float z, float range, int32_t colour) {
    index &= 7;
    LightColour c = LightColourOf(colour);
    ShaderLightEntry &e = ShaderLightTable[index];
    e.colour[0] = c.r, e.colour[1] = c.g, e.colour[2] = c.b, e.colour[3] = 1.0f;
    std::fill(std::begin(e.direction), std::end(e.direction), 0.0f);
    e.positionRange[0] = x, e.positionRange[1] = y, e.positionRange[2] = z, e.positionRange[3] = range;
    if (IHostDevice *d = LightDevice()) {
        LightDesc light{};
        light.type = LightType::Point;
        light.diffuse = {c.r, c.g, c.b, 0};
        light.position[0] = x, light.position[1] = y, light.position[2] = z;
        light.range = range;
        light.attenuation0 = 1.0f;
        // Range 200 gives a linear attenuation of 0.005; a range of 0 or less leaves only the
        // constant term.
        light.attenuation1 = range > 0 ? 1.0f / range : 0.0f;
        d->SetLight(index, light);
    }
}

void Light_Enable(uint32_t index, bool on) {
    index &= 7;
    ShaderLightTable[index].enabled = on ? 1.0f : 0.0f;
    if (IHostDevice *d = LightDevice())
        d->LightEnable(index, on);
}

void Light_SetAmbient(int32_t colour) {
    Shader_AmbientColour = colour;
    // Shader_AmbientColour is set even when there is no device; only the device material and
    // render state are skipped.
    IHostDevice *d = LightDevice();
    if (!d)
        return;
    MaterialDesc material{};
    material.diffuse = {1, 1, 1, 1};
    material.ambient = {1, 1, 1, 1};
    material.specular = {1, 1, 1, 1};
    material.emissive = {0, 0, 0, 0};
    material.power = 1.0f;
    d->SetMaterial(material);
    uint32_t c = static_cast<uint32_t>(colour);
    // Swaps the first and third bytes and keeps the other two: 0x00112233 becomes 0x00332211.
    Graphics_SetDeviceRenderState(139, (c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF));
}
