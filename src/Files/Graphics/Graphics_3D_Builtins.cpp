// The script face of 3D: immediate primitives and shapes, 3D state, projections, the world
// transform and its stack, raw matrices, the frustum, lights, and models.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_DeviceState.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Model.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/IO/IO_SafePath.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <iterator>

namespace {

using Args = ScriptValue *;

// Narrows the script's double to float with a plain cast, so positions, normals, UVs and alphas
// lose precision beyond float range. Nothing checks the value's kind; the real field is read as it
// is.
float F(const ScriptValue &v) {
    return static_cast<float>(v.real);
}
// Integer arguments such as primitive kinds, colours, steps and model indices go through the
// rounding helper Real_RoundInt32. The fog distances, light indices, matrix types and light
// colours use Real_TruncInt32 instead.
int32_t I(const ScriptValue &v) {
    return Real_RoundInt32(v.real);
}
// Kept at 64 bits because a texture argument may be a page entry handle as well as a table index
// or -1.
int64_t Texture(const ScriptValue &v) {
    return Real_RoundInt64(v.real);
}
bool Flag(const ScriptValue &v) {
    return v.real >= 0.5;
}
// Kind checks used only by the builtins that validate their arguments; the others read slots
// unchecked.
bool IsReal(const ScriptValue &v) {
    return ScriptValue_Kind(v) == kKindReal;
}
bool IsArray(const ScriptValue &v) {
    return ScriptValue_Kind(v) == kKindArray;
}

// A one-row array of reals that the first reader takes over.
void SetRealArray(ScriptValue &result, const float *values, int count) {
    // Builds a fresh array with exactly one row, then fills it by hand through MemoryManager
    // allocations tagged with this file and line.
    ScriptArray *a = ScriptArray_Create(nullptr);
    a->rows = MemoryManager::AllocArray<ScriptArrayRow>(1, __FILE__, __LINE__);
    a->rowCount = 1;
    a->rows[0].length = count;
    // The row is sized to count. The callers here pass 3 for a transformed vertex or 16 for a
    // matrix.
    a->rows[0].items = MemoryManager::AllocArray<ScriptValue>(static_cast<size_t>(count), __FILE__, __LINE__);
    for (int i = 0; i < count; i++)
        a->rows[0].items[i] = ScriptValue_MakeReal(values[i]);
    ScriptValue_SetArray(result, a);
}

// An array argument's first row of exactly 16 entries.
bool ReadMatrix(const ScriptValue &v, Matrix &out) {
    // Rejects a null array, a missing row table, a first row whose length is not 16, or a row with
    // no items. Any rows after the first are ignored.
    const ScriptArray *a = v.array;
    if (!a || a->rowCount < 1 || !a->rows || a->rows[0].length != 16 || !a->rows[0].items)
        return false;
    // Entries are copied in order into m[0] to m[15], taking each entry's real field and narrowing
    // it to float.
    for (int i = 0; i < 16; i++)
        out.m[i] = static_cast<float>(a->rows[0].items[i].real);
    return true;
}

// Reports a fatal runtime error and always yields false. Checks can then read `bad &&
// !Fatal(msg)`: the error is raised only when bad holds, and the false result makes the whole
// condition true, so the builtin returns.
bool Fatal(const char *message) {
    Error_Runtime(message, true);
    return false;
}

// Immediate primitives and shapes.

void F_PrimitiveBegin(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    // Passing -1 as the texture starts an untextured primitive.
    Prim_Begin(I(a[0]), -1);
}
void F_PrimitiveBeginTexture(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    // The second argument is passed through as an index, -1, or page entry handle, with no check
    // here.
    Prim_Begin(I(a[0]), Texture(a[1]));
}
void F_PrimitiveEnd(ScriptValue &, CInstance *, CInstance *, int, Args) {
    Prim_End();
}
// Each vertex wrapper reads exactly as many argument slots as its table row declares, in the
// declared parameter order. Colours are rounded and alpha stays a float.
void F_Vertex(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Prim_Vertex(F(a[0]), F(a[1]), F(a[2]));
}
void F_VertexColour(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Prim_VertexColour(F(a[0]), F(a[1]), F(a[2]), I(a[3]), F(a[4]));
}
void F_VertexTexture(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Prim_VertexTexture(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]));
}
void F_VertexTextureColour(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Prim_VertexTextureColour(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), I(a[5]), F(a[6]));
}
void F_VertexNormal(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Prim_VertexNormal(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]));
}
void F_VertexNormalColour(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Prim_VertexNormalColour(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), I(a[6]), F(a[7]));
}
void F_VertexNormalTexture(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Prim_VertexNormalTexture(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), F(a[6]), F(a[7]));
}
void F_VertexNormalTextureColour(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Prim_VertexNormalTextureColour(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), F(a[6]), F(a[7]),
                                   I(a[8]), F(a[9]));
}
// The shape wrappers all take the texture from slot 6, followed by the horizontal and vertical
// repeat in slots 7 and 8.
void F_DrawBlock(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Shape_DrawBlock(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), Texture(a[6]), F(a[7]), F(a[8]));
}
void F_DrawCylinder(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    // Slot 9 is the closed flag, using the 0.5 threshold. Slot 10 is the step count, rounded here
    // and clamped by the shape itself.
    Shape_DrawCylinder(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), Texture(a[6]), F(a[7]), F(a[8]),
                       Flag(a[9]), I(a[10]));
}
void F_DrawCone(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Shape_DrawCone(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), Texture(a[6]), F(a[7]), F(a[8]),
                   Flag(a[9]), I(a[10]));
}
void F_DrawEllipsoid(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    // The ellipsoid has no closed flag, so its step count sits in slot 9.
    Shape_DrawEllipsoid(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), Texture(a[6]), F(a[7]), F(a[8]),
                        I(a[9]));
}
void F_DrawWall(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Shape_DrawWall(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), Texture(a[6]), F(a[7]), F(a[8]));
}
void F_DrawFloor(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Shape_DrawFloor(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), Texture(a[6]), F(a[7]), F(a[8]));
}

// State.

void F_Start(ScriptValue &result, CInstance *, CInstance *, int, Args) {
    // Switches 3D mode on and always returns 1. F_End mirrors this with false.
    Graphics_Set3DMode(true);
    ScriptValue_SetReal(result, 1);
}
void F_End(ScriptValue &result, CInstance *, CInstance *, int, Args) {
    Graphics_Set3DMode(false);
    ScriptValue_SetReal(result, 1);
}
void F_SetPerspective(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Draw_SetPerspective(Flag(a[0]));
}
void F_SetHidden(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Draw_SetHidden(Flag(a[0]));
}
void F_SetDepth(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Graphics_SetDepth(F(a[0]));
}
void F_SetLighting(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    // The shader's lighting flag and the device lighting state are set from the same thresholded
    // flag. This keeps the shader path and the fixed-function path in step.
    Shader_LightingEnabled = Flag(a[0]) ? 1 : 0;
    Draw_SetLighting(Flag(a[0]));
}
void F_SetShading(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Draw_SetShading(Flag(a[0]));
}
void F_SetFog(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    // The fog colour is rounded and reinterpreted as unsigned. The start and end distances go
    // through Real_TruncInt32 rather than the rounding helper, and are then narrowed to int16_t.
    Draw_SetFog(Flag(a[0]), static_cast<uint32_t>(I(a[1])), static_cast<int16_t>(Real_TruncInt32(a[2].real)),
                static_cast<int16_t>(Real_TruncInt32(a[3].real)));
}
void F_SetCulling(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Draw_SetCulling(Flag(a[0]));
}
void F_SetZWriteEnable(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Draw_SetZWriteEnable(Flag(a[0]));
}
void F_EnableAlphaBlend(ScriptValue &, CInstance *, CInstance *, int argc, Args a) {
    // Unlike most builtins here, this one checks its own count and type, and it reports non-fatal
    // errors.
    if (argc != 1) {
        Error_Runtime("Illegal argument count", false);
        return;
    }
    if (!IsReal(a[0])) {
        Error_Runtime("Illegal argument type: true/false expected", false);
        return;
    }
    // The argument reaches render state 12 as a converted integer rather than through Flag, so
    // integral values pass unchanged.
    g_RenderStates.SetRenderState(12, static_cast<uint32_t>(Real_TruncInt32(a[0].real)));
}
void F_TextureFlush(ScriptValue &, CInstance *, CInstance *, int, Args) {
    // Batched drawing is flushed before the surfaces are forgotten, so the queued work is
    // submitted while those surfaces are still known.
    Graphics_Flush();
    Surface_ForgetAll(); // device textures stay in memory
}

// Projections and the world transform.

void F_SetProjection(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    // Nine floats are passed straight through in argument order.
    Graphics_SetProjectionLookAt(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), F(a[6]), F(a[7]),
                                 F(a[8]));
}
void F_SetProjectionExt(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    // Thirteen floats are passed straight through in argument order.
    Graphics_SetProjectionExt(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), F(a[6]), F(a[7]), F(a[8]),
                              F(a[9]), F(a[10]), F(a[11]), F(a[12]));
}
void F_SetProjectionOrtho(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Graphics_SetProjectionOrtho(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]));
}
void F_SetProjectionPerspective(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Graphics_SetProjectionPerspective(F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]));
}
void F_SetIdentity(ScriptValue &, CInstance *, CInstance *, int, Args) {
    Transform_SetIdentity();
}
// One wrapper per operation shape. The table instantiates it with the transform function as the
// template argument, so each builtin row names its own operation.
template <void (*Op)(float, float, float)> void F_Xyz(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Op(F(a[0]), F(a[1]), F(a[2]));
}
template <void (*Op)(float)> void F_Angle(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Op(F(a[0]));
}
template <void (*Op)(float, float, float, float)>
void F_Axis(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    Op(F(a[0]), F(a[1]), F(a[2]), F(a[3]));
}
void F_StackClear(ScriptValue &, CInstance *, CInstance *, int, Args) {
    TransformStack_Clear();
}
// Turns the stack operation's boolean into 1 or 0 for the script.
template <bool (*Op)()> void F_Stack(ScriptValue &result, CInstance *, CInstance *, int, Args) {
    ScriptValue_SetReal(result, Op() ? 1 : 0);
}
// Every check here is fatal. The count must be exactly 3, and all three arguments must be reals.
void F_TransformVertex(ScriptValue &result, CInstance *, CInstance *, int argc, Args a) {
    if (argc != 3 && !Fatal("Illegal argument count or type"))
        return;
    if ((!IsReal(a[0]) || !IsReal(a[1]) || !IsReal(a[2])) && !Fatal("Illegal argument type"))
        return;
    float v[3] = {F(a[0]), F(a[1]), F(a[2])};
    // Transform_Vertex rewrites the three floats in place. They are then returned as a three-entry
    // array.
    Transform_Vertex(v[0], v[1], v[2]);
    SetRealArray(result, v, 3);
}

// Raw matrices and the frustum.

bool MatrixType(const ScriptValue &v, uint32_t &type) {
    // The truncated value is cast to unsigned, so a negative type fails the same test as a large
    // one. For example, -1 becomes 4294967295, which is greater than 2, so the call is fatal. Only
    // 0, 1 and 2 pass.
    type = static_cast<uint32_t>(Real_TruncInt32(v.real));
    return type <= 2 || Fatal("Illegal matrix type");
}
void F_MatrixGet(ScriptValue &result, CInstance *, CInstance *, int argc, Args a) {
    uint32_t type = 0;
    if (argc != 1 && !Fatal("Illegal argument count"))
        return;
    if (!IsReal(a[0]) && !Fatal("Illegal argument type"))
        return;
    if (!MatrixType(a[0], type))
        return;
    Matrix m;
    // The matrix chosen by type is read out and returned as a 16-entry one-row array.
    Graphics_GetMatrix(type, m);
    SetRealArray(result, m.m, 16);
}
void F_MatrixSet(ScriptValue &, CInstance *, CInstance *, int argc, Args a) {
    uint32_t type = 0;
    Matrix m;
    if (argc != 2 && !Fatal("Illegal argument count"))
        return;
    // The type must be a real and the matrix must be an array. Its shape is checked separately by
    // ReadMatrix.
    if ((!IsReal(a[0]) || !IsArray(a[1])) && !Fatal("Illegal argument type"))
        return;
    if (!MatrixType(a[0], type))
        return;
    // The array must have a first row of exactly 16 entries, or the call is fatal.
    if (!ReadMatrix(a[1], m) && !Fatal("Illegal matrix"))
        return;
    Graphics_SetMatrix(type, m);
}
void F_MatrixBuild(ScriptValue &result, CInstance *, CInstance *, int argc, Args a) {
    if (argc != 9 && !Fatal("Illegal argument count or type"))
        return;
    // All nine arguments must be reals. The first non-real stops the call.
    for (int i = 0; i < 9; i++) {
        if (!IsReal(a[i]) && !Fatal("Illegal argument type"))
            return;
    }
    Matrix m;
    // The arguments are passed in the order x, y, z, then the three rotations, then the three
    // scales, matching the builder's parameters.
    Matrix_BuildRotation(m, F(a[0]), F(a[1]), F(a[2]), F(a[3]), F(a[4]), F(a[5]), F(a[6]), F(a[7]), F(a[8]));
    SetRealArray(result, m.m, 16);
}
void F_MatrixMultiply(ScriptValue &result, CInstance *, CInstance *, int argc, Args a) {
    Matrix x, y, product;
    if (argc != 2 && !Fatal("Illegal argument count"))
        return;
    if ((!IsArray(a[0]) || !IsArray(a[1])) && !Fatal("Illegal argument type"))
        return;
    // Both arrays must pass the 16-entry shape check. Their product is then formed with x as the
    // first operand and y as the second.
    if ((!ReadMatrix(a[0], x) || !ReadMatrix(a[1], y)) && !Fatal("Illegal matrix"))
        return;
    Matrix_Multiply(product, x, y);
    SetRealArray(result, product.m, 16);
}
void F_FrustumBuild(ScriptValue &, CInstance *, CInstance *, int argc, Args) {
    // Takes no arguments. The frustum is built from whatever state Matrix_BuildFrustum reads.
    if (argc != 0 && !Fatal("Illegal argument count or type"))
        return;
    Matrix_BuildFrustum();
}
void F_FrustumTestSphere(ScriptValue &result, CInstance *, CInstance *, int argc, Args a) {
    if (argc != 4 && !Fatal("Illegal argument count"))
        return;
    if (!IsReal(a[0]) && !Fatal("Illegal argument type"))
        return;
    // Returns 1 when the sphere test passes and 0 otherwise.
    ScriptValue_SetReal(result, Frustum_TestSphere(F(a[0]), F(a[1]), F(a[2]), F(a[3])) ? 1 : 0);
}

// Lights.

bool LightIndex(ScriptValue &result, const ScriptValue &v, uint32_t &index) {
    // The result is set to -1 up front. None of the light builtins overwrite it, so they return -1
    // whether the index is accepted or not.
    ScriptValue_SetReal(result, -1);
    // The same unsigned-cast trick as MatrixType: -3 truncates to -3, wraps above 7, and is
    // rejected. Unlike the matrix checks, this error is non-fatal.
    index = static_cast<uint32_t>(Real_TruncInt32(v.real));
    if (index <= 7)
        return true;
    Error_Runtime("Light index out of range - must be between 0 and 7 (inclusive)", false);
    return false;
}
void F_LightAmbient(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    // A non-real argument is ignored silently, and the ambient light stays as it was.
    if (IsReal(a[0]))
        Light_SetAmbient(Real_TruncInt32(a[0].real));
}
void F_LightDirection(ScriptValue &result, CInstance *, CInstance *, int, Args a) {
    uint32_t index;
    if (LightIndex(result, a[0], index))
        Light_SetDirectional(index, F(a[1]), F(a[2]), F(a[3]), Real_TruncInt32(a[4].real));
}
void F_LightPoint(ScriptValue &result, CInstance *, CInstance *, int, Args a) {
    uint32_t index;
    if (LightIndex(result, a[0], index))
        Light_SetPoint(index, F(a[1]), F(a[2]), F(a[3]), F(a[4]), Real_TruncInt32(a[5].real));
}
void F_LightEnable(ScriptValue &result, CInstance *, CInstance *, int, Args a) {
    uint32_t index;
    if (LightIndex(result, a[0], index))
        Light_Enable(index, Flag(a[1]));
}

// Models.

void F_ModelCreate(ScriptValue &result, CInstance *, CInstance *, int, Args) {
    // The new model's index is returned as a real, and scripts pass it back to the other model
    // builtins.
    ScriptValue_SetReal(result, D3DModel_Create());
}
void F_ModelDestroy(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    D3DModel_Destroy(I(a[0]));
}
void F_ModelClear(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    // D3DModel_Get yields null for an index that names no model, and the clear then does nothing.
    if (D3DModel *m = D3DModel_Get(I(a[0])))
        D3DModel_Clear(*m);
}
// Decided: the result stays -1 as scripts have always seen it; a failed save is logged.
void F_ModelSave(ScriptValue &result, CInstance *, CInstance *, int, Args a) {
    // Nothing happens for an unknown model. For a known model, the only visible effect of a failed
    // save is the console line.
    ScriptValue_SetReal(result, -1);
    D3DModel *m = D3DModel_Get(I(a[0]));
    if (m && !D3DModel_Save(*m, ScriptValue_Chars(a[1])))
        DebugConsole.Output("d3d_model_save - unable to write file %s\n", ScriptValue_Chars(a[1]));
}
void F_ModelLoad(ScriptValue &result, CInstance *, CInstance *, int, Args a) {
    // The result is -1 when the index is not a real or the name is not a string. It is 0 when the
    // file cannot be found.
    ScriptValue_SetReal(result, -1);
    if (!IsReal(a[0]) || ScriptValue_Kind(a[1]) != kKindString)
        return;
    const char *name = ScriptValue_Chars(a[1]);
    // An empty path from LoadSave_FindFile is taken to mean the file was not found.
    if (LoadSave_FindFile(name).empty()) {
        ScriptValue_SetReal(result, 0);
        DebugConsole.Output("d3d_model_load - unable to find file %s\n", name);
        return;
    }
    // The result becomes 1 once the file is found. This happens before the model is looked up, so
    // an unknown index or a failed load still returns 1.
    ScriptValue_SetReal(result, 1);
    if (D3DModel *m = D3DModel_Get(I(a[0])))
        D3DModel_Load(*m, name);
}
void F_ModelDraw(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    if (D3DModel *m = D3DModel_Get(I(a[0])))
        D3DModel_Draw(*m, F(a[1]), F(a[2]), F(a[3]), Texture(a[4]));
}
// Appends a command of the kind from the arguments after the model index.
template <int Kind, int Fields> void F_ModelAdd(ScriptValue &, CInstance *, CInstance *, int, Args a) {
    // Commands for an unknown model index are dropped silently.
    D3DModel *m = D3DModel_Get(I(a[0]));
    if (!m)
        return;
    ModelCommand c;
    c.kind = Kind;
    // Fields counts the arguments after the model index, so each table row declares Fields + 1
    // arguments. For Kind 1, Fields is 0 and the loop does not run.
    for (int i = 0; i < Fields; i++) {
        const ScriptValue &v = a[i + 1];
        // A primitive-begin command keeps its rounded primitive kind in the float field.
        if (Kind == 0)
            c.fields[i].f = static_cast<float>(I(v));
        else if (!ModelCommand_IsInteger(Kind, i))
            c.fields[i].f = F(v);
        else if ((Kind == 11 || Kind == 12) && i == 8)
            c.fields[i].i = Flag(v) ? 1 : 0;
        else
            c.fields[i].i = I(v);
    }
    // The command is copied into the model whole, with every field already converted.
    D3DModel_Add(*m, c);
}

// Each row gives the script name, the handler and the argument count. The colour and color
// spellings share one handler, and the alpha-blend builtin is registered under two names with the
// same handler.
constexpr BuiltinRow kBuiltins[] = {
    // Immediate primitives and shapes.
    {"d3d_primitive_begin", F_PrimitiveBegin, 1},
    {"d3d_primitive_begin_texture", F_PrimitiveBeginTexture, 2},
    {"d3d_primitive_end", F_PrimitiveEnd, 0},
    {"d3d_vertex", F_Vertex, 3},
    {"d3d_vertex_colour", F_VertexColour, 5},
    {"d3d_vertex_color", F_VertexColour, 5},
    {"d3d_vertex_texture", F_VertexTexture, 5},
    {"d3d_vertex_texture_colour", F_VertexTextureColour, 7},
    {"d3d_vertex_texture_color", F_VertexTextureColour, 7},
    {"d3d_vertex_normal", F_VertexNormal, 6},
    {"d3d_vertex_normal_colour", F_VertexNormalColour, 8},
    {"d3d_vertex_normal_color", F_VertexNormalColour, 8},
    {"d3d_vertex_normal_texture", F_VertexNormalTexture, 8},
    {"d3d_vertex_normal_texture_colour", F_VertexNormalTextureColour, 10},
    {"d3d_vertex_normal_texture_color", F_VertexNormalTextureColour, 10},
    {"d3d_draw_block", F_DrawBlock, 9},
    {"d3d_draw_cylinder", F_DrawCylinder, 11},
    {"d3d_draw_cone", F_DrawCone, 11},
    {"d3d_draw_ellipsoid", F_DrawEllipsoid, 10},
    {"d3d_draw_wall", F_DrawWall, 9},
    {"d3d_draw_floor", F_DrawFloor, 9},
    // State, transforms, matrices and lights.
    {"d3d_start", F_Start, 0},
    {"d3d_end", F_End, 0},
    {"d3d_set_perspective", F_SetPerspective, 1},
    {"d3d_set_hidden", F_SetHidden, 1},
    {"d3d_set_depth", F_SetDepth, 1},
    {"d3d_set_lighting", F_SetLighting, 1},
    {"d3d_set_shading", F_SetShading, 1},
    {"d3d_set_fog", F_SetFog, 4},
    {"d3d_set_culling", F_SetCulling, 1},
    {"d3d_set_zwriteenable", F_SetZWriteEnable, 1},
    {"draw_enable_alphablend", F_EnableAlphaBlend, 1},
    {"Bivo_EnableAlphaBlend", F_EnableAlphaBlend, 1},
    {"draw_texture_flush", F_TextureFlush, 0},
    {"d3d_set_projection", F_SetProjection, 9},
    {"d3d_set_projection_ext", F_SetProjectionExt, 13},
    {"d3d_set_projection_ortho", F_SetProjectionOrtho, 5},
    {"d3d_set_projection_perspective", F_SetProjectionPerspective, 5},
    {"d3d_transform_set_identity", F_SetIdentity, 0},
    {"d3d_transform_set_translation", F_Xyz<Transform_SetTranslation>, 3},
    {"d3d_transform_set_scaling", F_Xyz<Transform_SetScaling>, 3},
    {"d3d_transform_set_rotation_x", F_Angle<Transform_SetRotationX>, 1},
    {"d3d_transform_set_rotation_y", F_Angle<Transform_SetRotationY>, 1},
    {"d3d_transform_set_rotation_z", F_Angle<Transform_SetRotationZ>, 1},
    {"d3d_transform_set_rotation_axis", F_Axis<Transform_SetRotationAxis>, 4},
    {"d3d_transform_add_translation", F_Xyz<Transform_AddTranslation>, 3},
    {"d3d_transform_add_scaling", F_Xyz<Transform_AddScaling>, 3},
    {"d3d_transform_add_rotation_x", F_Angle<Transform_AddRotationX>, 1},
    {"d3d_transform_add_rotation_y", F_Angle<Transform_AddRotationY>, 1},
    {"d3d_transform_add_rotation_z", F_Angle<Transform_AddRotationZ>, 1},
    {"d3d_transform_add_rotation_axis", F_Axis<Transform_AddRotationAxis>, 4},
    {"d3d_transform_stack_clear", F_StackClear, 0},
    {"d3d_transform_stack_empty", F_Stack<TransformStack_Empty>, 0},
    {"d3d_transform_stack_push", F_Stack<TransformStack_Push>, 0},
    {"d3d_transform_stack_pop", F_Stack<TransformStack_Pop>, 0},
    {"d3d_transform_stack_top", F_Stack<TransformStack_Top>, 0},
    {"d3d_transform_stack_discard", F_Stack<TransformStack_Discard>, 0},
    {"d3d_transform_vertex", F_TransformVertex, 3},
    {"matrix_get", F_MatrixGet, 1},
    {"matrix_set", F_MatrixSet, 2},
    {"matrix_build", F_MatrixBuild, 9},
    {"matrix_multiply", F_MatrixMultiply, 2},
    {"frustum_build", F_FrustumBuild, 0},
    {"frustum_test_sphere", F_FrustumTestSphere, 4},
    {"d3d_light_define_ambient", F_LightAmbient, 1},
    {"d3d_light_define_direction", F_LightDirection, 5},
    {"d3d_light_define_point", F_LightPoint, 6},
    {"d3d_light_enable", F_LightEnable, 2},
    // Models.
    {"d3d_model_create", F_ModelCreate, 0},
    {"d3d_model_destroy", F_ModelDestroy, 1},
    {"d3d_model_clear", F_ModelClear, 1},
    {"d3d_model_save", F_ModelSave, 2},
    {"d3d_model_load", F_ModelLoad, 2},
    {"d3d_model_draw", F_ModelDraw, 5},
    {"d3d_model_primitive_begin", F_ModelAdd<0, 1>, 2},
    {"d3d_model_primitive_end", F_ModelAdd<1, 0>, 1},
    {"d3d_model_vertex", F_ModelAdd<2, 3>, 4},
    {"d3d_model_vertex_colour", F_ModelAdd<3, 5>, 6},
    {"d3d_model_vertex_color", F_ModelAdd<3, 5>, 6},
    {"d3d_model_vertex_texture", F_ModelAdd<4, 5>, 6},
    {"d3d_model_vertex_texture_colour", F_ModelAdd<5, 7>, 8},
    {"d3d_model_vertex_texture_color", F_ModelAdd<5, 7>, 8},
    {"d3d_model_vertex_normal", F_ModelAdd<6, 6>, 7},
    {"d3d_model_vertex_normal_color", F_ModelAdd<7, 8>, 9},
    {"d3d_model_vertex_normal_texture", F_ModelAdd<8, 8>, 9},
    {"d3d_model_vertex_normal_texture_colour", F_ModelAdd<9, 10>, 11},
    {"d3d_model_vertex_normal_texture_color", F_ModelAdd<9, 10>, 11},
    {"d3d_model_block", F_ModelAdd<10, 8>, 9},
    {"d3d_model_cylinder", F_ModelAdd<11, 10>, 11},
    {"d3d_model_cone", F_ModelAdd<12, 10>, 11},
    {"d3d_model_ellipsoid", F_ModelAdd<13, 9>, 10},
    {"d3d_model_wall", F_ModelAdd<14, 8>, 9},
    {"d3d_model_floor", F_ModelAdd<15, 8>, 9},
};
// Guards the row count, so adding or dropping a builtin without updating this number fails to
// compile.
static_assert(std::size(kBuiltins) == 93);

} // namespace

void D3D_RegisterBuiltins() {
    // Registers every row of the table in one call.
    Function_AddTable(kBuiltins);
}
