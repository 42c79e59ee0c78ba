// Immediate 3D primitives and shapes, the recorder, models and the 3D state builtins, on the
// recording device.
#include "Files/Graphics/Graphics_3D.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Model.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Recorder.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Runner/Form_Textures.h"
#include "Host/Host_DeviceRecorder.h"
#include "ImageFixtures.h"
#include "Platform/MemoryManager.h"
#include "RecordingDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One DrawPrimitive call taken back from the recording device: the primitive kind parsed from the
// call's text and the vertices copied out of its data bytes.
struct Draw {
    int type = 0;
    std::vector<Vertex3D> vertices;
};

// Each test gets a fresh recording device, full draw alpha and a red drawing colour, with the 3D
// builtins registered on first use; builtins are called by name and their error text is read back
// through `reported`.
struct ThreeDFixture : ::testing::Test {
    RecordingDevice device;
    LogCapture log;
    std::string reported;

    void SetUp() override {
        // The early return on a fatal failure keeps the rest of SetUp from touching a device that
        // never started.
        device.Start();
        if (HasFatalFailure())
            return;
        Graphics_SetDrawAlpha(1);
        Draw_SetColour(0x0000FF); // red
        int id = -1;
        // The lookup stops the builtins being registered a second time, since the table outlives
        // each test.
        if (!Function_FindId("d3d_start", &id))
            D3D_RegisterBuiltins();
        // Turned off so a builtin's error only lands in LastErrorText, where CallValues reads it;
        // TearDown turns it back on.
        Error_ShowErrors = 0;
        // The device calls made by starting and setting the colour are dropped so each test sees
        // only its own.
        RecordingDevice::current->ClearCalls();
    }
    void TearDown() override {
        D3DModel_DestroyAll();
        // The primitive collector is reset to a default state so vertices left open by one test
        // never reach the next.
        Prim3D_State() = Prim3DState();
        device.Stop();
        Draw_SetColour(0);
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
        Error_ShowErrors = 1;
        GameQuitting = 0;
    }

    // A builtin by name; the result is kept in `last` (arrays included).
    ScriptValue last;
    // Numbers become real arguments and an optional text is appended as a final string argument.
    // An unknown name fails the expectation and returns -12345 without calling anything.
    double Call(const char *name, std::vector<double> args = {}, const char *text = nullptr) {
        int id = -1;
        EXPECT_TRUE(Function_FindId(name, &id)) << name;
        if (id < 0)
            return -12345;
        std::vector<ScriptValue> values(args.size() + (text ? 1 : 0));
        for (size_t i = 0; i < args.size(); i++)
            values[i].real = args[i];
        if (text)
            ScriptValue_SetString(values.back(), text);
        return CallValues(id, values);
    }
    // The previous error text, quit flag and result are cleared first so `reported`, GameQuitting
    // and `last` describe only this call. The entry is called directly with no instances, and the
    // argument values are freed afterwards, so callers refill them (as with args.assign) before
    // reusing the vector.
    double CallValues(int id, std::vector<ScriptValue> &values) {
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
        GameQuitting = 0;
        ScriptValue_Free(&last);
        last = ScriptValue();
        FunctionTable.entries[id].function(last, nullptr, nullptr, int(values.size()), values.data());
        reported = LastErrorText ? LastErrorText : "";
        for (ScriptValue &v : values)
            ScriptValue_Free(&v);
        return last.real;
    }
    // Row 0 of an array result as reals; a non-array result, a missing array or one with no rows
    // gives an empty vector.
    std::vector<double> LastArray() const {
        std::vector<double> out;
        if (ScriptValue_Kind(last) != kKindArray || !last.array || last.array->rowCount < 1)
            return out;
        for (int i = 0; i < last.array->rows[0].length; i++)
            out.push_back(last.array->rows[0].items[i].real);
        return out;
    }
    ~ThreeDFixture() override { ScriptValue_Free(&last); }

    // The batcher is flushed first so vertices still held in it reach the device. Each vertex
    // count is the data size over sizeof(Vertex3D), and the calls are cleared so the next Draws
    // sees only later drawing.
    static std::vector<Draw> Draws() {
        Graphics_BatchFlush();
        std::vector<Draw> draws;
        for (const RecordedCall &call : RecordingDevice::current->Calls()) {
            if (call.name != "DrawPrimitive")
                continue;
            Draw d;
            std::sscanf(call.text.c_str(), "DrawPrimitive(%d", &d.type);
            d.vertices.resize(call.data.size() / sizeof(Vertex3D));
            std::memcpy(d.vertices.data(), call.data.data(), d.vertices.size() * sizeof(Vertex3D));
            draws.push_back(d);
        }
        RecordingDevice::current->ClearCalls();
        return draws;
    }
    static std::vector<size_t> Counts(const std::vector<Draw> &draws) {
        std::vector<size_t> counts;
        for (const Draw &d : draws)
            counts.push_back(d.vertices.size());
        return counts;
    }
};

// Compares position only, exactly; colour, normal and texture coordinates are ignored.
bool SamePosition(const Vertex3D &a, const Vertex3D &b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Draw_SetColour(0x0000FF) takes blue-green-red order, so red becomes 0xFFFF0000 as an ARGB word.
constexpr uint32_t kRedArgb = 0xFFFF0000; // drawing colour red, bit 0 already clear

using Prim_Test = ThreeDFixture;

// Kinds 4, 5, 6 and 3 are sent in pieces of at most 1000 vertices; the later piece of a strip or
// fan repeats earlier vertices so no triangle or line is lost.
TEST_F(Prim_Test, LongPrimitivesAreCutWithoutBreakingStripsOrFans) {
    // Lists continue one batch: the collector is sent at 999 and 1998 and holds the rest.
    Call("d3d_primitive_begin", {4});
    // 2500 list vertices: the collector is sent at 999 and 1998, leaving 2500 - 1998 = 502 held,
    // and the sent parts join one draw of 2499 because the stray last vertex completes no
    // triangle.
    for (int i = 0; i < 2500; i++)
        Call("d3d_vertex", {double(i), 0, 0});
    EXPECT_EQ(Prim3D_State().count, 502);
    Call("d3d_primitive_end");
    EXPECT_EQ(Counts(Draws()), (std::vector<size_t>{2499})) << "833 triangles";

    Call("d3d_primitive_begin", {5});
    for (int i = 0; i < 1001; i++)
        Call("d3d_vertex", {double(i), 0, 0});
    Call("d3d_primitive_end");
    std::vector<Draw> strip = Draws();
    // 1001 strip vertices: 0..999 first, then 998, 999 and the remaining 1000, giving 1000 and 3.
    ASSERT_EQ(Counts(strip), (std::vector<size_t>{1000, 3}));
    // Continued from the last two: the next triangle (998, 999, 1000) keeps its winding.
    EXPECT_EQ(strip[1].vertices[0].x, 998);
    EXPECT_EQ(strip[1].vertices[1].x, 999);
    EXPECT_EQ(strip[1].vertices[2].x, 1000);

    Call("d3d_primitive_begin", {6});
    for (int i = 0; i < 1500; i++)
        Call("d3d_vertex", {double(i), 0, 0});
    Call("d3d_primitive_end");
    std::vector<Draw> fan = Draws();
    // 1500 fan vertices: the second piece is the centre 0, the last rim vertex 999 and the 500
    // left, 502 in all.
    ASSERT_EQ(Counts(fan), (std::vector<size_t>{1000, 502}));
    EXPECT_EQ(fan[1].vertices[0].x, 0) << "from its centre";
    EXPECT_EQ(fan[1].vertices[1].x, 999);

    Call("d3d_primitive_begin", {3});
    for (int i = 0; i < 1200; i++)
        Call("d3d_vertex", {double(i), 0, 0});
    Call("d3d_primitive_end");
    std::vector<Draw> lines = Draws();
    // A line strip continues from its last vertex 999, then 1000..1199, giving 201.
    ASSERT_EQ(Counts(lines), (std::vector<size_t>{1000, 201}));
    EXPECT_EQ(lines[1].vertices[0].x, 999);

    // An odd strip (only reachable by hand) repeats the vertex before last.
    Prim_Begin(5, -1);
    for (int i = 0; i < 5; i++)
        Prim_Vertex(float(i), 0, 0);
    Prim_Flush();
    ASSERT_EQ(Prim3D_State().count, 3);
    EXPECT_EQ(Prim3D_State().vertices[0].x, 3);
    EXPECT_EQ(Prim3D_State().vertices[1].x, 3);
    EXPECT_EQ(Prim3D_State().vertices[2].x, 4);

    // A second end sends the same vertices again; an unknown kind draws nothing.
    Call("d3d_primitive_begin", {2});
    Call("d3d_vertex", {1, 2, 3});
    Call("d3d_vertex", {4, 5, 6});
    Call("d3d_primitive_end");
    Call("d3d_primitive_end");
    Call("d3d_primitive_begin", {9});
    Call("d3d_vertex", {1, 2, 3});
    Call("d3d_primitive_end");
    // The 5 are the odd strip's sent vertices; the two ends' line lists join one draw of 4, and
    // kind 9 adds none.
    EXPECT_EQ(Counts(Draws()), (std::vector<size_t>{5, 4})) << "the odd strip, then both ends' lines";
}

// Vertex colours are stored as ARGB with bit 16 (red's low bit) marking a colour given explicitly;
// vertices that take the drawing colour have it cleared. Texture coordinates are mapped into the
// texture page entry's area of its texture.
TEST_F(Prim_Test, VertexColoursNormalsAndPageMapping) {
    int texture = Texture_Create(64, 32, false);
    ASSERT_GE(texture, 0);
    // Static so the capture-free lambda below, which becomes a plain function pointer, can still
    // reach it.
    static TexturePageEntry entry{};
    entry.sourceX = 16, entry.sourceY = 8, entry.targetWidth = 32, entry.targetHeight = 16;
    entry.texture = texture;
    Draw_TexturePageFromHandle = [](int64_t handle) -> const TexturePageEntry * {
        return handle == 20000 ? &entry : nullptr;
    };
    // Blue-green-red 0x0101FF is ARGB 0xFFFF0101; clearing the marker bit gives the 0xFFFF0100
    // checked for v[0].
    Draw_SetColour(0x0101FF); // blue 1: bit 0 of the ARGB word is cleared
    Call("d3d_primitive_begin_texture", {1, 20000});
    Call("d3d_vertex", {1, 2, 3});
    Call("d3d_vertex_colour", {0, 0, 0, 0, 1});    // black: red 1 marks it explicit
    Call("d3d_vertex_texture", {0, 0, 0, 1, 0.5}); // mapped into the entry
    Call("d3d_vertex_normal_texture_colour", {0, 0, 0, 0, 0, 1, 0, 1, 0xFF0000, 2});
    Call("d3d_vertex_normal", {0, 0, 0, 0.5, 0.25, 1});
    Call("d3d_vertex_colour", {0, 0, 0, 0x00FF00, 0.5});
    Call("d3d_primitive_end");
    Draw_TexturePageFromHandle = nullptr;
    std::vector<Draw> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<Vertex3D> &v = draws[0].vertices;
    ASSERT_EQ(v.size(), 6u);
    // The plain d3d_vertex takes the drawing colour and leaves u at 0, without page mapping.
    EXPECT_EQ(v[0].colour, 0xFFFF0100u);
    EXPECT_EQ(v[0].u, 0);
    EXPECT_EQ(v[1].colour, 0xFF010000u);
    // Mapped u is (sourceX + u * targetWidth) / width = (16 + 32) / 64, and v is (8 + 16 * 0.5) /
    // 32.
    EXPECT_FLOAT_EQ(v[2].u, 48.0f / 64);
    EXPECT_FLOAT_EQ(v[2].v, 16.0f / 32);
    // Colour 0xFF0000 in blue-green-red order is ARGB blue 0xFF0000FF; alpha 2 is clamped to 255
    // and the marker bit is set.
    EXPECT_EQ(v[3].colour, 0xFF0000FFu | 0x10000u) << "red bit set, alpha clamped";
    EXPECT_FLOAT_EQ(v[3].v, 24.0f / 32);
    EXPECT_EQ(v[4].nx, 0.5f);
    EXPECT_EQ(v[4].ny, 0.25f);
    // Green with alpha 0.5 gives alpha 0x7F, plus the marker bit.
    EXPECT_EQ(v[5].colour, 0x7F01FF00u);
    // Stage 0 is bound to the texture the page entry names.
    EXPECT_EQ(RecordingDevice::current->TextureAt(0), Texture_GetD3DTexture(texture)->texture);
}

using Shape_Test = ThreeDFixture;

// Repeats 2 and 3 stretch u over 0..2 and v over 0..3, and the block turns repeating on only while
// it draws. 36 vertices are six faces of two triangles each; faces 4, 5 and 6 start at vertices
// 18, 24 and 30.
TEST_F(Shape_Test, BlockFacesNormalsAndRepeats) {
    Texture_SetRepeat(false);
    Call("d3d_draw_block", {0, 0, 0, 10, 20, 30, -1, 2, 3});
    EXPECT_FALSE(Texture_GetRepeat()) << "restored";
    std::vector<Draw> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, 4);
    const std::vector<Vertex3D> &v = draws[0].vertices;
    ASSERT_EQ(v.size(), 36u);
    // Face 1 (z = z1): a, b, c, c, d, a with the normal (0, 0, -1).
    const float face1[6][5] = {{0, 0, 0, 0, 0},   {0, 20, 0, 0, 3}, {10, 20, 0, 2, 3},
                               {10, 20, 0, 2, 3}, {10, 0, 0, 2, 0}, {0, 0, 0, 0, 0}};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(v[i].x, face1[i][0]) << i;
        EXPECT_EQ(v[i].y, face1[i][1]) << i;
        EXPECT_EQ(v[i].z, face1[i][2]) << i;
        EXPECT_EQ(v[i].u, face1[i][3]) << i;
        EXPECT_EQ(v[i].v, face1[i][4]) << i;
        EXPECT_EQ(v[i].nz, -1) << i;
        EXPECT_EQ(v[i].colour, kRedArgb);
    }
    // Face 4 (x = x2) runs from y2 to y1; face 6 (x = x1) has the normal (-1, 0, 0).
    EXPECT_EQ(v[18].x, 10);
    EXPECT_EQ(v[18].y, 20);
    EXPECT_EQ(v[20].y, 0);
    EXPECT_EQ(v[18].nx, 1);
    EXPECT_EQ(v[30].x, 0);
    EXPECT_EQ(v[30].nx, -1);
    EXPECT_EQ(v[24].ny, -1);
    EXPECT_EQ(v[24].x, 10);
}

// Requested steps 200 are clamped: the top fan is the centre and 129 rim points, the side strip
// two vertices for each of those 129, and the bottom fan mirrors the top.
TEST_F(Shape_Test, RoundShapesClampStepsAndDrawTheirParts) {
    Call("d3d_draw_cylinder", {0, 0, 0, 10, 10, 10, -1, 1, 1, 1, 200});
    std::vector<Draw> draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].type, 6);
    EXPECT_EQ(draws[0].vertices.size(), 130u) << "centre and 129 rim points";
    EXPECT_EQ(draws[1].type, 5);
    EXPECT_EQ(draws[1].vertices.size(), 258u);
    EXPECT_EQ(draws[2].vertices.size(), 130u);
    EXPECT_EQ(draws[0].vertices[0].z, 10);
    EXPECT_EQ(draws[2].vertices[0].z, 0);
    EXPECT_EQ(draws[2].vertices[0].nz, -1);
    // The bottom fan's first rim point sits where the side strip ends, so the bottom winds the
    // opposite way to face down.
    EXPECT_TRUE(SamePosition(draws[2].vertices[1], draws[1].vertices[257])) << "the bottom runs backwards";
    EXPECT_FLOAT_EQ(draws[1].vertices[256].u, 1.0f);

    Call("d3d_draw_cylinder", {0, 0, 0, 10, 10, 10, -1, 1, 1, 0, 1});
    // One step is raised to 3; with no caps only the side strip is drawn, 2 * (3 + 1) vertices.
    EXPECT_EQ(Counts(Draws()), (std::vector<size_t>{8})) << "3 steps, open";

    Call("d3d_draw_cone", {0, 0, 0, 10, 10, 10, -1, 1, 1, 1, 4});
    draws = Draws();
    // A cone of 4 steps: 10 side vertices for 5 rim points and a 6-vertex cap, centre plus 5 rim
    // points. Its first vertex is the apex, centred in x at the top z.
    ASSERT_EQ(Counts(draws), (std::vector<size_t>{10, 6}));
    EXPECT_EQ(draws[0].vertices[0].x, 5);
    EXPECT_EQ(draws[0].vertices[0].z, 10);
    EXPECT_EQ(draws[0].vertices[1].x, 10);

    Call("d3d_draw_ellipsoid", {0, 0, 0, 10, 10, 10, -1, 1, 1, 24});
    draws = Draws();
    // 24 steps give 12 rings of 2 * (24 + 1) vertices each.
    ASSERT_EQ(draws.size(), 12u);
    for (const Draw &d : draws)
        EXPECT_EQ(d.vertices.size(), 50u);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].z, 10) << "ring 0 starts at z2";
    EXPECT_FLOAT_EQ(draws[11].vertices[1].z, 0);
}

TEST_F(Shape_Test, WallsAndFloors) {
    Texture_SetRepeat(false);
    RecordingDevice::current->ClearCalls();
    // A wall with no length along x or y draws nothing and leaves the repeat setting as it was.
    Call("d3d_draw_wall", {5, 5, 0, 5, 5, 10, -1, 1, 1});
    EXPECT_TRUE(Draws().empty());
    EXPECT_FALSE(Texture_GetRepeat());

    Call("d3d_draw_wall", {0, 0, 0, 3, 4, 10, -1, 2, 1});
    Call("d3d_draw_floor", {0, 0, 0, 10, 10, 5, -1, 1, 1});
    std::vector<Draw> draws = Draws();
    ASSERT_EQ(Counts(draws), (std::vector<size_t>{4, 4}));
    // The wall from (0, 0) to (3, 4) has length 5, so its normal is (4 / 5, -3 / 5).
    EXPECT_FLOAT_EQ(draws[0].vertices[0].nx, 0.8f);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].ny, -0.6f);
    EXPECT_EQ(draws[0].vertices[2].u, 2);
    EXPECT_EQ(draws[1].vertices[2].z, 5) << "a slope along x";
    EXPECT_EQ(draws[1].vertices[1].z, 0);
}

// A zeroed vertex with only x set, so recorded lists can be compared by x alone.
Vertex3D At(float x) {
    Vertex3D v{};
    v.x = x;
    return v;
}

std::vector<float> Xs(const std::vector<Vertex3D> &vertices) {
    std::vector<float> xs;
    for (const Vertex3D &v : vertices)
        xs.push_back(v.x);
    return xs;
}

using GraphicsRecorder_Test = ThreeDFixture;

// The recorder keeps three lists (triangles, lines, points) and rewrites strips and fans into
// them. A strip's second triangle comes out as 3, 2, 1 so both keep the same winding.
TEST_F(GraphicsRecorder_Test, StripsAndFansBecomeLists) {
    GraphicsRecorder r(0, -1, nullptr);
    const Vertex3D v[5] = {At(0), At(1), At(2), At(3), At(4)};
    r.AddPrimitive(5, 4, v);
    EXPECT_EQ(Xs(r.triangles.vertices), (std::vector<float>{0, 1, 2, 3, 2, 1}));
    r.triangles.vertices.clear();
    r.AddPrimitive(6, 5, v);
    EXPECT_EQ(Xs(r.triangles.vertices), (std::vector<float>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
    r.AddPrimitive(3, 3, v);
    EXPECT_EQ(Xs(r.lines.vertices), (std::vector<float>{0, 1, 1, 2}));
    r.AddPrimitive(1, 2, v);
    r.AddPrimitive(9, 1, v);
    // Point kind 1 adds two vertices and kind 9 adds its one, giving 3.
    EXPECT_EQ(r.points.vertices.size(), 3u);
    r.AddPrimitive(5, 2, v);
    r.AddPrimitive(6, 2, v);
    r.AddPrimitive(3, 1, v);
    // A strip or fan of 2 vertices and a line strip of 1 make nothing, so the counts stay at 9 and
    // 4.
    EXPECT_EQ(r.triangles.vertices.size(), 9u);
    EXPECT_EQ(r.lines.vertices.size(), 4u);
}

// The first constructor argument is taken as the colour key, vertices with the marker bit keep
// their own colour, and Replay draws through the world matrix rather than moving the vertices.
TEST_F(GraphicsRecorder_Test, ReplayDrawsEachListOnceAndRestoresTheWorld) {
    GraphicsRecorder r(kRedArgb, -1, nullptr);
    Vertex3D v[3] = {At(0), At(1), At(2)};
    v[0].colour = kRedArgb, v[1].colour = 0xFF010000, v[2].colour = kRedArgb;
    r.AddPrimitive(4, 3, v);
    r.AddPrimitive(2, 2, v);
    Transform_SetRotationZ(30);
    Matrix before;
    Graphics_GetMatrix(Matrix_World, before);
    RecordingDevice::current->ClearCalls();
    r.Replay(5, 6, 7);
    Matrix after;
    Graphics_GetMatrix(Matrix_World, after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    // One vertex buffer each for the triangle and line lists.
    EXPECT_EQ(RecordingDevice::current->Count("CreateVertexBuffer"), 2u);
    // The world while drawing: the translation first, then the old world.
    std::vector<std::string> transforms = RecordingDevice::current->Texts("SetTransform");
    ASSERT_GE(transforms.size(), 2u);
    Matrix moved;
    for (const RecordedCall &call : RecordingDevice::current->Calls()) {
        if (call.name == "SetTransform") {
            std::memcpy(&moved, call.data.data(), sizeof moved);
            break;
        }
    }
    Matrix translation, expected;
    Matrix_Identity(translation);
    translation.m[12] = 5, translation.m[13] = 6, translation.m[14] = 7;
    // The first SetTransform while drawing must be the translation times the old world, in that
    // order.
    Matrix_Multiply(expected, translation, before);
    EXPECT_EQ(std::memcmp(&moved, &expected, sizeof moved), 0);
    std::vector<Draw> draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].type, 4);
    EXPECT_EQ(draws[1].type, 2);
    // The recorder leaves the batcher's vertex format reset to 0 after drawing.
    EXPECT_EQ(Graphics_BatcherState().lastFVF, 0u);

    r.Replay(0, 0, 0);
    EXPECT_EQ(RecordingDevice::current->Count("CreateVertexBuffer"), 0u) << "buffers made once";
    RecordingDevice::current->ClearCalls();
    r.Recolour(0xFF00FF01);
    // The marker bit is cleared from the new key, so 0xFF00FF01 becomes 0xFF00FF00.
    EXPECT_EQ(r.colourKey, 0xFF00FF00u);
    EXPECT_EQ(r.triangles.vertices[0].colour, 0xFF00FF00u);
    EXPECT_EQ(r.triangles.vertices[1].colour, 0xFF010000u) << "explicit colours stay";
    r.Replay(0, 0, 0);
    EXPECT_EQ(RecordingDevice::current->Count("CreateVertexBuffer"), 2u) << "rebuilt after a recolour";
    // An odd key never matches a stored colour, whose marker bit is clear, so Recolour leaves
    // every vertex as it was.
    r.colourKey = 1;
    r.Recolour(0);
    EXPECT_EQ(r.triangles.vertices[0].colour, 0xFF00FF00u) << "an odd key never recolours";
}

using D3DModel_Test = ThreeDFixture;

// A model with a cylinder, a primitive of both vertex kinds and an ellipsoid.
int SampleModel(ThreeDFixture &t) {
    // Three pieces: a closed cylinder of 24 steps, a three-vertex triangle list with one
    // explicitly green vertex, and an ellipsoid of 7 steps.
    int m = int(t.Call("d3d_model_create"));
    t.Call("d3d_model_cylinder", {double(m), 0, 0, 0, 10, 10, 10, 1, 2, 1, 24});
    t.Call("d3d_model_primitive_begin", {double(m), 4});
    t.Call("d3d_model_vertex", {double(m), 1, 2, 3});
    t.Call("d3d_model_vertex_colour", {double(m), 4, 5, 6, 0x00FF00, 1});
    t.Call("d3d_model_vertex_normal_texture", {double(m), 7, 8, 9, 0, 0, 1, 0.5, 0.25});
    t.Call("d3d_model_primitive_end", {double(m)});
    t.Call("d3d_model_ellipsoid", {double(m), -5, -5, -5, 5, 5, 5, 1, 1, 7});
    return m;
}

// Drawing a model records it once for each texture and replays the recording, so a second draw at
// another place makes no buffers and sends the same vertices.
TEST_F(D3DModel_Test, RecordsOncePerTextureAndRecolours) {
    int m = SampleModel(*this);
    Call("d3d_model_draw", {double(m), 0, 0, 0, -1});
    size_t made = RecordingDevice::current->Count("CreateVertexBuffer");
    EXPECT_EQ(made, 1u) << "triangles only";
    std::vector<Draw> first = Draws();
    ASSERT_EQ(first.size(), 1u);
    Call("d3d_model_draw", {double(m), 10, 0, 0, -1});
    EXPECT_EQ(RecordingDevice::current->Count("CreateVertexBuffer"), 0u);
    std::vector<Draw> second = Draws();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(std::memcmp(first[0].vertices.data(), second[0].vertices.data(),
                          first[0].vertices.size() * sizeof(Vertex3D)),
              0);
    EXPECT_EQ(D3DModel_Get(m)->recorders.size(), 1u);

    int texture = Texture_Create(16, 16, false);
    // Texture -1 and this texture each get a recorder of their own.
    Call("d3d_model_draw", {double(m), 0, 0, 0, double(texture)});
    EXPECT_EQ(D3DModel_Get(m)->recorders.size(), 2u);
    EXPECT_EQ(RecordingDevice::current->TextureAt(0), Texture_GetD3DTexture(texture)->texture);
    Draws();
    // A texture freed after recording is never bound again from the recorder.
    Texture_Delete(texture);
    Call("d3d_model_draw", {double(m), 0, 0, 0, double(texture)});
    // After the texture is deleted, drawing with its id leaves stage 0 empty.
    EXPECT_EQ(RecordingDevice::current->TextureAt(0), HostTexture::None);
    Draws();

    // A new drawing colour recolours the recorded vertices: every one becomes 0xFF00FF00 except
    // the explicit green vertex, which has the marker bit, 0xFF01FF00.
    Draw_SetColour(0x00FF00);
    Call("d3d_model_draw", {double(m), 0, 0, 0, -1});
    std::vector<Draw> green = Draws();
    ASSERT_EQ(green.size(), 1u);
    int explicitColours = 0, drawColours = 0;
    for (const Vertex3D &v : green[0].vertices) {
        explicitColours += v.colour == 0xFF01FF00;
        drawColours += v.colour == 0xFF00FF00;
    }
    EXPECT_EQ(explicitColours, 1);
    EXPECT_EQ(drawColours, int(green[0].vertices.size()) - 1);

    // Only explicit colours: the key is 0 and every later colour recolours nothing visible.
    int only = int(Call("d3d_model_create"));
    Call("d3d_model_primitive_begin", {double(only), 2});
    Call("d3d_model_vertex_colour", {double(only), 0, 0, 0, 0xFFFFFF, 1});
    Call("d3d_model_vertex_colour", {double(only), 1, 0, 0, 0xFFFFFF, 1});
    Call("d3d_model_primitive_end", {double(only)});
    Call("d3d_model_draw", {double(only), 0, 0, 0, -1});
    // A model whose vertices are all explicit keeps key 0, which no drawing colour can match.
    EXPECT_EQ(D3DModel_Get(only)->recorders[0]->colourKey, 0u);

    Call("d3d_model_destroy", {double(m)});
    EXPECT_EQ(D3DModel_Get(m), nullptr);
    EXPECT_EQ(Call("d3d_model_create"), m) << "the empty slot is reused";
    Call("d3d_model_draw", {99, 0, 0, 0, -1}); // no such model: nothing
}

TEST_F(D3DModel_Test, SavedFilesReadBackAndDrawTheSame) {
    LoadSave_SetGameName("3D Model Test");
    int m = SampleModel(*this);
    const D3DModel &model = *D3DModel_Get(m);
    std::string text = D3DModel_Encode(model);
    // Version 100, 7 commands (cylinder, begin, three vertices, end, ellipsoid), and the first
    // command line starts with kind 11.
    EXPECT_EQ(text.substr(0, 7), "100\n7\n1");
    // Every field takes 11 characters; integer fields are written as numbers.
    std::string cylinder = text.substr(6, text.find('\n', 6) - 6);
    EXPECT_EQ(cylinder,
              "11" + std::string("     0.0000     0.0000     0.0000    10.0000    10.0000    10.0000"
                                 "     1.0000     2.0000     1.0000    24.0000"));
    // The save builtin is expected to return -1 here.
    EXPECT_EQ(Call("d3d_model_save", {double(m)}, "models/sample.d3d"), -1);
    Call("d3d_model_draw", {double(m), 0, 0, 0, -1});
    std::vector<Draw> saved = Draws();

    int back = int(Call("d3d_model_create"));
    EXPECT_EQ(Call("d3d_model_load", {double(back)}, "models/sample.d3d"), 1);
    // Encoding the loaded model must give the saved text exactly, and it must draw the same
    // vertices.
    EXPECT_EQ(D3DModel_Encode(*D3DModel_Get(back)), text);
    Call("d3d_model_draw", {double(back), 0, 0, 0, -1});
    std::vector<Draw> loaded = Draws();
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_EQ(loaded.size(), 1u);
    ASSERT_EQ(saved[0].vertices.size(), loaded[0].vertices.size());
    EXPECT_EQ(std::memcmp(saved[0].vertices.data(), loaded[0].vertices.data(),
                          saved[0].vertices.size() * sizeof(Vertex3D)),
              0);

    EXPECT_EQ(Call("d3d_model_load", {double(back)}, "models/missing.d3d"), 0);
    EXPECT_TRUE(log.Contains("d3d_model_load - unable to find file models/missing.d3d\n"));
    EXPECT_EQ(D3DModel_Get(back)->commands.size(), 7u) << "a missing file leaves the model";
    // A number in place of the file name gives -1.
    EXPECT_EQ(Call("d3d_model_load", {double(back), 3}), -1) << "not a string";

    // A bad file is refused with a reason and leaves the model empty.
    const char bad[] = "100\n5\n2 1 2 3\n";
    ASSERT_TRUE(LoadSave_WriteFile("models/bad.d3d", bad, sizeof bad - 1));
    EXPECT_EQ(Call("d3d_model_load", {double(back)}, "models/bad.d3d"), 1);
    EXPECT_TRUE(D3DModel_Get(back)->commands.empty());
    EXPECT_TRUE(log.Contains("d3d_model_load - models/bad.d3d: the file ends after 1 of its 5 commands"))
        << log.Text();
    std::remove(LoadSave_SavePath("models/sample.d3d").c_str());
    std::remove(LoadSave_SavePath("models/bad.d3d").c_str());
}

// Parsing succeeds only with the exact version line, a command count that fits the data and known
// command kinds; on failure the error names the reason and the output vector is left as it was.
TEST_F(D3DModel_Test, ParseRefusesBadFilesAndFillsShortLines) {
    struct Case {
        const char *text;
        bool ok;
        const char *error;
    };
    const Case cases[] = {
        {"100\n0\n", true, ""},
        {"100 \n0\n", false, "not a model file of version 100"},
        {"101\n0\n", false, "not a model file of version 100"},
        {"", false, "not a model file of version 100"},
        {"100\n", false, "no command count"},
        {"100\n-1\n", false, "command count -1 does not fit the file"},
        {"100\n2147483647\n1\n", false, "command count 2147483647 does not fit the file"},
        {"100\n2\n1\n", false, "the file ends after 1 of its 2 commands"},
        {"100\n1\n16 0\n", false, "command 1 has no known kind"},
        {"100\n1\n-1 0\n", false, "command 1 has no known kind"},
        {"100\n1\nx 0\n", false, "command 1 has no known kind"},
    };
    for (const Case &c : cases) {
        std::string text(c.text);
        // Preset to one command so each failing case can show the vector was left untouched.
        std::vector<ModelCommand> commands(1);
        std::string error;
        bool ok =
            D3DModel_Parse(reinterpret_cast<const uint8_t *>(text.data()), text.size(), commands, error);
        EXPECT_EQ(ok, c.ok) << text;
        if (!c.ok) {
            EXPECT_EQ(error, c.error) << text;
            EXPECT_EQ(commands.size(), 1u) << "untouched";
        }
    }
    std::vector<ModelCommand> commands;
    std::string error;
    // Leading line ends and NULs are skipped; the last line may end the data.
    const char bytes[] = "\r\n\0"
                         "100\r\n2\n\n2 1.5 -2\n11 0 0 0 1 1 1 1 1 1.9 -24.7";
    const std::string text(bytes, sizeof bytes - 1);
    ASSERT_TRUE(D3DModel_Parse(reinterpret_cast<const uint8_t *>(text.data()), text.size(), commands, error));
    ASSERT_EQ(commands.size(), 2u);
    // Kind 2 reads 1.5 and -2 into its first two fields; the third is absent.
    EXPECT_EQ(commands[0].fields[1].f, -2.0f);
    EXPECT_EQ(commands[0].fields[2].f, 0.0f) << "missing values read as 0";
    // Fields 8 and 9 of kind 11 are integers: 1.9 gives 1 and -24.7 gives -24, truncated toward
    // zero.
    EXPECT_EQ(commands[1].fields[8].i, 1) << "integers truncated";
    EXPECT_EQ(commands[1].fields[9].i, -24);
}

using D3D_Builtins = ThreeDFixture;

TEST_F(D3D_Builtins, MatrixBuildGetSetAndMultiply) {
    Call("matrix_build", {1, 2, 3, 0, 0, 0, 1, 1, 1});
    // Matrices are 16 reals with the translation in elements 12 to 14.
    EXPECT_EQ(LastArray(), (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
    // A 90 degree z rotation with x scale 2: element 1 comes out -1 and element 4 comes out 2.
    Call("matrix_build", {0, 0, 0, 0, 0, 90, 2, 1, 1});
    std::vector<double> r = LastArray();
    ASSERT_EQ(r.size(), 16u);
    EXPECT_NEAR(r[1], -1, 1e-6) << "a positive angle turns the other way";
    EXPECT_NEAR(r[4], 2, 1e-6);

    // Types 3 and -1 are refused as fatal errors that set GameQuitting.
    for (double type : {3.0, -1.0}) {
        Call("matrix_get", {type});
        EXPECT_EQ(reported.find("Illegal matrix type") != std::string::npos, true) << reported;
        EXPECT_EQ(GameQuitting, 1) << "fatal";
    }
    // 2.9 is truncated to type 2; at this point the world matrix read back is the identity.
    Call("matrix_get", {2.9});
    EXPECT_EQ(LastArray(), (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

    int id = -1;
    ASSERT_TRUE(Function_FindId("matrix_set", &id));
    auto Array = [](int n, double base) {
        ScriptValue v;
        for (int i = n - 1; i >= 0; i--) {
            ScriptValue item = ScriptValue_MakeReal(base + i);
            ScriptValue_SetElement(&v, &item, i);
        }
        return v;
    };
    std::vector<ScriptValue> args(2);
    args[0].real = 2;
    // 15 elements are refused; only a 16-element array sets the matrix.
    args[1] = Array(15, 0);
    CallValues(id, args);
    EXPECT_NE(reported.find("Illegal matrix"), std::string::npos) << reported;
    args.assign(2, ScriptValue());
    args[0].real = 2;
    args[1] = Array(16, 1);
    CallValues(id, args);
    EXPECT_EQ(reported, "");
    Matrix world;
    Graphics_GetMatrix(Matrix_World, world);
    EXPECT_EQ(world.m[0], 1);
    EXPECT_EQ(world.m[15], 16);
    args.assign(2, ScriptValue());
    args[0].real = 2;
    ScriptValue_SetString(args[1], "x");
    CallValues(id, args);
    EXPECT_NE(reported.find("Illegal argument type"), std::string::npos);

    ASSERT_TRUE(Function_FindId("matrix_multiply", &id));
    args.assign(2, ScriptValue());
    args[0] = Array(16, 1);
    args[1] = Array(16, 0);
    CallValues(id, args);
    std::vector<double> p = LastArray();
    ASSERT_EQ(p.size(), 16u);
    // The product element (row i, column j) is row i of the first array times column j of the
    // second: 1, 2, 3, 4 against 0, 4, 8, 12.
    EXPECT_EQ(p[0], 1 * 0 + 2 * 4 + 3 * 8 + 4 * 12);
    EXPECT_EQ(p[15], 13 * 3 + 14 * 7 + 15 * 11 + 16 * 15);
}

TEST_F(D3D_Builtins, TransformsStackAndFrustum) {
    // Vertex (1, 0, 0) is moved to (11, 0, 0) and then turned 90 degrees about z, ending at (0,
    // -11, 0).
    Call("d3d_transform_set_translation", {10, 0, 0});
    Call("d3d_transform_add_rotation_z", {90});
    Call("d3d_transform_vertex", {1, 0, 0});
    std::vector<double> v = LastArray();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[0], 0, 1e-5);
    EXPECT_NEAR(v[1], -11, 1e-5);

    Call("d3d_transform_stack_clear");
    EXPECT_EQ(Call("d3d_transform_stack_empty"), 1);
    // The stack takes 51 pushes; the 52nd returns 0.
    for (int i = 0; i < 51; i++)
        ASSERT_EQ(Call("d3d_transform_stack_push"), 1) << i;
    EXPECT_EQ(Call("d3d_transform_stack_push"), 0);
    // Discard drops the top without touching the world, so after the world is reset, pop brings
    // back the pushed translation and rotation.
    EXPECT_EQ(Call("d3d_transform_stack_discard"), 1);
    Call("d3d_transform_set_identity");
    EXPECT_EQ(Call("d3d_transform_stack_pop"), 1);
    Call("d3d_transform_vertex", {1, 0, 0});
    EXPECT_NEAR(LastArray()[1], -11, 1e-5) << "the pushed world is back";
    Call("d3d_transform_stack_clear");
    EXPECT_EQ(Call("d3d_transform_stack_top"), 0);

    // An orthographic view of 640 x 480 round (320, 240): spheres inside, outside and straddling.
    Call("d3d_set_projection_ortho", {0, 0, 640, 480, 0});
    Call("frustum_build");
    EXPECT_EQ(Call("frustum_test_sphere", {320, 240, 100, 1}), 1);
    EXPECT_EQ(Call("frustum_test_sphere", {-100, 240, 100, 10}), 0);
    EXPECT_EQ(Call("frustum_test_sphere", {-5, 240, 100, 10}), 1) << "straddling the left plane";
    EXPECT_EQ(Call("frustum_test_sphere", {-11, 240, 100, 10}), 0) << "planes are true distances";
    Call("frustum_test_sphere", {1, 2, 3});
    EXPECT_NE(reported.find("Illegal argument count"), std::string::npos);
}

TEST_F(D3D_Builtins, LightsFillTheDeviceAndTheShaderTable) {
    RecordingDevice::current->ClearCalls();
    // Colour 0x0080FF is read blue-green-red, giving diffuse red 1, green 128/255 and blue 0.
    Call("d3d_light_define_direction", {1, 0, 0, 2, 0x0080FF});
    std::vector<RecordedCall> calls = RecordingDevice::current->Calls();
    const LightDesc *light = nullptr;
    for (const RecordedCall &c : calls) {
        if (c.name == "SetLight")
            light = reinterpret_cast<const LightDesc *>(c.data.data());
    }
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->type, LightType::Directional);
    // The device gets the direction (0, 0, 2) as the unit vector (0, 0, 1), with diffuse alpha 0;
    // the shader table stores the direction negated and colour alpha 1.
    EXPECT_EQ(light->direction[2], 1);
    EXPECT_FLOAT_EQ(light->diffuse.r, 1);
    EXPECT_FLOAT_EQ(light->diffuse.g, 128 / 255.0f);
    EXPECT_EQ(light->diffuse.a, 0);
    EXPECT_EQ(ShaderLightTable[1].direction[2], -1);
    EXPECT_EQ(ShaderLightTable[1].colour[3], 1);

    // Indices 8 and -1 return -1 with a non-fatal error.
    for (double index : {8.0, -1.0}) {
        EXPECT_EQ(Call("d3d_light_define_point", {index, 0, 0, 0, 100, 0}), -1);
        EXPECT_NE(reported.find("Light index out of range - must be between 0 and 7 (inclusive)"),
                  std::string::npos);
        EXPECT_EQ(GameQuitting, 0);
    }
    RecordingDevice::current->ClearCalls();
    // Index 7.9 is truncated to 7, and a range of 0 leaves attenuation at constant 1 and linear 0.
    Call("d3d_light_define_point", {7.9, 1, 2, 3, 0, 0xFFFFFF});
    light = nullptr;
    calls = RecordingDevice::current->Calls();
    for (const RecordedCall &c : calls) {
        if (c.name == "SetLight")
            light = reinterpret_cast<const LightDesc *>(c.data.data());
    }
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(RecordingDevice::current->Texts("SetLight")[0].substr(0, 11), "SetLight(7,");
    EXPECT_EQ(light->attenuation0, 1);
    EXPECT_EQ(light->attenuation1, 0) << "range 0";
    EXPECT_EQ(ShaderLightTable[7].positionRange[1], 2);

    Call("d3d_light_enable", {7, 1});
    EXPECT_EQ(ShaderLightTable[7].enabled, 1.0f);
    EXPECT_EQ(RecordingDevice::current->Count("LightEnable"), 1u);

    // Shader_AmbientColour keeps the value as given, while the device's ambient state gets its
    // bytes in the opposite order, 0x302010; defining the ambient also sets one material.
    Call("d3d_light_define_ambient", {0x102030});
    EXPECT_EQ(Shader_AmbientColour, 0x102030);
    EXPECT_EQ(RecordingDevice::current->RenderStateValue(RenderState::Ambient), 0x302010u);
    EXPECT_EQ(RecordingDevice::current->Count("SetMaterial"), 1u);

    Call("d3d_set_lighting", {1});
    EXPECT_EQ(Shader_LightingEnabled, 1);
    Call("d3d_set_lighting", {0});
    EXPECT_EQ(Shader_LightingEnabled, 0);
}

TEST_F(D3D_Builtins, StateSwitches) {
    EXPECT_EQ(Call("d3d_start"), 1);
    EXPECT_TRUE(Graphics_Get3DMode());
    // Depth 20000 is clamped to 16000.
    Call("d3d_set_depth", {20000});
    EXPECT_EQ(Graphics_GetDepth(), 16000);
    EXPECT_EQ(Call("d3d_end"), 1);
    EXPECT_FALSE(Graphics_Get3DMode());

    // Render state 12 is set on first so the switch turning it off can be seen; 0.7 reads as off
    // and 1 as on.
    g_RenderStates.SetRenderState(12, 1);
    Call("draw_enable_alphablend", {0.7});
    EXPECT_EQ(g_RenderStates.Wanted(12), 0u);
    Call("draw_enable_alphablend", {1});
    EXPECT_EQ(g_RenderStates.Wanted(12), 1u);
    // A string is refused where a true/false value is expected, and a second argument gives an
    // argument-count error.
    Call("Bivo_EnableAlphaBlend", {}, "yes");
    EXPECT_EQ(reported.find("Illegal argument type: true/false expected") != std::string::npos, true);
    Call("draw_enable_alphablend", {1, 2});
    EXPECT_NE(reported.find("Illegal argument count"), std::string::npos);
}

} // namespace
