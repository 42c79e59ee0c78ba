// Drawing a system through recording graphics hooks, and the depth queries of the room draw.
#include "ParticleFixture.h"

#include <cmath>

namespace particletest {
namespace {

// Each test starts with the recording hooks installed and the shape textures made through them, so
// every draw call and texture release lands in the recorder that the checks read.
class ParticleSystemDraw : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        // The hooks go in before Particle_CreateTextures so the shape textures are made through
        // them; the freeing test below counts those same textures in the recorder.
        Particle_SetGraphics(RecordingGraphics());
        Particle_CreateTextures();
    }
};
using ParticleSystemDepth = ParticleSystemDraw;

TEST_F(ParticleSystemDraw, NothingWithoutTheHooks) {
    // With empty hooks the system still holds three particles, yet drawing must reach nothing, so
    // the call list stays empty.
    Particle_SetGraphics({});
    int ps = ParticleSystem_Create();
    ParticleSystem_CreateParticles(ps, 0, 0, StillType(), 3);
    ParticleSystem_Draw(ps);
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(ParticleSystemDraw, OrderFollowsTheSystemsSetting) {
    int ps = ParticleSystem_Create();
    int t = StillType();
    for (int i = 0; i < 3; ++i)
        ParticleSystem_CreateParticlesColour(ps, 0, 0, t, i + 1, 1);
    for (bool oldToNew : {true, false}) {
        recorder.calls.clear();
        ParticleSystem_DrawOrder(ps, oldToNew);
        ParticleSystem_Draw(ps);
        std::vector<DrawCall> shapes = recorder.Of(DrawCall::Kind::Shape);
        ASSERT_EQ(shapes.size(), 3u);
        // Colour i + 1 sits in the low byte but is checked in bits 16 to 23 because the vertex
        // colour swaps red and blue; old-to-new draws 1, 2, 3 and the other order 3, 2, 1.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(shapes[size_t(i)].colour & 0xFF0000, uint32_t(oldToNew ? i + 1 : 3 - i) << 16);
        // The blend ends normal and the filtering is restored.
        ASSERT_GE(recorder.calls.size(), 2u);
        EXPECT_EQ(recorder.calls[recorder.calls.size() - 2].kind, DrawCall::Kind::Blend);
        EXPECT_EQ(recorder.calls.back().kind, DrawCall::Kind::Interpolation);
        EXPECT_EQ(recorder.calls.back().mode, 1);
    }
}

// A particle with life below 1 (made, not yet updated), a shape without a texture and a sprite
// without frames each end the drawing of the system.
TEST_F(ParticleSystemDraw, StopsAtAParticleThatCannotBeDrawn) {
    struct Case {
        void (*spoil)(int type);
    } cases[] = {
        {[](int t) { ParticleType_Life(t, 0, 0); }},
        {[](int t) { ParticleType_Shape(t, 14); }},
        {[](int t) { ParticleType_Sprite(t, 8, true, false, false); }},
    };
    for (const Case &c : cases) {
        recorder.calls.clear();
        int ps = ParticleSystem_Create();
        int good = StillType();
        int bad = StillType();
        // Only the middle particle is spoiled, so the shape before it is drawn and the good
        // particle after it is never reached.
        c.spoil(bad);
        ParticleSystem_CreateParticles(ps, 0, 0, good, 1);
        ParticleSystem_CreateParticles(ps, 0, 0, bad, 1);
        ParticleSystem_CreateParticles(ps, 0, 0, good, 1);
        ParticleSystem_Draw(ps);
        EXPECT_EQ(recorder.Of(DrawCall::Kind::Shape).size(), 1u);
        // Even a draw that stops early ends with the blend set back to mode 0.
        EXPECT_EQ(recorder.Of(DrawCall::Kind::Blend).back().mode, 0);
        ParticleSystem_Destroy(ps);
    }
}

TEST_F(ParticleSystemDraw, ShapeSquaresAreCentredOnTheTruncatedPosition) {
    int ps = ParticleSystem_Create();
    // The system offset is added before truncation: 10.7 + 0.5 = 11.2 and 20.1 - 0.25 = 19.85
    // truncate to 11 and 19, the centres checked below.
    ParticleSystem_Position(ps, 0.5f, -0.25f);
    int t = StillType();
    ParticleType_Shape(t, 4);
    ParticleType_Size(t, 0.5f, 0.5f, 0, 0);
    // With size 0.5, xscale 2 and yscale 1 the square is twice as wide as high, half extents 32
    // and 16.
    ParticleType_Scale(t, 2, 1);
    ParticleType_Orientation(t, 0.005f, 0.005f, 0, 0, false); // below 0.01: not turned
    ParticleSystem_CreateParticles(ps, 10.7f, 20.1f, t, 1);
    ParticleSystem_Draw(ps);
    std::vector<DrawCall> shapes = recorder.Of(DrawCall::Kind::Shape);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].texture, 105); // shape 4 is built-in image 5
    // Two triangles cover the square, corners top-left, top-right, bottom-right, bottom-right,
    // bottom-left, top-left on a y-down screen, each with texture coordinates of 0 or 1.
    const float expected[6][4] = {{-32, -16, 0, 0}, {32, -16, 1, 0}, {32, 16, 1, 1},
                                  {32, 16, 1, 1},   {-32, 16, 0, 1}, {-32, -16, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(shapes[0].v[i].x, 11 + expected[i][0]);
        EXPECT_EQ(shapes[0].v[i].y, 19 + expected[i][1]);
        EXPECT_EQ(shapes[0].v[i].u, expected[i][2]);
        EXPECT_EQ(shapes[0].v[i].v, expected[i][3]);
    }
}

TEST_F(ParticleSystemDraw, AnglesTurnTheSquareAnticlockwise) {
    int ps = ParticleSystem_Create();
    int t = StillType();
    // The orientation is relative to the direction, so angle 60 plus direction 30 makes 90, and
    // turning (32, -32) anticlockwise by 90 on a y-down screen gives (-32, -32).
    ParticleType_Orientation(t, 60, 60, 0, 0, true);
    ParticleType_Direction(t, 30, 30, 0, 0);
    ParticleSystem_CreateParticles(ps, 0, 0, t, 1);
    ParticleSystem_Draw(ps);
    std::vector<DrawCall> shapes = recorder.Of(DrawCall::Kind::Shape);
    ASSERT_EQ(shapes.size(), 1u);
    const ParticleVertex &corner = shapes[0].v[1]; // (32, -32) turned by 90
    EXPECT_NEAR(corner.x, -32, 1e-4);
    EXPECT_NEAR(corner.y, -32, 1e-4);
}

TEST(Particle_VertexColour, SwapsRedAndBlueAndClampsTheAlpha) {
    struct Case {
        uint32_t colour;
        float alpha;
        uint32_t vertex;
    } cases[] = {
        {0x0000FF, 1, 0xFFFF0000},     {0x123456, 0.5f, 0x7F563412}, {0xFFFFFF, 1.2f, 0xFFFFFFFF},
        {0xFFFFFF, -0.1f, 0x00FFFFFF}, {0, 1.0039f, 0xFF000000},
    };
    // The low byte moves to bits 16 to 23, the high byte to the low one, and alpha times 255 goes
    // on top: 0.5 gives 0x7F, so 127.5 is cut down, 1.2 and -0.1 clamp to 0xFF and 0, and 1.0039,
    // about 255.99, still gives 0xFF.
    for (const Case &c : cases)
        EXPECT_EQ(Particle_VertexColour(c.colour, c.alpha), c.vertex) << c.alpha;
}

TEST_F(ParticleSystemDraw, BlendSwitchesOnlyWhenTheAdditiveFlagChanges) {
    int ps = ParticleSystem_Create();
    int plain = StillType();
    int glow = StillType();
    ParticleType_Blend(glow, true);
    for (int t : {glow, glow, plain, plain, glow})
        ParticleSystem_CreateParticles(ps, 0, 0, t, 1);
    ParticleSystem_Draw(ps);
    std::vector<int> modes;
    for (const DrawCall &c : recorder.Of(DrawCall::Kind::Blend))
        modes.push_back(c.mode);
    // The first additive particle switches to 1, the plain pair to 0, the last glow back to 1, and
    // the end of the draw returns to 0; the repeated glow and plain particles add no calls.
    EXPECT_EQ(modes, (std::vector<int>{1, 0, 1, 0}));
}

TEST_F(ParticleSystemDraw, SpritesTakeTheirFrameFromAgeAndSettings) {
    struct Case {
        bool animate, stretch;
        int frame; // at age 5 of life 10, four frames, no offset
    } cases[] = {{true, true, 2}, {true, false, 1}, {false, true, 0}};
    // With stretch the four frames spread over the life, age 5 of 10 giving frame 2; without it
    // the frame rises once per update and wraps, 5 giving 1; without animation it stays at 0.
    for (const Case &c : cases) {
        recorder.calls.clear();
        int ps = ParticleSystem_Create();
        // Sprites keep the system offset unrounded: 3.25 + 0.5 = 3.75.
        ParticleSystem_Position(ps, 0.5f, 0);
        int t = StillType(10);
        ParticleType_Sprite(t, 7, c.animate, c.stretch, false);
        ParticleType_Size(t, 2, 2, 0, 0);
        ParticleSystem_CreateParticlesColour(ps, 3.25f, 4, t, 0xABCDEF, 1);
        for (int i = 0; i < 5; ++i)
            ParticleSystem_Update(ps);
        ParticleSystem_Draw(ps);
        std::vector<DrawCall> sprites = recorder.Of(DrawCall::Kind::Sprite);
        ASSERT_EQ(sprites.size(), 1u);
        EXPECT_EQ(sprites[0].frame, c.frame) << c.animate << c.stretch;
        EXPECT_EQ(sprites[0].x, 3.75f); // not truncated
        // xscale reports the particle size 2, and the colour passes through without the red and
        // blue swap that shapes get.
        EXPECT_EQ(sprites[0].xscale, 2);
        EXPECT_EQ(sprites[0].colour, 0xABCDEFu);
        ParticleSystem_Destroy(ps);
    }
}

TEST_F(ParticleSystemDraw, FreeAllReleasesTheShapeTextures) {
    // Frees the kParticleShapeCount textures that SetUp made, after which shape 0 reports -1 for
    // no texture.
    Particle_FreeAll();
    EXPECT_EQ(recorder.freed.size(), size_t(kParticleShapeCount));
    EXPECT_EQ(Particle_ShapeTexture(0), -1);
}

TEST_F(ParticleSystemDepth, QueriesSeeOnlyAutomaticallyDrawnSystems) {
    EXPECT_EQ(ParticleSystem_GetTopDepth(), kParticleNoDepth);
    int t = StillType();
    float depths[] = {10, -5, 10, 50};
    for (float d : depths) {
        int ps = ParticleSystem_Create();
        ParticleSystem_Depth(ps, d);
        ParticleSystem_CreateParticles(ps, 0, 0, t, 1);
    }
    // System index 3 is the one at depth 50; turning off its automatic drawing removes it from the
    // depth queries.
    ParticleSystem_AutoDraw(3, false);
    // Depths are walked from the highest down: 10, then -5, then none, and the two systems at 10
    // count as one depth.
    EXPECT_EQ(ParticleSystem_GetTopDepth(), 10);
    EXPECT_EQ(ParticleSystem_GetNextDepth(10), -5);
    EXPECT_EQ(ParticleSystem_GetNextDepth(-5), kParticleNoDepth);
    // 10.005 still selects both systems at depth 10, so a depth need not match exactly.
    ParticleSystem_DrawAtDepth(10.005f);
    EXPECT_EQ(recorder.Of(DrawCall::Kind::Shape).size(), 2u);
    recorder.calls.clear();
    ParticleSystem_DrawAtDepth(50);
    EXPECT_TRUE(recorder.Of(DrawCall::Kind::Shape).empty());
    ParticleSystem_Draw(3); // drawn on demand all the same
    EXPECT_EQ(recorder.Of(DrawCall::Kind::Shape).size(), 1u);
}

} // namespace
} // namespace particletest
