// Immediate 3D drawing: one collector of lit, textured vertices that scripts fill vertex by vertex
// or through the ready-made shapes, sent to the batcher (or to the current recorder) when ended
// or full, and the fixed-function 3D controls the script builtins reach: lights, the frustum and
// the matrix builders.
#pragma once

#include "Files/Graphics/Graphics_Matrix.h"

#include <cstdint>

struct TexturePageEntry;
class GraphicsRecorder;

// The 36-byte lit textured layout (FVF 0x152).
struct Vertex3D {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour; // ARGB
    float u, v;
};
static_assert(sizeof(Vertex3D) == 36);
constexpr uint32_t Vertex3D_FVF = 0x152;

constexpr int Prim3D_Capacity = 1000;

struct Prim3DState {
    Vertex3D vertices[Prim3D_Capacity] = {};
    int count = 0;
    int kind = 0;
    int threshold = Prim3D_Capacity;
    int32_t texture = -1;
    const TexturePageEntry *entry = nullptr;
    float pageWidth = 0, pageHeight = 0;
    GraphicsRecorder *recorder = nullptr; // while a model records
};
Prim3DState &Prim3D_State();

// Texture: a texture-table index, -1 for none, or a texture page entry handle. Left to us: a
// handle that names no entry draws untextured, as -1 (the builtins take values unchecked).
void Prim_Begin(int kind, int64_t texture);
void Prim_End();
void Prim_Flush();
// Colours are script colours (0xBBGGRR) with an alpha 0 to 1; the others take the drawing colour.
void Prim_Vertex(float x, float y, float z);
void Prim_VertexColour(float x, float y, float z, int32_t colour, float alpha);
void Prim_VertexTexture(float x, float y, float z, float u, float v);
void Prim_VertexTextureColour(float x, float y, float z, float u, float v, int32_t colour, float alpha);
void Prim_VertexNormal(float x, float y, float z, float nx, float ny, float nz);
void Prim_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, int32_t colour,
                             float alpha);
void Prim_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void Prim_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                    int32_t colour, float alpha);

// The shapes; steps are clamped to 3 to 128.
void Shape_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                     float hrepeat, float vrepeat);
void Shape_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                        float hrepeat, float vrepeat, bool closed, int steps);
void Shape_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                    float hrepeat, float vrepeat, bool closed, int steps);
void Shape_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                         float hrepeat, float vrepeat, int steps);
void Shape_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                    float hrepeat, float vrepeat);
void Shape_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                     float hrepeat, float vrepeat);

// The native texture a texture argument names (index, -1 or page entry handle), or null.
struct NativeTexture;
NativeTexture *Prim_TextureOf(int64_t texture);

// Matrix builders and the frustum.
void Matrix_BuildRotation(Matrix &out, float x, float y, float z, float xrotation, float yrotation,
                          float zrotation, float xscale, float yscale, float zscale);
struct FrustumPlane {
    float a, b, c, d;
};
void Matrix_BuildFrustum();
const FrustumPlane *Frustum_Planes(); // six
bool Frustum_TestSphere(float x, float y, float z, float radius);

// Lights: the device lights and the shader light table beside them. Index 0 to 7 (callers check).
void Light_SetDirectional(uint32_t index, float dx, float dy, float dz, int32_t colour);
void Light_SetPoint(uint32_t index, float x, float y, float z, float range, int32_t colour);
void Light_Enable(uint32_t index, bool on);
void Light_SetAmbient(int32_t colour);

// The "3D.." group: immediate primitives and shapes, state, transforms, matrices and lights,
// then the models.
void D3D_RegisterBuiltins();
