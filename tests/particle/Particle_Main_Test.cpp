// Type and system tables, their settings and modifiers, and the making of one particle.
#include "ParticleFixture.h"

#include "Files/Graphics/Graphics_Colour.h"

#include <cmath>

namespace particletest {
namespace {

using ParticleType = ParticleTest;
using ParticleSystem = ParticleTest;
using SingleParticle = ParticleTest;

// Create takes the lowest free slot: after slot 1 is destroyed it returns 1 again, then 3 at the
// end.
TEST_F(ParticleType, ReusesTheFirstFreeSlotAndIgnoresBadIndices) {
    EXPECT_EQ(ParticleType_Create(), 0);
    EXPECT_EQ(ParticleType_Create(), 1);
    EXPECT_EQ(ParticleType_Create(), 2);
    ParticleType_Destroy(1);
    EXPECT_FALSE(ParticleType_Exists(1));
    EXPECT_EQ(ParticleType_Create(), 1);
    EXPECT_EQ(ParticleType_Create(), 3);
    // -1, one past the last slot and a far index are not slots; setters and Destroy return without
    // effect.
    for (int bad : {-1, 4, 1000}) {
        EXPECT_FALSE(ParticleType_Exists(bad));
        ParticleType_Size(bad, 5, 5, 0, 0); // ignored, no crash
        ParticleType_Destroy(bad);
    }
    ParticleType_Destroy(2);
    ParticleType_Shape(2, 5); // a destroyed slot takes no settings
    EXPECT_EQ(Particle_Table.types[2]->shape, 0);
}

TEST_F(ParticleType, ClearRestoresTheDefaultsButKeepsBlendAndTheLastColourParameters) {
    int t = ParticleType_Create();
    ParticleType_Blend(t, true);
    // ColourRGB stores six parameters; Clear resets the first three to white with mode one but
    // leaves the last three, 4, 5 and 6, as the checks at indices 3 and 5 show.
    ParticleType_ColourRGB(t, 1, 2, 3, 4, 5, 6);
    ParticleType_Sprite(t, 7, false, true, true);
    ParticleType_Life(t, 3, 4);
    ParticleType_Gravity(t, 2, 90);
    // Additive stays set through Clear, while every other setting checked returns to its default,
    // such as life 100 to 100 and gravity 0 at 270.
    ParticleType_Clear(t);
    const CParticleType &c = Type(t);
    EXPECT_EQ(c.additive, 1);
    EXPECT_EQ(c.sprite, -1);
    EXPECT_EQ(c.animate, 1);
    EXPECT_EQ(c.stretch, 0);
    EXPECT_EQ(c.randomFrame, 0);
    EXPECT_EQ(c.lifeMin, 100);
    EXPECT_EQ(c.lifeMax, 100);
    EXPECT_EQ(c.gravityAmount, 0);
    EXPECT_EQ(c.gravityDir, 270);
    EXPECT_EQ(c.colourMode, kParticleColourOne);
    EXPECT_EQ(c.colourPar[0], 0xFFFFFF);
    EXPECT_EQ(c.colourPar[2], 0xFFFFFF);
    EXPECT_EQ(c.colourPar[3], 4);
    EXPECT_EQ(c.colourPar[5], 6);
    EXPECT_EQ(c.sizeMin, 1);
    EXPECT_EQ(c.xscale, 1);
    EXPECT_EQ(c.alpha3, 1);
}

TEST_F(ParticleType, AlphaSettersFillAllThree) {
    // One type serves every case; each setter writes all three alphas, so earlier cases leave
    // nothing behind. Alpha2 puts the mean, (0 + 1) / 2 = 0.5, in the middle.
    int t = ParticleType_Create();
    struct Case {
        void (*set)(int);
        float a1, a2, a3;
    } cases[] = {
        {[](int i) { ParticleType_Alpha1(i, 0.25f); }, 0.25f, 0.25f, 0.25f},
        {[](int i) { ParticleType_Alpha2(i, 0, 1); }, 0, 0.5f, 1},
        {[](int i) { ParticleType_Alpha3(i, 0.1f, 0.9f, 0.3f); }, 0.1f, 0.9f, 0.3f},
    };
    for (const Case &c : cases) {
        c.set(t);
        EXPECT_FLOAT_EQ(Type(t).alpha1, c.a1);
        EXPECT_FLOAT_EQ(Type(t).alpha2, c.a2);
        EXPECT_FLOAT_EQ(Type(t).alpha3, c.a3);
    }
}

TEST_F(ParticleSystem, SlotsSettingsAndClear) {
    EXPECT_EQ(ParticleSystem_Create(), 0);
    EXPECT_EQ(ParticleSystem_Create(), 1);
    // System 1 gets non-default settings, particles and an emitter so that Clear has each kind of
    // state to reset.
    ParticleSystem_Depth(1, 40);
    ParticleSystem_Position(1, 3, 4);
    ParticleSystem_DrawOrder(1, false);
    ParticleSystem_AutoUpdate(1, false);
    ParticleSystem_AutoDraw(1, false);
    int t = StillType();
    ParticleSystem_CreateParticles(1, 0, 0, t, 5);
    EXPECT_EQ(ParticleEmitter_Create(1), 0);
    EXPECT_EQ(ParticleSystem_Count(1), 5);
    ParticleSystem_Clear(1);
    const CParticleSystem &s = System(1);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.emitters.count, 0);
    EXPECT_EQ(s.depth, 0);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.oldToNew, 1);
    EXPECT_EQ(s.autoUpdate, 1);
    EXPECT_EQ(s.autoDraw, 1);

    // A destroyed slot reports a count of 0, as a negative index does, and the next Create takes
    // it again.
    ParticleSystem_Destroy(0);
    EXPECT_FALSE(ParticleSystem_Exists(0));
    EXPECT_EQ(ParticleSystem_Count(0), 0);
    EXPECT_EQ(ParticleSystem_Count(-1), 0);
    EXPECT_EQ(ParticleSystem_Create(), 0);
}

TEST_F(ParticleSystem, ModifierSlotsAreReusedAndTiedToTheirSystem) {
    int ps = ParticleSystem_Create();
    EXPECT_EQ(ParticleAttractor_Create(ps), 0);
    EXPECT_EQ(ParticleAttractor_Create(ps), 1);
    ParticleAttractor_Force(ps, 0, 3, 9, 2, false);
    // The reused attractor comes back with its defaults, not the force 3 set before it was
    // destroyed.
    ParticleAttractor_Destroy(ps, 0);
    EXPECT_FALSE(ParticleAttractor_Exists(ps, 0));
    EXPECT_EQ(ParticleAttractor_Create(ps), 0);
    const ParticleAttractor &a = System(ps).attractors.items[0];
    EXPECT_EQ(a.force, 0); // cleared on reuse
    EXPECT_EQ(a.additive, 1);

    // A new changer has no types, -1 for both, and such a changer changes no particle in the
    // update tests.
    int c = ParticleChanger_Create(ps);
    EXPECT_EQ(System(ps).changers.items[c].type1, -1);
    EXPECT_EQ(System(ps).changers.items[c].type2, -1);
    ParticleChanger_DestroyAll(ps);
    EXPECT_EQ(System(ps).changers.count, 0);
    EXPECT_FALSE(ParticleChanger_Exists(ps, c));

    // Modifiers of a destroyed or negative system cannot be made: Create gives -1 and Exists
    // false.
    ParticleSystem_Destroy(ps);
    EXPECT_EQ(ParticleEmitter_Create(ps), -1);
    EXPECT_EQ(ParticleDestroyer_Create(ps), -1);
    EXPECT_EQ(ParticleDeflector_Create(-1), -1);
    EXPECT_FALSE(ParticleDeflector_Exists(ps, 0));
}

TEST_F(ParticleSystem, CreateParticlesReportsAMissingSystemOrType) {
    int ps = ParticleSystem_Create();
    int t = StillType();
    // Five bad requests: a missing system, two missing types and counts of 0 and -5. Only the
    // first three are logged; counts below 1 make nothing silently.
    ParticleSystem_CreateParticles(ps + 1, 0, 0, t, 3);
    ParticleSystem_CreateParticles(ps, 0, 0, t + 1, 3);
    ParticleSystem_CreateParticlesColour(ps, 0, 0, -1, 0xFF, 3);
    ParticleSystem_CreateParticles(ps, 0, 0, t, 0);
    ParticleSystem_CreateParticles(ps, 0, 0, t, -5);
    EXPECT_EQ(ParticleSystem_Count(ps), 0);
    EXPECT_EQ(Logged(),
              (std::vector<std::string>{"part_particles_create :: particle system does not exist!\n",
                                        "part_particles_create :: particle type does not exist!\n",
                                        "part_particles_create :: particle type does not exist!\n"}));
    // The colour variant sets the colour, and the start position is also the previous one, so
    // yprev equals y.
    ParticleSystem_CreateParticlesColour(ps, 4, 5, t, 0x123456, 2);
    ASSERT_EQ(ParticleSystem_Count(ps), 2);
    EXPECT_EQ(Particle(ps, 1).colour, 0x123456u);
    EXPECT_EQ(Particle(ps, 1).x, 4);
    EXPECT_EQ(Particle(ps, 1).yprev, 5);
}

TEST_F(SingleParticle, RandomRangeGivesTheMinimumForAnEmptyOrReversedRange) {
    for (int d : {0, 1, 2, 7}) {
        // Reseeding before and after the first draw shows that an empty or reversed range consumes
        // no random number; the minimum, 5, comes back for every distribution value tried,
        // including 7.
        Random_SetSeed(99);
        uint32_t first = Random_Next();
        Random_SetSeed(99);
        EXPECT_EQ(Particle_RandomRange(5, 5, d), 5);
        EXPECT_EQ(Particle_RandomRange(5, 2, d), 5);
        EXPECT_EQ(Random_Next(), first) << "no draw for an empty range";
    }
}

// Uniform fills the range evenly, gaussian gathers in the middle, inverse gaussian at both ends.
TEST_F(SingleParticle, RandomRangeDistributions) {
    struct Case {
        int distribution;
        double middleShare; // of draws in the middle fifth of the range
    } cases[] = {{0, 0.2}, {1, 0.45}, {2, 0.014}};
    for (const Case &c : cases) {
        int middle = 0;
        constexpr int kDraws = 20000;
        for (int i = 0; i < kDraws; ++i) {
            float r = Particle_RandomRange(10, 20, c.distribution);
            ASSERT_GE(r, 10);
            ASSERT_LE(r, 20);
            // The middle fifth of 10..20 is 14 up to 16: uniform puts about 0.2 of the 20000 draws
            // there, gaussian about 0.45 and inverse gaussian about 0.014, each within 0.02.
            if (r >= 14 && r < 16)
                ++middle;
        }
        EXPECT_NEAR(double(middle) / kDraws, c.middleShare, 0.02) << "distribution " << c.distribution;
    }
}

TEST_F(SingleParticle, CreateFillsTheRecordFromItsType) {
    int t = ParticleType_Create();
    // Speed and direction are drawn from half-open ranges, 2 up to 4 and 10 up to 20.
    ParticleType_Speed(t, 2, 4, 0, 0);
    ParticleType_Direction(t, 10, 20, 0, 0);
    ParticleType_Life(t, 0, 0);
    ParticleType_Size(t, 0.5f, 0.5f, 0, 0);
    ParticleType_Alpha3(t, 0.3f, 1, 1);
    ParticleType_Sprite(t, 7, true, false, true);
    CParticle p{};
    Particle_Create(3, 4, t, p);
    EXPECT_EQ(p.alive, 1);
    EXPECT_EQ(p.type, t);
    EXPECT_EQ(p.xprev, 3);
    EXPECT_EQ(p.yprev, 4);
    EXPECT_GE(p.speed, 2);
    EXPECT_LT(p.speed, 4);
    EXPECT_GE(p.direction, 10);
    EXPECT_LT(p.direction, 20);
    EXPECT_EQ(p.life, 0); // life 0 to 0 makes particles with life 0
    EXPECT_EQ(p.size, 0.5f);
    // The birth alpha is the first of the three, 0.3.
    EXPECT_FLOAT_EQ(p.alpha, 0.3f);
    EXPECT_GE(p.frame, 0);
    EXPECT_LT(p.frame, 10000);
    EXPECT_GE(p.seed, 0);
    EXPECT_LT(p.seed, 100000);

    CParticle untouched{};
    // A missing type, t + 1, leaves the zeroed record as it was, alive still 0.
    Particle_Create(3, 4, t + 1, untouched);
    EXPECT_EQ(untouched.alive, 0);
}

TEST_F(SingleParticle, BirthColourByMode) {
    int t = ParticleType_Create();
    CParticle p{};
    // Colours hold red in the low byte and blue in the high one; at birth the particle takes the
    // first of the three.
    ParticleType_Colour3(t, 0x0000FF, 0x00FF00, 0xFF0000);
    Particle_Create(0, 0, t, p);
    EXPECT_EQ(p.colour, 0x0000FFu);

    ParticleType_ColourRGB(t, 10, 20, 100, 100, 200, 255);
    for (int i = 0; i < 50; ++i) {
        Particle_Create(0, 0, t, p);
        // Red from 10 up to 20, green fixed at 100 by an equal range, blue from 200 up to 255.
        uint32_t r = p.colour & 0xFF, g = (p.colour >> 8) & 0xFF, b = p.colour >> 16;
        EXPECT_TRUE(r >= 10 && r < 20 && g == 100 && b >= 200 && b < 255) << std::hex << p.colour;
    }
    ParticleType_ColourHSV(t, 0, 0, 255, 255, 255, 255);
    Particle_Create(0, 0, t, p);
    EXPECT_EQ(p.colour, 0x0000FFu); // pure red
    // Mixing black with 0x0000FF can vary only the low byte, so green and blue stay 0.
    ParticleType_ColourMix(t, 0x000000, 0x0000FF);
    for (int i = 0; i < 50; ++i) {
        Particle_Create(0, 0, t, p);
        EXPECT_EQ(p.colour & 0xFFFF00, 0u);
    }
}

TEST_F(SingleParticle, ColourOverLifeFollowsTheAge) {
    int t = ParticleType_Create();
    ParticleType_Colour3(t, 0x000000, 0x0000FF, 0x00FF00);
    CParticle p{};
    Particle_Create(0, 0, t, p);
    // Life 100 sets where the age falls: age 25 is half way between the first two colours, 50 is
    // the second, 75 is half way to the third, and ages past the life stay on the third.
    p.life = 100;
    struct Case {
        int age;
        uint32_t colour;
    } cases[] = {{25, Colour_Merge(0, 0xFF, 0.5)},
                 {50, 0x0000FF},
                 {75, Colour_Merge(0xFF, 0xFF00, 0.5)},
                 {100, 0x00FF00},
                 {400, 0x00FF00}};
    for (const Case &c : cases) {
        p.age = c.age;
        Particle_SetColour(p, Type(t));
        EXPECT_EQ(p.colour, c.colour) << "age " << c.age;
    }
    ParticleType_Colour2(t, 0x000000, 0xFFFFFF);
    p.age = 50;
    Particle_SetColour(p, Type(t));
    EXPECT_EQ(p.colour, 0x808080u); // 127.5 rounds to even
}

TEST(Colour, MergeAndHSV) {
    EXPECT_EQ(Colour_Merge(0x000000, 0xFFFFFF, 0.5), 0x808080u);
    EXPECT_EQ(Colour_Merge(0x0000FF, 0xFF0000, 0), 0x0000FFu);
    EXPECT_EQ(Colour_Merge(0x0000FF, 0xFF0000, 1), 0xFF0000u);
    EXPECT_EQ(Colour_FromHSV(0, 255, 255), 0x0000FFu);
    // Hue runs 0 to 255 around the circle, so 85, a third, is green and 255 comes round to red;
    // saturation 0 gives the grey of value 128.
    EXPECT_EQ(Colour_FromHSV(85, 255, 255), 0x00FF00u);
    EXPECT_EQ(Colour_FromHSV(255, 255, 255), 0x0000FFu); // 360 degrees is 0
    EXPECT_EQ(Colour_FromHSV(0, 0, 128), 0x808080u);
}

} // namespace
} // namespace particletest
