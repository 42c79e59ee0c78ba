// Script vertex buffers: the checked element writers and their write rule, begin/end, growth,
// the buffer table, submitting through the batcher and freezing, on the recording device.
#include "Files/Graphics/Graphics_VertexBuilder.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Host/Host_DeviceRecorder.h"
#include "Platform/MemoryManager.h"
#include "function/FunctionCall.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using test::Arg;

// Each test swaps in a recording device for the global one and sets up the vertex formats. The
// builtins are registered only when their names are not yet known, so they are registered once
// however many tests run.
struct VertexBuilderTest : ::testing::Test {
    CRecordingDevice device;
    IHostDevice *savedDevice = g_GraphicsDevice;
    std::string reported; // the runtime error of the last call, "" for none

    void SetUp() override {
        int id;
        if (!Function_FindId("vertex_format_begin", &id))
            VertexFormat_RegisterBuiltins();
        if (!Function_FindId("vertex_create_buffer", &id))
            Vertex_RegisterBuiltins();
        g_GraphicsDevice = &device;
        VertexFormat_Init();
        // Error_ShowErrors stays off during the test and is set back to 1 in TearDown.
        Error_ShowErrors = 0;
    }
    void TearDown() override {
        // The checked writers are bound back first, since one test binds the unchecked ones with
        // 0. Then buffers, batcher and formats are shut down and the saved device is restored.
        Vertex_BindFastBuiltins(1);
        Vertex_Shutdown();
        Graphics_BatcherRelease();
        VertexFormat_Shutdown();
        g_GraphicsDevice = savedDevice;
        // The last error text is freed and cleared so that no message carries over into the next
        // test's report.
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
        Error_ShowErrors = 1;
        GameQuitting = 0;
    }
    // Returns the call's real result, which is how buffer and format ids are obtained. reported
    // reflects only this call, so a check sees only the last call's error.
    double Call(const char *name, std::vector<Arg> args = {}) {
        GameQuitting = 0; // builder errors are fatal; the next call must still report
        return test::CallReporting(name, args, reported).real;
    }
    // Matches by substring, so a message that carries a prefix or extra text still counts.
    bool Reported(const std::string &message) const { return reported.find(message) != std::string::npos; }
    // A format of the named adders, ended; its id.
    double Format(std::vector<const char *> adders) {
        Call("vertex_format_begin");
        for (const char *add : adders)
            Call(add);
        // The id returned by vertex_format_end is what vertex_begin takes as its format.
        return Call("vertex_format_end");
    }
};

// Reads 4 bytes at any byte offset with memcpy, which needs no alignment of the offset.
float FloatAt(const VertexBufferObject &b, size_t at) {
    float f;
    std::memcpy(&f, b.data.data() + at, 4);
    return f;
}
uint32_t WordAt(const VertexBufferObject &b, size_t at) {
    uint32_t w;
    std::memcpy(&w, b.data.data() + at, 4);
    return w;
}

// The format is a two-float position (8 bytes) then a 4-byte colour, a stride of 12. The first
// colour starts vertex 0; then a second colour is refused, a normal is not in the format, and
// ending mid-vertex is refused. The position completes vertex 0, and argb plus float2 form vertex
// 1, giving 2 vertices and 24 bytes.
TEST_F(VertexBuilderTest, ElementsOfAVertexComeInAnyOrderAndEachOnce) {
    double format = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    double buffer = Call("vertex_create_buffer");
    Call("vertex_begin", {buffer, format});
    Call("vertex_colour", {buffer, 0x0080FF, 0.5}); // script colour BGR → ARGB, alpha 127
    Call("vertex_colour", {buffer, 0, 1});
    EXPECT_TRUE(Reported("VERTEX BUILDER: element already written, must write the whole vertex first"))
        << reported;
    Call("vertex_normal", {buffer, 0, 0, 1});
    EXPECT_TRUE(Reported("VERTEX BUILDER: Vertex format does not contain selected type.")) << reported;
    Call("vertex_end", {buffer});
    EXPECT_TRUE(Reported("vertex_end: Must finish writing vertex before end.")) << reported;
    Call("vertex_position", {buffer, 1.5, -2});
    // 4294967295 is 0xFFFFFFFF, which is stored unchanged at offset 20.
    Call("vertex_argb", {buffer, 4294967295.0});
    Call("vertex_float2", {buffer, 3, 4}); // the first two-float element, whatever its usage
    Call("vertex_end", {buffer});
    ASSERT_EQ(reported, "");

    const VertexBufferObject &b = *VertexBuffer_Get(int32_t(buffer));
    EXPECT_EQ(b.vertexCount, 2);
    EXPECT_EQ(b.writeOffset, 24u);
    EXPECT_EQ(FloatAt(b, 0), 1.5f);
    EXPECT_EQ(FloatAt(b, 4), -2.f);
    // BGR 0x0080FF is red FF, green 80, blue 00. Alpha 0.5 * 255 = 127.5 truncates to 0x7F, giving
    // 0x7FFF8000.
    EXPECT_EQ(WordAt(b, 8), 0x7FFF8000u);
    EXPECT_EQ(FloatAt(b, 12), 3.f);
    EXPECT_EQ(FloatAt(b, 16), 4.f);
    EXPECT_EQ(WordAt(b, 20), 0xFFFFFFFFu);
}

// Two texcoords of 8 bytes each sit at offsets 0 and 8, then the custom element at 16, a stride of
// 20. The second vertex_texcoord fills the second texcoord rather than starting a new vertex, so
// one vertex is counted.
TEST_F(VertexBuilderTest, RepeatedUsagesFillInFormatOrderAndBytesKeepLowBits) {
    Call("vertex_format_begin");
    Call("vertex_format_add_textcoord");
    Call("vertex_format_add_textcoord");
    Call("vertex_format_add_custom", {6, 5});
    double format = Call("vertex_format_end");
    double buffer = Call("vertex_create_buffer");
    Call("vertex_begin", {buffer, format});
    Call("vertex_texcoord", {buffer, 1, 2});
    Call("vertex_ubyte4", {buffer, 257, -1, 2.9, 0});
    Call("vertex_texcoord", {buffer, 3, 4});
    ASSERT_EQ(reported, "");
    const VertexBufferObject &b = *VertexBuffer_Get(int32_t(buffer));
    EXPECT_EQ(b.vertexCount, 1);
    EXPECT_EQ(FloatAt(b, 8), 3.f);
    // The ubyte4 values keep their low 8 bits after truncation: 257 gives 0x01, -1 gives 0xFF, 2.9
    // gives 2 and 0 gives 0. They are stored as bytes 01 FF 02 00 and read little-endian as
    // 0x0002FF01.
    EXPECT_EQ(WordAt(b, 16), 0x0002FF01u);
}

// Stride 36 is 12 + 12 + 4 + 8. A requested 10 bytes gives the 256-byte least buffer. Seven
// vertices take 252 bytes and fit, but the eighth needs 288, so the buffer grows by half its size
// plus one stride, to 256 + 128 + 36 = 420.
TEST_F(VertexBuilderTest, BufferGrowsByHalfPlusAStride) {
    double format = Format({"vertex_format_add_position_3d", "vertex_format_add_normal",
                            "vertex_format_add_colour", "vertex_format_add_textcoord"}); // stride 36
    double buffer = Call("vertex_create_buffer_ext", {10});
    const VertexBufferObject &b = *VertexBuffer_Get(int32_t(buffer));
    EXPECT_EQ(b.data.size(), 256u);
    Call("vertex_begin", {buffer, format});
    for (int i = 0; i < 8; i++) {
        Call("vertex_position_3d", {buffer, i, 0, 0});
        Call("vertex_normal", {buffer, 0, 0, 1});
        Call("vertex_colour", {buffer, 0xFFFFFF, 1});
        Call("vertex_texcoord", {buffer, 0, 0});
        EXPECT_EQ(b.data.size(), i < 7 ? 256u : 256u + 128u + 36u) << i;
    }
    EXPECT_EQ(b.vertexCount, 8);
    // Vertex 7 begins 7 * 36 = 252 bytes in, and its first float is the x it was given.
    EXPECT_EQ(FloatAt(b, 7 * 36), 7.f);
}

// Deleting returns -1 without an error. The freed slot a is handed out next, and only then does
// numbering continue after b.
TEST_F(VertexBuilderTest, DeletedSlotIsReusedFirst) {
    double a = Call("vertex_create_buffer");
    double b = Call("vertex_create_buffer");
    EXPECT_EQ(Call("vertex_delete_buffer", {a}), -1);
    EXPECT_EQ(reported, "");
    EXPECT_EQ(Call("vertex_create_buffer"), a);
    EXPECT_EQ(Call("vertex_create_buffer"), b + 1);
    for (int i = 0; i < 40; i++) // past the first 32 slots
        Call("vertex_create_buffer");
    EXPECT_NE(VertexBuffer_Get(42), nullptr);
    Call("vertex_delete_buffer", {a});
    // The second delete of the same id is refused and reported.
    Call("vertex_delete_buffer", {a});
    EXPECT_TRUE(Reported("vertex_delete_buffer: Invalid vertex buffer specified")) << reported;
}

// Every refused call reports its message (a fatal runtime error) and changes nothing.
TEST_F(VertexBuilderTest, MisuseIsReported) {
    double format = Format({"vertex_format_add_position"});
    double idle = Call("vertex_create_buffer");
    struct Case {
        const char *name;
        std::vector<Arg> args;
        const char *message;
    };
    // Messages are matched as substrings, so each is the exact text the builtin reports, including
    // prefixes that name another builtin. idle was created but never begun, so writing, submitting
    // and freezing it fail their state checks.
    const Case cases[] = {
        {"vertex_create_buffer", {1}, "vertex_create_buffer: Illegal argument count"},
        {"vertex_create_buffer_ext", {"1"}, "vertex_create_buffer: Illegal argument type"},
        {"vertex_delete_buffer", {"0"}, "vertex_delete_buffer: Illegal argument type"},
        {"vertex_position", {idle, 1}, "VERTEX BUILDER: Illegal argument count"},
        {"vertex_position", {idle, 1, "2"}, "VERTEX BUILDER: Illegal argument type"},
        {"vertex_position", {99, 1, 2}, "VERTEX BUILDER: Illegal vertex buffer specified."},
        {"vertex_position", {idle, 1, 2}, "VERTEX BUILDER: Must use vertex_begin() before writing to buffer"},
        {"vertex_begin", {idle}, "vertex_begin: Illegal argument count"},
        {"vertex_begin", {idle, "f"}, "vertex_begin: Illegal argument type"},
        {"vertex_begin", {-1, format}, "vertex_begin: Illegal vertex buffer specified."},
        {"vertex_begin", {idle, 0}, "vertex_create_buffer: Illegal vertex format specified"},
        {"vertex_end", {}, "vertex_end: Illegal argument count"},
        {"vertex_end", {5}, "vertex_end: Illegal vertex buffer specified."},
        {"vertex_submit", {idle, 4}, "vertex_submit: Illegal argument count"},
        {"vertex_submit", {idle, 4, "t"}, "vertex_submit: Illegal argument type"},
        {"vertex_submit", {7, 4, -1}, "vertex_submit: Illegal vertex buffer specified."},
        {"vertex_submit", {idle, 4, -1}, "vertex_submit: Must finish with vertex_end() before submitting."},
        {"vertex_freeze", {}, "vertex_freeze: Illegal argument count"},
        {"vertex_freeze", {7}, "vertex_freeze: Illegal vertex buffer specified."},
        {"vertex_freeze", {idle}, "vertex_freeze: must end the vertex builder first"}, // never begun
    };
    for (const Case &c : cases) {
        Call(c.name, c.args);
        EXPECT_TRUE(Reported(c.message)) << c.message << " / " << reported;
    }

    double buffer = Call("vertex_create_buffer");
    Call("vertex_begin", {buffer, format});
    Call("vertex_position", {buffer, 1, 2});
    // Freezing while a vertex is still being written is refused.
    Call("vertex_freeze", {buffer});
    EXPECT_TRUE(Reported("vertex_freeze: must end the vertex builder first")) << reported;
    Call("vertex_end", {buffer});
    // Types 0 and 6 are refused, while submissions elsewhere succeed with types 1 and 4.
    for (int type : {0, 6}) {
        Call("vertex_submit", {buffer, type, -1});
        EXPECT_TRUE(Reported("vertex_submit: Primitive type error.")) << type;
    }
    // Begun again, the old contents no longer match what is being written: nothing is drawn
    // until the new list is ended.
    double wide = Format({"vertex_format_add_position_3d", "vertex_format_add_normal"});
    Call("vertex_begin", {buffer, wide});
    Call("vertex_position_3d", {buffer, 1, 2, 3});
    Call("vertex_normal", {buffer, 0, 0, 1});
    Call("vertex_submit", {buffer, 1, -1});
    EXPECT_TRUE(Reported("vertex_submit: Must finish with vertex_end() before submitting.")) << reported;
    // Neither the refused submits nor anything earlier has reached the device as a draw.
    EXPECT_EQ(device.Count("DrawPrimitive"), 0u);
}

// Three vertices of 12 bytes make 36 in all, and 4278190080 + i is 0xFF000000 + i, opaque with i
// in the low byte. After the flush, exactly one DrawPrimitive is recorded, it is the last call,
// and its data equals the buffer's first 36 bytes.
TEST_F(VertexBuilderTest, SubmitDrawsTheWrittenVerticesThroughTheBatcher) {
    double format = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    double buffer = Call("vertex_create_buffer");
    Call("vertex_begin", {buffer, format});
    for (int i = 0; i < 3; i++) {
        Call("vertex_position", {buffer, i, 10 * i});
        Call("vertex_argb", {buffer, 4278190080.0 + i});
    }
    Call("vertex_end", {buffer});
    Call("vertex_submit", {buffer, 4, -1});
    ASSERT_EQ(reported, "");
    Graphics_BatchFlush();
    const VertexBufferObject &b = *VertexBuffer_Get(int32_t(buffer));
    std::vector<uint8_t> written(b.data.begin(), b.data.begin() + 36);
    ASSERT_EQ(device.Count("DrawPrimitive"), 1u) << device.Log();
    EXPECT_EQ(device.Calls().back().name, "DrawPrimitive");
    bool drawn = false;
    // drawn ends up holding the comparison for the last DrawPrimitive in the log, which the count
    // above makes the only one.
    for (const RecordedCall &call : device.Calls())
        if (call.name == "DrawPrimitive")
            drawn = call.data == written;
    EXPECT_TRUE(drawn) << device.Log();
}

// After freezing, data is empty and a static buffer holds the vertices for drawing. Every builder
// call then treats the buffer as invalid, while deleting it still succeeds.
TEST_F(VertexBuilderTest, FrozenBufferDrawsItsStaticCopyAndRefusesWriting) {
    double format = Format({"vertex_format_add_position"});
    double buffer = Call("vertex_create_buffer");
    Call("vertex_begin", {buffer, format});
    for (int i = 0; i < 3; i++)
        Call("vertex_position", {buffer, i, i});
    Call("vertex_end", {buffer});
    Call("vertex_freeze", {buffer});
    ASSERT_EQ(reported, "");
    const VertexBufferObject &b = *VertexBuffer_Get(int32_t(buffer));
    EXPECT_TRUE(b.frozen);
    EXPECT_TRUE(b.data.empty());
    ASSERT_NE(b.staticBuffer, nullptr);

    Call("vertex_submit", {buffer, 4, -1});
    EXPECT_EQ(reported, "");
    EXPECT_EQ(device.Count("DrawPrimitive"), 1u) << device.Log();
    for (const char *name : {"vertex_begin", "vertex_end", "vertex_freeze"}) {
        // vertex_begin also needs a format, while the other two take only the buffer.
        if (std::string(name) == "vertex_begin")
            Call(name, {buffer, format});
        else
            Call(name, {buffer});
        EXPECT_TRUE(Reported("Illegal vertex buffer specified.")) << name << " / " << reported;
    }
    Call("vertex_delete_buffer", {buffer});
    EXPECT_EQ(reported, "");
}

// The unchecked writers, bound by passing 0, skip every check and report nothing. A missing or
// unbegun buffer is left as it was.
TEST_F(VertexBuilderTest, UncheckedWritersAppendInFormatOrder) {
    double format = Format({"vertex_format_add_position", "vertex_format_add_colour"});
    double buffer = Call("vertex_create_buffer_ext", {-5}); // a negative size gives the least buffer
    const VertexBufferObject &b = *VertexBuffer_Get(int32_t(buffer));
    EXPECT_EQ(b.data.size(), 256u);
    Vertex_BindFastBuiltins(0);
    Call("vertex_position", {99, 1, 2});     // no buffer: nothing happens
    Call("vertex_position", {buffer, 1, 2}); // not begun: nothing happens
    EXPECT_EQ(b.writeOffset, 0u);
    Call("vertex_begin", {buffer, format});
    for (int i = 0; i < 30; i++) { // 360 bytes: grows on the way
        Call("vertex_position", {buffer, i, -i});
        Call("vertex_colour", {buffer, 0x0000FF, 1});
    }
    Call("vertex_float1", {buffer, 7}); // a part vertex
    Call("vertex_end", {buffer});
    EXPECT_EQ(reported, "");
    // 30 vertices of 12 bytes are 360 bytes, and the float1 adds 4 more for 364. A vertex is
    // counted only when complete, so the count stays 30.
    EXPECT_EQ(b.vertexCount, 30);
    EXPECT_EQ(b.writeOffset, 364u);
    EXPECT_GE(b.data.size(), 364u);
    EXPECT_EQ(FloatAt(b, 29 * 12), 29.f);
    // Colour 0x0000FF in BGR is red, so opaque red is 0xFFFF0000.
    EXPECT_EQ(WordAt(b, 29 * 12 + 8), 0xFFFF0000u);

    // Only the finished vertices are drawn, however many bytes were written.
    Call("vertex_submit", {buffer, 1, -1});
    Graphics_BatchFlush();
    size_t drawn = 0;
    for (const RecordedCall &call : device.Calls())
        if (call.name == "DrawPrimitive")
            drawn = call.data.size();
    // The draw covers the 360 bytes of complete vertices and leaves out the 4 trailing bytes.
    EXPECT_EQ(drawn, 360u) << device.Log();

    // With the checked writers bound again, writing to the ended buffer reports the begin rule
    // once more.
    Vertex_BindFastBuiltins(1);
    Call("vertex_position", {buffer, 1, 2});
    EXPECT_TRUE(Reported("VERTEX BUILDER: Must use vertex_begin() before writing to buffer")) << reported;
}

} // namespace
