// 3D drawing on the offscreen device, read back and compared with committed images
// (GRAPHICS_UPDATE_IMAGES=1 rewrites them): depth-tested blocks, each shape, and a lit, fogged
// scene with a model.
#include "DeviceFixture.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Model.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "FrameImage.h"
#include "ImageFixtures.h"

#include <cstring>

namespace {

struct ThreeDDrawFixture : DeviceFixture {
    void SetUp() override {
        DeviceFixture::SetUp();
        if (IsSkipped())
            return;
        int id = -1;
        if (!Function_FindId("d3d_start", &id))
            D3D_RegisterBuiltins();
        Call("d3d_start", {});
    }
    void TearDown() override {
        if (g_GraphicsDevice) {
            Call("d3d_set_lighting", {0});
            Call("d3d_set_fog", {0, 0, 0, 0});
            Call("d3d_end", {});
        }
        D3DModel_DestroyAll();
        Prim3D_State() = Prim3DState();
        DeviceFixture::TearDown();
    }
    // A camera at eye looking at the origin, z up.
    void Camera(double x, double y, double z) {
        Call("d3d_set_projection_ext", {x, y, z, 0, 0, 0, 0, 0, 1, 60, 1, 1, 200});
    }
    void Clear(uint32_t colour) {
        Graphics_BatchFlush();
        Draw_Clear(colour);
    }
};

using D3D_Pixels = ThreeDDrawFixture;

TEST_F(D3D_Pixels, OverlappingBlocksAreDepthTested) {
    Camera(40, -30, 30);
    Clear(0xFF000000);
    // The far (blue) block drawn last still hides behind the near (red) one.
    Draw_SetColour(0x0000FF);
    Call("d3d_draw_block", {-6, -6, -6, 6, 6, 6, -1, 1, 1});
    Draw_SetColour(0xFF0000);
    Call("d3d_draw_block", {-14, 0, -4, -2, 12, 8, -1, 1, 1});
    std::vector<uint32_t> frame = Frame();
    Fixture_ExpectImage("d3d_blocks", kFrame, kFrame, frame);
}

TEST_F(D3D_Pixels, EachShape) {
    struct Shape {
        const char *name;
        std::vector<Arg> args;
    };
    const Shape shapes[] = {
        {"d3d_draw_block", {-8, -8, -8, 8, 8, 8, -1, 1, 1}},
        {"d3d_draw_cylinder", {-8, -8, -8, 8, 8, 8, -1, 1, 1, 1, 12}},
        {"d3d_draw_cone", {-8, -8, -8, 8, 8, 8, -1, 1, 1, 1, 12}},
        {"d3d_draw_ellipsoid", {-8, -8, -8, 8, 8, 8, -1, 1, 1, 12}},
        {"d3d_draw_wall", {-8, -8, -8, 8, 8, 8, -1, 1, 1}},
        {"d3d_draw_floor", {-8, -8, -2, 8, 8, 2, -1, 1, 1}},
    };
    // Lit by one light from the camera's side, so faces differ in shade.
    Call("d3d_set_lighting", {1});
    Call("d3d_light_define_ambient", {0x404040});
    Call("d3d_light_define_direction", {0, -1, 2, -3, 0xFFFFFF});
    Call("d3d_light_enable", {0, 1});
    Draw_SetColour(0xFFFFFF);
    constexpr int kColumns = 3, kRows = 2;
    std::vector<uint8_t> sheet(size_t(kFrame * kColumns) * kFrame * kRows * 4);
    for (int i = 0; i < kColumns * kRows; i++) {
        Camera(30, -20, 24);
        Clear(0xFF302010);
        Call(shapes[i].name, shapes[i].args);
        std::vector<uint8_t> rgba = Fixture_Rgba(Frame());
        int left = (i % kColumns) * kFrame, top = (i / kColumns) * kFrame;
        for (int y = 0; y < kFrame; y++)
            std::memcpy(&sheet[(size_t(top + y) * kFrame * kColumns + size_t(left)) * 4],
                        &rgba[size_t(y) * kFrame * 4], size_t(kFrame) * 4);
    }
    Fixture_ExpectImage("d3d_shapes", kFrame * kColumns, kFrame * kRows, sheet);
}

TEST_F(D3D_Pixels, LitFoggedSceneWithAModel) {
    Camera(30, -40, 25);
    Clear(0xFF808080);
    Call("d3d_set_fog", {1, 0x808080, 40, 90});
    Call("d3d_set_lighting", {1});
    Call("d3d_light_define_ambient", {0x202020});
    Call("d3d_light_define_direction", {0, 0.5, 1, -1, 0x80C0FF});
    Call("d3d_light_enable", {0, 1});
    Call("d3d_light_define_point", {1, -10, -10, 8, 40, 0x00FF00});
    Call("d3d_light_enable", {1, 1});
    Draw_SetColour(0xFFFFFF);
    // A long floor fading into the fog, a block, and a model sphere drawn twice.
    Call("d3d_draw_floor", {-30, -30, -8, 30, 200, -8, -1, 1, 1});
    Call("d3d_draw_block", {-4, -4, -8, 4, 4, 0, -1, 1, 1});
    double model = Call("d3d_model_create", {});
    Call("d3d_model_ellipsoid", {model, -4, -4, -4, 4, 4, 4, 1, 1, 16});
    Call("d3d_model_draw", {model, 10, 10, 4, -1});
    Call("d3d_model_draw", {model, -12, 60, 4, -1});
    std::vector<uint32_t> frame = Frame();
    Fixture_ExpectImage("d3d_lit_fogged", kFrame, kFrame, frame);
    // The ambient and lights reached the table that shaders read.
    EXPECT_EQ(Shader_AmbientColour, 0x202020);
    EXPECT_EQ(ShaderLightTable[1].enabled, 1.0f);
}

} // namespace
