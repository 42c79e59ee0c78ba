/*
 * Keeps one global copy of the transforms that were last sent to the device: view, projection and
 * world, followed by world x view and world x view x projection. It also holds the viewport, the
 * 2D view projection, the 3D-mode flags, the 2D drawing depth and a stack of saved world matrices.
 * Every matrix change goes through Graphics_SetMatrix. That function flushes batched drawing,
 * applies the half-pixel shift to projections, recomputes both products, and then passes the
 * matrix to the device and the shader hook. The script back-ends build matrices with the
 * Matrix_Build helpers, which use row vectors and take angles in degrees except the field of view.
 * They then either replace the world matrix or multiply onto it. Matrix and viewport setters do
 * nothing while there is no device.
 */
#include "Files/Graphics/Graphics_Matrix.h"

#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_RenderState.h"

#include <algorithm>
#include <cmath>

// This stays null until the shader layer installs it; Graphics_SetMatrix calls it only when it is
// set.
void (*Graphics_UploadShaderMatrices)(const Matrix *five) = nullptr;

namespace {

constexpr float kDegToRad = 0.01745329238474369f;

// five[] is indexed by MatrixIndex for view, projection and world; slots 3 and 4 hold the derived
// products. The fog fields keep the last projection's kind and range so that Graphics_Set3DMode
// can send them again.
struct MatrixState {
    Matrix five[5];
    bool halfPixel = true;
    float pixelOffsetX = 0, pixelOffsetY = 0;
    ViewportRect viewport{0, 0, 0, 0};
    ViewProjection view{0, 0, 0, 0, 0};
    bool scriptOrtho = false; // no script has set an orthographic projection yet
    bool fogOrtho = true;
    float nearZ = 1.0f, farZ = 32000.0f;
    bool mode3D = false;
    float depth = 0;
    Matrix stack[TransformStack_Size];
    // Index of the last pushed world matrix; -1 means the stack is empty.
    int top = -1;
    // Every one of the five matrices starts as identity; Graphics_ResetMatrices rebuilds the whole
    // state through this constructor.
    MatrixState() {
        for (Matrix &m : five)
            Matrix_Identity(m);
    }
};
MatrixState g_m;

Matrix &World() {
    return g_m.five[Matrix_World];
}

void Translation(Matrix &out, float x, float y, float z) {
    Matrix_Identity(out);
    out.m[12] = x, out.m[13] = y, out.m[14] = z;
}

void Scaling(Matrix &out, float x, float y, float z) {
    Matrix_Identity(out);
    out.m[0] = x, out.m[5] = y, out.m[10] = z;
}

// The product is current world x right. With row vectors, the new transform applies after the
// existing one: adding a translation after a rotation moves the shape that is already rotated.
void AddWorld(const Matrix &right) {
    Matrix product;
    Matrix_Multiply(product, World(), right);
    Graphics_SetMatrix(Matrix_World, product);
}

Vector3 Cross(const Vector3 &a, const Vector3 &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vector3 &a, const Vector3 &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The view from (cx, cy, eyeZ) to (cx, cy, 0) with the view's angle turning the up vector.
void CentredView(float x, float y, float w, float h, float eyeZ, float angleRadians) {
    // The eye sits over the centre of the rectangle; x 0, w 640 gives cx 320. An angle of 0 makes
    // the up vector (0, 1, 0).
    float cx = x + w * 0.5f, cy = y + h * 0.5f;
    Matrix view;
    Matrix_BuildLookAt(view, {cx, cy, eyeZ}, {cx, cy, 0},
                       {std::sin(angleRadians), std::cos(angleRadians), 0});
    Graphics_SetMatrix(Matrix_View, view);
}

// What the fog range and the hidden-surface back-end read of the projection.
void ProjectionInfo(bool orthographic, float nearZ, float farZ) {
    // Kept here as well as sent on, so that a later 3D-mode switch can repeat the same projection
    // info.
    g_m.fogOrtho = orthographic, g_m.nearZ = nearZ, g_m.farZ = farZ;
    Draw_SetProjectionInfo(g_m.mode3D, orthographic, nearZ, farZ);
}

} // namespace

const Matrix *Graphics_Matrices() {
    return g_m.five;
}

void Matrix_Identity(Matrix &out) {
    // i % 5 == 0 selects elements 0, 5, 10 and 15, which form the diagonal.
    for (int i = 0; i < 16; i++)
        out.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void Matrix_Normalise(Vector3 &v) {
    Matrix_NormaliseTo(v, v);
}

void Matrix_NormaliseTo(const Vector3 &v, Vector3 &out) {
    float length = std::sqrt(Dot(v, v));
    // A zero-length vector comes back unchanged instead of being divided by zero.
    if (length == 0) {
        out = v;
        return;
    }
    out = {v.x / length, v.y / length, v.z / length};
}

void Matrix_Multiply(Matrix &out, const Matrix &a, const Matrix &b) {
    // Building into a temporary lets out be the same object as a or b.
    Matrix r;
    for (int row = 0; row < 4; row++)
        for (int col = 0; col < 4; col++)
            r.m[row * 4 + col] = a.m[row * 4] * b.m[col] + a.m[row * 4 + 1] * b.m[4 + col] +
                                 a.m[row * 4 + 2] * b.m[8 + col] + a.m[row * 4 + 3] * b.m[12 + col];
    out = r;
}

void Matrix_BuildLookAt(Matrix &out, const Vector3 &eye, const Vector3 &at, const Vector3 &up) {
    Vector3 z, x;
    // z is the unit direction from eye to target, x is up x z and y is z x x. If up is parallel to
    // the view direction, the cross product is zero and x stays zero.
    Matrix_NormaliseTo({at.x - eye.x, at.y - eye.y, at.z - eye.z}, z);
    Matrix_NormaliseTo(Cross(up, z), x);
    Vector3 y = Cross(z, x);
    // The axes go into the columns and the translation row is minus each axis dotted with the eye,
    // so a point at the eye maps to the origin.
    out = {
        {x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1}};
}

void Matrix_BuildRotationZ(Matrix &out, float angle) {
    // The angle is in degrees. For 90, the row vector (1, 0, 0) maps to (0, -1, 0).
    float a = angle * kDegToRad, c = std::cos(a), s = std::sin(a);
    Matrix_Identity(out);
    out.m[0] = c, out.m[1] = -s, out.m[4] = s, out.m[5] = c;
}

void Matrix_BuildRotationY(Matrix &out, float angle) {
    float a = angle * kDegToRad, c = std::cos(a), s = std::sin(a);
    Matrix_Identity(out);
    out.m[0] = c, out.m[2] = s, out.m[8] = -s, out.m[10] = c;
}

void Matrix_BuildRotationX(Matrix &out, float angle) {
    float a = angle * kDegToRad, c = std::cos(a), s = std::sin(a);
    Matrix_Identity(out);
    out.m[5] = c, out.m[6] = -s, out.m[9] = s, out.m[10] = c;
}

void Matrix_BuildRotationAxis(Matrix &out, Vector3 &axis, float angle) {
    // Normalises the caller's axis in place, so the caller sees the unit vector afterwards.
    Matrix_Normalise(axis);
    float a = angle * kDegToRad, c = std::cos(a), s = std::sin(a), t = 1 - c;
    float x = axis.x, y = axis.y, z = axis.z;
    out = {{t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0, t * x * y - s * z, t * y * y + c,
            t * y * z + s * x, 0, t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0, 0, 0, 0, 1}};
}

void Matrix_BuildPerspectiveFov(Matrix &out, float fov, float aspect, float nearZ, float farZ) {
    // fov is in radians, and y is the cotangent of half of it.
    float y = 1.0f / std::tan(fov / 2);
    out = {};
    // m[11] = 1 copies view z into w. Depth z' = (z - near) x far / (far - near) then divided by z
    // gives 0 at the near plane and 1 at the far plane.
    out.m[0] = y / aspect, out.m[5] = y, out.m[10] = farZ / (farZ - nearZ), out.m[11] = 1;
    out.m[14] = -nearZ * farZ / (farZ - nearZ);
}

void Matrix_BuildPerspective(Matrix &out, float width, float height, float nearZ, float farZ) {
    out = {};
    // width and height are the view's size at the near plane. Width 1 at near 1 gives m[0] = 2.
    out.m[0] = 2 * nearZ / width, out.m[5] = 2 * nearZ / height, out.m[10] = farZ / (farZ - nearZ);
    out.m[11] = 1, out.m[14] = -nearZ * farZ / (farZ - nearZ);
}

void Matrix_BuildOrtho(Matrix &out, float width, float height, float nearZ, float farZ) {
    out = {};
    // x' = 2x / width, so x = width / 2 lands on clip 1. Depth (z - near) / (far - near) runs from
    // 0 at near to 1 at far.
    out.m[0] = 2 / width, out.m[5] = 2 / height, out.m[10] = 1 / (farZ - nearZ);
    out.m[14] = nearZ / (nearZ - farZ), out.m[15] = 1;
}

void Graphics_GetMatrix(uint32_t index, Matrix &out) {
    // The index is clamped to 2, so any larger index reads the world matrix and the two products
    // can't be fetched here.
    out = g_m.five[std::min(index, 2u)];
}

// The device layer puts Direct3D's pixel centres on whole numbers; the half-pixel shift here
// then lines texels up with pixels exactly, as on the platform (checked by read-back).
void Graphics_SetMatrix(uint32_t index, const Matrix &matrix) {
    if (!g_GraphicsDevice)
        return;
    // The flush comes before the change so that vertices already batched are drawn with the
    // matrices they were made under.
    Graphics_Flush();
    index = std::min(index, 2u);
    Matrix &target = g_m.five[index];
    target = matrix;
    // Clip space spans 2 units across the viewport, so 1 / w is half a pixel; on a 640-wide
    // viewport that is 1/640. A zero viewport size counts as 1 to avoid dividing by zero. The
    // pixel offsets stay at 1.0 from then on.
    if (index == Matrix_Projection && g_m.halfPixel) {
        g_m.pixelOffsetX = g_m.pixelOffsetY = 1.0f;
        float w = g_m.viewport.width ? static_cast<float>(g_m.viewport.width) : 1.0f;
        float h = g_m.viewport.height ? static_cast<float>(g_m.viewport.height) : 1.0f;
        target.m[12] -= 1.0f / w;
        target.m[13] += 1.0f / h;
    }
    // Both products are rebuilt on every set in the order world x view, then x projection, as row
    // vectors need.
    Matrix_Multiply(g_m.five[3], g_m.five[Matrix_World], g_m.five[Matrix_View]);
    Matrix_Multiply(g_m.five[4], g_m.five[3], g_m.five[Matrix_Projection]);
    // kinds is indexed by MatrixIndex: 0 view, 1 projection, 2 world.
    static constexpr TransformKind kinds[3] = {TransformKind::View, TransformKind::Projection,
                                               TransformKind::World};
    g_GraphicsDevice->SetTransform(kinds[index], target.m);
    if (index == Matrix_Projection)
        Draw_UpdateFogRange();
    if (Graphics_UploadShaderMatrices)
        Graphics_UploadShaderMatrices(g_m.five);
}

void Graphics_SetHalfPixel(bool on) {
    g_m.halfPixel = on;
}
bool Graphics_HalfPixel() {
    return g_m.halfPixel;
}
float Graphics_PixelOffsetX() {
    return g_m.pixelOffsetX;
}
float Graphics_PixelOffsetY() {
    return g_m.pixelOffsetY;
}

void Graphics_SetViewPort(int x, int y, int width, int height) {
    if (!g_GraphicsDevice)
        return;
    Graphics_Flush();
    // The stored rectangle keeps its values as given, while the device gets negative values
    // clamped to 0 and a depth range of 0 to 1.
    g_m.viewport = {x, y, width, height};
    Viewport v{static_cast<uint32_t>(std::max(x, 0)),
               static_cast<uint32_t>(std::max(y, 0)),
               static_cast<uint32_t>(std::max(width, 0)),
               static_cast<uint32_t>(std::max(height, 0)),
               0.0f,
               1.0f};
    g_GraphicsDevice->SetViewport(v);
}

const ViewportRect &Graphics_GetViewPort() {
    return g_m.viewport;
}

void Graphics_SetViewProjection(float x, float y, float w, float h, float angle) {
    g_m.view = {x, y, w, h, angle};
    // The angle is negated and turned into radians before it turns the up vector.
    float a = -angle * kDegToRad;
    Matrix projection;
    if (g_m.mode3D && Draw_GetPerspective()) {
        // The eye sits at -w. Since the perspective is 1 wide at near 1, it is w wide at distance
        // w, so the z = 0 plane fills the view exactly.
        CentredView(x, y, w, h, -w, a);
        ProjectionInfo(false, 1.0f, 32000.0f);
        Matrix_BuildPerspective(projection, 1.0f, h / w, 1.0f, 32000.0f);
    } else {
        // The eye sits at -16000 with near 1 and far 32000, so world z from about -16000 to 16000
        // stays inside the depth range. Graphics_SetDepth clamps to the same range. The negative
        // height makes y grow downward.
        CentredView(x, y, w, h, -16000.0f, a);
        ProjectionInfo(true, 1.0f, 32000.0f);
        Matrix_BuildOrtho(projection, w, -h, 1.0f, 32000.0f);
    }
    Graphics_SetMatrix(Matrix_Projection, projection);
}

const ViewProjection &Graphics_GetViewProjection() {
    return g_m.view;
}

bool Graphics_ScriptProjectionOrtho() {
    return g_m.scriptOrtho;
}

// This always returns true. A call that keeps the current mode changes nothing, and leaving 3D
// mode resets the drawing depth to 0.
bool Graphics_Set3DMode(bool on) {
    if (on == g_m.mode3D)
        return true;
    Graphics_Flush();
    g_m.mode3D = on;
    // The stored projection info is sent again because the mode is part of what
    // Draw_SetProjectionInfo receives.
    ProjectionInfo(g_m.fogOrtho, g_m.nearZ, g_m.farZ);
    Draw_SetPerspective(on);
    Draw_SetHidden(on);
    if (!on)
        g_m.depth = 0;
    return true;
}

bool Graphics_Get3DMode() {
    return g_m.mode3D;
}

void Graphics_ClearDepth3D() {
    // Only depth and stencil are cleared, and only in 3D mode.
    if (g_m.mode3D)
        Graphics_Clear(0, 1.0f, 0, ClearFlags::ZBuffer | ClearFlags::Stencil);
}

void Graphics_SetDepth(float depth) {
    // Outside 3D mode the depth is always 0.
    g_m.depth = g_m.mode3D ? std::clamp(depth, -16000.0f, 16000.0f) : 0.0f;
}

float Graphics_GetDepth() {
    return g_m.depth;
}

void Graphics_ResetMatrices() {
    // Only the engine state is reset; nothing is sent to the device.
    g_m = MatrixState();
}

void Graphics_ResetView(int width, int height) {
    Transform_SetIdentity();
    // The viewport is set before the view projection so that the half-pixel shift divides by the
    // new size.
    Graphics_SetViewPort(0, 0, width, height);
    Graphics_SetViewProjection(0, 0, static_cast<float>(width), static_cast<float>(height), 0);
}

void Graphics_SetProjectionLookAt(float fx, float fy, float fz, float tx, float ty, float tz, float ux,
                                  float uy, float uz) {
    Matrix view;
    Matrix_BuildLookAt(view, {fx, fy, fz}, {tx, ty, tz}, {ux, uy, uz});
    Graphics_SetMatrix(Matrix_View, view);
}

void Graphics_SetProjectionExt(float fx, float fy, float fz, float tx, float ty, float tz, float ux, float uy,
                               float uz, float angle, float aspect, float nearZ, float farZ) {
    Graphics_SetProjectionLookAt(fx, fy, fz, tx, ty, tz, ux, uy, uz);
    ProjectionInfo(false, nearZ, farZ);
    Matrix projection;
    // angle is in degrees here and is converted before it becomes the field of view.
    Matrix_BuildPerspectiveFov(projection, angle * kDegToRad, aspect, nearZ, farZ);
    Graphics_SetMatrix(Matrix_Projection, projection);
    g_m.scriptOrtho = false;
}

void Graphics_SetProjectionOrtho(float x, float y, float w, float h, float angle) {
    // The same negated degrees-to-radians turn as the view projection, computed in double.
    CentredView(x, y, w, h, -16000.0f, static_cast<float>(-static_cast<double>(angle) * M_PI / 180.0));
    ProjectionInfo(true, 1.0f, 32000.0f);
    Matrix projection;
    Matrix_BuildOrtho(projection, w, -h, 1.0f, 32000.0f);
    Graphics_SetMatrix(Matrix_Projection, projection);
    g_m.scriptOrtho = true;
}

void Graphics_SetProjectionPerspective(float x, float y, float w, float h, float angle) {
    CentredView(x, y, w, h, -w, static_cast<float>(-static_cast<double>(angle) * M_PI / 180.0));
    ProjectionInfo(false, 1.0f, 32000.0f);
    Matrix projection;
    Matrix_BuildPerspective(projection, 1.0f, h / w, 1.0f, 32000.0f);
    Graphics_SetMatrix(Matrix_Projection, projection);
    g_m.scriptOrtho = false;
}

void Transform_SetIdentity() {
    Matrix m;
    Matrix_Identity(m);
    Graphics_SetMatrix(Matrix_World, m);
}

void Transform_SetTranslation(float x, float y, float z) {
    Matrix m;
    Translation(m, x, y, z);
    Graphics_SetMatrix(Matrix_World, m);
}

void Transform_SetScaling(float x, float y, float z) {
    Matrix m;
    Scaling(m, x, y, z);
    Graphics_SetMatrix(Matrix_World, m);
}

void Transform_SetRotationX(float angle) {
    Matrix m;
    Matrix_BuildRotationX(m, angle);
    Graphics_SetMatrix(Matrix_World, m);
}

void Transform_SetRotationY(float angle) {
    Matrix m;
    Matrix_BuildRotationY(m, angle);
    Graphics_SetMatrix(Matrix_World, m);
}

void Transform_SetRotationZ(float angle) {
    Matrix m;
    Matrix_BuildRotationZ(m, angle);
    Graphics_SetMatrix(Matrix_World, m);
}

void Transform_SetRotationAxis(float x, float y, float z, float angle) {
    Matrix m;
    Vector3 axis{x, y, z};
    // The angle is negated for axis rotations, while the X, Y and Z rotations use it as given.
    Matrix_BuildRotationAxis(m, axis, -angle);
    Graphics_SetMatrix(Matrix_World, m);
}

void Transform_AddTranslation(float x, float y, float z) {
    Matrix m;
    Translation(m, x, y, z);
    AddWorld(m);
}

void Transform_AddScaling(float x, float y, float z) {
    Matrix m;
    Scaling(m, x, y, z);
    AddWorld(m);
}

void Transform_AddRotationX(float angle) {
    Matrix m;
    Matrix_BuildRotationX(m, angle);
    AddWorld(m);
}

void Transform_AddRotationY(float angle) {
    Matrix m;
    Matrix_BuildRotationY(m, angle);
    AddWorld(m);
}

void Transform_AddRotationZ(float angle) {
    Matrix m;
    Matrix_BuildRotationZ(m, angle);
    AddWorld(m);
}

// The same negated angle as Transform_SetRotationAxis, but multiplied onto the world matrix
// instead of replacing it.
void Transform_AddRotationAxis(float x, float y, float z, float angle) {
    Matrix m;
    Vector3 axis{x, y, z};
    Matrix_BuildRotationAxis(m, axis, -angle);
    AddWorld(m);
}

void TransformStack_Clear() {
    g_m.top = -1;
}

bool TransformStack_Empty() {
    return g_m.top < 0;
}

bool TransformStack_Push() {
    // The stack holds at most TransformStack_Size (51) matrices; with top at 50, a push fails. A
    // push copies the world matrix without changing it.
    if (g_m.top >= TransformStack_Size - 1)
        return false;
    g_m.stack[++g_m.top] = World();
    return true;
}

// Pop restores the saved world matrix and removes it. Top restores it without removing it, and
// Discard removes it without restoring.
bool TransformStack_Pop() {
    if (g_m.top < 0)
        return false;
    Graphics_SetMatrix(Matrix_World, g_m.stack[g_m.top--]);
    return true;
}

bool TransformStack_Top() {
    if (g_m.top < 0)
        return false;
    Graphics_SetMatrix(Matrix_World, g_m.stack[g_m.top]);
    return true;
}

bool TransformStack_Discard() {
    if (g_m.top < 0)
        return false;
    g_m.top--;
    return true;
}

// Only the world matrix is applied, as a row vector with w = 1; the fourth column is ignored.
void Transform_Vertex(float &x, float &y, float &z) {
    const float *w = World().m;
    float rx = x * w[0] + y * w[4] + z * w[8] + w[12];
    float ry = x * w[1] + y * w[5] + z * w[9] + w[13];
    float rz = x * w[2] + y * w[6] + z * w[10] + w[14];
    x = rx, y = ry, z = rz;
}
