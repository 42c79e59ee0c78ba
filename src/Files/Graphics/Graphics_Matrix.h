// The engine's copies of the device transforms, the script's world-transform stack, the view and
// script projections, the viewport and 3D mode with the 2D drawing depth.
#pragma once

#include <cstdint>

// 4 x 4, row-major, row vectors (translation in elements 12, 13, 14).
struct Matrix {
    float m[16];
};
struct Vector3 {
    float x, y, z;
};

enum MatrixIndex : uint32_t { Matrix_View = 0, Matrix_Projection = 1, Matrix_World = 2 };

// View, projection, world, world x view, world x view x projection, contiguous in that order
// (a shader gets all five in one upload).
const Matrix *Graphics_Matrices();

void Graphics_GetMatrix(uint32_t index, Matrix &out);
void Graphics_SetMatrix(uint32_t index, const Matrix &matrix);
void Graphics_SetHalfPixel(bool on);
bool Graphics_HalfPixel();
// The primitive drawers' pixel offsets (1.0 once a projection was set with the half-pixel flag).
float Graphics_PixelOffsetX();
float Graphics_PixelOffsetY();

struct ViewportRect {
    int x, y, width, height;
};
void Graphics_SetViewPort(int x, int y, int width, int height);
const ViewportRect &Graphics_GetViewPort();
struct ViewProjection {
    float x, y, width, height, angle;
};
void Graphics_SetViewProjection(float x, float y, float width, float height, float angle);
const ViewProjection &Graphics_GetViewProjection();
bool Graphics_ScriptProjectionOrtho();

bool Graphics_Set3DMode(bool on);
bool Graphics_Get3DMode();
void Graphics_ClearDepth3D();
void Graphics_SetDepth(float depth);
float Graphics_GetDepth();

// When a shader is current, the five matrices are sent to it (the shader layer installs this).
extern void (*Graphics_UploadShaderMatrices)(const Matrix *five);

// Back to the start-up state (device release, tests).
void Graphics_ResetMatrices();
// Installed as Graphics_Hooks.resetView: world identity, viewport and 2D view of the whole target.
void Graphics_ResetView(int width, int height);

void Matrix_Identity(Matrix &out);
void Matrix_Normalise(Vector3 &v);
void Matrix_NormaliseTo(const Vector3 &v, Vector3 &out);
void Matrix_BuildRotationAxis(Matrix &out, Vector3 &axis, float angle);
void Matrix_Multiply(Matrix &out, const Matrix &a, const Matrix &b);
void Matrix_BuildLookAt(Matrix &out, const Vector3 &eye, const Vector3 &at, const Vector3 &up);
void Matrix_BuildRotationZ(Matrix &out, float angle);
void Matrix_BuildRotationY(Matrix &out, float angle);
void Matrix_BuildRotationX(Matrix &out, float angle);
void Matrix_BuildPerspectiveFov(Matrix &out, float fov, float aspect, float nearZ, float farZ);
void Matrix_BuildPerspective(Matrix &out, float width, float height, float nearZ, float farZ);
void Matrix_BuildOrtho(Matrix &out, float width, float height, float nearZ, float farZ);

// Script back-ends.
void Graphics_SetProjectionLookAt(float fx, float fy, float fz, float tx, float ty, float tz, float ux,
                                  float uy, float uz);
void Graphics_SetProjectionExt(float fx, float fy, float fz, float tx, float ty, float tz, float ux, float uy,
                               float uz, float angle, float aspect, float nearZ, float farZ);
void Graphics_SetProjectionOrtho(float x, float y, float w, float h, float angle);
void Graphics_SetProjectionPerspective(float x, float y, float w, float h, float angle);
void Transform_SetIdentity();
void Transform_SetTranslation(float x, float y, float z);
void Transform_SetScaling(float x, float y, float z);
void Transform_SetRotationX(float angle);
void Transform_SetRotationY(float angle);
void Transform_SetRotationZ(float angle);
void Transform_SetRotationAxis(float x, float y, float z, float angle);
void Transform_AddTranslation(float x, float y, float z);
void Transform_AddScaling(float x, float y, float z);
void Transform_AddRotationX(float angle);
void Transform_AddRotationY(float angle);
void Transform_AddRotationZ(float angle);
void Transform_AddRotationAxis(float x, float y, float z, float angle);
constexpr int TransformStack_Size = 51;
void TransformStack_Clear();
bool TransformStack_Empty();
bool TransformStack_Push();
bool TransformStack_Pop();
bool TransformStack_Top();
bool TransformStack_Discard();
void Transform_Vertex(float &x, float &y, float &z);
