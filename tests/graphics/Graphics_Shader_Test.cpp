// Shaders read from the SHDR chunk, compiled on the offscreen OpenGL device and driven through the
// shader builtins; drawing through them is read back and compared with committed images.
#include "BatchVertices.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Runner/Form_Main.h"
#include "FrameImage.h"
#include "Host/Host_Window.h"
#include "ImageFixtures.h"
#include "OffscreenDevice.h"
#include "Platform/MemoryManager.h"
#include "ShaderDevice.h"
#include "function/FunctionCall.h"

#include "assetfile/Shader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

using assetfile::GlslShader;
using assetfile::ShaderFields;

// The render target is kSize x kSize pixels, and the sprite offsets below (2 and 10 across, 2
// down, 4 wide) are chosen to fit inside it.
constexpr int kSize = 16;

// The usual 2D vertex half: position through world x view x projection, colour and coordinates
// passed on.
const char *const kVertex = "#version 330 core\n"
                            "in vec3 in_Position;\n"
                            "in vec4 in_Colour;\n"
                            "in vec2 in_TextureCoord;\n"
                            "uniform mat4 vt_Matrices[5];\n"
                            "out vec4 v_Colour;\n"
                            "out vec2 v_Uv;\n"
                            "void main() {\n"
                            "    gl_Position = vt_Matrices[4] * vec4(in_Position, 1.0);\n"
                            "    v_Colour = in_Colour;\n"
                            "    v_Uv = in_TextureCoord;\n"
                            "}\n";

// Fragment halves, each after the same inputs.
std::string Fragment(const std::string &uniforms, const std::string &body) {
    // The vertex half passes v_Colour and v_Uv, and the fragment half reads them under the same
    // names, so each fragment shader built here pairs with kVertex and kMoveVertex; c is the
    // sampled texel already multiplied by the vertex colour.
    return "#version 330 core\n"
           "in vec4 v_Colour;\n"
           "in vec2 v_Uv;\n"
           "uniform sampler2D vt_BaseTexture;\n" +
           uniforms +
           "out vec4 colour;\nvoid main() {\n    vec4 c = texture(vt_BaseTexture, v_Uv) * v_Colour;\n" +
           body + "}\n";
}

// Rec. 709 luma weights. For Texel(0, 1) (red 0x20, green 0x60) this gives about 0.2126 * 0.125 +
// 0.7152 * 0.376, which is about 0.30.
const std::string kLuminance = "    float l = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));\n";

// All three output channels are set to the same l, and GreyscaleFragmentShader checks exactly that
// equality on the read-back pixels.
const std::string kGrey = Fragment("", kLuminance + "    colour = vec4(l, l, l, c.a);\n");

// Four colours by luminance: the first whose fourth component is at least the pixel's.
const std::string kPalette =
    Fragment("uniform vec4 shades[4];\n", kLuminance + "    vec3 pick = shades[3].rgb;\n"
                                                       "    for (int i = 3; i >= 0; i--)\n"
                                                       "        if (shades[i].a >= l)\n"
                                                       "            pick = shades[i].rgb;\n"
                                                       "    colour = vec4(pick, c.a);\n");

// The mask sampler is a second sampler2D, so the linker gives it a stage of its own, apart from
// vt_BaseTexture; the SecondSamplerReadsItsStage test asserts this.
const std::string kSecondSampler =
    Fragment("uniform sampler2D u_Mask;\n", "    colour = vec4(c.rgb * texture(u_Mask, v_Uv).rgb, 1.0);\n");

// A colour uniform under the compiler's "_" name, and the ambient colour the lights keep.
const std::string kTint = Fragment("uniform vec4 _u_Tint;\n", "    colour = vec4(_u_Tint.rgb, 1.0);\n");
// Only the ambient colour's rgb reaches the output; alpha comes from the sampled texel, so the
// result depends only on what binding sent.
const std::string kAmbient =
    Fragment("uniform vec4 vt_AmbientColour;\n", "    colour = vec4(vt_AmbientColour.rgb, c.a);\n");

// An argument: a real, a string, or an array of reals.
struct Arg {
    // A separate int constructor is needed because a literal 0 is also a null pointer constant.
    // With only the double and const char * constructors, Arg(0) would be ambiguous.
    Arg(double r) : real(r) {}
    Arg(int r) : real(r) {}
    Arg(const char *s) : text(s) {}
    // Setting isArray marks the value as a list, even when it is empty, so Call builds a script
    // array instead of a real.
    Arg(std::vector<double> values) : array(std::move(values)), isArray(true) {}
    double real = 0;
    // A non-null text wins over everything else in Call. Reals and arrays leave it null.
    const char *text = nullptr;
    std::vector<double> array;
    bool isArray = false;
};

// One shared fixture: the offscreen shader device is started in SetUp, with a 4 x 4 texture that
// every Sprite call draws.
struct ShaderFixture : ShaderDeviceTest {
    NativeTexture texels;

    // A skip or fatal assertion inside StartShaders only leaves that helper, so SetUp must test
    // for it and stop before touching a device that is not there.
    void SetUp() override {
        StartShaders("shader", kSize);
        if (IsSkipped() || HasFatalFailure())
            return;
        // 4 x 4 texels: red rising to the right, green downwards.
        Fixture_CreateTexels(texels.texture, Texel);
        // The fixture fills in width and height itself after creating the texels; the queued
        // squares map their coordinates over this 4 x 4 size.
        texels.width = texels.height = 4;
    }
    // Stopping the shaders also releases the fixture texture. This pairs with StartShaders in
    // SetUp.
    void TearDown() override { StopShaders(texels.texture); }
    // Each channel sits at the middle of its quarter: 0x20, 0x60, 0xA0 or 0xE0. Red grows with x
    // and green with y, in 0xAARRGGBB order, so Texel(1, 0) is 0xFF602000. Blue is always 0 and
    // alpha always 0xFF.
    static uint32_t Texel(int x, int y) {
        return 0xFF000000u | (x * 0x40 + 0x20) << 16 | (y * 0x40 + 0x20) << 8;
    }

    // Converts each Arg into a ScriptValue and calls the builtin by name. Whatever the call
    // reports is collected into reported, which holds only that call's messages:
    // CompileAllKeepsEveryRecordInItsPlace expects it empty again right after a call that
    // reported.
    ScriptValue Call(const char *name, std::vector<Arg> args) {
        std::vector<ScriptValue> values(args.size());
        for (size_t i = 0; i < args.size(); i++) {
            if (args[i].text) {
                ScriptValue_SetString(values[i], args[i].text);
            } else if (args[i].isArray) {
                ScriptArray *array = ScriptArray_Create(&values[i]);
                ScriptValue_SetArray(values[i], array);
                // Lists are passed as a single row of length n holding reals, which is the layout
                // the array setters are fed throughout these tests.
                array->rowCount = 1;
                array->rows = static_cast<ScriptArrayRow *>(
                    MemoryManager::Alloc(sizeof(ScriptArrayRow), __FILE__, __LINE__, true));
                int n = static_cast<int>(args[i].array.size());
                array->rows[0].length = n;
                // At least one item is always allocated, so an empty list still gets a valid items
                // pointer while its length stays 0.
                array->rows[0].items = static_cast<ScriptValue *>(MemoryManager::Alloc(
                    sizeof(ScriptValue) * static_cast<size_t>(std::max(n, 1)), __FILE__, __LINE__, true));
                for (int k = 0; k < n; k++)
                    array->rows[0].items[k].real = args[i].array[static_cast<size_t>(k)];
            } else {
                values[i].real = args[i].real;
            }
        }
        // values is moved into the call, so the script array allocated above goes with it.
        return test::CallReporting(name, std::move(values), reported);
    }
    // Calls that report an error are still compared by their real result, which is -1, 0 or 1
    // depending on the builtin in ReportArgumentErrors.
    double Real(const char *name, std::vector<Arg> args) { return Call(name, std::move(args)).real; }
    bool Reported(const char *message) const { return reported.find(message) != std::string::npos; }

    void Sprite(float x, float y, float size) { Fixture_QueueSquare(&texels, x, y, size); }
    // Reads the whole target as 0xAARRGGBB, row by row. Pixel (x, y) is element y * kSize + x.
    static std::vector<uint32_t> Target() { return Fixture_ReadTarget(kSize, kSize); }
    // Two sprites drawn through the shader, the right one with the fixed pipeline after a reset.
    std::vector<uint32_t> DrawThrough(int shader, const std::function<void()> &uniforms = {}) {
        // The clear is dark grey 0xFF404040, so pixels outside both sprites can be told apart from
        // drawn ones.
        Graphics_Clear(0xFF404040, 1, 0, 1);
        Call("shader_set", {shader});
        // A failed shader_set would leave the left sprite drawn without the shader, so binding
        // must succeed before any uniform is set.
        EXPECT_EQ(reported, "");
        if (uniforms)
            uniforms();
        Sprite(2, 2, 4);
        // The left sprite (pixels 2..5) is drawn with the shader bound. After the reset, the right
        // sprite (pixels 10..13) uses the fixed pipeline and serves as an unshaded reference on
        // the same target.
        Call("shader_reset", {});
        Sprite(10, 2, 4);
        Graphics_BatchFlush();
        return Target();
    }
};

using Shader_Builtins = ShaderFixture;

// Registration is skipped when shader_set is already known, because registering twice would add a
// second set of ids.
TEST(Shader_RegisterBuiltins, RegistersTheFamilyInItsOrderWithItsCounts) {
    int first, id;
    if (!Function_FindId("shader_set", &first))
        Shader_RegisterBuiltins();
    ASSERT_TRUE(Function_FindId("shader_set", &first));
    const char *names[] = {"shader_set",
                           "shader_reset",
                           "shader_is_compiled",
                           "shader_get_uniform",
                           "shader_get_sampler_index",
                           "shader_set_uniform_i",
                           "shader_set_uniform_f",
                           "shader_set_uniform_i_array",
                           "shader_set_uniform_f_array",
                           "shader_set_uniform_matrix",
                           "shader_set_uniform_matrix_array",
                           "shaders_are_supported",
                           "texture_set_stage",
                           "texture_get_texel_width",
                           "texture_get_texel_height"};
    // Expected argument counts, in name order. -1 marks the two scalar setters whose count varies:
    // the calls below accept 3 and 4 arguments there, and refuse 1 and 6.
    const int counts[] = {1, 0, 1, 2, 2, -1, -1, 2, 2, 1, 2, 0, 2, 1, 1};
    for (int i = 0; i < 15; i++) {
        ASSERT_TRUE(Function_FindId(names[i], &id)) << names[i];
        // The ids must be consecutive from shader_set, so the family's place in the table follows
        // the order of this list.
        EXPECT_EQ(id, first + i) << names[i];
        EXPECT_EQ(Function_GetArgCount(id), counts[i]) << names[i];
    }
}

// Records keep their list positions; one without a GLSL pair is kept as invalid.
TEST_F(Shader_Builtins, CompileAllKeepsEveryRecordInItsPlace) {
    ShaderFields hlslOnly;
    hlslOnly.name = "hlsl";
    hlslOnly.texts[4] = "float4 main() : POSITION { return 0; }";
    hlslOnly.texts[5] = "float4 main() : COLOR { return 1; }";
    // Three records: a GLSL pair, an empty entry, and one with only the texts in slots 4 and 5.
    // Shader_Count still reports all three.
    LoadShaders({GlslShader("grey", kVertex, kGrey), std::nullopt, hlslOnly});
    ASSERT_EQ(Shader_Count(), 3);
    EXPECT_EQ(Real("shader_is_compiled", {0}), 1);
    // The empty entry keeps index 1 but is not a usable handle: the query returns 0 and reports an
    // illegal handle.
    EXPECT_EQ(Real("shader_is_compiled", {1}), 0);
    EXPECT_TRUE(Reported("Illegal shader handle")) << reported;
    // The HLSL-only record is a legal handle, so the query returns 0 without a report, while its
    // error and the log carry "Invalid shader".
    EXPECT_EQ(Real("shader_is_compiled", {2}), 0);
    EXPECT_EQ(reported, "");
    EXPECT_EQ(Shader_Get(2)->error.value_or(""), "Invalid shader");
    EXPECT_TRUE(
        log.Contains("Invalid shader (is it marked as incompatible type for this target?) \"hlsl\":\n"));
    EXPECT_EQ(Shader_Get(2)->texts[5], "float4 main() : COLOR { return 1; }");
    // Index 3 is past the three records, which gives the same illegal-handle report as the empty
    // entry.
    EXPECT_EQ(Real("shader_is_compiled", {3}), 0);
    EXPECT_TRUE(Reported("Illegal shader handle"));
    EXPECT_EQ(Real("shaders_are_supported", {}), 1);
}

// A vertex half that does not compile is logged and kept; a fragment half that does not compile
// is a fatal error at once, as is binding a shader that failed.
TEST_F(Shader_Builtins, CompileFailuresAreLoggedAndTheFragmentOneEndsTheGame) {
    // The vertex half fails to compile but the fragment half is valid. Loading logs the failure
    // and keeps running.
    LoadShaders({GlslShader("badvertex", "#version 330 core\nvoid main() { nonsense; }\n", kGrey)});
    EXPECT_EQ(GameQuitting, 0);
    EXPECT_TRUE(log.Contains("Error in vertex shader \"badvertex\":\n\n ")) << log.Text();
    EXPECT_EQ(Real("shader_is_compiled", {0}), 0);
    EXPECT_EQ(Shader_Get(0)->failingStage, ShaderStage::Vertex);

    // Binding a shader whose vertex half failed is what raises the fatal error and sets
    // GameQuitting.
    Call("shader_set", {0});
    EXPECT_EQ(GameQuitting, 1);
    EXPECT_TRUE(Reported("FATAL ERROR in Vertex Shader compilation\n\nShaderName: badvertex\n")) << reported;
    // GameQuitting is cleared by hand so the fragment case below can show that loading alone sets
    // it again.
    GameQuitting = 0;
    Call("shader_reset", {});

    // LoadShaders replaces the table, so index 0 refers to badfragment from here on.
    LoadShaders({GlslShader("badfragment", kVertex, "#version 330 core\nvoid main() { nonsense; }\n")});
    EXPECT_TRUE(log.Contains("Error in fragment shader \"badfragment\"\n\n ")) << log.Text();
    EXPECT_EQ(GameQuitting, 1);
    ASSERT_NE(LastErrorText, nullptr);
    EXPECT_NE(
        std::strstr(LastErrorText, "FATAL ERROR in Fragment Shader compilation\n\nShaderName: badfragment"),
        nullptr);
    EXPECT_EQ(Shader_Get(0)->failingStage, ShaderStage::Pixel);
}

TEST_F(Shader_Builtins, ReportArgumentErrors) {
    LoadShaders({GlslShader("grey", kVertex, kGrey)});
    struct Case {
        const char *name;
        std::vector<Arg> args;
        double result;
        const char *message;
    };
    // Each case expects its result and its message, with no quit. Handle 1 is illegal because only
    // one shader is loaded. Arrays of 3 values for a vec4 setter and 15 for a matrix are refused
    // as "Illegal array count".
    const Case cases[] = {
        {"shader_set", {}, -1, "shader_set: Illegal argument count"},
        {"shader_set", {"0"}, -1, "Illegal argument type"},
        {"shader_set", {1}, -1, "Illegal shader handle"},
        {"shader_reset", {1}, -1, "shader_set: Illegal argument count"},
        {"shader_is_compiled", {0, 1}, 0, "shader_set: Illegal argument count"},
        {"shader_get_uniform", {0}, -1, "shader_get_uniform: Illegal argument count"},
        {"shader_get_uniform", {0, 1}, -1, "Illegal argument type"},
        {"shader_get_uniform", {-1, "shades"}, -1, "Illegal shader handle"},
        {"shader_get_sampler_index", {0}, -1, "shader_get_sampler_index: Illegal argument count"},
        {"shader_set_uniform_f", {0}, -1, "shader_set_uniform_f: Illegal argument count"},
        {"shader_set_uniform_f", {0, 1, 2, 3, 4, 5}, -1, "shader_set_uniform_f: Illegal argument count"},
        {"shader_set_uniform_i", {0, "1"}, -1, "Illegal argument type"},
        {"shader_set_uniform_f_array", {0, std::vector<double>{1, 2, 3}}, -1, "Illegal array count"},
        {"shader_set_uniform_i_array", {0, 1}, -1, "Illegal argument type"},
        {"shader_set_uniform_matrix_array", {0, std::vector<double>(15, 1.0)}, -1, "Illegal array count"},
        {"shader_set_uniform_matrix", {"0"}, -1, "Illegal argument type"},
        {"shaders_are_supported", {1}, 0, "shaders_are_supported: Illegal argument count"},
        {"texture_set_stage", {0}, -1, "texture_set_stage: Illegal argument count"},
        {"texture_set_stage",
         {0, 3},
         -1,
         "texture_set_stage: illegal texture provided, This looks like a sprite or background ID."},
        {"texture_get_texel_width",
         {3},
         1,
         "texture_get_texel_width: illegal texture provided, This looks like a sprite or background ID."},
        {"texture_get_texel_height",
         {3},
         1,
         "texture_get_texel_height: illegal texture provided, This looks like a sprite or background ID."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Real(c.name, c.args), c.result) << c.name << " " << c.message;
        EXPECT_TRUE(Reported(c.message)) << c.name << ": " << reported;
        EXPECT_EQ(GameQuitting, 0);
    }
    // Handles from 2048 up are texture page entries: unknown ones answer 1 without a report.
    EXPECT_EQ(Real("texture_get_texel_width", {4096}), 1);
    // The unknown page handle above must leave reported empty, unlike handle 3.
    EXPECT_EQ(reported, "");
    std::vector<uint32_t> pixels(8 * 2, 0xFFFFFFFF);
    int texture = Texture_CreateFromPixels(8, 2, pixels.data(), pixels.size() * 4);
    ASSERT_GE(texture, 0);
    // A texel is 1 / width and 1 / height of the texture, so 8 x 2 gives 0.125 and 0.5. Both are
    // exact in binary, which lets EXPECT_EQ compare them.
    EXPECT_EQ(Real("texture_get_texel_width", {texture}), 1.0 / 8);
    EXPECT_EQ(Real("texture_get_texel_height", {texture}), 1.0 / 2);
}

TEST_F(Shader_Builtins, UniformsAreFoundUnderTheCompilersNameFirst) {
    LoadShaders({GlslShader("tint", kVertex, kTint), GlslShader("palette", kVertex, kPalette)});
    // The script asks for u_Tint, and the lookup finds the declared _u_Tint.
    int tint = int(Real("shader_get_uniform", {0, "u_Tint"}));
    ASSERT_GE(tint, 0);
    EXPECT_EQ(Shader_Get(0)->native->uniforms[size_t(tint)].name, "_u_Tint");
    EXPECT_EQ(Real("shader_get_uniform", {0, "_u_Tint"}), tint);
    EXPECT_EQ(Real("shader_get_uniform", {0, "missing"}), -1);
    EXPECT_EQ(reported, "");
    EXPECT_GE(Real("shader_get_uniform", {1, "shades"}), 0);
    // Uniforms the engine itself feeds, such as vt_Matrices, are looked up the same way as script
    // ones.
    EXPECT_GE(Real("shader_get_uniform", {1, "vt_Matrices"}), 0);
    EXPECT_GE(Real("shader_get_sampler_index", {1, "vt_BaseTexture"}), 0);
    EXPECT_EQ(Real("shader_get_sampler_index", {1, "nothing"}), -1);
}

// Choosing the bound shader again changes nothing, so the queued sprite is not drawn yet; no
// shader puts the batch's texture back on stage 0.
TEST_F(Shader_Builtins, ShaderSetAppliesAChoiceOnceAndResetUnbinds) {
    LoadShaders({GlslShader("mask", kVertex, kSecondSampler)});
    ShaderSlot *slot = Shader_Get(0);
    ASSERT_TRUE(slot && slot->native);
    Call("shader_set", {0});
    EXPECT_EQ(g_ShaderState.bound, slot);
    // Binding moves the batch's texture to the shader's own base register, which need not be stage
    // 0.
    EXPECT_EQ(g_TextureStage, uint32_t(slot->baseTextureRegister));
    Sprite(0, 0, 4);
    uint32_t batches = Graphics_BatcherState().batches;
    Call("shader_set", {0});
    EXPECT_EQ(Graphics_BatcherState().batches, batches);
    Call("shader_set", {-1});
    // Changing the shader to none flushes the pending sprite: exactly one batch more.
    EXPECT_EQ(Graphics_BatcherState().batches, batches + 1);
    EXPECT_EQ(g_ShaderState.bound, nullptr);
    EXPECT_EQ(g_TextureStage, 0u);
}

TEST_F(Shader_Builtins, GreyscaleFragmentShader) {
    LoadShaders({GlslShader("grey", kVertex, kGrey)});
    std::vector<uint32_t> target = DrawThrough(0);
    Fixture_ExpectImage("shader_grey", kSize, kSize, target);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            // Row 2 + y, column 2 + x is texel (x, y) of the left, shaded sprite. Columns 10 + x
            // hold the unshaded one, which must match Texel exactly.
            uint32_t shaded = target[(2 + y) * kSize + 2 + x];
            EXPECT_EQ(shaded & 0xFF, shaded >> 8 & 0xFF);
            EXPECT_EQ(shaded & 0xFF, shaded >> 16 & 0xFF);
            EXPECT_EQ(target[(2 + y) * kSize + 10 + x], Texel(x, y));
        }
}

// The palette shader with its four shades set from an array.
TEST_F(Shader_Builtins, UniformArrayPicksTheColours) {
    LoadShaders({GlslShader("palette", kVertex, kPalette)});
    std::vector<uint32_t> target = DrawThrough(0, [&] {
        int shades = int(Real("shader_get_uniform", {0, "shades"}));
        // Sixteen values fill the four vec4 shades, each as rgb plus a luminance ceiling: black up
        // to 0.2, tan up to 0.4, dark red up to 0.6, white up to 1. The last two values go beyond
        // the sixteen, and no error is reported.
        Call("shader_set_uniform_f_array", {shades, std::vector<double>{0, 0, 0, 0.2,       //
                                                                        0.8, 0.6, 0.4, 0.4, //
                                                                        0.6, 0, 0, 0.6,     //
                                                                        1, 1, 1, 1,         //
                                                                        9, 9}});
        EXPECT_EQ(reported, "");
    });
    Fixture_ExpectImage("shader_palette", kSize, kSize, target);
    // Texel(0, 0) has luminance about 0.12, which is at most 0.2, so it gets the first shade.
    EXPECT_EQ(target[2 * kSize + 2], 0xFF000000u);  // darkest texel
    // Pixel (5, 5) is Texel(3, 3). Its luminance is about 0.81, which exceeds every ceiling but
    // the last, so it gets white.
    EXPECT_EQ(target[5 * kSize + 5], 0xFFFFFFFFu);  // brightest
    // Texel(0, 1) has luminance about 0.30, between 0.2 and 0.4, so it gets the second shade: 0.8,
    // 0.6 and 0.4 times 255 are 0xCC, 0x99 and 0x66.
    EXPECT_EQ(target[3 * kSize + 2], 0xFFCC9966u);  // a little green: the tan
    EXPECT_EQ(target[2 * kSize + 11], Texel(1, 0)); // the fixed pipeline after the reset
}

// A second sampler reads the texture that texture_set_stage put on its stage.
TEST_F(Shader_Builtins, SecondSamplerReadsItsStage) {
    LoadShaders({GlslShader("mask", kVertex, kSecondSampler)});
    // Left half white, right half green only.
    std::vector<uint32_t> mask = {0xFFFFFFFF, 0xFFFFFFFF, 0xFF00FF00, 0xFF00FF00};
    // A 4 x 1 mask stretched over the 4-pixel sprite puts one mask texel under each column.
    int texture = Texture_CreateFromPixels(4, 1, mask.data(), mask.size() * 4);
    ASSERT_GE(texture, 0);
    int stage = int(Real("shader_get_sampler_index", {0, "u_Mask"}));
    ASSERT_GE(stage, 0);
    // If the mask's stage were the base register, the mask would replace the sprite's own texture
    // and the test would prove nothing.
    ASSERT_NE(stage, Shader_Get(0)->baseTextureRegister);
    std::vector<uint32_t> target = DrawThrough(0, [&] {
        Call("texture_set_stage", {stage, texture});
        EXPECT_EQ(reported, "");
    });
    Fixture_ExpectImage("shader_second_sampler", kSize, kSize, target);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(target[(2 + y) * kSize + 2 + x], x < 2 ? Texel(x, y) : Texel(x, y) & 0xFF00FF00)
                << x << ", " << y;
    // The stage is emptied again with -1 so later tests do not inherit the mask texture.
    Call("texture_set_stage", {stage, -1});
}

// shader_set_uniform_f with fewer values fills the rest with 0; a handle of another shader's
// uniform or -1 does nothing.
TEST_F(Shader_Builtins, SetUniformFFillsMissingValuesWithZero) {
    LoadShaders({GlslShader("tint", kVertex, kTint)});
    int tint = int(Real("shader_get_uniform", {0, "u_Tint"}));
    Graphics_Clear(0xFF404040, 1, 0, 1);
    Call("shader_set", {0});
    // Three values fill r, g and b, and the missing fourth becomes 0. The shader writes its own
    // alpha, so the sprite at (0, 0) is opaque white.
    Call("shader_set_uniform_f", {tint, 1, 1, 1});
    Sprite(0, 0, 4);
    // With only r and g given, blue is filled with 0: (1, 0.5, 0). This is checked on the sprite
    // at x 8..11.
    Call("shader_set_uniform_f", {tint, 1, 0.5});
    Sprite(8, 0, 4);
    Call("shader_set_uniform_f", {-1, 0, 0, 0});
    Call("shader_set_uniform_f", {99, 0, 0, 0});
    // Huge and NaN integers are accepted without a report, and they go to a float uniform through
    // the integer setter. The pixel check masks blue out, so only red, green and alpha are
    // compared.
    Call("shader_set_uniform_i", {tint, 1e300, -1e300, std::nan("")}); // integers out of range
    EXPECT_EQ(reported, "");
    Call("shader_reset", {});
    std::vector<uint32_t> target = Target();
    EXPECT_EQ(target[kSize + 1], 0xFFFFFFFFu);
    // Pixel (9, 1) lies in the second sprite. Green 0.5 reads back as 0x80.
    EXPECT_EQ(target[kSize + 9] & 0xFFFFFF00u, 0xFFFF8000u) << std::hex << target[kSize + 9];
}

// Binding sends the ambient colour that the light builtins keep, as (red, green, blue, alpha) / 255.
TEST_F(Shader_Builtins, BindingSendsTheAmbientColour) {
    LoadShaders({GlslShader("ambient", kVertex, kAmbient)});
    // Script colours keep red in the low byte, so 0xFF0000FF is opaque red here and reads back as
    // 0xFFFF0000 in 0xAARRGGBB.
    Shader_AmbientColour = int32_t(0xFF0000FFu); // script red, alpha byte set
    Graphics_Clear(0xFF404040, 1, 0, 1);
    Call("shader_set", {0});
    Sprite(0, 0, 4);
    Call("shader_reset", {});
    // The ambient colour is a shared global, so it is put back to 0 before the assertion can stop
    // the test.
    Shader_AmbientColour = 0;
    EXPECT_EQ(Target()[kSize + 1], 0xFFFF0000u);
}

} // namespace

namespace {

// Same as kVertex, except the position first passes through u_Move, which
// shader_set_uniform_matrix fills.
const char *const kMoveVertex = "#version 330 core\n"
                                "in vec3 in_Position;\n"
                                "in vec4 in_Colour;\n"
                                "in vec2 in_TextureCoord;\n"
                                "uniform mat4 vt_Matrices[5];\n"
                                "uniform mat4 u_Move;\n"
                                "out vec4 v_Colour;\n"
                                "out vec2 v_Uv;\n"
                                "void main() {\n"
                                "    gl_Position = vt_Matrices[4] * (u_Move * vec4(in_Position, 1.0));\n"
                                "    v_Colour = in_Colour;\n"
                                "    v_Uv = in_TextureCoord;\n"
                                "}\n";

// Identity with x and y written into elements 12 and 13, which the matrices test below treats as
// the translation: it expects a sprite moved 8 pixels to the right.
Matrix Translation(float x, float y) {
    Matrix m;
    Matrix_Identity(m);
    m.m[12] = x;
    m.m[13] = y;
    return m;
}

// A world matrix set while a shader is bound reaches its vt_Matrices; shader_set_uniform_matrix
// copies the world matrix into the uniform it is given.
TEST_F(Shader_Builtins, MatricesFollowTheTransformAndTheNamedUniform) {
    LoadShaders({GlslShader("move", kMoveVertex, kGrey)});
    int move = int(Real("shader_get_uniform", {0, "u_Move"}));
    ASSERT_GE(move, 0);
    Graphics_Clear(0xFF404040, 1, 0, 1);
    Call("shader_set", {0});
    // The world matrix is still the identity at this point, so u_Move becomes the identity.
    Call("shader_set_uniform_matrix", {move}); // the identity
    Graphics_SetMatrix(Matrix_World, Translation(8, 0));
    // The first sprite is queued at (0, 0) and moved by the world translation alone, so it lands
    // at x 8..11, rows 0..3.
    Sprite(0, 0, 4);
    // u_Move now copies the translation by 8, and the world is then reset, so the second sprite at
    // (0, 8) lands at (8, 8) through u_Move alone.
    Call("shader_set_uniform_matrix", {move});
    Graphics_SetMatrix(Matrix_World, Translation(0, 0));
    Sprite(0, 8, 4);
    Call("shader_reset", {});
    EXPECT_EQ(reported, "");
    std::vector<uint32_t> target = Target();
    // Both unmoved positions keep the background, and both moved ones are drawn. This holds only
    // if the world matrix reached vt_Matrices and u_Move took the earlier world.
    EXPECT_EQ(target[1 * kSize + 1], 0xFF404040u);
    EXPECT_EQ(target[9 * kSize + 1], 0xFF404040u);
    EXPECT_NE(target[1 * kSize + 9], 0xFF404040u);
    EXPECT_NE(target[9 * kSize + 9], 0xFF404040u);
}

// The clear that draws a quad does so without the script's shader and chooses it again after.
TEST_F(Shader_Builtins, ManualClearDrawsWithoutTheShader) {
    LoadShaders({GlslShader("tint", kVertex, kTint)});
    // With manualClear set, Graphics_Clear draws a quad instead of clearing, which is the case
    // where the bound shader would otherwise colour it.
    Display_State().manualClear[0] = true;
    Call("shader_set", {0});
    Call("shader_set_uniform_f", {Real("shader_get_uniform", {0, "u_Tint"}), 1, 0, 0});
    Graphics_Clear(0xFFFF0000, 1, 0, 1); // script blue
    // The tint uniform is red, yet the cleared pixel is blue, so the quad was drawn without the
    // shader, and the shader is bound again afterwards.
    EXPECT_EQ(Target()[kSize + 1], 0xFF0000FFu);
    EXPECT_EQ(g_ShaderState.bound, Shader_Get(0));
    Sprite(0, 0, 4);
    Call("shader_reset", {});
    // The sprite drawn after the clear does go through the shader, and comes out in the red tint.
    EXPECT_EQ(Target()[kSize + 1], 0xFFFF0000u);
}

} // namespace
