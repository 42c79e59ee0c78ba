// Particles drawn on the offscreen device through the installed hooks, compared with committed
// images: the fourteen shapes, a system after a fixed run, and each built-in effect.
#include "FrameImage.h"
#include "ImageFixtures.h"
#include "OffscreenDevice.h"

#include "Files/Base/Random.h"
#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_BuiltinImages.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Particle/Particle_Draw.h"
#include "Files/Particle/Particle_Effect.h"
#include "Files/Particle/Particle_Graphics.h"
#include "Files/Particle/Particle_Main.h"
#include "Host/Host_Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 128;
constexpr uint32_t kBackground = 0xFF202040; // ARGB

// Each test gets a fresh device with the particle module wired to it, and a fixed random seed.
struct ParticleDevice : ::testing::Test {
    OffscreenDevice device;

    void SetUp() override {
        device.Start("particles", kSize, kSize);
        // Start() may skip the test or fail an assertion, and then nothing below may touch the
        // device.
        if (IsSkipped() || HasFatalFailure())
            return;
        Texture_SetInterpolation(false);
        Draw_SetBlendMode(0);
        g_RenderStates.SetRenderState(12, 1);
        // The target is cleared to kBackground so particle pixels show against a known colour.
        Graphics_ClearAll(kBackground, 1, 0);

        // The built-in images are set before Particle_CreateTextures makes the shape textures from
        // them.
        Graphics_SetEmbeddedImages(kBuiltinImages, kBuiltinImagesSize);
        Particle_Init();
        Particle_InstallGraphics();
        Particle_CreateTextures();
        // Empty room hooks are used by default. EachEffectKind installs its own.
        Effect_SetRoom({});
        // The fixed seed makes every random range give the same particles each run, so the
        // committed images can match.
        Random_SetSeed(2101988);
    }
    void TearDown() override {
        // Particles and hooks are released before device.Stop(), which frees the texture table and
        // the device they drew on.
        Particle_FreeAll();
        Particle_SetGraphics({});
        Effect_SetRoom({});
        Graphics_SetEmbeddedImages(nullptr, 0);
        device.Stop();
    }

    static std::vector<uint32_t> Frame() {
        // Batched draws must be flushed before reading back, or the read misses the last
        // particles.
        Graphics_BatchFlush();
        return Fixture_ReadTarget(kSize, kSize);
    }
};

using Particle_InstallGraphics_Test = ParticleDevice;

TEST_F(Particle_InstallGraphics_Test, EveryShapeFromTheBuiltInImages) {
    for (int s = 0; s < kParticleShapeCount; s++)
        ASSERT_GE(Particle_ShapeTexture(s), 0) << s;
    // Half size in a 4 x 4 grid of 32-pixel cells, a different colour each, one additive.
    int ps = ParticleSystem_Create();
    for (int s = 0; s < kParticleShapeCount; s++) {
        int t = ParticleType_Create();
        ParticleType_Shape(t, s);
        ParticleType_Size(t, 0.5f, 0.5f, 0, 0);
        ParticleType_Life(t, 100, 100);
        ParticleType_Blend(t, s == 8);
        // Shape s goes in column s % 4 and row s / 4, at the cell centre. For example, s = 5 lands
        // at (48, 48). Colours cycle by s % 3, and only shape 8 is additive.
        ParticleSystem_CreateParticlesColour(ps, float(s % 4 * 32 + 16), float(s / 4 * 32 + 16), t,
                                             s % 3 == 0   ? 0xFFFFFF
                                             : s % 3 == 1 ? 0x80FFFF
                                                          : 0xFF80C0,
                                             1);
    }
    ParticleSystem_Draw(ps);
    Fixture_ExpectImage("particle_shapes", kSize, kSize, Frame());
}

TEST_F(Particle_InstallGraphics_Test, ASystemAfterAFixedRun) {
    // A turning fountain of additive flares over a stream of fading disks, old to new.
    int ps = ParticleSystem_Create();
    int flare = ParticleType_Create();
    ParticleType_Shape(flare, 8);
    ParticleType_Size(flare, 0.2f, 0.4f, -0.005f, 0);
    ParticleType_Speed(flare, 2, 3, 0, 0);
    ParticleType_Direction(flare, 70, 110, 0, 10);
    ParticleType_Gravity(flare, 0.1f, 270);
    ParticleType_Colour3(flare, 0x40C0FF, 0x2080FF, 0x0000C0);
    ParticleType_Alpha2(flare, 1, 0.2f);
    ParticleType_Blend(flare, true);
    ParticleType_Life(flare, 30, 50);
    int disk = ParticleType_Create();
    ParticleType_Shape(disk, 1);
    ParticleType_Size(disk, 0.1f, 0.2f, 0, 0.05f);
    ParticleType_Speed(disk, 1, 1.5f, 0, 0);
    ParticleType_Direction(disk, 0, 360, 0, 0);
    ParticleType_Colour2(disk, 0x00FF00, 0xFF0000);
    ParticleType_Alpha3(disk, 0.2f, 1, 0);
    ParticleType_Life(disk, 20, 40);
    int emitter = ParticleEmitter_Create(ps);
    ParticleEmitter_Region(ps, emitter, 54, 74, 100, 110, 1, 0);
    ParticleEmitter_Stream(ps, emitter, flare, 3);
    int ring = ParticleEmitter_Create(ps);
    ParticleEmitter_Region(ps, ring, 20, 108, 20, 60, 2, 1);
    ParticleEmitter_Stream(ps, ring, disk, -4);
    // Forty updates bring both streams to a steady mix of old and new particles.
    for (int step = 0; step < 40; step++)
        ParticleSystem_Update(ps);
    // More than 50 live particles keep the compared image from being nearly empty.
    ASSERT_GT(ParticleSystem_Count(ps), 50);
    ParticleSystem_Draw(ps);
    Fixture_ExpectImage("particle_system", kSize, kSize, Frame());
}

TEST_F(Particle_InstallGraphics_Test, EachEffectKind) {
    struct Case {
        int kind;
        const char *name;
        int size, colour, steps;
    };
    const Case cases[] = {
        {kEffectExplosion, "effect_explosion", 1, 0x2080FF, 6},
        {kEffectRing, "effect_ring", 1, 0x00FFFF, 8},
        {kEffectEllipse, "effect_ellipse", 2, 0xFF00FF, 8},
        {kEffectFirework, "effect_firework", 1, 0x40FF40, 12},
        {kEffectSmoke, "effect_smoke", 2, 0xC0C0C0, 10},
        {kEffectSmokeUp, "effect_smokeup", 1, 0xC0C0C0, 6},
        {kEffectStar, "effect_star", 1, 0x00FFFF, 5},
        {kEffectSpark, "effect_spark", 1, 0xFFFFFF, 5},
        {kEffectFlare, "effect_flare", 1, 0x80C0FF, 5},
        {kEffectCloud, "effect_cloud", 1, 0xFFFFFF, 30},
        {kEffectRain, "effect_rain", 2, 0xFFC080, 40},
        {kEffectSnow, "effect_snow", 2, 0xFFFFFF, 40},
    };
    // The effects read the room through these fixed hooks, so each effect's placement is the same
    // each run.
    Effect_SetRoom({[] { return 30; }, [] { return 30.0f; }, [] { return kSize; }, [] { return kSize; }});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case clears the target and the effects and resets the seed, so no case depends on
        // the one before it.
        Graphics_ClearAll(kBackground, 1, 0);
        Effect_Clear();
        Random_SetSeed(2101988);
        // Rain and snow start above the room: they keep coming, one call a step.
        bool weather = c.kind == kEffectRain || c.kind == kEffectSnow;
        for (int step = 0; step < c.steps; step++) {
            // Clouds pass false as the first argument, and every other kind passes true.
            if (step == 0 || weather)
                Effect_Create(c.kind != kEffectCloud, c.kind, 64, 64, c.size, c.colour);
            ParticleSystem_UpdateAll();
        }
        // Drawing the system below before the one above stacks the two layers in that order.
        ParticleSystem_Draw(Effect_SystemBelow());
        ParticleSystem_Draw(Effect_SystemAbove());
        Fixture_ExpectImage(c.name, kSize, kSize, Frame());
    }
}

} // namespace
