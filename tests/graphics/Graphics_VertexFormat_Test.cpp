// Script vertex formats: the vertex_format_* builtins, their layouts, ids and declarations.
#include "Files/Graphics/Graphics_VertexFormat.h"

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

// Compares the whole struct byte by byte with DeclEnd(), so every field and any padding must match
// the end marker for this to be true.
bool IsEnd(const VertexElement &element) {
    const VertexElement end = DeclEnd();
    return std::memcmp(&element, &end, sizeof end) == 0;
}

// Each test swaps the global graphics device for a recording device, so the declarations the
// module asks for can be read back from the recorded calls.
struct VertexFormatTest : ::testing::Test {
    CRecordingDevice device;
    // Captured when the fixture is constructed, before SetUp replaces g_GraphicsDevice, so
    // TearDown can put the previous device back.
    IHostDevice *savedDevice = g_GraphicsDevice;
    std::string reported; // the last runtime error of the last call, "" for none

    void SetUp() override {
        int id;
        // Builtin registration is process-wide: after the first test the lookup finds
        // vertex_format_begin, and later tests skip registering it again.
        if (!Function_FindId("vertex_format_begin", &id))
            VertexFormat_RegisterBuiltins();
        // The recorder is installed before VertexFormat_Init, so anything the module sends to the
        // device from then on is recorded.
        g_GraphicsDevice = &device;
        VertexFormat_Init();
        // Runtime errors are collected into reported rather than shown. TearDown turns showing
        // back on.
        Error_ShowErrors = 0;
    }
    void TearDown() override {
        VertexFormat_Shutdown();
        g_GraphicsDevice = savedDevice;
        // The error text is freed and nulled so the next test starts with no leftover message.
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
        Error_ShowErrors = 1;
    }
    // Every builtin tested here must return a real. Refused calls return -1, as the misuse test
    // checks.
    double Call(const char *name, std::vector<Arg> args = {}) {
        ScriptValue result = test::CallReporting(name, args, reported);
        EXPECT_EQ(ScriptValue_Kind(result), kKindReal) << name;
        return result.real;
    }
    // A substring match, so a case can check just a message prefix.
    bool Reported(const std::string &message) const { return reported.find(message) != std::string::npos; }
    // The elements of the last declaration the device was asked for, end marker included.
    std::vector<VertexElement> LastDeclaration() const {
        const RecordedCall *last = nullptr;
        // The last CreateVertexDeclaration call wins. If there is none, the result is empty.
        for (const RecordedCall &call : device.Calls())
            if (call.name == "CreateVertexDeclaration")
                last = &call;
        std::vector<VertexElement> elements;
        if (last) {
            // The byte count is divided by the element size, so a trailing partial element is
            // dropped.
            elements.resize(last->data.size() / sizeof(VertexElement));
            std::memcpy(elements.data(), last->data.data(), elements.size() * sizeof(VertexElement));
        }
        return elements;
    }
};

TEST_F(VertexFormatTest, EndLaysOutElementsAndBuildsTheDeclaration) {
    Call("vertex_format_begin");
    for (const char *add :
         {"vertex_format_add_position_3d", "vertex_format_add_normal", "vertex_format_add_colour",
          "vertex_format_add_textcoord", "vertex_format_add_textcoord"})
        EXPECT_EQ(Call(add), -1) << add;
    // Type 6 with usage 12 appears in the declaration below as UByte4 with Fog.
    Call("vertex_format_add_custom", {6, 12}); // four bytes of fog
    double id = Call("vertex_format_end");
    ASSERT_EQ(reported, "");
    // The first id handed out is 0x1000000. Later formats count up from there.
    ASSERT_EQ(id, 0x1000000);

    const VertexFormat *format = VertexFormat_Get(0x1000000);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->id, 0x1000000);
    EXPECT_EQ(format->elementCount, 6);
    EXPECT_EQ(format->stride, 48u);
    EXPECT_EQ(format->usageMask, 0x3Fu);
    EXPECT_NE(format->declaration, HostVertexDecl::None);
    // Sizes in order are 12, 12, 4, 8, 8 and 4, so the running offsets are 0, 12, 24, 28, 36 and
    // 44, and the stride is 44 + 4 = 48. Each element takes the next usage bit, so six elements
    // give 0x3F.
    const uint32_t offsets[] = {0, 12, 24, 28, 36, 44};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(format->elements[i].offset, offsets[i]) << i;
        EXPECT_EQ(format->elements[i].usageBit, 1u << i) << i;
    }
    // The hooks look a format up by id and give the same stride and declaration as the stored
    // format.
    EXPECT_EQ(Graphics_VertexFormatHooks.size(0x1000000), 48u);
    EXPECT_EQ(Graphics_VertexFormatHooks.declaration(0x1000000), format->declaration);

    struct Expected {
        uint16_t offset;
        DeclType type;
        DeclUsage usage;
        uint8_t index;
    };
    // Both texcoords map to the device usage TexCoord. The second gets usage index 1 so the two
    // stay distinct.
    const Expected expected[] = {
        {0, DeclType::Float3, DeclUsage::Position, 0},  {12, DeclType::Float3, DeclUsage::Normal, 0},
        {24, DeclType::Color, DeclUsage::Color, 0},     {28, DeclType::Float2, DeclUsage::TexCoord, 0},
        {36, DeclType::Float2, DeclUsage::TexCoord, 1}, {44, DeclType::UByte4, DeclUsage::Fog, 0}};
    std::vector<VertexElement> decl = LastDeclaration();
    // There are six elements, and the end marker makes seven.
    ASSERT_EQ(decl.size(), 7u);
    for (size_t i = 0; i < 6; i++) {
        EXPECT_EQ(decl[i].stream, 0) << i;
        EXPECT_EQ(decl[i].offset, expected[i].offset) << i;
        EXPECT_EQ(decl[i].type, expected[i].type) << i;
        EXPECT_EQ(decl[i].method, 0) << i;
        EXPECT_EQ(decl[i].usage, expected[i].usage) << i;
        EXPECT_EQ(decl[i].usageIndex, expected[i].index) << i;
    }
    EXPECT_EQ(IsEnd(decl[6]), true);
}

TEST_F(VertexFormatTest, IdsCountUpAndOnlyRegisteredIdsAreFound) {
    for (int i = 0; i < 3; i++) {
        Call("vertex_format_begin");
        // The second format holds one colour element, so its stride is 4.
        Call(i == 1 ? "vertex_format_add_colour" : "vertex_format_add_position");
        EXPECT_EQ(Call("vertex_format_end"), 0x1000000 + i);
    }
    EXPECT_EQ(VertexFormat_Get(0x1000001)->stride, 4u);
    // Ids below 0x1000000, negative ids and ids past the last one issued are all unknown.
    for (int32_t id : {0, 2, 5, 0x1000003, 0x0FFFFFF, -1})
        EXPECT_EQ(VertexFormat_Get(id), nullptr) << id;
    // For an unknown id the size hook gives 0 rather than failing.
    EXPECT_EQ(Graphics_VertexFormatHooks.size(0x1000003), 0u);
}

TEST_F(VertexFormatTest, EmptyFormatHasOnlyTheEndMarker) {
    Call("vertex_format_begin");
    Call("vertex_format_end");
    const VertexFormat *format = VertexFormat_Get(0x1000000);
    ASSERT_NE(format, nullptr);
    // With no elements the stride and the mask are both zero, but a declaration is still built
    // from the end marker alone.
    EXPECT_EQ(format->stride, 0u);
    EXPECT_EQ(format->usageMask, 0u);
    std::vector<VertexElement> decl = LastDeclaration();
    ASSERT_EQ(decl.size(), 1u);
    EXPECT_EQ(IsEnd(decl[0]), true);
}

TEST_F(VertexFormatTest, ThirtyTwoElementsFitAndTheNextIsRefused) {
    Call("vertex_format_begin");
    for (int i = 0; i < 32; i++) {
        // Type 1 is 4 bytes here: 32 elements give a stride of 128.
        Call("vertex_format_add_custom", {1, 12});
        ASSERT_EQ(reported, "") << i;
    }
    Call("vertex_format_add_normal");
    // The 33rd element is refused whether it comes from a named add or a custom one.
    EXPECT_TRUE(Reported("vertex_format_add_normal(): Too many elements")) << reported;
    Call("vertex_format_add_custom", {1, 12});
    EXPECT_TRUE(Reported("vertex_format_add_custom(): Too many elements")) << reported;
    Call("vertex_format_end");
    const VertexFormat *format = VertexFormat_Get(0x1000000);
    EXPECT_EQ(format->elementCount, 32);
    // One usage bit per element: 32 elements fill all 32 bits of the mask.
    EXPECT_EQ(format->usageMask, 0xFFFFFFFFu);
    EXPECT_EQ(format->stride, 128u);
}

TEST_F(VertexFormatTest, CustomColourMatchesAddColour) {
    Call("vertex_format_begin");
    // 5.9 becomes type 5 and 2.2 becomes usage 2, the same pair vertex_format_add_colour stores.
    Call("vertex_format_add_custom", {5.9, 2.2}); // truncated toward zero
    Call("vertex_format_add_colour");
    Call("vertex_format_end");
    const VertexFormat *format = VertexFormat_Get(0x1000000);
    ASSERT_EQ(format->elementCount, 2);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(format->elements[i].type, VertexType_Colour);
        EXPECT_EQ(format->elements[i].usage, VertexUsage_Colour);
    }
    // Two 4-byte colour elements give a stride of 8.
    EXPECT_EQ(format->stride, 8u);
}

// Every refused call reports its message and leaves the format under construction as it was.
TEST_F(VertexFormatTest, MisuseIsReportedAndChangesNothing) {
    struct Case {
        const char *name;
        std::vector<Arg> args;
        const char *message;
    };
    // These calls are made before any begin. Each one is refused for its state or its argument
    // count.
    const Case idle[] = {
        {"vertex_format_end", {}, "vertex_format_end(): Can't end format, you haven't started one yet."},
        {"vertex_format_end", {1}, "vertex_format_end(): Illegal argument count"},
        {"vertex_format_begin", {1}, "vertex_format_begin(): Illegal argument count"},
        {"vertex_format_add_position", {}, "vertex_format_add_position(): haven't started a new format."},
        {"vertex_format_add_position_3d",
         {},
         "vertex_format_add_position_3d(): haven't started a new format."},
        {"vertex_format_add_colour", {}, "vertex_format_add_colour(): haven't started a new format."},
        {"vertex_format_add_normal", {}, "vertex_format_add_normal(): haven't started a new format."},
        {"vertex_format_add_textcoord", {}, "vertex_format_add_textcoord(): haven't started a new format."},
        {"vertex_format_add_textcoord", {1}, "vertex_format_add_textcoord(): Illegal argument count"},
        {"vertex_format_add_custom", {1, 1}, "vertex_format_add_custom(): haven't started a new format."},
        {"vertex_format_add_custom", {1}, "vertex_format_add_custom(): Illegal argument count"},
    };
    for (const Case &c : idle) {
        // Each refusal returns -1, and its message must appear in the reported text.
        EXPECT_EQ(Call(c.name, c.args), -1) << c.name;
        EXPECT_TRUE(Reported(c.message)) << c.message << " / " << reported;
    }
    // No refused call left a registered format behind.
    EXPECT_EQ(VertexFormat_Count(), 0);

    Call("vertex_format_begin");
    Call("vertex_format_add_position");
    // These calls are made while a format with one position element is being built.
    const Case building[] = {
        {"vertex_format_begin",
         {},
         "vertex_format_begin(): Can't start a new format, still creating another one."},
        {"vertex_format_add_custom", {0, 1}, "vertex_format_add_custom(): illegal types"},
        {"vertex_format_add_custom", {7, 1}, "vertex_format_add_custom(): illegal types"},
        {"vertex_format_add_custom", {7, 0}, "vertex_format_add_custom(): illegal types"},
        {"vertex_format_add_custom", {1, 0}, "vertex_format_add_custom(): illegal usage"},
        {"vertex_format_add_custom", {1, 15}, "vertex_format_add_custom(): illegal usage"},
        {"vertex_format_add_custom", {"1", 1}, "vertex_format_add_custom(): "},
        {"vertex_format_add_custom", {1, "1"}, "vertex_format_add_custom(): "},
        {"vertex_format_add_normal", {2}, "vertex_format_add_normal(): Illegal argument count"},
    };
    for (const Case &c : building) {
        Call(c.name, c.args);
        EXPECT_TRUE(Reported(c.message)) << c.message << " / " << reported;
    }
    // The second element still gets bit 2, so none of the refusals took a bit.
    Call("vertex_format_add_colour"); // the refusals did not use up a usage bit
    EXPECT_EQ(Call("vertex_format_end"), 0x1000000);
    const VertexFormat *format = VertexFormat_Get(0x1000000);
    EXPECT_EQ(format->elementCount, 2);
    EXPECT_EQ(format->elements[1].usageBit, 2u);
    // The 8-byte position plus the 4-byte colour give a stride of 12.
    EXPECT_EQ(format->stride, 12u);
}

TEST_F(VertexFormatTest, RefusedDeclarationLeavesTheFormatRegistered) {
    // Only the next CreateVertexDeclaration call fails. The format is still given an id and kept,
    // with no declaration.
    device.FailNext("CreateVertexDeclaration", DeviceResult::InvalidCall);
    Call("vertex_format_begin");
    Call("vertex_format_add_position");
    EXPECT_EQ(Call("vertex_format_end"), 0x1000000);
    ASSERT_NE(VertexFormat_Get(0x1000000), nullptr);
    EXPECT_EQ(VertexFormat_Get(0x1000000)->declaration, HostVertexDecl::None);
    // A begin without an error shows that the failed end still closed the format under
    // construction.
    Call("vertex_format_begin"); // nothing is left under construction
    EXPECT_EQ(reported, "");
}

// Blend weights 5 and 6 (and tangents 7 and 8) share a device usage; they get distinct indices.
TEST_F(VertexFormatTest, SharedDeviceUsagesGetDistinctIndices) {
    Call("vertex_format_begin");
    // Custom usages 5 and 6 both become BlendWeight, and 7 and 8 both become Tangent. Each pair is
    // told apart by usage index 0 and 1.
    for (int usage : {5, 6, 7, 8})
        Call("vertex_format_add_custom", {1, double(usage)});
    Call("vertex_format_end");
    std::vector<VertexElement> decl = LastDeclaration();
    // Four elements plus the end marker.
    ASSERT_EQ(decl.size(), 5u);
    const std::pair<DeclUsage, int> expected[] = {{DeclUsage::BlendWeight, 0},
                                                  {DeclUsage::BlendWeight, 1},
                                                  {DeclUsage::Tangent, 0},
                                                  {DeclUsage::Tangent, 1}};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(decl[i].usage, expected[i].first) << i;
        EXPECT_EQ(decl[i].usageIndex, expected[i].second) << i;
    }
}

} // namespace
