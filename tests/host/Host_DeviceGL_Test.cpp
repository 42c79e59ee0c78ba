// The OpenGL device drawn headless and read back: the platform's conventions must hold.
#include "Host/Host_Device.h"
#include "Host/Host_DeviceShared.h"
#include "Host/Host_Window.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Size of the shared device's back buffer. Full-target quads, reads and the pixel index y * Width
// + x all assume 64 by 48.
constexpr int Width = 64, Height = 48;

// Laid out in ColourFVF's order: position, then one diffuse colour word. Draws pass sizeof as the
// stride.
struct ColourVertex { // 16 bytes: x, y, z, ARGB
    float x, y, z;
    uint32_t colour;
};

// TexturedFVF's order: the ColourVertex fields, then one texture coordinate pair, giving a 24-byte
// stride.
struct TexturedVertex { // 24 bytes: x, y, z, ARGB, u, v
    float x, y, z;
    uint32_t colour;
    float u, v;
};

constexpr uint32_t ColourFVF = VertexFVF::Xyz | VertexFVF::Diffuse;
constexpr uint32_t TexturedFVF = ColourFVF | VertexFVF::Tex1;

// Every test gets a device from HostDevice_Shared, set to the engine's projection with lighting,
// culling and depth testing off. The helpers set the vertex format themselves, draw from user
// memory, and read pixels back through surface locks.
class HostDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        bool unavailable = false;
        // The device is skipped only when it reports itself unavailable. Any other failure to get
        // one fails the test at the next assertion.
        m_device = HostDevice_Shared(Width, Height, why, unavailable); // a fresh state for every test
        if (!m_device && unavailable)
            GTEST_SKIP() << why;
        ASSERT_TRUE(m_device) << why;
        // Set before any draw, so that vertex coordinates are room units that map one to one onto
        // pixels.
        UseEngineProjection(Width, Height);
        // Lighting off lets vertex colours pass unchanged. No culling draws either winding. Depth
        // off means draws ignore depth unless a test turns it on.
        m_device->SetRenderState(RenderState::Lighting, 0);
        m_device->SetRenderState(RenderState::CullMode, static_cast<uint32_t>(CullMode::None));
        m_device->SetRenderState(RenderState::ZEnable, 0);
        // The engine's texture blending: texture times vertex colour, alpha too.
        m_device->SetTextureStageState(0, TextureStageState::ColorOp,
                                       static_cast<uint32_t>(TextureOp::Modulate));
        // Alpha, like colour, is texture times vertex colour. The white vertices of DrawTexture
        // therefore leave the texture's alpha as it is.
        m_device->SetTextureStageState(0, TextureStageState::AlphaOp,
                                       static_cast<uint32_t>(TextureOp::Modulate));
        m_device->SetTextureStageState(0, TextureStageState::AlphaArg1,
                                       static_cast<uint32_t>(TextureArg::Texture));
        m_device->SetTextureStageState(0, TextureStageState::AlphaArg2,
                                       static_cast<uint32_t>(TextureArg::Diffuse));
    }

    // The room view's orthographic projection as the engine builds it, with its half-pixel shift.
    void UseEngineProjection(int w, int h) {
        // The view moves the room's centre to the origin and puts it 16000 in front of the camera.
        // VertexFogGoesByEyeDepth relies on that distance.
        float cx = w * 0.5f, cy = h * 0.5f;
        float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -cx, -cy, 16000, 1};
        // Row-major, applied to row vectors. x is scaled by 2/w, and y by -2/h so room y runs
        // down. Depth is z * 1/31999 - 1/31999: room z 0 gives 15999/31999, about 0.49997, the
        // "depth one half" that the depth tests rely on.
        float projection[16] = {2.0f / w,         0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 1.0f / 31999.0f, 0, 0, 0,
                                1.0f / -31999.0f, 1};
        // One pixel spans 2/w in clip x, so subtracting 1/w moves everything half a pixel. Adding
        // 1/h does the same on the flipped y axis.
        projection[12] -= 1.0f / w;
        projection[13] += 1.0f / h;
        float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        m_device->SetTransform(TransformKind::World, identity);
        m_device->SetTransform(TransformKind::View, view);
        m_device->SetTransform(TransformKind::Projection, projection);
        // Kept so ViewProjection can rebuild the same transform for programs, which must be handed
        // it as a constant.
        m_projection.assign(projection, projection + 16);
        m_view.assign(view, view + 16);
    }

    // View × projection, row-major: what a program gets for its transform (world is identity).
    std::array<float, 16> ViewProjection() const {
        // Each entry is the sum over k of view[r][k] * projection[k][c], so the result is view
        // then projection for row vectors. For a point (X, Y, 0, 1), the x column gives (X - cx) *
        // 2/w - 1/w.
        std::array<float, 16> out{};
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                for (int k = 0; k < 4; k++)
                    out[r * 4 + c] += m_view[r * 4 + k] * m_projection[k * 4 + c];
        return out;
    }

    // Two triangles sharing the diagonal from (x1, y1) to (x0, y0). The format is set on every
    // call because DrawTexture leaves the textured one behind. The ASSERT ends only this helper.
    void FillRect(float x0, float y0, float x1, float y1, uint32_t argb) {
        ColourVertex v[6] = {{x0, y0, 0, argb}, {x1, y0, 0, argb}, {x1, y1, 0, argb},
                             {x1, y1, 0, argb}, {x0, y1, 0, argb}, {x0, y0, 0, argb}};
        m_device->SetFVF(ColourFVF);
        ASSERT_EQ(m_device->DrawPrimitiveUP(PrimitiveType::TriangleList, 2, v, sizeof(ColourVertex)),
                  DeviceResult::Ok);
    }

    void DrawTexture(HostTexture texture, float x0, float y0, float x1, float y1) {
        // A fan over the full 0 to 1 range of u and v. White vertices make the modulate leave
        // texel colours unchanged.
        TexturedVertex v[4] = {{x0, y0, 0, 0xFFFFFFFF, 0, 0},
                               {x1, y0, 0, 0xFFFFFFFF, 1, 0},
                               {x1, y1, 0, 0xFFFFFFFF, 1, 1},
                               {x0, y1, 0, 0xFFFFFFFF, 0, 1}};
        m_device->SetTexture(0, texture);
        m_device->SetFVF(TexturedFVF);
        ASSERT_EQ(m_device->DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, v, sizeof(TexturedVertex)),
                  DeviceResult::Ok);
        // Unbound afterwards, so later untextured draws do not sample this texture.
        m_device->SetTexture(0, HostTexture::None);
    }

    // pixels must hold w * h words. Rows are copied one at a time because the lock's pitch can be
    // wider than w * 4. EXPECT rather than ASSERT, because the helper returns a value.
    HostTexture MakeTexture(uint32_t w, uint32_t h, const std::vector<uint32_t> &pixels) {
        HostTexture texture;
        EXPECT_EQ(m_device->CreateTexture(w, h, 1, 0, PixelFormat::A8R8G8B8, MemoryPool::Managed, texture),
                  DeviceResult::Ok);
        LockedRect locked;
        EXPECT_EQ(m_device->LockRect(texture, 0, nullptr, 0, locked), DeviceResult::Ok);
        for (uint32_t y = 0; y < h; y++)
            std::memcpy(static_cast<uint8_t *>(locked.bits) + y * static_cast<uint32_t>(locked.pitch),
                        &pixels[y * w], w * 4);
        EXPECT_EQ(m_device->UnlockRect(texture, 0), DeviceResult::Ok);
        return texture;
    }

    // Reads a colour surface top row first, as ARGB words.
    std::vector<uint32_t> Read(HostSurface surface, int w, int h) {
        // Zero-filled, so a failed lock returns zeros that make the caller's comparisons fail.
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        LockedRect locked;
        EXPECT_EQ(m_device->LockSurface(surface, nullptr, 0, locked), DeviceResult::Ok);
        if (!locked.bits)
            return pixels;
        for (int y = 0; y < h; y++)
            std::memcpy(&pixels[static_cast<size_t>(y) * w],
                        static_cast<uint8_t *>(locked.bits) + y * locked.pitch, static_cast<size_t>(w) * 4);
        m_device->UnlockSurface(surface);
        return pixels;
    }

    std::vector<uint32_t> ReadBackBuffer() {
        HostSurface back;
        // The back buffer handle is released once its pixels are copied out.
        m_device->GetBackBuffer(back);
        std::vector<uint32_t> pixels = Read(back, Width, Height);
        m_device->Release(back);
        return pixels;
    }

    IHostDevice *m_device = nullptr;
    std::vector<float> m_projection, m_view;
};

// With ARGB words, shift 16 gives red, 8 gives green and 0 gives blue.
int Channel(uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 255);
}

TEST_F(HostDeviceTest, ClearFillsTheTargetWithTheColour) {
    ASSERT_EQ(
        m_device->Clear(ClearFlags::Target | ClearFlags::ZBuffer | ClearFlags::Stencil, 0xFF204060, 1.0f, 0),
        DeviceResult::Ok);
    for (uint32_t pixel : ReadBackBuffer())
        ASSERT_EQ(pixel, 0xFF204060u);
    // Present is checked only for its result, after the read-back.
    EXPECT_EQ(m_device->Present(), DeviceResult::Ok);
}

TEST_F(HostDeviceTest, ClearKeepsToTheViewport) {
    m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    // Fields are x, y, width, height, then the depth range. The clear should reach only x 10 to 13
    // and y 5 to 7, the inside test below.
    m_device->SetViewport({10, 5, 4, 3, 0.0f, 1.0f});
    m_device->Clear(ClearFlags::Target, 0xFFFFFFFF, 1.0f, 0);
    std::vector<uint32_t> pixels = ReadBackBuffer();
    for (int y = 0; y < Height; y++)
        for (int x = 0; x < Width; x++) {
            bool inside = x >= 10 && x < 14 && y >= 5 && y < 8;
            ASSERT_EQ(pixels[y * Width + x], inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
        }
}

// A filled rectangle from (0, 0) to (10, 10) is sent with its right and bottom edges at 11 and
// covers pixels 0 to 10 in each direction, row 0 being the top.
TEST_F(HostDeviceTest, RectangleCoversThePixelsOfItsCentres) {
    m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    // This rectangle covers pixels 20 to 24 of rows 30 and 31: a plain half-open span, unlike the
    // first one, whose pixels reach its right and bottom edges minus one.
    FillRect(0, 0, 11, 11, 0xFFFF0000);
    FillRect(20, 30, 25, 32, 0xFF00FF00);
    std::vector<uint32_t> pixels = ReadBackBuffer();
    for (int y = 0; y < Height; y++)
        for (int x = 0; x < Width; x++) {
            uint32_t expected = 0xFF000000;
            if (x <= 10 && y <= 10)
                expected = 0xFFFF0000;
            else if (x >= 20 && x < 25 && y >= 30 && y < 32)
                expected = 0xFF00FF00;
            ASSERT_EQ(pixels[y * Width + x], expected) << x << "," << y;
        }
}

TEST_F(HostDeviceTest, TexturedQuadWithPointSamplingCopiesTheTexture) {
    std::vector<uint32_t> texels(8 * 4);
    for (size_t i = 0; i < texels.size(); i++)
        texels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x070B13u);
    HostTexture texture = MakeTexture(8, 4, texels);
    // Blending off and point filters, so each pixel must equal its texel exactly.
    m_device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    m_device->SetSamplerState(0, SamplerState::MagFilter, static_cast<uint32_t>(TextureFilter::Point));
    m_device->SetSamplerState(0, SamplerState::MinFilter, static_cast<uint32_t>(TextureFilter::Point));
    m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    // An 8 by 4 quad at (5, 7) maps one texel onto each pixel: x 5 to 12, rows 7 to 10.
    DrawTexture(texture, 5, 7, 13, 11);
    std::vector<uint32_t> pixels = ReadBackBuffer();
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++)
            ASSERT_EQ(pixels[(7 + y) * Width + 5 + x], texels[y * 8 + x]) << x << "," << y;
    // The pixel just above the quad, then the one just past its right edge, must keep the clear
    // colour.
    EXPECT_EQ(pixels[6 * Width + 5], 0xFF000000u);
    EXPECT_EQ(pixels[7 * Width + 13], 0xFF000000u);
    m_device->Release(texture);
}

// A strip quad is said to write every pixel of the target only when it does: when the answer is
// yes, nothing of a marker colour cleared before it is left. The engine's projection puts pixel
// centres half a unit inside the quad's corners.
TEST_F(HostDeviceTest, QuadSaidToOverwriteTheTargetLeavesNothingOfIt) {
    // state is set to value before the query and draw, then to restore after them, so the next
    // case starts from SetUp's states.
    struct Case {
        const char *name;
        float x0, y0, x1, y1;
        RenderState state;
        uint32_t value, restore;
        bool overwrites;
    };
    using enum RenderState;
    // Kept for the checks after the loop, where an alpha test that accepts every pixel should
    // again allow a full overwrite.
    const uint32_t always = static_cast<uint32_t>(CompareFunc::Always);
    const uint32_t noCull = static_cast<uint32_t>(CullMode::None),
                   solid = static_cast<uint32_t>(FillMode::Solid);
    // Pixel centres sit half a unit inside the corners, so the last column's centre is at 63.5. x1
    // 63.5 puts it on the edge and x1 63.6 covers it; x0 0.45 leaves the first centre only 0.05
    // inside. Every other case changes one state that keeps the green marker or some pixel from
    // being replaced.
    const Case cases[] = {
        {"whole target", 0, 0, 64, 48, Lighting, 0, 0, true},
        {"beyond every edge", -10, -10, 80, 60, Lighting, 0, 0, true},
        {"last column's centres on the edge", 0, 0, 63.5f, 48, Lighting, 0, 0, false},
        {"last column's centres just inside", 0, 0, 63.6f, 48, Lighting, 0, 0, true},
        {"first column's centres too near the edge", 0.45f, 0, 64, 48, Lighting, 0, 0, false},
        {"blending", 0, 0, 64, 48, AlphaBlendEnable, 1, 0, false},
        {"depth test", 0, 0, 64, 48, ZEnable, 1, 0, false},
        {"a colour channel masked", 0, 0, 64, 48, ColorWriteEnable, 7, 15, false},
        {"culled by its winding", 0, 0, 64, 48, CullMode, static_cast<uint32_t>(CullMode::CounterClockwise),
         noCull, false},
        {"alpha test on", 0, 0, 64, 48, AlphaTestEnable, 1, 0, false},
        {"wireframe", 0, 0, 64, 48, FillMode, static_cast<uint32_t>(FillMode::Wireframe), solid, false},
    };
    // Set once for all cases, so the "alpha test on" case has a function that can reject pixels.
    m_device->SetRenderState(AlphaFunc, static_cast<uint32_t>(CompareFunc::Greater));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the green marker. It is looked for only when the device says yes.
        m_device->Clear(ClearFlags::Target, 0xFF00FF00, 1.0f, 0);
        m_device->SetRenderState(c.state, c.value);
        // Strip order: the top two corners, then the bottom two, making two triangles that cover
        // the rectangle.
        TexturedVertex v[4] = {{c.x0, c.y0, 0, 0xFF804020, 0, 0},
                               {c.x1, c.y0, 0, 0xFF804020, 1, 0},
                               {c.x0, c.y1, 0, 0xFF804020, 0, 1},
                               {c.x1, c.y1, 0, 0xFF804020, 1, 1}};
        m_device->SetFVF(TexturedFVF);
        // Asked with the same state and vertices the draw then uses.
        bool overwrites = m_device->DrawOverwritesTarget(PrimitiveType::TriangleStrip, 2, v, sizeof v[0]);
        EXPECT_EQ(overwrites, c.overwrites);
        ASSERT_EQ(m_device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof v[0]),
                  DeviceResult::Ok);
        // Restored before the continue, so a case answered no does not leak its state.
        m_device->SetRenderState(c.state, c.restore);
        if (!overwrites)
            continue;
        std::vector<uint32_t> pixels = ReadBackBuffer();
        // Any green pixel left means a yes answer was wrong.
        for (size_t i = 0; i < pixels.size(); i++)
            ASSERT_NE(pixels[i], 0xFF00FF00u) << i % Width << "," << i / Width;
    }
    // Alpha tests that pass everything, and a viewport of part of the target.
    m_device->SetRenderState(AlphaTestEnable, 1);
    m_device->SetRenderState(AlphaFunc, always);
    TexturedVertex v[4] = {{0, 0, 0, 0xFF804020, 0, 0},
                           {64, 0, 0, 0xFF804020, 1, 0},
                           {0, 48, 0, 0xFF804020, 0, 1},
                           {64, 48, 0, 0xFF804020, 1, 1}};
    // Same whole-target quad with AlphaFunc Always: the alpha test can reject nothing, so the
    // answer is yes.
    EXPECT_TRUE(m_device->DrawOverwritesTarget(PrimitiveType::TriangleStrip, 2, v, sizeof v[0]));
    // The viewport now holds only the top-left 32 by 24, so the rest of the target is not drawn.
    m_device->SetViewport({0, 0, 32, 24, 0, 1});
    EXPECT_FALSE(m_device->DrawOverwritesTarget(PrimitiveType::TriangleStrip, 2, v, sizeof v[0]));
    // A list of one triangle uses only the first three strip vertices, which cover half the
    // target.
    EXPECT_FALSE(m_device->DrawOverwritesTarget(PrimitiveType::TriangleList, 1, v, sizeof v[0]));
}

TEST_F(HostDeviceTest, BlendModesGiveTheExpectedBytes) {
    // Each case sets the source and destination blend factors. The result is source times its
    // factor plus background times its factor.
    struct Case {
        const char *name;
        BlendFactor source, destination;
        int red, green, blue; // expected from background (100, 150, 200) and source (255, 0, 64, alpha 128)
    };
    // Source alpha is 128/255, about 0.502. Normal red: 255 * 0.502 + 100 * 0.498 = 178. Additive
    // blue: 32 + 200 = 232. Subtract blue: 200 * (1 - 64/255) = 150. "max" red: 128 + 100 * (1 -
    // 255/255) = 128.
    const Case cases[] = {
        {"normal", BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, 178, 75, 132},
        {"additive", BlendFactor::SrcAlpha, BlendFactor::One, 228, 150, 232},
        {"subtract", BlendFactor::Zero, BlendFactor::InvSrcColor, 0, 150, 150},
        {"max", BlendFactor::SrcAlpha, BlendFactor::InvSrcColor, 128, 150, 182},
    };
    m_device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    for (const Case &c : cases) {
        // The background (100, 150, 200) of the Case comment.
        m_device->Clear(ClearFlags::Target, 0xFF6496C8, 1.0f, 0);
        m_device->SetRenderState(RenderState::SrcBlend, static_cast<uint32_t>(c.source));
        m_device->SetRenderState(RenderState::DestBlend, static_cast<uint32_t>(c.destination));
        // Source colour (255, 0, 64) with alpha 128; pixel (2, 2) below lies inside it.
        FillRect(0, 0, 8, 8, 0x80FF0040);
        uint32_t pixel = ReadBackBuffer()[2 * Width + 2];
        // A tolerance of one byte allows for rounding in the blend.
        EXPECT_NEAR(Channel(pixel, 16), c.red, 1) << c.name;
        EXPECT_NEAR(Channel(pixel, 8), c.green, 1) << c.name;
        EXPECT_NEAR(Channel(pixel, 0), c.blue, 1) << c.name;
    }
}

TEST_F(HostDeviceTest, RenderTargetDrawnThenSampledComesOutUpright) {
    HostTexture target;
    ASSERT_EQ(m_device->CreateTexture(16, 8, 1, ResourceUsage::RenderTarget, PixelFormat::A8R8G8B8,
                                      MemoryPool::Default, target),
              DeviceResult::Ok);
    HostSurface surface, depth, back;
    ASSERT_EQ(m_device->GetSurfaceLevel(target, 0, surface), DeviceResult::Ok);
    ASSERT_EQ(m_device->CreateDepthStencilSurface(16, 8, PixelFormat::D24S8, 0, true, depth),
              DeviceResult::Ok);
    // The back buffer is saved here so it can be made the target again after drawing into the
    // texture.
    ASSERT_EQ(m_device->GetRenderTarget(0, back), DeviceResult::Ok);

    m_device->SetRenderTarget(0, surface);
    m_device->SetDepthStencilSurface(depth);
    UseEngineProjection(16, 8);
    m_device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    m_device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF0000FF, 1.0f, 0);
    FillRect(0, 0, 16, 3, 0xFFFF0000); // a red band along the top

    // Read straight from the surface: row 0 is the top, so it holds the red band, and row 7 the
    // blue clear.
    std::vector<uint32_t> direct = Read(surface, 16, 8);
    EXPECT_EQ(direct[0], 0xFFFF0000u);
    EXPECT_EQ(direct[7 * 16], 0xFF0000FFu);

    m_device->SetRenderTarget(0, back);
    UseEngineProjection(Width, Height);
    m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    // Drawn with v 0 at the top. Rows 0 to 2 coming out red show the sampled image is not flipped.
    DrawTexture(target, 0, 0, 16, 8);
    std::vector<uint32_t> pixels = ReadBackBuffer();
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 16; x++)
            ASSERT_EQ(pixels[y * Width + x], y < 3 ? 0xFFFF0000u : 0xFF0000FFu) << x << "," << y;

    // Every handle obtained is released, including the back buffer from GetRenderTarget.
    m_device->Release(back);
    m_device->Release(depth);
    m_device->Release(surface);
    m_device->Release(target);
}

TEST_F(HostDeviceTest, AlphaTestDiscardsPixelsThatFail) {
    m_device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    m_device->SetRenderState(RenderState::AlphaTestEnable, 1);
    // With Greater and a reference of 128, only alpha 129 and above passes.
    m_device->SetRenderState(RenderState::AlphaRef, 128);
    m_device->SetRenderState(RenderState::AlphaFunc, static_cast<uint32_t>(CompareFunc::Greater));
    m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    FillRect(0, 0, 8, 8, 0x80FF0000);   // alpha 128 is not greater
    FillRect(10, 0, 18, 8, 0x81FF0000); // 129 is
    std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(pixels[4 * Width + 4], 0xFF000000u);
    // Blending is off, so the passing pixel keeps its own alpha, 0x81.
    EXPECT_EQ(pixels[4 * Width + 14], 0x81FF0000u);
}

// Reads only the position at location 0 and multiplies it by u_Transform. The fixed pipeline's
// transforms do not apply to programs.
const char *const TintVertex = "#version 330 core\n"
                               "layout(location = 0) in vec3 in_Position;\n"
                               "uniform mat4 u_Transform;\n"
                               "void main() { gl_Position = u_Transform * vec4(in_Position, 1.0); }\n";
// Ignores the vertex colour and writes u_Tint as it is.
const char *const TintFragment = "#version 330 core\n"
                                 "uniform vec4 u_Tint;\n"
                                 "out vec4 colour;\n"
                                 "void main() { colour = u_Tint; }\n";

TEST_F(HostDeviceTest, ProgramUniformSetThroughTheConstantTableChangesTheOutput) {
    ProgramBuild build;
    ASSERT_EQ(m_device->CreateProgram(TintVertex, TintFragment, {}, build), DeviceResult::Ok)
        << build.errorLog;
    const ShaderConstant *tint = nullptr, *transform = nullptr;
    // The constant table lists each uniform with its stage, first register and register count.
    for (const ShaderConstant &c : build.constants) {
        if (c.name == "u_Tint")
            tint = &c;
        if (c.name == "u_Transform")
            transform = &c;
    }
    ASSERT_TRUE(tint && transform);
    // A vec4 takes one register. A mat4 takes four, one per row, as ConstantClass::MatrixRows
    // says.
    EXPECT_EQ(tint->stage, ShaderStage::Pixel);
    EXPECT_EQ(tint->registerCount, 1u);
    EXPECT_EQ(transform->stage, ShaderStage::Vertex);
    EXPECT_EQ(transform->registerCount, 4u);
    EXPECT_EQ(transform->constantClass, ConstantClass::MatrixRows);

    // World x view x projection, row-major, one register per row.
    std::array<float, 16> wvp = ViewProjection();

    m_device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    ASSERT_EQ(m_device->SetProgram(build.program), DeviceResult::Ok);
    // Four registers from the matrix's first register, one row of wvp each.
    m_device->SetShaderConstantF(ShaderStage::Vertex, transform->registerIndex, wvp.data(), 4);
    const float green[4] = {0, 1, 0, 1}, red[4] = {1, 0, 0, 1};
    m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    // Each draw uses the tint current at its time, so the first rectangle is green and the second
    // red.
    m_device->SetShaderConstantF(ShaderStage::Pixel, tint->registerIndex, green, 1);
    // The white vertex colour is ignored by the fragment text.
    FillRect(0, 0, 11, 11, 0xFFFFFFFF);
    m_device->SetShaderConstantF(ShaderStage::Pixel, tint->registerIndex, red, 1);
    FillRect(20, 0, 31, 11, 0xFFFFFFFF);
    std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(pixels[0], 0xFF00FF00u);
    EXPECT_EQ(pixels[10 * Width + 10], 0xFF00FF00u); // same coverage as the fixed pipeline
    // Pixel (11, 11) lies outside pixels 0 to 10, which the first rectangle covers.
    EXPECT_EQ(pixels[11 * Width + 11], 0xFF000000u);
    EXPECT_EQ(pixels[5 * Width + 25], 0xFFFF0000u);

    // The program is unbound before it is released.
    m_device->SetProgram(HostProgram::None);
    m_device->Release(build.program);
}

TEST_F(HostDeviceTest, ProgramThatDoesNotCompileReportsItsStage) {
    ProgramBuild build;
    // The vertex text is good and the fragment text is not, so the failure is put on the Pixel
    // stage and no program handle is given.
    EXPECT_EQ(
        m_device->CreateProgram(TintVertex, "#version 330 core\nvoid main() { nonsense; }\n", {}, build),
        DeviceResult::InvalidCall);
    EXPECT_EQ(build.program, HostProgram::None);
    EXPECT_EQ(build.failingStage, ShaderStage::Pixel);
    EXPECT_FALSE(build.errorLog.empty());
}

// The batcher's pattern: a discard lock, then appends with no-overwrite locks, each batch drawn
// from its own start.
TEST_F(HostDeviceTest, VertexBufferAppendsDrawFromTheirOffsets) {
    HostVertexBuffer buffer;
    // Room for 64 ColourVertex entries, 1024 bytes.
    ASSERT_EQ(m_device->CreateVertexBuffer(64 * sizeof(ColourVertex), ResourceUsage::Dynamic, ColourFVF,
                                           MemoryPool::SystemMem, buffer),
              DeviceResult::Ok);
    // Writes one quad as six vertices, 96 bytes.
    auto quad = [](ColourVertex *v, float x0, float y0, float x1, float y1, uint32_t c) {
        ColourVertex q[6] = {{x0, y0, 0, c}, {x1, y0, 0, c}, {x1, y1, 0, c},
                             {x1, y1, 0, c}, {x0, y1, 0, c}, {x0, y0, 0, c}};
        std::memcpy(v, q, sizeof q);
    };
    m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    m_device->SetFVF(ColourFVF);
    void *data;
    // Offset 0 and size 0 lock the whole buffer; Discard gives up its old contents.
    ASSERT_EQ(m_device->LockVertexBuffer(buffer, 0, 0, LockFlags::Discard, data), DeviceResult::Ok);
    quad(static_cast<ColourVertex *>(data), 0, 0, 4, 4, 0xFFFF0000);
    m_device->UnlockVertexBuffer(buffer);
    m_device->SetStreamSource(0, buffer, 0, sizeof(ColourVertex));
    // Draws vertices 0 to 5 from stream offset 0.
    ASSERT_EQ(m_device->DrawPrimitive(PrimitiveType::TriangleList, 0, 2), DeviceResult::Ok);
    // NoOverwrite locks vertices 6 to 11 while the first batch, already drawn from 0 to 5, stays
    // in use.
    ASSERT_EQ(m_device->LockVertexBuffer(buffer, 6 * sizeof(ColourVertex), 6 * sizeof(ColourVertex),
                                         LockFlags::NoOverwrite, data),
              DeviceResult::Ok);
    quad(static_cast<ColourVertex *>(data), 8, 0, 12, 4, 0xFF00FF00);
    m_device->UnlockVertexBuffer(buffer);
    // The stream now starts at vertex 6, so start vertex 0 below draws vertices 6 to 11.
    m_device->SetStreamSource(0, buffer, 6 * sizeof(ColourVertex), sizeof(ColourVertex));
    ASSERT_EQ(m_device->DrawPrimitive(PrimitiveType::TriangleList, 0, 2), DeviceResult::Ok);
    // Start 60 from stream offset 6 needs vertices 66 to 71, past the 64 the buffer holds, so the
    // draw is refused.
    EXPECT_EQ(m_device->DrawPrimitive(PrimitiveType::TriangleList, 60, 2), DeviceResult::InvalidCall);
    std::vector<uint32_t> pixels = ReadBackBuffer();
    // On row 1: x 1 is in the red quad, x 9 in the green one, and x 5 in the gap between them.
    EXPECT_EQ(pixels[Width + 1], 0xFFFF0000u);
    EXPECT_EQ(pixels[Width + 9], 0xFF00FF00u);
    EXPECT_EQ(pixels[Width + 5], 0xFF000000u);
    m_device->SetStreamSource(0, HostVertexBuffer::None, 0, 0);
    m_device->Release(buffer);
}

// Draws from user memory share one streaming buffer: strides that change between draws and a
// draw larger than the buffer, which wraps and grows it, all land where they should.
TEST_F(HostDeviceTest, DrawsFromUserMemoryOutlastTheStreamingBuffer) {
    m_device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    // 100000 triangles with every vertex at (-10, -10): nothing reaches the target. The draw is
    // still larger than the streaming buffer, which must wrap and grow.
    std::vector<ColourVertex> big(300000, ColourVertex{-10, -10, 0, 0xFFFFFFFF}); // off the target
    HostTexture white = MakeTexture(1, 1, {0xFFFFFFFF});
    for (int round = 0; round < 3; round++) {
        m_device->SetFVF(ColourFVF);
        ASSERT_EQ(
            m_device->DrawPrimitiveUP(PrimitiveType::TriangleList, 100000, big.data(), sizeof(ColourVertex)),
            DeviceResult::Ok);
        // Even slots use FillRect with a 16-byte stride, odd slots DrawTexture with 24, so the
        // stride changes on every draw.
        for (int i = 0; i < 8; i++) {
            float x = static_cast<float>(i * 8);
            if (i % 2)
                DrawTexture(white, x, static_cast<float>(round * 8), x + 4,
                            static_cast<float>(round * 8 + 4));
            else
                FillRect(x, static_cast<float>(round * 8), x + 4, static_cast<float>(round * 8 + 4),
                         0xFF000000u | static_cast<uint32_t>(0x10 * (i + 1) + round));
        }
    }
    std::vector<uint32_t> pixels = ReadBackBuffer();
    for (int round = 0; round < 3; round++)
        for (int i = 0; i < 8; i++) {
            uint32_t expected =
                i % 2 ? 0xFFFFFFFFu : 0xFF000000u | static_cast<uint32_t>(0x10 * (i + 1) + round);
            // x i * 8 + 1 lies inside quad i, and x i * 8 + 5 in the four-pixel gap after it,
            // which must stay black.
            EXPECT_EQ(pixels[(round * 8 + 1) * Width + i * 8 + 1], expected) << round << "," << i;
            EXPECT_EQ(pixels[(round * 8 + 1) * Width + i * 8 + 5], 0xFF000000u) << round << "," << i;
        }
    m_device->Release(white);
}

// A lock that keeps the contents finds what was written, whether the device knew it or had to
// read it back after drawing into the texture.
TEST_F(HostDeviceTest, LockWithoutDiscardFindsTheContents) {
    HostTexture texture;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, PixelFormat::A8R8G8B8, MemoryPool::Managed, texture),
              DeviceResult::Ok);
    // Locks texels 1 to 3 of row top, a half-open rectangle, and copies out those three words.
    auto lockRow = [&](int32_t top) {
        DeviceRect rect{1, top, 4, top + 1};
        LockedRect locked;
        EXPECT_EQ(m_device->LockRect(texture, 0, &rect, 0, locked), DeviceResult::Ok);
        std::vector<uint32_t> row(3);
        if (locked.bits)
            std::memcpy(row.data(), locked.bits, 12);
        m_device->UnlockRect(texture, 0);
        return row;
    };
    // A texture that was never written reads as zeros.
    EXPECT_EQ(lockRow(2), (std::vector<uint32_t>{0, 0, 0})); // never written
    DeviceRect part{0, 2, 2, 3};
    LockedRect locked;
    // A Discard lock of part of row 2 writes texels 0 and 1 of that row. lockRow starts at texel
    // 1, so it sees 0xFF445566, and the texels outside the part stay zero.
    ASSERT_EQ(m_device->LockRect(texture, 0, &part, LockFlags::Discard, locked), DeviceResult::Ok);
    static_cast<uint32_t *>(locked.bits)[0] = 0xFF112233;
    static_cast<uint32_t *>(locked.bits)[1] = 0xFF445566;
    m_device->UnlockRect(texture, 0);
    EXPECT_EQ(lockRow(2), (std::vector<uint32_t>{0xFF445566, 0, 0}));
    EXPECT_EQ(lockRow(1), (std::vector<uint32_t>{0, 0, 0}));

    // Copied into by the device: the lock reads back.
    m_device->Clear(ClearFlags::Target, 0xFF8090A0, 1.0f, 0);
    HostSurface back, level;
    m_device->GetBackBuffer(back);
    m_device->GetSurfaceLevel(texture, 0, level);
    DeviceRect source{0, 0, 4, 1}, destination{0, 1, 4, 2};
    ASSERT_EQ(m_device->StretchRect(back, &source, level, &destination, TextureFilter::None),
              DeviceResult::Ok);
    // The copy done by the device is visible to the lock, while row 2 keeps what the earlier lock
    // wrote.
    EXPECT_EQ(lockRow(1), (std::vector<uint32_t>{0xFF8090A0, 0xFF8090A0, 0xFF8090A0}));
    EXPECT_EQ(lockRow(2), (std::vector<uint32_t>{0xFF445566, 0, 0}));
    m_device->Release(level);
    m_device->Release(back);
    m_device->Release(texture);
}

TEST_F(HostDeviceTest, VertexDeclarationFeedsTheFixedPipeline) {
    // position 3D, normal, colour, texture coordinate: offsets 0, 12, 24, 28, stride 36
    const VertexElement elements[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
                                      {0, 12, DeclType::Float3, 0, DeclUsage::Normal, 0},
                                      {0, 24, DeclType::Color, 0, DeclUsage::Color, 0},
                                      {0, 28, DeclType::Float2, 0, DeclUsage::TexCoord, 0},
                                      DeclEnd()};
    HostVertexDecl decl;
    ASSERT_EQ(m_device->CreateVertexDeclaration(elements, decl), DeviceResult::Ok);
    struct Lit {
        float x, y, z, nx, ny, nz;
        uint32_t colour;
        float u, v;
    };
    static_assert(sizeof(Lit) == 36);
    uint32_t c = 0xFF3366CC;
    // A strip from (2, 2) to (6, 6) with one colour. Lighting is off, so the normals do not change
    // it.
    Lit v[4] = {{2, 2, 0, 0, 0, -1, c, 0, 0},
                {6, 2, 0, 0, 0, -1, c, 0, 0},
                {2, 6, 0, 0, 0, -1, c, 0, 0},
                {6, 6, 0, 0, 0, -1, c, 0, 0}};
    m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    // FVF 0, so the declaration alone describes the vertices.
    m_device->SetFVF(0);
    m_device->SetVertexDeclaration(decl);
    ASSERT_EQ(m_device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, v, sizeof(Lit)), DeviceResult::Ok);
    EXPECT_EQ(ReadBackBuffer()[3 * Width + 3], c);
    m_device->SetVertexDeclaration(HostVertexDecl::None);
    m_device->Release(decl);
}

TEST_F(HostDeviceTest, DepthTestKeepsTheNearerSurface) {
    // LessEqual against a depth buffer cleared to 1.0.
    m_device->SetRenderState(RenderState::ZEnable, 1);
    m_device->SetRenderState(RenderState::ZFunc, static_cast<uint32_t>(CompareFunc::LessEqual));
    m_device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
    // Room z -100 maps to 15899/31999, about 0.497, and z 100 to about 0.503. The farther triangle
    // is drawn second, fails the test, and leaves the red.
    ColourVertex nearer[3] = {{0, 0, -100, 0xFFFF0000}, {20, 0, -100, 0xFFFF0000}, {0, 20, -100, 0xFFFF0000}};
    ColourVertex farther[3] = {{0, 0, 100, 0xFF00FF00}, {20, 0, 100, 0xFF00FF00}, {0, 20, 100, 0xFF00FF00}};
    m_device->SetFVF(ColourFVF);
    m_device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, nearer, sizeof(ColourVertex));
    m_device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, farther, sizeof(ColourVertex));
    EXPECT_EQ(ReadBackBuffer()[2 * Width + 2], 0xFFFF0000u);
}

// Depth and stencil clears made before a depth surface has storage are kept for when it is made:
// the depth-tested picture is the one the same clears give a surface that had storage from the start.
TEST_F(HostDeviceTest, DepthClearsBeforeStorageActAsOnAStoredSurface) {
    // One depth and stencil clear: the viewport limits where it acts, and z is the value written.
    struct DepthClear {
        Viewport port;
        float z;
    };
    // part covers x 4 to 23 and y 2 to 11 of the 64 by 48 target.
    const Viewport whole{0, 0, Width, Height, 0.0f, 1.0f}, part{4, 2, 20, 10, 0.0f, 1.0f};
    const std::vector<std::vector<DepthClear>> cases = {
        {{part, 1.0f}},                                      // a part
        {{part, 0.0f}, {{2, 1, 30, 20, 0.0f, 1.0f}, 1.0f}},  // a part, then one covering it
        {{part, 1.0f}, {{10, 6, 30, 20, 0.0f, 1.0f}, 0.0f}}, // two that overlap
        {{whole, 0.0f}, {part, 1.0f}},                       // the whole, then a part
        {{whole, 1.0f}, {part, 1.0f}, {part, 0.0f}},         // a part again as it was, then not
        {{part, 0.0f}, {whole, 1.0f}, {part, 0.0f}},         // a part, the whole, the part again
        {{{70, 2, 20, 10, 0.0f, 1.0f}, 1.0f}, {part, 1.0f}}, // one outside the surface, then a part
    };
    // The device's own depth surface, put back after each picture.
    HostSurface own;
    ASSERT_EQ(m_device->GetDepthStencilSurface(own), DeviceResult::Ok);
    // Makes a new depth surface each time, so every picture starts from a surface the clears have
    // not yet touched.
    auto picture = [&](const std::vector<DepthClear> &clears, bool storageFirst) {
        HostSurface depth;
        EXPECT_EQ(m_device->CreateDepthStencilSurface(Width, Height, PixelFormat::D24S8, 0, true, depth),
                  DeviceResult::Ok);
        m_device->SetDepthStencilSurface(depth);
        m_device->SetRenderState(RenderState::ZEnable,
                                 storageFirst ? 1 : 0); // a clear with it on makes storage
        // The colour clear makes the picture black. For storageFirst it runs with depth enabled.
        m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
        m_device->SetRenderState(RenderState::ZEnable, 0);
        for (const DepthClear &clear : clears) {
            m_device->SetViewport(clear.port);
            // Only depth and stencil are cleared, and only inside the viewport.
            m_device->Clear(ClearFlags::ZBuffer | ClearFlags::Stencil, 0, clear.z, 0);
        }
        m_device->SetViewport(whole);
        m_device->SetRenderState(RenderState::ZEnable, 1);
        m_device->SetRenderState(RenderState::ZFunc, static_cast<uint32_t>(CompareFunc::LessEqual));
        // Where a clear left depth 1 the rectangle passes LessEqual and is red. Where it left 0
        // the pixel stays black.
        FillRect(0, 0, Width, Height, 0xFFFF0000); // at depth one half
        m_device->SetRenderState(RenderState::ZEnable, 0);
        std::vector<uint32_t> pixels = ReadBackBuffer();
        m_device->SetDepthStencilSurface(own);
        m_device->Release(depth);
        return pixels;
    };
    for (size_t i = 0; i < cases.size(); i++)
        EXPECT_EQ(picture(cases[i], false), picture(cases[i], true)) << "case " << i;
    m_device->Release(own);
}

// Clockwise as seen on the screen, y running down.
TEST_F(HostDeviceTest, CullModeCullsByScreenWinding) {
    // (0, 0), then (20, 0), then (0, 20): with y running down, this turns clockwise on the screen.
    ColourVertex clockwise[3] = {{0, 0, 0, 0xFFFFFFFF}, {20, 0, 0, 0xFFFFFFFF}, {0, 20, 0, 0xFFFFFFFF}};
    struct Case {
        CullMode mode;
        bool drawn;
    };
    for (Case c : {Case{CullMode::None, true}, Case{CullMode::Clockwise, false},
                   Case{CullMode::CounterClockwise, true}}) {
        m_device->SetRenderState(RenderState::CullMode, static_cast<uint32_t>(c.mode));
        m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
        m_device->SetFVF(ColourFVF);
        m_device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, clockwise, sizeof(ColourVertex));
        // Pixel (2, 2) lies inside the triangle.
        EXPECT_EQ(ReadBackBuffer()[2 * Width + 2], c.drawn ? 0xFFFFFFFFu : 0xFF000000u)
            << static_cast<int>(c.mode);
    }
}

TEST_F(HostDeviceTest, FlatShadingTakesTheFirstVertexColour) {
    // With flat shading, the first vertex's blue covers the whole triangle, even next to the red
    // and green vertices.
    m_device->SetRenderState(RenderState::ShadeMode, static_cast<uint32_t>(ShadeMode::Flat));
    ColourVertex v[3] = {{0, 0, 0, 0xFF0000FF}, {30, 0, 0, 0xFFFF0000}, {0, 30, 0, 0xFF00FF00}};
    m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    m_device->SetFVF(ColourFVF);
    m_device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, v, sizeof(ColourVertex));
    std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(pixels[1 * Width + 20], 0xFF0000FFu);
    EXPECT_EQ(pixels[20 * Width + 1], 0xFF0000FFu);
}

TEST_F(HostDeviceTest, LightsFollowRangeAndDirection) {
    struct LitVertex {
        float x, y, z, nx, ny, nz;
        uint32_t colour;
        float u, v;
    };
    const uint32_t fvf = VertexFVF::Xyz | VertexFVF::Normal | VertexFVF::Diffuse | VertexFVF::Tex1;
    // White material terms, so a lit pixel is the light's colour plus the ambient.
    MaterialDesc material{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, 1};
    m_device->SetMaterial(material);
    m_device->SetRenderState(RenderState::Lighting, 1);
    m_device->SetRenderState(RenderState::NormalizeNormals, 1);
    // 0x20 ambient in each channel: every lit pixel is at least 0x20 in red, green and blue.
    m_device->SetRenderState(RenderState::Ambient, 0xFF202020);
    // A quad facing the camera (which looks along +z) at depth 0 around (10, 10).
    LitVertex quad[4] = {{0, 0, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                         {20, 0, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                         {0, 20, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                         {20, 20, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0}};
    // Samples pixel (10, 10), the quad's centre, after enabling light 0 with the given
    // description.
    auto litPixel = [&](const LightDesc &light) {
        m_device->SetLight(0, light);
        m_device->LightEnable(0, true);
        m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
        m_device->SetFVF(fvf);
        m_device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(LitVertex));
        return ReadBackBuffer()[10 * Width + 10];
    };
    LightDesc directional{};
    directional.type = LightType::Directional;
    directional.diffuse = {1, 0, 0, 0};
    directional.direction[2] = 1; // shining away from the camera, onto the quad's face
    // The face normal points at the camera against a light along +z, so full red diffuse plus 0x20
    // ambient clips to 0xFF. Green and blue get only the ambient.
    EXPECT_EQ(litPixel(directional), 0xFFFF2020u);
    directional.direction[2] = -1; // from behind the quad: only the ambient light is left
    EXPECT_EQ(litPixel(directional), 0xFF202020u);

    // Straight in front of the sampled point, 50 away. Constant attenuation 1 gives full strength
    // inside the range.
    LightDesc point{};
    point.type = LightType::Point;
    point.diffuse = {0, 1, 0, 0};
    point.position[0] = 10;
    point.position[1] = 10;
    point.position[2] = -50;
    point.attenuation0 = 1;
    point.range = 60;
    // Full green plus the 0x20 ambient in red and blue.
    EXPECT_EQ(litPixel(point), 0xFF20FF20u);
    point.range = 40; // the quad is 50 away
    EXPECT_EQ(litPixel(point), 0xFF202020u);
}

// Under the room's orthographic projection table fog goes by buffer depth; the engine turns
// its fog range into depth units, here 0.25 to 0.75, so depth 0.5 is half fogged.
TEST_F(HostDeviceTest, TableFogBlendsTowardsTheFogColour) {
    m_device->SetRenderState(RenderState::FogEnable, 1);
    m_device->SetRenderState(RenderState::FogTableMode, static_cast<uint32_t>(FogMode::Linear));
    m_device->SetRenderState(RenderState::FogColor, 0xFF000000);
    // SetRenderState takes a 32-bit word, so the floats are passed as their bit patterns.
    float start = 0.25f, end = 0.75f;
    uint32_t startBits, endBits;
    std::memcpy(&startBits, &start, 4);
    std::memcpy(&endBits, &end, 4);
    m_device->SetRenderState(RenderState::FogStart, startBits);
    m_device->SetRenderState(RenderState::FogEnd, endBits);
    m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    // At z 0 the depth is about 0.5. The fog factor is (0.75 - 0.5) / (0.75 - 0.25) = 0.5, so
    // white goes halfway to black, about 128.
    FillRect(0, 0, 8, 8, 0xFFFFFFFF);
    uint32_t pixel = ReadBackBuffer()[4 * Width + 4];
    EXPECT_NEAR(Channel(pixel, 16), 128, 1);
    EXPECT_NEAR(Channel(pixel, 0), 128, 1);
}

TEST_F(HostDeviceTest, SixteenBitTextureExpandsEachNibble) {
    HostTexture texture;
    ASSERT_EQ(m_device->CreateTexture(2, 1, 1, 0, PixelFormat::A4R4G4B4, MemoryPool::Managed, texture),
              DeviceResult::Ok);
    LockedRect locked;
    ASSERT_EQ(m_device->LockRect(texture, 0, nullptr, 0, locked), DeviceResult::Ok);
    // Nibbles are alpha, red, green, blue. 0xF80F gives alpha F, red 8, green 0, blue F, so
    // 0xFF8800FF. 0xF0F0 gives 0xFF00FF00.
    const uint16_t texels[2] = {0xF80F, 0xF0F0};
    std::memcpy(locked.bits, texels, sizeof texels);
    m_device->UnlockRect(texture, 0);
    m_device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    // A 2 by 1 quad, one texel per pixel.
    DrawTexture(texture, 0, 0, 2, 1);
    std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(pixels[0], 0xFF8800FFu);
    EXPECT_EQ(pixels[1], 0xFF00FF00u);
    m_device->Release(texture);
}

TEST_F(HostDeviceTest, StretchRectCopiesBetweenSurfaces) {
    HostSurface target, back;
    ASSERT_EQ(m_device->CreateRenderTarget(8, 8, PixelFormat::A8R8G8B8, 0, true, target), DeviceResult::Ok);
    m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    // Red only in pixels 0 and 1 of row 0.
    FillRect(0, 0, 2, 1, 0xFFFF0000);
    m_device->GetBackBuffer(back);
    DeviceRect from{0, 0, 2, 2}, to{4, 4, 8, 8};
    // The 2 by 2 source, red on top and black below, is stretched to the 4 by 4 block at (4, 4).
    // Rows 4 and 5 become red, and rows 6 and 7 black.
    ASSERT_EQ(m_device->StretchRect(back, &from, target, &to, TextureFilter::Point), DeviceResult::Ok);
    std::vector<uint32_t> pixels = Read(target, 8, 8);
    EXPECT_EQ(pixels[4 * 8 + 4], 0xFFFF0000u);
    EXPECT_EQ(pixels[5 * 8 + 7], 0xFFFF0000u);
    EXPECT_EQ(pixels[6 * 8 + 4], 0xFF000000u);
    m_device->Release(back);
    m_device->Release(target);
}

TEST_F(HostDeviceTest, ResetResizesTheBackBufferAndRestoresDefaults) {
    PresentParams params;
    params.backBufferWidth = 32;
    params.backBufferHeight = 16;
    // Blending is turned on before the reset, which should put the default states back.
    m_device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    ASSERT_EQ(m_device->Reset(params), DeviceResult::Ok);
    Viewport viewport;
    m_device->GetViewport(viewport);
    // The viewport follows the new 32 by 16 back buffer.
    EXPECT_EQ(viewport.width, 32u);
    EXPECT_EQ(viewport.height, 16u);
    m_device->Clear(ClearFlags::Target, 0xFF123456, 1.0f, 0);
    HostSurface back;
    m_device->GetBackBuffer(back);
    std::vector<uint32_t> pixels = Read(back, 32, 16);
    // The last pixel of a 32 by 16 buffer holds the clear colour, so the buffer really was
    // resized.
    EXPECT_EQ(pixels[15 * 32 + 31], 0xFF123456u);
    m_device->Release(back);
    // A sample count of 1024 is refused.
    params.multiSampleCount = 1024;
    EXPECT_EQ(m_device->Reset(params), DeviceResult::InvalidCall);
}

TEST_F(HostDeviceTest, ReleasedObjectsAreRefused) {
    HostTexture texture;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, PixelFormat::A8R8G8B8, MemoryPool::Managed, texture),
              DeviceResult::Ok);
    HostSurface level;
    ASSERT_EQ(m_device->GetSurfaceLevel(texture, 0, level), DeviceResult::Ok);
    m_device->Release(texture); // the level still holds the texture
    // Still accepted, because the level holds a reference to the texture.
    EXPECT_EQ(m_device->SetTexture(0, texture), DeviceResult::Ok);
    m_device->SetTexture(0, HostTexture::None);
    m_device->Release(level);
    // With the level released too, the texture's handle is refused.
    EXPECT_EQ(m_device->SetTexture(0, texture), DeviceResult::InvalidCall);
    LockedRect locked;
    EXPECT_EQ(m_device->LockRect(texture, 0, nullptr, 0, locked), DeviceResult::InvalidCall);
    // A zero width is refused, and so is a depth format for a texture.
    EXPECT_EQ(m_device->CreateTexture(0, 4, 1, 0, PixelFormat::A8R8G8B8, MemoryPool::Managed, texture),
              DeviceResult::InvalidCall);
    EXPECT_EQ(m_device->CreateTexture(4, 4, 1, 0, PixelFormat::D24S8, MemoryPool::Managed, texture),
              DeviceResult::InvalidCall);
}

TEST_F(HostDeviceTest, AlphaTestAppliesToPrograms) {
    // The tint's alpha 0.25 becomes 64 (0x40) in the target.
    const char *fragment =
        "#version 330 core\nuniform vec4 u_Tint;\nout vec4 colour;\nvoid main() { colour = u_Tint; }\n";
    const char *vertex = "#version 330 core\nlayout(location = 0) in vec3 p;\nuniform mat4 m;\n"
                         "void main() { gl_Position = m * vec4(p, 1.0); }\n";
    ProgramBuild build;
    ASSERT_EQ(m_device->CreateProgram(vertex, fragment, {}, build), DeviceResult::Ok) << build.errorLog;
    std::array<float, 16> wvp = ViewProjection();
    m_device->SetProgram(build.program);
    for (const ShaderConstant &c : build.constants)
        if (c.name == "m")
            m_device->SetShaderConstantF(c.stage, c.registerIndex, wvp.data(), 4);
        else if (c.name == "u_Tint")
            m_device->SetShaderConstantF(c.stage, c.registerIndex,
                                         std::array<float, 4>{1, 1, 1, 0.25f}.data(), 1);
    m_device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    m_device->SetRenderState(RenderState::AlphaTestEnable, 1);
    // 64 >= 100 fails, so nothing is drawn.
    m_device->SetRenderState(RenderState::AlphaRef, 100);
    m_device->SetRenderState(RenderState::AlphaFunc, static_cast<uint32_t>(CompareFunc::GreaterEqual));
    m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    FillRect(0, 0, 8, 8, 0xFFFFFFFF);
    EXPECT_EQ(ReadBackBuffer()[4 * Width + 4], 0xFF000000u);
    // 64 >= 60 passes. Blending is off, so 0x40 is written as the alpha.
    m_device->SetRenderState(RenderState::AlphaRef, 60);
    FillRect(0, 0, 8, 8, 0xFFFFFFFF);
    EXPECT_EQ(ReadBackBuffer()[4 * Width + 4], 0x40FFFFFFu);
    m_device->SetProgram(HostProgram::None);
    m_device->Release(build.program);
}

TEST_F(HostDeviceTest, SystemMemoryTextureUpdatesADeviceTexture) {
    HostTexture staging, texture;
    // The staging texture is in system memory and the target in the default pool.
    ASSERT_EQ(m_device->CreateTexture(4, 2, 1, 0, PixelFormat::A8R8G8B8, MemoryPool::SystemMem, staging),
              DeviceResult::Ok);
    ASSERT_EQ(m_device->CreateTexture(4, 2, 1, 0, PixelFormat::A8R8G8B8, MemoryPool::Default, texture),
              DeviceResult::Ok);
    LockedRect locked;
    DeviceRect right{2, 0, 4, 2};
    // Only the right half, texels 2 and 3 of both rows, is written.
    ASSERT_EQ(m_device->LockRect(staging, 0, &right, 0, locked), DeviceResult::Ok);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 2; x++)
            reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(locked.bits) + y * locked.pitch)[x] =
                0xFF00FF00;
    m_device->UnlockRect(staging, 0);
    ASSERT_EQ(m_device->UpdateTexture(staging, texture), DeviceResult::Ok);
    // Copying from the default pool back into system memory is refused.
    EXPECT_EQ(m_device->UpdateTexture(texture, staging), DeviceResult::InvalidCall);

    // A locked rectangle of a device texture keeps what lies outside it.
    DeviceRect corner{0, 0, 1, 1};
    // A one-texel lock at the corner. The update's green must survive around it.
    ASSERT_EQ(m_device->LockRect(texture, 0, &corner, 0, locked), DeviceResult::Ok);
    *static_cast<uint32_t *>(locked.bits) = 0xFFFF0000;
    m_device->UnlockRect(texture, 0);

    m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    DrawTexture(texture, 0, 0, 4, 2);
    std::vector<uint32_t> pixels = ReadBackBuffer();
    // The corner is red from the lock, and pixel (3, 1) green from the update.
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[Width + 3], 0xFF00FF00u);
    m_device->Release(staging);
    m_device->Release(texture);
}

TEST_F(HostDeviceTest, SamplerAddressWrapsOrClamps) {
    // Two texels: red, then blue.
    HostTexture texture = MakeTexture(2, 1, {0xFFFF0000, 0xFF0000FF});
    struct Case {
        TextureAddress address;
        uint32_t third, fourth; // pixels 2 and 3 of a quad that reads u from 0 to 2
    };
    for (Case c : {Case{TextureAddress::Wrap, 0xFFFF0000, 0xFF0000FF},
                   Case{TextureAddress::Clamp, 0xFF0000FF, 0xFF0000FF}}) {
        m_device->SetSamplerState(0, SamplerState::AddressU, static_cast<uint32_t>(c.address));
        m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
        // u runs from 0 to 2 over 4 pixels, so the pixel centres read u 0.25, 0.75, 1.25 and 1.75.
        // Wrap gives red then blue again; Clamp holds the last texel, blue.
        TexturedVertex v[4] = {{0, 0, 0, 0xFFFFFFFF, 0, 0},
                               {4, 0, 0, 0xFFFFFFFF, 2, 0},
                               {4, 1, 0, 0xFFFFFFFF, 2, 1},
                               {0, 1, 0, 0xFFFFFFFF, 0, 1}};
        m_device->SetTexture(0, texture);
        m_device->SetFVF(TexturedFVF);
        m_device->DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, v, sizeof(TexturedVertex));
        std::vector<uint32_t> pixels = ReadBackBuffer();
        EXPECT_EQ(pixels[0], 0xFFFF0000u);
        EXPECT_EQ(pixels[1], 0xFF0000FFu);
        EXPECT_EQ(pixels[2], c.third) << static_cast<int>(c.address);
        EXPECT_EQ(pixels[3], c.fourth) << static_cast<int>(c.address);
    }
    m_device->SetTexture(0, HostTexture::None);
    m_device->Release(texture);
}

TEST_F(HostDeviceTest, ColourWriteMaskAndStencilLimitWrites) {
    // The stencil is cleared to 0 along with the colour.
    m_device->Clear(ClearFlags::Target | ClearFlags::Stencil, 0xFF000000, 1.0f, 0);
    m_device->SetRenderState(RenderState::ColorWriteEnable, 2 | 8); // green and alpha
    FillRect(0, 0, 4, 4, 0xFFFFFFFF);
    // White drawn over black with only green and alpha written gives 0xFF00FF00.
    EXPECT_EQ(ReadBackBuffer()[Width + 1], 0xFF00FF00u);
    m_device->SetRenderState(RenderState::ColorWriteEnable, 15);

    // Mark the left half in the stencil buffer without drawing colour, then draw where it is 1.
    m_device->SetRenderState(RenderState::StencilEnable, 1);
    m_device->SetRenderState(RenderState::StencilFunc, static_cast<uint32_t>(CompareFunc::Always));
    m_device->SetRenderState(RenderState::StencilPass, static_cast<uint32_t>(StencilOp::Replace));
    m_device->SetRenderState(RenderState::StencilRef, 1);
    m_device->SetRenderState(RenderState::ColorWriteEnable, 0);
    // Sets stencil to 1 over pixels 10 to 14 of rows 0 to 4 without changing colour.
    FillRect(10, 0, 15, 5, 0xFFFFFFFF);
    m_device->SetRenderState(RenderState::ColorWriteEnable, 15);
    m_device->SetRenderState(RenderState::StencilFunc, static_cast<uint32_t>(CompareFunc::Equal));
    m_device->SetRenderState(RenderState::StencilPass, static_cast<uint32_t>(StencilOp::Keep));
    // Draws pixels 10 to 19, but only where the stencil equals the reference 1.
    FillRect(10, 0, 20, 5, 0xFFFF0000);
    std::vector<uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(pixels[2 * Width + 12], 0xFFFF0000u);
    // x 17 lies outside the stencil mark, so it stays black.
    EXPECT_EQ(pixels[2 * Width + 17], 0xFF000000u);
}

TEST_F(HostDeviceTest, LinesAndPointsReachTheirPixels) {
    m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    m_device->SetFVF(ColourFVF);
    // The engine puts lines and points on pixel centres by adding one to room coordinates
    // that the half-pixel projection then takes back by half.
    ColourVertex line[2] = {{1.5f, 5.5f, 0, 0xFFFFFFFF}, {30.5f, 5.5f, 0, 0xFFFFFFFF}};
    // A line along row 5. Pixels 2 to 29 must be white, while rows 4 and 6 stay black.
    ASSERT_EQ(m_device->DrawPrimitiveUP(PrimitiveType::LineList, 1, line, sizeof(ColourVertex)),
              DeviceResult::Ok);
    // Points at pixels 40 and 42 of row 20. Pixel 41 between them must stay black.
    ColourVertex points[2] = {{40.5f, 20.5f, 0, 0xFFFF0000}, {42.5f, 20.5f, 0, 0xFFFF0000}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(PrimitiveType::PointList, 2, points, sizeof(ColourVertex)),
              DeviceResult::Ok);
    std::vector<uint32_t> pixels = ReadBackBuffer();
    for (int x = 2; x < 30; x++)
        ASSERT_EQ(pixels[5 * Width + x], 0xFFFFFFFFu) << x;
    EXPECT_EQ(pixels[4 * Width + 10], 0xFF000000u);
    EXPECT_EQ(pixels[6 * Width + 10], 0xFF000000u);
    EXPECT_EQ(pixels[20 * Width + 40], 0xFFFF0000u);
    EXPECT_EQ(pixels[20 * Width + 41], 0xFF000000u);
    EXPECT_EQ(pixels[20 * Width + 42], 0xFFFF0000u);
}

// Vertex fog goes by eye depth: the camera sits 16000 in front of the room.
TEST_F(HostDeviceTest, VertexFogGoesByEyeDepth) {
    m_device->SetRenderState(RenderState::FogEnable, 1);
    // Table fog is off, so the linear vertex fog applies.
    m_device->SetRenderState(RenderState::FogTableMode, static_cast<uint32_t>(FogMode::None));
    m_device->SetRenderState(RenderState::FogVertexMode, static_cast<uint32_t>(FogMode::Linear));
    m_device->SetRenderState(RenderState::FogColor, 0xFFFFFFFF);
    // The rectangle lies at eye depth 16000: (17000 - 16000) / (17000 - 15000) = 0.5, so black
    // goes halfway to white, and green is about 128.
    float start = 15000.0f, end = 17000.0f;
    uint32_t bits;
    std::memcpy(&bits, &start, 4);
    m_device->SetRenderState(RenderState::FogStart, bits);
    std::memcpy(&bits, &end, 4);
    m_device->SetRenderState(RenderState::FogEnd, bits);
    m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    FillRect(0, 0, 8, 8, 0xFF000000);
    uint32_t pixel = ReadBackBuffer()[4 * Width + 4];
    EXPECT_NEAR(Channel(pixel, 8), 128, 1);
}

TEST_F(HostDeviceTest, ProgramSamplersReadTheirStages) {
    // The texture coordinate is read from location 3.
    const char *vertex = "#version 330 core\n"
                         "layout(location = 0) in vec3 in_Position;\n"
                         "layout(location = 3) in vec2 in_TextureCoord;\n"
                         "uniform mat4 m;\n"
                         "out vec2 uv;\n"
                         "void main() { uv = in_TextureCoord; gl_Position = m * vec4(in_Position, 1.0); }\n";
    const char *fragment = "#version 330 core\n"
                           "uniform sampler2D base;\n"
                           "uniform sampler2D second;\n"
                           "in vec2 uv;\n"
                           "out vec4 colour;\n"
                           "void main() { colour = texture(base, uv) + texture(second, uv); }\n";
    ProgramBuild build;
    ASSERT_EQ(m_device->CreateProgram(vertex, fragment, {}, build), DeviceResult::Ok) << build.errorLog;
    uint32_t baseStage = 99, secondStage = 99;
    // For a sampler, registerIndex is the texture stage it reads. 99 marks a sampler that was not
    // found.
    for (const ShaderConstant &c : build.constants) {
        if (c.name == "base")
            baseStage = c.registerIndex;
        if (c.name == "second")
            secondStage = c.registerIndex;
        if (c.type == ConstantType::Sampler) {
            EXPECT_EQ(c.constantClass, ConstantClass::Object);
        }
    }
    // Both samplers get stages below 8, and different ones.
    ASSERT_LT(baseStage, 8u);
    ASSERT_LT(secondStage, 8u);
    ASSERT_NE(baseStage, secondStage);
    HostTexture red = MakeTexture(1, 1, {0xFFFF0000}), blue = MakeTexture(1, 1, {0xFF0000FF});
    std::array<float, 16> wvp = ViewProjection();
    m_device->SetProgram(build.program);
    for (const ShaderConstant &c : build.constants)
        if (c.name == "m")
            m_device->SetShaderConstantF(c.stage, c.registerIndex, wvp.data(), 4);
    m_device->SetTexture(baseStage, red);
    m_device->SetTexture(secondStage, blue);
    m_device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    TexturedVertex v[4] = {{0, 0, 0, 0xFFFFFFFF, 0, 0},
                           {4, 0, 0, 0xFFFFFFFF, 1, 0},
                           {4, 4, 0, 0xFFFFFFFF, 1, 1},
                           {0, 4, 0, 0xFFFFFFFF, 0, 1}};
    m_device->SetFVF(TexturedFVF);
    m_device->DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, v, sizeof(TexturedVertex));
    // Red plus blue gives magenta. The two alphas sum past 1, leaving 0xFF.
    EXPECT_EQ(ReadBackBuffer()[Width + 1], 0xFFFF00FFu);
    m_device->SetProgram(HostProgram::None);
    m_device->SetTexture(baseStage, HostTexture::None);
    m_device->SetTexture(secondStage, HostTexture::None);
    m_device->Release(red);
    m_device->Release(blue);
    m_device->Release(build.program);
}

TEST_F(HostDeviceTest, OlderGlslTextsCompileAndDraw) {
    // Vertex text with no version line, using attribute and varying. The fragment text is version
    // 100, with a precision line and gl_FragColor.
    const char *vertex = "attribute vec3 in_Position;\n"
                         "attribute vec2 in_TextureCoord;\n"
                         "varying vec2 uv;\n"
                         "uniform mat4 m;\n"
                         "void main() { uv = in_TextureCoord; gl_Position = m * vec4(in_Position, 1.0); }\n";
    const char *fragment = "#version 100\n"
                           "precision mediump float;\n"
                           "varying vec2 uv;\n"
                           "uniform sampler2D base;\n"
                           "void main() { gl_FragColor = texture2D(base, uv).bgra; }\n";
    // Binds the named attributes to usages, so the textured format's position and texture
    // coordinate reach them.
    const std::vector<AttributeBinding> attributes = {{"in_Position", DeclUsage::Position, 0},
                                                      {"in_TextureCoord", DeclUsage::TexCoord, 0}};
    ProgramBuild build;
    ASSERT_EQ(m_device->CreateProgram(vertex, fragment, attributes, build), DeviceResult::Ok)
        << build.errorLog;
    std::array<float, 16> wvp = ViewProjection();
    m_device->SetProgram(build.program);
    for (const ShaderConstant &c : build.constants)
        if (c.name == "m")
            m_device->SetShaderConstantF(c.stage, c.registerIndex, wvp.data(), 4);
    HostTexture red = MakeTexture(1, 1, {0xFFFF0000});
    m_device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    m_device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    DrawTexture(red, 0, 0, 4, 4);
    EXPECT_EQ(ReadBackBuffer()[Width + 1], 0xFF0000FFu); // red and blue swapped by the shader

    ProgramBuild broken;
    // The undefined name is on the second line of this fragment text.
    EXPECT_EQ(m_device->CreateProgram(vertex, "void main() {\n  gl_FragColor = nothing;\n}\n", {}, broken),
              DeviceResult::InvalidCall);
    EXPECT_NE(broken.errorLog.find("0:2("), std::string::npos) << broken.errorLog; // the text's own line
    m_device->SetProgram(HostProgram::None);
    m_device->Release(red);
    m_device->Release(build.program);
}

TEST(HostDisplay, ReportsTheDisplaysAndTheirModes) {
    int count = HostDisplay_Count();
    // With no displays, the test is skipped.
    if (count == 0)
        GTEST_SKIP() << "no video system here";
    DisplayInfo info;
    ASSERT_TRUE(HostDisplay_GetInfo(0, info));
    EXPECT_GT(info.desktop.width, 0);
    EXPECT_GT(info.desktop.height, 0);
    EXPECT_EQ(info.desktop.bitsPerPixel % 8, 0);
    // An index equal to the count is out of range.
    EXPECT_FALSE(HostDisplay_GetInfo(count, info));
    EXPECT_FALSE(HostDisplay_GetModes(0).empty());
    // The desktop's own width is accepted, while one pixel more is refused.
    EXPECT_TRUE(HostDisplay_ChangeMode(info.desktop.width, 0, 0, 0, true));
    EXPECT_FALSE(HostDisplay_ChangeMode(info.desktop.width + 1, 0, 0, 0, true));
}

} // namespace

// A lock taken only to read puts nothing back: bytes written into it are dropped at the unlock,
// for a render target and for a texture's level alike, and the read saw the drawn pixels.
TEST_F(HostDeviceTest, ReadOnlyLocksPutNothingBack) {
    // Started as None, so every handle holds a known value before the creates.
    HostSurface target = HostSurface::None, level = HostSurface::None;
    HostTexture texture = HostTexture::None;
    ASSERT_EQ(m_device->CreateRenderTarget(8, 8, PixelFormat::A8R8G8B8, 0, true, target), DeviceResult::Ok);
    ASSERT_EQ(m_device->CreateTexture(8, 8, 1, ResourceUsage::RenderTarget, PixelFormat::A8R8G8B8,
                                      MemoryPool::Default, texture),
              DeviceResult::Ok);
    ASSERT_EQ(m_device->GetSurfaceLevel(texture, 0, level), DeviceResult::Ok);
    // Covers a standalone render target and a texture's level alike.
    for (HostSurface surface : {target, level}) {
        m_device->SetRenderTarget(0, surface);
        m_device->Clear(ClearFlags::Target, 0xFF102030, 1.0f, 0);
        LockedRect locked;
        DeviceRect corner{2, 3, 4, 5};
        // A read-only lock of the 2 by 2 block at (2, 3).
        ASSERT_EQ(m_device->LockSurface(surface, &corner, LockFlags::ReadOnly, locked), DeviceResult::Ok);
        uint32_t seen = 0, scribble = 0xFFFFFFFF;
        // The first word is pixel (2, 3), which the clear set.
        std::memcpy(&seen, locked.bits, 4);
        EXPECT_EQ(seen, 0xFF102030u);
        // Writes into the read-only lock. The unlock must drop this write.
        std::memcpy(locked.bits, &scribble, 4);
        ASSERT_EQ(m_device->UnlockSurface(surface), DeviceResult::Ok);
        HostSurface back;
        m_device->GetBackBuffer(back);
        // The back buffer becomes the target again before the whole surface is read.
        m_device->SetRenderTarget(0, back);
        m_device->Release(back);
        // Every pixel still holds the clear colour, so the write into the lock was dropped.
        for (uint32_t pixel : Read(surface, 8, 8))
            ASSERT_EQ(pixel, 0xFF102030u);
    }
    m_device->Release(level);
    m_device->Release(texture);
    m_device->Release(target);
}
