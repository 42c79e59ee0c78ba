// The primitive batcher, the matrices and the clear on the recording device.
#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Host/Host_DeviceRecorder.h"
#include "ImageFixtures.h"
#include "RecordingDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Receives the code passed to the platform's exitProcess hook, so a test can check a fatal exit
// without the test process ending.
int g_exitCode = 0;

// Each test gets a started recording device and two textures with host ids 7 and 8. The call log
// is cleared after start-up, so the expectations see only the calls the test itself causes.
struct Fixture : ::testing::Test {
    RecordingDevice device;
    LogCapture log;
    NativeTexture page, other;

    void SetUp() override {
        // The exit hook is replaced before the device starts, so a failure during Start is also
        // caught in g_exitCode.
        Graphics_Platform().exitProcess = [](int code) { g_exitCode = code; };
        g_exitCode = 0;
        device.Start(false);
        // A fatal failure inside Start leaves no usable device, so the textures and call log are
        // not set up.
        if (HasFatalFailure())
            return;
        page.texture = HostTexture{7};
        other.texture = HostTexture{8};
        RecordingDevice::current->ClearCalls();
    }
    void TearDown() override { device.Stop(); }
    CRecordingDevice &D() { return *RecordingDevice::current; }
    // Gives the numeric id of the batcher's current vertex buffer in the form it takes inside
    // recorded call texts, such as the first argument of SetStreamSource.
    static std::string BufferId() {
        return std::to_string(static_cast<uint32_t>(Graphics_BatcherState().buffer->buffer));
    }
    // Allocates six vertices of primitive type 4 with a 24-byte stride and zeroes all 6 * 24 = 144
    // bytes. The ASSERT returns only from this helper, not from the calling test.
    static void Quad(const NativeTexture *texture) {
        void *v = Graphics_AllocVerts(4, texture, 24, 6);
        ASSERT_NE(v, nullptr);
        std::memset(v, 0, 6 * 24);
    }
};

using Graphics_AllocVerts_Test = Fixture;

// Each case makes two six-vertex allocations on the same page and runs its between step in the
// middle. Two type 4 allocations merge into one draw of 12 vertices, or 4 primitives, unless the
// blend mode or texture changes. Type 5 strips never merge: six strip vertices give 4 primitives
// each, so there are two draws.
TEST_F(Graphics_AllocVerts_Test, BatchesWhileNothingChanges) {
    struct Case {
        const char *name;
        void (*between)(const NativeTexture *page, const NativeTexture *other);
        uint32_t type;
        std::vector<std::string> draws;
    } cases[] = {
        {"same page", [](const NativeTexture *, const NativeTexture *) {}, 4, {"DrawPrimitive(4, 0, 4)"}},
        {"blend change",
         [](const NativeTexture *, const NativeTexture *) { Draw_SetBlendMode(1); },
         4,
         {"DrawPrimitive(4, 0, 2)", "DrawPrimitive(4, 0, 2)"}},
        {"other texture",
         [](const NativeTexture *, const NativeTexture *o) { Quad(o); },
         4,
         {"DrawPrimitive(4, 0, 2)", "DrawPrimitive(4, 0, 2)", "DrawPrimitive(4, 0, 2)"}},
        {"strips",
         [](const NativeTexture *, const NativeTexture *) {},
         5,
         {"DrawPrimitive(5, 0, 4)", "DrawPrimitive(5, 0, 4)"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        D().ClearCalls();
        // Blend mode 0 and a flush give every case an empty batch in the same state, whatever the
        // previous case left behind.
        Draw_SetBlendMode(0);
        Graphics_BatchFlush();
        ASSERT_NE(Graphics_AllocVerts(k.type, &page, 24, 6), nullptr);
        k.between(&page, &other);
        ASSERT_NE(Graphics_AllocVerts(k.type, &page, 24, 6), nullptr);
        Graphics_BatchFlush();
        EXPECT_EQ(D().Texts("DrawPrimitive"), k.draws) << D().Log();
        // Ends the frame's buffer use so the next case starts from a fresh frame.
        Graphics_EndFrameBuffers();
    }
}

// The second quad uses another texture, so it opens a second batch in the same buffer at byte 6 *
// 24 = 144. Returning 3 of its 6 vertices leaves 3, which is one triangle.
TEST_F(Graphics_AllocVerts_Test, BatchesStartWhereTheLastEndedInOneBuffer) {
    Quad(&page);
    Quad(&other);
    Graphics_ReturnVerts(3);
    Graphics_BatchFlush();
    // One buffer, the second batch 6 vertices in, and the returned vertices are not drawn.
    EXPECT_EQ(D().Count("CreateVertexBuffer"), 1u);
    std::string b = BufferId();
    EXPECT_EQ(D().Texts("SetStreamSource"),
              (std::vector<std::string>{"SetStreamSource(0, " + b + ", 0, 24)",
                                        "SetStreamSource(0, " + b + ", 144, 24)"}))
        << D().Log();
    EXPECT_EQ(D().Texts("DrawPrimitive").back(), "DrawPrimitive(4, 0, 1)");
    // The buffer is 393216 bytes, 16384 vertices of 24 bytes. The first lock covers all of it, and
    // the second starts at 144 and covers the remaining 393216 - 144 = 393072 bytes, with a
    // different flag value.
    EXPECT_EQ(D().Texts("LockVertexBuffer"),
              (std::vector<std::string>{"LockVertexBuffer(" + b + ", 0, 393216, 8192)",
                                        "LockVertexBuffer(" + b + ", 144, 393072, 4096)"}));
    EXPECT_EQ(D().Texts("SetTexture"), (std::vector<std::string>{"SetTexture(0, 7)", "SetTexture(0, 8)"}));
    EXPECT_EQ(Graphics_BatcherState().batches, 2u);
}

// The third argument selects the layout. A buffer normally holds 16384 vertices: 589824 bytes for
// the 36 request and 393216 for 0x142. Because 16384 * 16 = 262144 is below 20001 * 16 = 320016,
// the first request gets a buffer of exactly 320016 bytes.
TEST_F(Graphics_AllocVerts_Test, OversizeRequestsGetTheirOwnBufferAndLayoutsTheirFormat) {
    ASSERT_NE(Graphics_AllocVerts(4, nullptr, 16, 20001), nullptr);
    ASSERT_NE(Graphics_AllocVerts(4, nullptr, 36, 3), nullptr);
    ASSERT_NE(Graphics_AllocVerts(1, nullptr, 0x142, 1), nullptr);
    EXPECT_EQ(D().Texts("CreateVertexBuffer"),
              (std::vector<std::string>{"CreateVertexBuffer(320016, 512, 66, 2)",
                                        "CreateVertexBuffer(589824, 512, 338, 2)",
                                        "CreateVertexBuffer(393216, 512, 322, 2)"}));
    // The recorded last format is checked after the third request.
    EXPECT_EQ(Graphics_BatcherState().lastFVF, 0x152u);
}

// A buffer drawn from in one frame is not reused until three frames later. Five frames therefore
// create four buffers, and the fifth frame locks the first one again with the same arguments as a
// fresh buffer.
TEST_F(Graphics_AllocVerts_Test, UsedBuffersWaitThreeFrames) {
    // Frames 10 to 13 each need a new buffer; frame 14 takes the first again.
    std::string first;
    for (int frame = 0; frame < 5; frame++) {
        Quad(&page);
        if (frame == 0)
            first = BufferId();
        Graphics_BatchFlush();
        Graphics_EndFrameBuffers();
    }
    EXPECT_EQ(D().Count("CreateVertexBuffer"), 4u);
    EXPECT_EQ(D().Texts("LockVertexBuffer").back(), "LockVertexBuffer(" + first + ", 0, 393216, 8192)");
    // Five calls to EndFrameBuffers move the frame counter from 10 to 15.
    EXPECT_EQ(Graphics_BatcherState().frame, 15);
}

// A failed lock makes the allocation return null and leaves nothing queued, so the flush draws
// nothing.
TEST_F(Graphics_AllocVerts_Test, FailuresAreReported) {
    D().FailNext("LockVertexBuffer", DeviceResult::InvalidCall);
    EXPECT_EQ(Graphics_AllocVerts(4, &page, 24, 6), nullptr);
    Graphics_BatchFlush();
    EXPECT_EQ(D().Count("DrawPrimitive"), 0u);

    // Two creation failures are queued for an oversize request of 16 * 30000 bytes. That path ends
    // in exitProcess(-1), which the fixture's hook records.
    D().FailNext("CreateVertexBuffer", DeviceResult::OutOfVideoMemory);
    D().FailNext("CreateVertexBuffer", DeviceResult::OutOfVideoMemory);
    Graphics_AllocVerts(4, &page, 16, 30000);
    EXPECT_EQ(g_exitCode, -1);
}

// Three vertices of the 0x142 layout make a 72-byte caller-owned buffer. An update of 1000 bytes
// locks only those 72 bytes.
TEST_F(Graphics_AllocVerts_Test, CallerOwnedBuffers) {
    VertexBufferRecord record;
    ASSERT_TRUE(VertexBuffer_Init(&record, 0x142, 3, 0));
    float data[18] = {};
    VertexBuffer_Update(&record, data, 1000); // cut at the buffer's size
    // Three vertices of type 4 draw one triangle. The zero-count call that follows issues no
    // DrawPrimitive at all.
    Graphics_DrawVertexBuffer(4, 3, 0, &page, &record);
    Graphics_DrawVertexBuffer(4, 0, 0, &page, &record);
    EXPECT_EQ(
        D().Texts("LockVertexBuffer"),
        (std::vector<std::string>{"LockVertexBuffer(" + std::to_string(static_cast<uint32_t>(record.buffer)) +
                                  ", 0, 72, 0)"}));
    EXPECT_EQ(D().Texts("DrawPrimitive"), (std::vector<std::string>{"DrawPrimitive(4, 0, 1)"}));
    VertexBuffer_Release(&record);
    // Release clears the record's handle back to None.
    EXPECT_EQ(record.buffer, HostVertexBuffer::None);
}

using Graphics_Matrices_Test = Fixture;

// The stack holds 51 entries, so the 52nd push fails. Top restores the pushed translation (1, 2,
// 3) over the identity, and the origin maps to a coordinate sum of 6.
TEST_F(Graphics_Matrices_Test, TransformStackHolds51) {
    Transform_SetTranslation(1, 2, 3);
    for (int i = 0; i < 51; i++)
        EXPECT_TRUE(TransformStack_Push()) << i;
    EXPECT_FALSE(TransformStack_Push());
    Transform_SetIdentity();
    EXPECT_TRUE(TransformStack_Top());
    float x = 0, y = 0, z = 0;
    Transform_Vertex(x, y, z);
    EXPECT_EQ(x + y + z, 6.0f);
    EXPECT_TRUE(TransformStack_Discard());
    // After Clear, Pop, Top and Discard all report failure on the empty stack.
    TransformStack_Clear();
    EXPECT_TRUE(TransformStack_Empty());
    EXPECT_FALSE(TransformStack_Pop());
    EXPECT_FALSE(TransformStack_Top());
    EXPECT_FALSE(TransformStack_Discard());
}

// (1, 0, 0) is first translated by the world to (11, 0, 0) and then turned by the added rotation
// to (0, -11). This shows the added transform applies after the world transform.
TEST_F(Graphics_Matrices_Test, AddedTransformsApplyAfterTheWorld) {
    Transform_SetTranslation(10, 0, 0);
    Transform_AddRotationZ(90);
    float x = 1, y = 0, z = 0;
    Transform_Vertex(x, y, z);
    EXPECT_NEAR(x, 0, 1e-5);
    EXPECT_NEAR(y, -11, 1e-5);
    // SetRotationAxis replaces the world matrix rather than adding to it. The axis (0, 0, 2) is
    // not of unit length, yet it still maps (1, 0, 0) to (0, -1).
    Transform_SetRotationAxis(0, 0, 2, 90); // negated angle: the same turn as rotation z
    x = 1, y = 0, z = 0;
    Transform_Vertex(x, y, z);
    EXPECT_NEAR(x, 0, 1e-5);
    EXPECT_NEAR(y, -1, 1e-5);
    std::vector<std::string> kinds = D().Texts("SetTransform");
    EXPECT_EQ(kinds.back(), "SetTransform(256)");
}

TEST_F(Graphics_Matrices_Test, ViewProjectionMapsTheRoomOntoTheViewport) {
    Graphics_SetViewPort(0, 0, 640, 480);
    Graphics_SetViewProjection(0, 0, 640, 480, 0);
    // Matrix 4 is the combined matrix. The lambda takes the w term from its fourth column and
    // divides it out.
    const Matrix &all = Graphics_Matrices()[4];
    auto project = [&](float x, float y, float &ox, float &oy) {
        float w = x * all.m[3] + y * all.m[7] + all.m[15];
        ox = (x * all.m[0] + y * all.m[4] + all.m[12]) / w;
        oy = (x * all.m[1] + y * all.m[5] + all.m[13]) / w;
    };
    float x, y;
    // The room's corners land half a pixel outside the clip square (1/640 and 1/480 in clip
    // units), and room y grows downward while clip y grows upward.
    project(0, 0, x, y);
    EXPECT_NEAR(x, -1 - 1.0f / 640, 1e-5);
    EXPECT_NEAR(y, 1 + 1.0f / 480, 1e-5);
    project(640, 480, x, y);
    EXPECT_NEAR(x, 1 - 1.0f / 640, 1e-5);
    EXPECT_NEAR(y, -1 + 1.0f / 480, 1e-5);
    EXPECT_EQ(Graphics_PixelOffsetX(), 1.0f);
}

TEST_F(Graphics_Matrices_Test, ThreeDModeAndDepth) {
    // Depth set outside 3D mode reads back as 0. Inside 3D mode the value is clamped to ±16000.
    Graphics_SetDepth(20000);
    EXPECT_EQ(Graphics_GetDepth(), 0.0f);
    EXPECT_TRUE(Graphics_Set3DMode(true));
    EXPECT_TRUE(Draw_GetPerspective());
    EXPECT_EQ(g_RenderStates.Wanted(1), 1u);
    Graphics_SetDepth(20000);
    EXPECT_EQ(Graphics_GetDepth(), 16000.0f);
    Graphics_SetDepth(-20000);
    EXPECT_EQ(Graphics_GetDepth(), -16000.0f);
    Graphics_SetViewPort(0, 0, 640, 480);
    Graphics_SetViewProjection(0, 0, 640, 480, 0);
    // A 1 in m[11] marks the perspective projection, and 0 marks orthographic.
    EXPECT_EQ(Graphics_Matrices()[Matrix_Projection].m[11], 1.0f); // perspective
    Graphics_ClearDepth3D();
    EXPECT_EQ(D().Texts("Clear").back(), "Clear(6, 0, 1, 0)");
    EXPECT_TRUE(Graphics_Set3DMode(false));
    EXPECT_EQ(g_RenderStates.Wanted(1), 0u);
    Graphics_SetViewProjection(0, 0, 640, 480, 0);
    EXPECT_EQ(Graphics_Matrices()[Matrix_Projection].m[11], 0.0f);
    // Only the explicit script projection calls change the ortho flag.
    Graphics_SetProjectionPerspective(0, 0, 640, 480, 0);
    EXPECT_FALSE(Graphics_ScriptProjectionOrtho());
    Graphics_SetProjectionOrtho(0, 0, 640, 480, 0);
    EXPECT_TRUE(Graphics_ScriptProjectionOrtho());
}

using Graphics_Clear_Test = Fixture;

// A last argument of 0 reaches the device not at all, not even as a flush. With 1, the open quad
// is drawn first, and the script colour 0x00FF0000 (0xBBGGRR) is sent as 255.
TEST_F(Graphics_Clear_Test, DeviceClear) {
    Quad(&page);
    D().ClearCalls();
    Graphics_Clear(0x00FF0000, 0.5f, 3, 0);
    EXPECT_TRUE(D().Calls().empty()) << D().Log();
    Graphics_Clear(0x00FF0000, 0.5f, 3, 1);
    EXPECT_EQ(D().Count("DrawPrimitive"), 1u); // the open batch first
    EXPECT_EQ(D().Texts("Clear"), (std::vector<std::string>{"Clear(1, 255, 1, 0)"}));
}

// With manual clear on, Clear draws a four-vertex strip (two primitives) instead of calling the
// device Clear. Afterwards it must leave the wanted render states, the projection and the
// half-pixel setting as they were.
TEST_F(Graphics_Clear_Test, ManualClearDrawsAStripAndKeepsTheCache) {
    Display_State().manualClear[0] = Display_State().manualClear[1] = true;
    Draw_SetBlendMode(1);
    Draw_SetAlphaTest(true);
    Graphics_SetViewPort(0, 0, 640, 480);
    Graphics_SetViewProjection(0, 0, 640, 480, 0);
    Matrix before = Graphics_Matrices()[Matrix_Projection];
    uint32_t wanted[RenderStateCache::kRenderStates];
    for (uint32_t i = 0; i < RenderStateCache::kRenderStates; i++)
        wanted[i] = g_RenderStates.Wanted(i);
    D().ClearCalls();
    Graphics_Clear(0xFF0000FF, 0.25f, 0, 1);
    EXPECT_EQ(D().Count("Clear"), 0u);
    ASSERT_EQ(D().Texts("DrawPrimitive"), (std::vector<std::string>{"DrawPrimitive(5, 0, 2)"})) << D().Log();
    const RecordedCall *draw = nullptr;
    for (const RecordedCall &c : D().Calls())
        if (c.name == "DrawPrimitive")
            draw = &c;
    // 64 bytes are four vertices of 16 bytes. The first vertex holds z at byte 8 and its colour at
    // byte 12, converted from 0xBBGGRR script order.
    ASSERT_EQ(draw->data.size(), 64u);
    float z;
    uint32_t colour;
    std::memcpy(&z, &draw->data[8], 4);
    std::memcpy(&colour, &draw->data[12], 4);
    EXPECT_EQ(z, 0.25f);
    EXPECT_EQ(colour, 0xFFFF0000u);
    // Depth compare "always" while the strip is drawn, the script's again afterwards.
    std::string text = D().Log();
    size_t always = text.find("SetRenderState(23, 8)"), strip = text.find("DrawPrimitive(5");
    EXPECT_LT(always, strip) << text;
    EXPECT_NE(text.find("SetRenderState(23, 4)", strip), std::string::npos) << text;
    for (uint32_t i = 0; i < RenderStateCache::kRenderStates; i++)
        EXPECT_EQ(g_RenderStates.Wanted(i), wanted[i]) << i;
    EXPECT_EQ(std::memcmp(&before, &Graphics_Matrices()[Matrix_Projection], sizeof before), 0);
    EXPECT_TRUE(Graphics_HalfPixel());
}

TEST_F(Graphics_Clear_Test, FrameTimerCountsWholeSeconds) {
    // now is static so that the counter lambda needs no capture. The counter runs in nanoseconds,
    // so 400000000 is 0.4 s.
    static int64_t now = 0;
    auto savedCounter = Graphics_TimerCounter;
    Graphics_TimerCounter = [] { return now; };
    now = 5;
    Graphics_InitFrameStats();
    // The first three ticks fall at 0.4, 0.8 and 1.2 s. The third tick passes a whole second and
    // stores 3 as the last second's frames, so the fourth tick begins a new count at 1.
    for (int i = 0; i < 4; i++) {
        now += 400000000; // 0.4 s
        Graphics_TickTimer();
    }
    const FrameTimer &t = Graphics_FrameTimer();
    EXPECT_DOUBLE_EQ(t.seconds, 0.4);
    EXPECT_DOUBLE_EQ(t.milliseconds, 400.0);
    EXPECT_EQ(t.framesLastSecond, 3);
    EXPECT_EQ(t.frames, 1);
    Graphics_TimerCounter = savedCounter;
}

TEST_F(Graphics_Clear_Test, EmbeddedImagesOutsideTheTableGiveNoTexture) {
    // The entry points at bytes 12 to 15 of the table, which are zero and hold no image. Index 1
    // is past the single entry.
    uint32_t table[5] = {1, 4, 12, 0, 0}; // one image of 4 bytes at 12, which is not an image
    Graphics_SetEmbeddedImages(table, sizeof table);
    EXPECT_EQ(Graphics_CreateEmbeddedTexture(1), nullptr);
    EXPECT_EQ(Graphics_CreateEmbeddedTexture(0), nullptr);
    // An image of 100 bytes at offset 8 runs past the end of a 12-byte table.
    uint32_t broken[3] = {1, 100, 8}; // runs past the end
    Graphics_SetEmbeddedImages(broken, sizeof broken);
    EXPECT_EQ(Graphics_CreateEmbeddedTexture(0), nullptr);
    // Clearing the table keeps the test's data out of later tests.
    Graphics_SetEmbeddedImages(nullptr, 0);
}

} // namespace
