// The shape back-ends and their builtins: vertex values on the recording device, pixels on the
// offscreen device compared with committed images (GRAPHICS_UPDATE_IMAGES=1 rewrites them).
#include "Files/Graphics/Graphics_Primitive.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Form_Textures.h"
#include "FrameImage.h"
#include "Host/Host_DeviceRecorder.h"
#include "Host/Host_Window.h"
#include "ImageFixtures.h"
#include "OffscreenDevice.h"
#include "Platform/MemoryManager.h"
#include "RecordingDevice.h"
#include "function/FunctionCall.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tests the shape builtins on two devices. PrimitiveFixture runs them on the recording device, and
// its Draws decodes each recorded DrawPrimitive into a kind, a stride and vertices. PixelFixture
// runs them on the offscreen device and reads pixels, compared exactly or against committed
// images. BuiltinCaller calls builtins by name, registering them first if the registry lacks them,
// and keeps the last reported error text. Both fixtures reset circle precision and colour in SetUp
// and TearDown, so results do not depend on test order. Colours passed to builtins are in BGR
// order: 0x0000FF is red and reaches the device as ARGB 0xFFFF0000.
struct Vertex {
    float x, y, z;
    uint32_t colour;
    // Default 0 so expectations written with four fields match 16-byte vertices, which carry no
    // texture coordinates.
    float u = 0, v = 0;
    // Exact float equality; where rounding can differ, the tests check single fields with
    // EXPECT_FLOAT_EQ or EXPECT_NEAR.
    bool operator==(const Vertex &o) const {
        return x == o.x && y == o.y && z == o.z && colour == o.colour && u == o.u && v == o.v;
    }
};

// Lets gtest print a mismatching vertex, with the colour in hex.
std::ostream &operator<<(std::ostream &out, const Vertex &v) {
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ", " << std::hex << v.colour << std::dec << ", "
               << v.u << ", " << v.v << ")";
}

// One draw call as the device saw it.
struct Draw {
    // Primitive kind read from the call text, with the vertex count per kind as perType in Draws
    // gives it: 1 points, 2 line pairs, 3 a line strip, 4 triangles, 5 and 6 primitives + 2.
    int type = 0;
    // Bytes per vertex derived from the data size: 16 without texture coordinates, 24 with them.
    uint32_t stride = 0;
    std::vector<Vertex> vertices;
};

// Calls builtins by name with real or string arguments; remembers the runtime error it reported.
struct BuiltinCaller {
    std::string reported;

    // Registers only when the name is not yet known, because the function registry outlives each
    // caller and fixture.
    BuiltinCaller() {
        int id;
        if (!Function_FindId("draw_set_colour", &id))
            Primitive_RegisterBuiltins();
        if (!Function_FindId("draw_enable_drawevent", &id))
            DrawEvent_RegisterBuiltins();
        // Errors are only reported, not shown, while a caller exists; the destructor turns showing
        // back on.
        Error_ShowErrors = 0;
    }
    ~BuiltinCaller() {
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
        Error_ShowErrors = 1;
        // A fatal error sets GameQuitting, as the illegal-texture test expects, so it is cleared
        // before the next test runs.
        GameQuitting = 0;
    }
    // The real arguments come first; text, when given, is appended as the last argument, a string.
    double operator()(const char *name, std::vector<double> args = {}, const char *text = nullptr) {
        std::vector<test::Arg> all(args.begin(), args.end());
        if (text)
            all.emplace_back(text);
        // Cleared before each call so a GameQuitting check afterwards reflects only this call.
        GameQuitting = 0;
        return test::CallReporting(name, all, reported).real;
    }
};

// The recording device with a 2D view of 640 x 480, so the primitive offset is 1.
struct PrimitiveFixture : ::testing::Test {
    RecordingDevice device;
    LogCapture log;
    BuiltinCaller call;

    void SetUp() override {
        device.Start();
        if (HasFatalFailure())
            return;
        // Restores the default precision of 24, which the ellipse counts assume.
        Draw_InitCirclePrecision();
        Graphics_SetDrawAlpha(1);
        Draw_SetColour(0x0000FF); // red
        // Drops the calls made by the setup above so Draws sees only the test's own draws.
        RecordingDevice::current->ClearCalls();
    }
    void TearDown() override {
        device.Stop();
        Draw_InitCirclePrecision();
        Draw_SetColour(0);
    }

    // The draws since the last look, each vertex decoded from the stride its size gives.
    static std::vector<Draw> Draws() {
        // Flushes first, so vertices still batched become DrawPrimitive calls.
        Graphics_BatchFlush();
        std::vector<Draw> draws;
        for (const RecordedCall &call : RecordingDevice::current->Calls()) {
            if (call.name != "DrawPrimitive")
                continue;
            Draw d;
            unsigned start = 0, primitives = 0;
            std::sscanf(call.text.c_str(), "DrawPrimitive(%d, %u, %u)", &d.type, &start, &primitives);
            // Index 0 is unused and gives no vertices. Example: a circle outline of kind 3 with 24
            // primitives gives 24 + 1 = 25 vertices; a filled one of kind 4 gives 24 x 3 = 72.
            const uint32_t perType[] = {0,
                                        primitives,
                                        primitives * 2,
                                        primitives + 1,
                                        primitives * 3,
                                        primitives + 2,
                                        primitives + 2};
            uint32_t n = perType[d.type];
            // With no vertices the stride stays 0, which also avoids dividing by zero.
            d.stride = n ? static_cast<uint32_t>(call.data.size() / n) : 0;
            for (uint32_t i = 0; i < n; i++) {
                Vertex v{};
                // Only a 24-byte vertex carries u and v, so other strides copy 16 bytes and leave
                // them 0.
                std::memcpy(&v, call.data.data() + i * d.stride, d.stride == 24 ? 24 : 16);
                d.vertices.push_back(v);
            }
            draws.push_back(d);
        }
        // Cleared so the next call to Draws returns only newer draws.
        RecordingDevice::current->ClearCalls();
        return draws;
    }
};

using Draw_SetCirclePrecision_Test = PrimitiveFixture;

// The precision stays in 4 to 64 and steps down to a multiple of 4: 10 gives 8, -5 gives 4 and 100
// gives 64. 63.6 gives 64, not 60, so the fraction is rounded before the step of four is taken.
TEST_F(Draw_SetCirclePrecision_Test, ClampsAndRoundsDownToFour) {
    const std::pair<double, int> cases[] = {{10, 8}, {3, 4}, {100, 64}, {24, 24}, {-5, 4}, {63.6, 64}};
    for (auto [given, precision] : cases) {
        call("draw_set_circle_precision", {given});
        EXPECT_EQ(Draw_GetCirclePrecision(), precision) << given;
    }
}

using Draw_Ellipse_Test = PrimitiveFixture;

// The filled circle is a triangle list with 24 x 3 = 72 vertices. The outline is a strip of 25
// whose last point repeats the first.
TEST_F(Draw_Ellipse_Test, SendsThreeVerticesASegmentOrTheRim) {
    call("draw_circle", {100, 50, 10, 0});
    call("draw_circle", {100, 50, 10, 1});
    std::vector<Draw> draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].type, 4);
    ASSERT_EQ(draws[0].vertices.size(), 72u);
    EXPECT_EQ(draws[1].type, 3);
    ASSERT_EQ(draws[1].vertices.size(), 25u);
    // Centre, then rim points i and i + 1 from the tables; no pixel offset.
    EXPECT_EQ(draws[0].vertices[0], (Vertex{100, 50, 0, 0xFFFF0000}));
    // With radius 10, the first rim point lies 10 to the right of the centre (100, 50).
    EXPECT_EQ(draws[0].vertices[1], (Vertex{110, 50, 0, 0xFFFF0000}));
    EXPECT_FLOAT_EQ(draws[0].vertices[71].x, 110);
    EXPECT_NEAR(draws[0].vertices[19].y, 60, 1e-5); // rim point 6 of 24: a quarter turn
    EXPECT_EQ(draws[1].vertices[0], draws[1].vertices[24]);

    // The coloured form: the centre and the edge colour with the drawing alpha.
    Graphics_SetDrawAlpha(0.5f);
    // The box (0, 0, 20, 10) centres at (10, 5) with its first rim point at (20, 5). Alpha 0.5
    // gives the byte 0x7F on both colours.
    call("draw_ellipse_colour", {0, 0, 20, 10, 0x00FF00, 0xFF0000, 0});
    draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertices[0], (Vertex{10, 5, 0, 0x7F00FF00}));
    EXPECT_EQ(draws[0].vertices[1], (Vertex{20, 5, 0, 0x7F0000FF}));
}

using Draw_Rectangle_Test = PrimitiveFixture;

// The four calls give five draws. The plain outline sends a strip and then a point list of its
// corners; the coloured outline sends only the strip.
TEST_F(Draw_Rectangle_Test, OffsetsTheEdgesThePartNames) {
    call("draw_rectangle", {10, 10, 0, 0, 0}); // ordered first
    call("draw_rectangle", {0, 0, 10, 10, 1});
    call("draw_rectangle_colour", {0, 0, 10, 10, 0xFF, 0xFF00, 0xFF0000, 0xFFFFFF, 0});
    call("draw_rectangle_colour", {0, 0, 9.5, 9.5, 0, 0, 0, 0, 1});
    std::vector<Draw> draws = Draws();
    ASSERT_EQ(draws.size(), 5u);
    const uint32_t red = 0xFFFF0000;
    EXPECT_EQ(draws[0].type, 4);
    // The filled rectangle gets 1 added on the right and bottom only, so (0, 0, 10, 10) spans 0 to
    // 11, after the corners are put in order.
    EXPECT_EQ(draws[0].vertices, (std::vector<Vertex>{{0, 0, 0, red},
                                                      {11, 0, 0, red},
                                                      {11, 11, 0, red},
                                                      {11, 11, 0, red},
                                                      {0, 11, 0, red},
                                                      {0, 0, 0, red}}));
    // An outline moves every corner by the primitive offset of 1.
    const std::vector<Vertex> corners{{1, 1, 0, red}, {11, 1, 0, red}, {11, 11, 0, red}, {1, 11, 0, red}};
    EXPECT_EQ(draws[1].type, 3);
    std::vector<Vertex> strip = corners;
    strip.push_back(corners[0]);
    EXPECT_EQ(draws[1].vertices, strip);
    EXPECT_EQ(draws[2].type, 1);
    EXPECT_EQ(draws[2].vertices, corners);
    // Whole right and bottom edges get 0.01 more; the left and top no offset.
    EXPECT_EQ(draws[3].type, 6);
    EXPECT_EQ(draws[3].vertices, (std::vector<Vertex>{{0, 0, 0, 0xFFFF0000},
                                                      {11.01f, 0, 0, 0xFF00FF00},
                                                      {11.01f, 11.01f, 0, 0xFF0000FF},
                                                      {0, 11.01f, 0, 0xFFFFFFFF},
                                                      {0, 0, 0, 0xFFFF0000}}));
    EXPECT_EQ(draws[4].type, 3);
    // 9.5 plus the offset gives 10.5, with colour 0 as opaque black.
    EXPECT_EQ(draws[4].vertices[2], (Vertex{10.5f, 10.5f, 0, 0xFF000000}));
}

using Draw_Line_Test = PrimitiveFixture;

// Four calls give three draws, because the zero-length wide line sends nothing.
TEST_F(Draw_Line_Test, PointsLinesAndWideLines) {
    call("draw_point", {3, 4});
    call("draw_line_colour", {0, 0, 10, 0, 0xFF0000, 0x00FF00});
    call("draw_line_width_colour", {0, 0, 8, 0, 4, 0xFF0000, 0x00FF00});
    call("draw_line_width", {5, 5, 5, 5, 3}); // zero length: nothing
    std::vector<Draw> draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].type, 1);
    EXPECT_EQ(draws[0].stride, 16u);
    // The point (3, 4) moves by the offset of 1 to (4, 5) and keeps the 16-byte stride.
    EXPECT_EQ(draws[0].vertices, (std::vector<Vertex>{{4, 5, 0, 0xFFFF0000}}));
    EXPECT_EQ(draws[1].type, 2);
    EXPECT_EQ(draws[1].vertices, (std::vector<Vertex>{{1, 1, 0, 0xFF0000FF}, {11, 1, 0, 0xFF00FF00}}));
    // Colour 1 at the first and last corner; the half width on each side of the offset line.
    EXPECT_EQ(draws[2].type, 6);
    EXPECT_EQ(draws[2].stride, 16u);
    EXPECT_EQ(
        draws[2].vertices,
        (std::vector<Vertex>{
            {1, 3, 0, 0xFF0000FF}, {9, 3, 0, 0xFF00FF00}, {9, -1, 0, 0xFF00FF00}, {1, -1, 0, 0xFF0000FF}}));
}

using Draw_RoundRect_Test = PrimitiveFixture;

TEST_F(Draw_RoundRect_Test, FourQuarterArcsClosedOnTheFirstRimPoint) {
    // Precision 8 gives the 14 vertices checked below, p + 6.
    call("draw_set_circle_precision", {8});
    call("draw_roundrect", {0, 0, 40, 20, 0});
    call("draw_roundrect_colour", {0, 0, 40, 20, 0x00FF00, 0x0000FF, 1});
    std::vector<Draw> draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].type, 6);
    ASSERT_EQ(draws[0].vertices.size(), 14u); // p + 6
    // Right and bottom 40.01 and 20.01; corners 10 x 10 about the corner centres.
    const std::vector<Vertex> &v = draws[0].vertices;
    // The fan's first vertex is the centre of the offset box: (0 + 40.01) / 2 and (0 + 20.01) / 2.
    EXPECT_EQ(v[0], (Vertex{20.005f, 10.005f, 0, 0xFFFF0000}));
    EXPECT_FLOAT_EQ(v[1].x, 40.01f);
    EXPECT_FLOAT_EQ(v[1].y, 15.01f);
    EXPECT_FLOAT_EQ(v[3].x, 35.01f); // end of the first quarter, i = 2
    EXPECT_FLOAT_EQ(v[3].y, 20.01f);
    EXPECT_NEAR(v[4].x, 5, 1e-5) << "the same table point about the next corner centre";
    EXPECT_FLOAT_EQ(v[4].y, 20.01f);
    EXPECT_EQ(v[13], v[1]);
    EXPECT_EQ(draws[1].type, 3);
    // The outline strip starts with a repeated vertex; its rim points are in the edge colour, here
    // 0x0000FF as ARGB red.
    EXPECT_EQ(draws[1].vertices[0], draws[1].vertices[1]);
    EXPECT_EQ(draws[1].vertices[1].colour, 0xFFFF0000u);
}

using Draw_Arrow_Test = PrimitiveFixture;

// Three calls give four draws: a shaft and a head each for lengths 30 and 3, and nothing for zero
// length.
TEST_F(Draw_Arrow_Test, ShaftWithOffsetHeadWithout) {
    call("draw_arrow", {0, 0, 30, 0, 6});
    call("draw_arrow", {0, 0, 0, 0, 6});
    call("draw_arrow", {0, 0, 3, 0, 6}); // the head is limited to the length
    std::vector<Draw> draws = Draws();
    ASSERT_EQ(draws.size(), 4u);
    const uint32_t red = 0xFFFF0000;
    EXPECT_EQ(draws[0].type, 2);
    EXPECT_EQ(draws[0].vertices, (std::vector<Vertex>{{1, 1, 0, red}, {31, 1, 0, red}}));
    EXPECT_EQ(draws[1].type, 4);
    // For head size 6 the base sits at 30 - 6 = 24 with half width 2. For length 3 the head
    // shrinks to 3, with base at 0 and half width 1.
    EXPECT_EQ(draws[1].vertices, (std::vector<Vertex>{{24, 2, 0, red}, {30, 0, 0, red}, {24, -2, 0, red}}));
    EXPECT_EQ(draws[2].type, 2);
    EXPECT_EQ(draws[2].vertices[1], (Vertex{4, 1, 0, red}));
    EXPECT_EQ(draws[3].vertices[0], (Vertex{0, 1, 0, red}));
}

using Draw_Button_Test = PrimitiveFixture;

// up picks which of white and grey goes on the top-left and which on the bottom-right. The face in
// the drawing colour is inset from (2, 2) to (19, 9).
TEST_F(Draw_Button_Test, LightAndShadowThenTheFace) {
    for (double up : {1.0, 0.0}) {
        call("draw_button", {0, 0, 20, 10, up});
        std::vector<Draw> draws = Draws();
        ASSERT_EQ(draws.size(), 1u) << "three triangle lists in one batch";
        const std::vector<Vertex> &v = draws[0].vertices;
        ASSERT_EQ(v.size(), 12u);
        uint32_t a = up ? 0xFFFFFFFF : 0xFF808080, b = up ? 0xFF808080 : 0xFFFFFFFF;
        EXPECT_EQ(v[0], (Vertex{0, 0, 0, a}));
        EXPECT_EQ(v[2], (Vertex{0, 10, 0, a}));
        EXPECT_EQ(v[5], (Vertex{20, 10, 0, b}));
        EXPECT_EQ(v[6], (Vertex{2, 2, 0, 0xFFFF0000}));
        EXPECT_EQ(v[8], (Vertex{19, 9, 0, 0xFFFF0000}));
    }
}

using Draw_Healthbar_Test = PrimitiveFixture;

// Arguments: box, amount, back colour, low and high colours, direction, then whether to show the
// back and the border.
TEST_F(Draw_Healthbar_Test, BarColourAndSpanByAmountAndDirection) {
    const uint32_t low = 0x0000FF, high = 0x00FF00;
    call("draw_healthbar", {0, 0, 100, 10, 75, 0x202020, double(low), double(high), 0, 1, 1});
    std::vector<Draw> draws = Draws();
    ASSERT_EQ(draws.size(), 4u); // back, its border, bar, its border
    EXPECT_EQ(draws[0].type, 6);
    EXPECT_EQ(draws[0].vertices[0].colour, 0xFF202020u);
    EXPECT_EQ(draws[1].type, 3);
    EXPECT_EQ(draws[1].vertices[0].colour, 0xFF000000u);
    // Middle is the even mix of low and high (128, 128, 0); at 75 the mix of middle and high.
    uint32_t middle = Colour_Merge(low, high, 0.5);
    EXPECT_EQ(middle, 0x008080u);
    uint32_t bar = Colour_ToARGBByte(Colour_Merge(middle, high, 0.5), 255);
    EXPECT_EQ(draws[2].vertices[0], (Vertex{0, 0, 0, bar}));
    // At 75 of 100 the bar spans 75 plus the offset of 1 plus 0.01, giving 76.01; the bottom is 10
    // + 1.01.
    EXPECT_EQ(draws[2].vertices[2], (Vertex{76.01f, 11.01f, 0, bar}));

    struct Case {
        int direction;
        Vertex topLeft, bottomRight;
    } cases[] = {{1, {75, 0, 0, 0}, {101.01f, 11.01f, 0, 0}},
                 {2, {0, 0, 0, 0}, {101.01f, 3.5f, 0, 0}},
                 {3, {0, 7.5f, 0, 0}, {101.01f, 11.01f, 0, 0}}};
    // At 25, direction 1 fills from the right, starting at 100 - 25 = 75. Direction 2 fills from
    // the top, 2.5 + 1 = 3.5 down. Direction 3 fills from the bottom, starting at 7.5.
    for (const Case &k : cases) {
        call("draw_healthbar", {0, 0, 100, 10, 25, 0, double(low), double(high), double(k.direction), 0, 0});
        draws = Draws();
        ASSERT_EQ(draws.size(), 1u) << k.direction;
        EXPECT_FLOAT_EQ(draws[0].vertices[0].x, k.topLeft.x) << k.direction;
        EXPECT_FLOAT_EQ(draws[0].vertices[0].y, k.topLeft.y) << k.direction;
        EXPECT_FLOAT_EQ(draws[0].vertices[2].x, k.bottomRight.x) << k.direction;
        EXPECT_FLOAT_EQ(draws[0].vertices[2].y, k.bottomRight.y) << k.direction;
    }

    // At amount 0 the bar is skipped; at -5 with no back, the border is skipped too even though
    // its flag is 1.
    call("draw_healthbar", {0, 0, 100, 10, 0, 0x202020, double(low), double(high), 0, 1, 1});
    EXPECT_EQ(Draws().size(), 2u) << "amount 0: only the back and its border";
    call("draw_healthbar", {0, 0, 100, 10, -5, 0x202020, double(low), double(high), 0, 0, 1});
    EXPECT_EQ(Draws().size(), 0u) << "no back: no border either";
}

using Draw_PrimitiveBegin_Test = PrimitiveFixture;

// Of the 1005 vertices only the first 1001 are kept, and the strip is drawn once at the end.
// Vertices built this way always use the 24-byte stride and get no offset.
TEST_F(Draw_PrimitiveBegin_Test, CollectsUpTo1001VerticesAndDrawsThemOnce) {
    call("draw_primitive_begin", {3});
    for (int i = 0; i < 1005; i++)
        call("draw_vertex", {double(i), 2});
    call("draw_primitive_end");
    call("draw_primitive_begin", {4});
    call("draw_vertex_colour", {1, 2, 0x00FF00, 0.5});
    call("draw_vertex_texture", {3, 4, 0.25, 0.75});
    // Colour 0xFF0000 is BGR blue, and alpha 2 clamps to 0xFF. The plain textured vertex above
    // takes the drawing colour, red.
    call("draw_vertex_texture_color", {5, 6, 1, 1, 0xFF0000, 2});
    call("draw_primitive_end");
    call("draw_primitive_begin", {7}); // no such kind: nothing is drawn
    call("draw_vertex", {0, 0});
    call("draw_primitive_end");
    std::vector<Draw> draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].type, 3);
    EXPECT_EQ(draws[0].stride, 24u);
    ASSERT_EQ(draws[0].vertices.size(), 1001u);
    EXPECT_EQ(draws[0].vertices[1000], (Vertex{1000, 2, 0, 0xFFFF0000}));
    EXPECT_EQ(draws[1].vertices,
              (std::vector<Vertex>{
                  {1, 2, 0, 0x7F00FF00}, {3, 4, 0, 0xFFFF0000, 0.25f, 0.75f}, {5, 6, 0, 0xFF0000FF, 1, 1}}));
}

// Texture -1 draws untextured without an error, while an unknown index such as 5 is a fatal error.
TEST_F(Draw_PrimitiveBegin_Test, TexturesIndicesHandlesAndIllegalOnes) {
    int texture = Texture_Create(64, 32, false);
    ASSERT_GE(texture, 0);
    HostTexture native = Texture_GetD3DTexture(texture)->texture;

    call("draw_primitive_begin_texture", {4, -1});
    EXPECT_EQ(call.reported, "");
    call("draw_vertex", {0, 0});
    call("draw_vertex", {1, 0});
    call("draw_vertex", {0, 1});
    call("draw_primitive_end");
    Draws();
    EXPECT_EQ(RecordingDevice::current->TextureAt(0), HostTexture::None);

    call("draw_primitive_begin_texture", {4, 5});
    EXPECT_NE(call.reported.find("Illegal texture supplied."), std::string::npos) << call.reported;
    EXPECT_EQ(GameQuitting, 1) << "fatal";

    // A page handle maps u and v into the entry's rectangle of its page.
    static TexturePageEntry entry{};
    entry.sourceX = 16, entry.sourceY = 8, entry.targetWidth = 32, entry.targetHeight = 16;
    entry.texture = texture;
    Draw_TexturePageFromHandle = [](int64_t handle) -> const TexturePageEntry * {
        return handle == 20000 ? &entry : nullptr;
    };
    call("draw_primitive_begin_texture", {4, 20000});
    EXPECT_EQ(call.reported, "");
    call("draw_vertex_texture", {0, 0, 0, 0});
    call("draw_vertex_texture", {1, 0, 1, 0});
    call("draw_vertex_texture_color", {0, 1, 0.5, 1, 0xFFFFFF, 1});
    call("draw_primitive_end");
    std::vector<Draw> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(RecordingDevice::current->TextureAt(0), native);
    // u and v map into the entry: u = (16 + u x 32) / 64 and v = (8 + v x 16) / 32. So u 1 gives
    // 48 / 64, u 0.5 gives 32 / 64 and v 1 gives 24 / 32.
    EXPECT_FLOAT_EQ(draws[0].vertices[0].u, 16.0f / 64);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].v, 8.0f / 32);
    EXPECT_FLOAT_EQ(draws[0].vertices[1].u, 48.0f / 64);
    EXPECT_FLOAT_EQ(draws[0].vertices[2].u, 32.0f / 64);
    EXPECT_FLOAT_EQ(draws[0].vertices[2].v, 24.0f / 32);

    // The hook returns null for any other handle, which is reported as an illegal texture.
    call("draw_primitive_begin_texture", {4, 20001});
    EXPECT_NE(call.reported.find("Illegal texture supplied."), std::string::npos);
    // Cleared so later tests do not map handles through this test's entry.
    Draw_TexturePageFromHandle = nullptr;

    // A texture index as it is, u and v unmapped.
    call("draw_primitive_begin_texture", {1, double(texture)});
    call("draw_vertex_texture", {0, 0, 0.5, 0.5});
    call("draw_primitive_end");
    draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertices[0].u, 0.5f);
}

using Draw_Path_Test = PrimitiveFixture;

TEST_F(Draw_Path_Test, DrawsTheLineStripOrReportsAMissingPath) {
    Draw_InstallPathHook();
    Path_Init();
    int path = Path_Add();
    Path_Data(path)->SetClosed(false);
    Path_Data(path)->AddPoint(10, 10, 100);
    Path_Data(path)->AddPoint(50, 10, 100);
    // Relative drawing (0) moves the path's start to (100, 100); absolute (1) draws it where its
    // points lie.
    call("draw_path", {double(path), 100, 100, 0});
    call("draw_path", {double(path), 100, 100, 1});
    std::vector<Draw> draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].type, 3);
    ASSERT_EQ(draws[0].vertices.size(), 11u); // length 40 in steps of 4
    EXPECT_EQ(draws[0].vertices[0], (Vertex{100, 100, 0, 0xFFFF0000}));
    EXPECT_EQ(draws[0].vertices[10], (Vertex{140, 100, 0, 0xFFFF0000}));
    EXPECT_EQ(draws[1].vertices[0], (Vertex{10, 10, 0, 0xFFFF0000})) << "absolute: where it lies";

    // A missing path is reported but is not fatal, unlike an illegal texture.
    call("draw_path", {double(path + 1), 0, 0, 0});
    EXPECT_NE(call.reported.find("Trying to drawn non-existing path."), std::string::npos);
    EXPECT_EQ(GameQuitting, 0);
    // The path data and hooks are reset so later tests see no path and no installed hook.
    Path_Free();
    Path_Hooks = PathHooks();
}

// Colour state and arithmetic need no device.
TEST(Primitive_Builtins, ColourStateAndArithmetic) {
    LogCapture log;
    BuiltinCaller call;
    struct Case {
        const char *name;
        std::vector<double> args;
        double expected;
    } cases[] = {
        {"make_colour", {255.9, 0, 0}, 255},
        {"make_color_rgb", {300, 0, 0}, 300},
        {"make_colour", {1, 2, 3}, 1 + 2 * 256 + 3 * 65536},
        {"make_colour", {-1, 0, 0}, -1},
        {"make_colour_hsv", {0, 255, 255}, 0x0000FF},
        {"make_color_hsv", {85, 255, 255}, 0x00FF00},
        {"make_colour_hsv", {-20, 300, 255}, 0x0000FF},
        {"colour_get_red", {-1}, -1},
        {"color_get_red", {0x123456}, 0x56},
        {"colour_get_green", {0x123456}, 0x34},
        {"colour_get_blue", {0x123456}, 0x12},
        {"colour_get_hue", {0x00FF00}, 85},
        {"color_get_saturation", {0x808080}, 0},
        {"colour_get_value", {0x000080}, 128},
        {"merge_colour", {0, 0xFFFFFF, 0.5}, 0x808080},
        {"merge_color", {0x0000FF, 0x00FF00, 0.5}, 0x008080},
    };
    for (const Case &k : cases)
        EXPECT_EQ(call(k.name, k.args), k.expected) << k.name << " " << k.args[0];

    call("draw_set_alpha", {0.5});
    call("draw_set_colour", {0x0000FF});
    // draw_get_colour returns the BGR value without alpha, while g_DrawColour holds ARGB with the
    // alpha byte 0x7F.
    EXPECT_EQ(call("draw_get_colour"), 0x0000FF) << "no alpha byte";
    EXPECT_FLOAT_EQ(float(call("draw_get_alpha")), 127.0f / 255);
    EXPECT_EQ(g_DrawColour, 0x7FFF0000u);
    call("draw_set_alpha", {1.7});
    // Alpha above 1 clamps to 255.
    EXPECT_EQ(g_DrawAlpha, 255u);
    call("draw_set_colour", {0});
    EXPECT_EQ(Colour_MakeRGB(1, 2, 3), 0x030201u);

    // The alpha test turns on only above 0.5, and the reference value drops its fraction.
    call("draw_set_alpha_test", {0.5});
    EXPECT_EQ(call("draw_get_alpha_test"), 0) << "above 0.5 only";
    call("draw_set_alpha_test", {0.6});
    EXPECT_EQ(call("draw_get_alpha_test"), 1);
    call("draw_set_alpha_test_ref_value", {128.5});
    EXPECT_EQ(call("draw_get_alpha_test_ref_value"), 128);
    call("draw_set_alpha_test", {0});
    call("draw_set_alpha_test_ref_value", {0});

    // Only flags above 0.5 count, here red and alpha, which combine to 9.
    call("draw_set_color_write_enable", {1, 0, 0.5, 0.6});
    EXPECT_EQ(g_RenderStates.Wanted(24), 9u) << "red and alpha: each flag above 0.5";
    // 4.6 becomes 5 and 2.5 becomes 2.
    call("draw_set_blend_mode_ext", {2.5, 4.6});
    EXPECT_EQ(g_RenderStates.Wanted(6), 2u);
    EXPECT_EQ(g_RenderStates.Wanted(7), 5u);
    call("draw_set_blend_mode", {1});
    EXPECT_EQ(g_RenderStates.Wanted(7), 2u);
    // Reset so the states set above do not carry into other tests.
    g_RenderStates = RenderStateCache();
}

// Here 0.5 already enables, unlike the alpha test. An argument of the wrong type or count is
// reported without quitting and leaves the value as it was.
TEST(Primitive_Builtins, DrawEnableDraweventChecksItsArgument) {
    LogCapture log;
    BuiltinCaller call;
    call("draw_enable_drawevent", {0.4});
    EXPECT_EQ(Run_DrawEventEnabled, 0);
    call("draw_enable_drawevent", {0.5});
    EXPECT_EQ(Run_DrawEventEnabled, 1);
    call("draw_enable_drawevent", {}, "no");
    EXPECT_NE(call.reported.find("Illegal argument type"), std::string::npos);
    call("draw_enable_drawevent", {0, 0});
    EXPECT_NE(call.reported.find("Illegal argument count"), std::string::npos);
    EXPECT_EQ(Run_DrawEventEnabled, 1);
    EXPECT_EQ(GameQuitting, 0);
}

// Pixels on the offscreen device.
constexpr int kSize = 24;

struct PixelFixture : ::testing::Test {
    OffscreenDevice screen;
    LogCapture log;
    BuiltinCaller call;

    void SetUp() override {
        // Starts the 24 x 24 offscreen target; the image tests below compare against it.
        screen.Start("primitives", kSize, kSize);
        if (IsSkipped() || HasFatalFailure())
            return;
        Draw_InitCirclePrecision();
        Graphics_SetDrawAlpha(1);
        Draw_SetColour(0x0000FF);
    }
    void TearDown() override {
        screen.Stop();
        Draw_InitCirclePrecision();
        Draw_SetColour(0);
    }
    static std::vector<uint32_t> Target() {
        Graphics_BatchFlush();
        return Fixture_ReadTarget(kSize, kSize);
    }
    // The covered pixels as rows of '#' and '.', for exact checks that read as pictures.
    static std::vector<std::string> Covered(const std::vector<uint32_t> &argb, int rows, int columns) {
        std::vector<std::string> out;
        for (int y = 0; y < rows; y++) {
            std::string row;
            for (int x = 0; x < columns; x++)
                row += argb[y * kSize + x] == 0xFF000000u ? '.' : '#';
            out.push_back(row);
        }
        return out;
    }
};

using Primitive_Pixels = PixelFixture;

// The offset of 1 puts edges on pixel boundaries, and the device takes the pixel above and to
// the left of each: a line from (0, 0) to (10, 0) fills row 0 from x 1 to 10, an outline from
// (0, 0) to (5, 4) runs over pixels 0 to 5 and 0 to 4, a filled one covers 0 to 10 of (0, 0, 10, 10).
TEST_F(Primitive_Pixels, LinesAndRectanglesCoverExactPixels) {
    Draw_Clear(0xFF000000);
    call("draw_line", {0, 0, 10, 0});
    std::vector<uint32_t> target = Target();
    EXPECT_EQ(Covered(target, 2, 12), (std::vector<std::string>{".##########.", "............"}));
    EXPECT_EQ(target[1], 0xFFFF0000u);

    Draw_Clear(0xFF000000);
    call("draw_rectangle", {0, 0, 10, 10, 0});
    target = Target();
    // The filled rectangle covers 0 to 10 inclusive on both axes, 11 pixels each way.
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 12; x++)
            EXPECT_EQ(target[y * kSize + x], x <= 10 && y <= 10 ? 0xFFFF0000u : 0xFF000000u)
                << x << ", " << y;

    Draw_Clear(0xFF000000);
    call("draw_rectangle", {0, 0, 5, 4, 1});
    // The point at (8, 8) lands on pixel (8, 8): the offset of 1 and the above-left rule cancel.
    call("draw_point", {8, 8});
    target = Target();
    EXPECT_EQ(
        Covered(target, 10, 10),
        (std::vector<std::string>{"######....", "#....#....", "#....#....", "#....#....", "######....",
                                  "..........", "..........", "..........", "........#.", ".........."}));
}

TEST_F(Primitive_Pixels, ClearsWithFullOrGivenAlpha) {
    call("draw_clear", {0x00FF00});
    EXPECT_EQ(Graphics_GetPixel(3, 3), 0xFF00FF00u);
    // Alpha 0.5 is stored as 0x7F, as the drawing alpha is.
    call("draw_clear_alpha", {0xFF0000, 0.5});
    EXPECT_EQ(Graphics_GetPixel(3, 3), 0x7FFF0000u);
}

// One committed image per kind of shape, all drawn in red on black through the builtins.
TEST_F(Primitive_Pixels, EachShapeMatchesItsImage) {
    struct Case {
        const char *name;
        std::function<void(BuiltinCaller &)> draw;
    } cases[] = {
        {"primitive_lines",
         [](BuiltinCaller &c) {
             c("draw_line", {2, 2, 20, 9});
             c("draw_line_colour", {2, 20, 20, 12, 0x00FF00, 0xFF0000});
             c("draw_point_colour", {12, 2, 0xFFFFFF});
         }},
        {"primitive_line_width",
         [](BuiltinCaller &c) {
             c("draw_line_width", {3, 3, 19, 17, 4});
         }},
        {"primitive_rectangles",
         [](BuiltinCaller &c) {
             c("draw_rectangle", {2, 2, 9, 9, 0});
             c("draw_rectangle", {12, 2, 20, 9, 1});
             c("draw_rectangle_colour", {2, 12, 20, 20, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0});
         }},
        {"primitive_roundrect",
         [](BuiltinCaller &c) {
             c("draw_roundrect", {1, 1, 21, 10, 0});
             c("draw_roundrect_colour", {1, 12, 21, 21, 0xFFFFFF, 0x0000FF, 1});
         }},
        {"primitive_triangles",
         [](BuiltinCaller &c) {
             c("draw_triangle", {2, 2, 20, 2, 2, 10, 0});
             c("draw_triangle_colour", {2, 20, 20, 12, 20, 20, 0x0000FF, 0x00FF00, 0xFF0000, 1});
         }},
        {"primitive_circles",
         [](BuiltinCaller &c) {
             c("draw_circle", {6, 6, 5, 0});
             c("draw_circle_colour", {17, 6, 5, 0xFFFFFF, 0x0000FF, 1});
             c("draw_ellipse", {2, 13, 21, 21, 0});
         }},
        {"primitive_arrow",
         [](BuiltinCaller &c) {
             c("draw_arrow", {2, 12, 21, 4, 8});
         }},
        {"primitive_button",
         [](BuiltinCaller &c) {
             c("draw_button", {1, 1, 22, 10, 1});
             c("draw_button", {1, 13, 22, 22, 0});
         }},
        {"primitive_healthbar",
         [](BuiltinCaller &c) {
             c("draw_healthbar", {1, 1, 22, 6, 75, 0x404040, 0x0000FF, 0x00FF00, 0, 1, 1});
             c("draw_healthbar", {1, 9, 22, 14, 30, 0x404040, 0x0000FF, 0x00FF00, 1, 1, 0});
             c("draw_healthbar", {1, 17, 10, 22, 60, 0, 0x0000FF, 0x00FF00, 3, 0, 1});
         }},
        {"primitive_list",
         [](BuiltinCaller &c) {
             c("draw_primitive_begin", {5});
             c("draw_vertex_colour", {2, 2, 0x0000FF, 1});
             c("draw_vertex_colour", {21, 2, 0x00FF00, 1});
             c("draw_vertex_colour", {2, 21, 0xFF0000, 1});
             c("draw_vertex_colour", {21, 21, 0xFFFFFF, 0.5});
             c("draw_primitive_end");
         }},
    };
    // Each case clears to opaque black first, so only its own shapes differ from the background,
    // and it must report no error.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Draw_Clear(0xFF000000);
        k.draw(call);
        EXPECT_EQ(call.reported, "");
        Fixture_ExpectImage(k.name, kSize, kSize, Target());
    }
}

} // namespace
