// The game's two shader passes, compiled from its project's files on the offscreen device: small
// known pictures drawn through each, read back and compared pixel by pixel.
#include "BatchVertices.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Runner/Form_Main.h"
#include "FrameImage.h"
#include "ImageFixtures.h"
#include "OffscreenDevice.h"
#include "Platform/MemoryManager.h"
#include "ShaderDevice.h"
#include "function/FunctionCall.h"

#include "assetfile/Shader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

constexpr int kSize = 16;

std::string GameFile(const char *name) {
    std::ifstream in(std::string(GAME_SOURCE_DIR) + "/shaders/" + name);
    EXPECT_TRUE(in) << name;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The palette the game's controller hands to shaderGB: black, tan, dark red, white.
const std::vector<double> kShades = {
    0, 0, 0, 0.25, 0.76078431372549, 0.6, 0.294117647058824, 0.5, 0.752941176470588, 0, 0, 0.75, 1, 1, 1, 1};
constexpr uint32_t kBlack = 0xFF000000, kTan = 0xFFC2994B, kRed = 0xFFC00000, kWhite = 0xFFFFFFFF;

struct GameShaders : ShaderDeviceTest {
    NativeTexture picture;

    void SetUp() override {
        StartShaders("gameshaders", kSize);
        if (IsSkipped() || HasFatalFailure())
            return;
        std::string vertex = GameFile("pass.vsh");
        LoadShaders({assetfile::GlslShader("shaderGB", vertex, GameFile("shaderGB.fsh")),
                     assetfile::GlslShader("sha_hq2x", vertex, GameFile("sha_hq2x.fsh"))});
        ASSERT_EQ(test::Call("shader_is_compiled", {0}).Real(), 1) << log.Text();
        ASSERT_EQ(test::Call("shader_is_compiled", {1}).Real(), 1) << log.Text();
    }
    void TearDown() override { StopShaders(picture.texture); }

    // A side x side texture, texel (x, y) coloured by `texel` (0xAARRGGBB).
    void Picture(int side, const std::function<uint32_t(int, int)> &texel) {
        IHostDevice &d = *g_GraphicsDevice;
        ASSERT_EQ(
            d.CreateTexture(side, side, 1, 0, PixelFormat::A8R8G8B8, MemoryPool::Managed, picture.texture),
            DeviceResult::Ok);
        LockedRect locked{};
        ASSERT_EQ(d.LockRect(picture.texture, 0, nullptr, 0, locked), DeviceResult::Ok);
        for (int y = 0; y < side; y++)
            for (int x = 0; x < side; x++) {
                uint32_t argb = texel(x, y);
                std::memcpy(static_cast<uint8_t *>(locked.bits) + y * locked.pitch + x * 4, &argb, 4);
            }
        d.UnlockRect(picture.texture, 0);
        picture.width = picture.height = side;
    }
    // The picture at (x, y), one texel a pixel, its vertices coloured `colour`.
    void Draw(float x, float y, uint32_t colour = 0xFFFFFFFF) {
        auto *v = static_cast<Vertex24 *>(Graphics_AllocVerts(4, &picture, 24, 6));
        ASSERT_NE(v, nullptr);
        float x1 = x + float(picture.width), y1 = y + float(picture.height);
        v[0] = {x, y, 0, colour, 0, 0};
        v[1] = {x1, y, 0, colour, 1, 0};
        v[2] = {x, y1, 0, colour, 0, 1};
        v[3] = v[1];
        v[4] = {x1, y1, 0, colour, 1, 1};
        v[5] = v[2];
    }
    void Set(int shader) {
        test::Value done(test::CallReporting("shader_set", std::vector<test::Arg>{shader}, reported));
        EXPECT_EQ(reported, "");
    }
    void Uniform(const char *function, int shader, const char *name, std::vector<test::Arg> values) {
        int handle = int(test::Call("shader_get_uniform", {shader, name}).Real());
        ASSERT_GE(handle, 0) << name;
        values.insert(values.begin(), handle);
        test::Value done(test::CallReporting(function, values, reported));
        EXPECT_EQ(reported, "");
    }
};

// Each texel's luminance (BT.709 weights, after the vertex colour) picks the first shade whose
// bound reaches it; alpha is the pixel's own.
TEST_F(GameShaders, ShaderGBTakesTheShadeOfEachLuminanceBand) {
    const uint32_t texels[4][4] = {
        {0xFF000000, 0xFF3F3F3F, 0xFF404040, 0xFF7F7F7F}, // greys either side of 0.25
        {0xFF808080, 0xFFBFBFBF, 0xFFC0C0C0, 0xFFFFFFFF}, // either side of 0.5 and 0.75
        {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00}, // pure colours: 0.21, 0.72, 0.07, 0.93
        {0x80FFFFFF, 0x80000000, 0x00FFFFFF, 0xFF00FFFF}, // alpha kept; cyan 0.79
    };
    Picture(4, [&](int x, int y) { return texels[y][x]; });
    Graphics_Clear(0x00000000, 1, 0, 1);
    Set(0);
    Uniform("shader_set_uniform_f_array", 0, "shades", {test::Arg::Rows({kShades})});
    Draw(2, 2);
    Draw(8, 2, 0xFF808080); // a grey blend halves every luminance
    test::Value done(test::CallReporting("shader_reset", std::vector<test::Arg>{}, reported));
    Graphics_BatchFlush();
    std::vector<uint32_t> target = Fixture_ReadTarget(kSize, kSize);
    Fixture_ExpectImage("game_shadergb", kSize, kSize, target);
    const uint32_t expected[3][4] = {
        {kBlack, kBlack, kTan, kTan}, {kRed, kRed, kWhite, kWhite}, {kBlack, kRed, kBlack, kWhite}};
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(target[size_t(2 + y) * kSize + size_t(2 + x)], expected[y][x]) << x << ", " << y;
    EXPECT_EQ(target[5 * kSize + 5], kWhite); // cyan
    EXPECT_EQ(target[3 * kSize + 10], kTan);  // silver under the grey blend: 0.38
    EXPECT_EQ(target[3 * kSize + 11], kRed);  // white under it: 0.502
    EXPECT_EQ(target[2 * kSize + 8], kBlack);
}

// Flat areas keep their colour exactly, a straight border between far colours stays nearly as
// it was, and the steps of a slanted border soften.
TEST_F(GameShaders, ShaHq2xSoftensStepsAndKeepsFlatAreasAndStraightEdges) {
    // Top: black left of white; below, a staircase of dark red under tan.
    Picture(12, [](int x, int y) {
        if (y < 5)
            return x < 6 ? kBlack : kWhite;
        return x + 5 < y * 2 - 6 ? kRed : kTan;
    });
    Graphics_Clear(0xFF404040, 1, 0, 1);
    Set(1);
    Uniform("shader_set_uniform_f", 1, "rubyTextureSize", {12, 12});
    Draw(2, 2);
    test::Value done(test::CallReporting("shader_reset", std::vector<test::Arg>{}, reported));
    Graphics_BatchFlush();
    std::vector<uint32_t> target = Fixture_ReadTarget(kSize, kSize);
    Fixture_ExpectImage("game_sha_hq2x", kSize, kSize, target);
    auto at = [&](int x, int y) { return target[size_t(2 + y) * kSize + size_t(2 + x)]; };
    auto channel = [](uint32_t c, int shift) { return int(c >> shift & 0xFF); };
    EXPECT_EQ(at(1, 1), kBlack);
    EXPECT_EQ(at(10, 1), kWhite);
    EXPECT_EQ(at(10, 6), kTan);
    EXPECT_LE(channel(at(5, 2), 16), 24); // black beside white: at most a trace of it
    EXPECT_GE(channel(at(6, 2), 16), 231);
    int softened = 0; // pixels on the staircase that are neither of its two colours
    for (int y = 5; y < 12; y++)
        for (int x = 0; x < 12; x++)
            softened += at(x, y) != kRed && at(x, y) != kTan;
    EXPECT_GT(softened, 4);
}

} // namespace
