// The built-in effects: their systems and private types, the speed factor and the settings each
// kind gives its types.
#include "ParticleFixture.h"

#include <cmath>

namespace particletest {
namespace {

// Room values the effect code reads through hooks; the defaults, speed 30 at 30 frames, give a
// factor of 1.
struct RoomState {
    int speed = 30;
    float fps = 30;
    int width = 640;
    int height = 480;
};
// A global so the capture-free hook lambdas can read it; a test that changes it after SetUp
// changes what the effect code sees.
RoomState room;

class Effect : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        // Reset each test because the global outlives the fixture.
        room = {};
        EffectRoom r;
        r.speed = [] { return room.speed; };
        r.fps = [] { return room.fps; };
        r.width = [] { return room.width; };
        r.height = [] { return room.height; };
        Effect_SetRoom(r);
    }
    // The type in private slot n (made in order from the first).
    static const CParticleType &Private(int n) { return Type(Effect_FirstType() + n); }
};
using EffectCreate = Effect;
using EffectSpeedFactor = Effect;

TEST_F(EffectCreate, FirstEffectMakesTwoSystemsAndThirtyFiveTypes) {
    // before is the index of a type made here, so the effect's block is expected to start at the
    // next index and fill kEffectTypeCount slots in a row.
    int before = ParticleType_Create();
    // A false first argument puts the particle into the system above, at depth -100000; true uses
    // the one below.
    Effect_Create(false, kEffectRing, 0, 0, 1, 0xFF);
    EXPECT_EQ(Effect_FirstType(), before + 1);
    EXPECT_EQ(ParticleType_Create(), before + 1 + kEffectTypeCount);
    ASSERT_TRUE(ParticleSystem_Exists(Effect_SystemBelow()));
    ASSERT_TRUE(ParticleSystem_Exists(Effect_SystemAbove()));
    EXPECT_EQ(System(Effect_SystemBelow()).depth, 100000);
    EXPECT_EQ(System(Effect_SystemAbove()).depth, -100000);
    EXPECT_EQ(ParticleSystem_Count(Effect_SystemAbove()), 1);
    EXPECT_EQ(ParticleSystem_Count(Effect_SystemBelow()), 0);

    // Kinds 12 and -1 make no particles.
    for (int kind : {12, -1}) {
        Effect_Create(true, kind, 0, 0, 1, 0xFF);
        EXPECT_EQ(ParticleSystem_Count(Effect_SystemBelow()), 0);
    }

    // A destroyed effect system is made again by the next effect.
    ParticleSystem_Destroy(Effect_SystemBelow());
    // Making an effect after the lower system is destroyed brings it back at the same depth,
    // holding the one new particle.
    Effect_Create(true, kEffectStar, 0, 0, 1, 0xFF);
    EXPECT_EQ(ParticleSystem_Count(Effect_SystemBelow()), 1);
    EXPECT_EQ(System(Effect_SystemBelow()).depth, 100000);

    Effect_Clear();
    EXPECT_EQ(ParticleSystem_Count(Effect_SystemBelow()), 0);
    EXPECT_EQ(ParticleSystem_Count(Effect_SystemAbove()), 0);
}

TEST_F(EffectSpeedFactor, FromRoomSpeedAndMeasuredFrames) {
    struct Case {
        int speed;
        float fps, k;
    } cases[] = {{30, 30, 1}, {60, 60, 0.5f}, {60, 40, 0.75f}, {60, 55, 0.5f}, {60, 20, 1}, {20, 60, 1}};
    // 60 frames at speed 60 gives 0.5 and 40 gives 0.75; 55 still gives 0.5, while 20 frames at
    // speed 60, or speed 20 at 60 frames, stays at 1.
    for (const Case &c : cases) {
        room.speed = c.speed;
        room.fps = c.fps;
        EXPECT_FLOAT_EQ(Effect_SpeedFactor(), c.k) << c.speed << " at " << c.fps;
    }
    // Without room hooks the factor falls back to 1.
    Effect_SetRoom({});
    EXPECT_EQ(Effect_SpeedFactor(), 1);
}

TEST_F(EffectCreate, ScalesTimingsToTheGameSpeed) {
    // Speed 60 at 60 frames makes k = 0.5. Slot 0 of the small explosion has life 10 to 15 and
    // size increment 0.05 at k = 1, so lives are divided by k, giving 20 to 30, and the size
    // increment is multiplied, giving 0.025.
    room.speed = 60;
    room.fps = 60;
    Effect_Create(true, kEffectExplosion, 5, 5, 0, 0xFF);
    const CParticleType &first = Private(0);
    EXPECT_EQ(first.lifeMin, 20);
    EXPECT_EQ(first.lifeMax, 30);
    EXPECT_FLOAT_EQ(first.speedMin, 1);
    EXPECT_FLOAT_EQ(first.speedIncr, -0.05f);
    EXPECT_FLOAT_EQ(first.sizeIncr, 0.025f);
}

// The settings each kind and size gives the type it uses, at k = 1, and how many particles it
// makes.
TEST_F(EffectCreate, SettingsOfEachKind) {
    // The small explosion sets slots 0 and 1 in one call, so two rows describe it; most kinds use
    // one slot per size, as smoke uses 15 and 17, while rain and snow share one slot across sizes
    // and only the count grows.
    struct Case {
        int kind, size;
        int slot; // private type slot
        int shape;
        float sizeMin, sizeMax, sizeIncr;
        int lifeMin, lifeMax;
        int made;
    } cases[] = {
        {kEffectExplosion, 0, 0, 10, 0.1f, 0.1f, 0.05f, 10, 15, 21},
        {kEffectExplosion, 0, 1, 10, 0.1f, 0.1f, 0.1f, 15, 15, 21},
        {kEffectExplosion, 1, 2, 10, 0.3f, 0.3f, 0.1f, 12, 17, 21},
        {kEffectExplosion, 2, 5, 10, 0.4f, 0.4f, 0.4f, 20, 20, 21},
        {kEffectRing, 0, 6, 6, 0, 0, 0.15f, 10, 12, 1},
        {kEffectRing, 2, 8, 6, 0, 0, 0.4f, 18, 20, 1},
        {kEffectEllipse, 1, 10, 6, 0, 0, 0.35f, 13, 15, 1},
        {kEffectFirework, 0, 13, 8, 0.1f, 0.2f, 0, 15, 25, 75},
        {kEffectFirework, 1, 13, 8, 0.1f, 0.2f, 0, 20, 30, 150},
        {kEffectFirework, 2, 13, 8, 0.1f, 0.2f, 0, 30, 40, 250},
        {kEffectSmoke, 0, 15, 10, 0.2f, 0.4f, -0.01f, 25, 25, 6},
        {kEffectSmoke, 2, 17, 10, 0.4f, 1.0f, -0.01f, 50, 50, 16},
        {kEffectSmokeUp, 1, 19, 10, 0.4f, 0.7f, -0.01f, 30, 30, 11},
        {kEffectStar, 0, 21, 4, 0.4f, 0.3f, -0.02f, 20, 20, 1},
        {kEffectSpark, 1, 25, 9, 0.75f, 0.75f, -0.03f, 25, 25, 1},
        {kEffectFlare, 2, 29, 8, 1.2f, 1.2f, -0.04f, 30, 30, 1},
        {kEffectCloud, 0, 30, 10, 2, 2, 0, 100, 100, 1},
        {kEffectCloud, 7, 31, 10, 4, 4, 0, 100, 100, 1}, // any size but 0 and 2 is medium
        {kEffectRain, 0, 33, 3, 0.2f, 0.3f, 0, 96, 96, 2},
        {kEffectRain, 2, 33, 3, 0.2f, 0.3f, 0, 96, 96, 9},
        {kEffectSnow, 1, 34, 13, 0.1f, 0.25f, 0, 240, 240, 3},
        {kEffectSnow, 2, 34, 13, 0.1f, 0.25f, 0, 240, 240, 7},
    };
    for (const Case &c : cases) {
        // False sends the particles to the system above, whose count is the number made;
        // Effect_Clear after each case keeps counts apart, while the private types remain and are
        // rewritten by the next call.
        Effect_Create(false, c.kind, 100, 200, c.size, 0x00FF00);
        int ps = Effect_SystemAbove();
        const CParticleType &t = Private(c.slot);
        std::string where = "kind " + std::to_string(c.kind) + " size " + std::to_string(c.size);
        EXPECT_EQ(t.shape, c.shape) << where;
        EXPECT_FLOAT_EQ(t.sizeMin, c.sizeMin) << where;
        EXPECT_FLOAT_EQ(t.sizeMax, c.sizeMax) << where;
        EXPECT_FLOAT_EQ(t.sizeIncr, c.sizeIncr) << where;
        EXPECT_EQ(t.lifeMin, c.lifeMin) << where;
        EXPECT_EQ(t.lifeMax, c.lifeMax) << where;
        EXPECT_EQ(ParticleSystem_Count(ps), c.made) << where;
        Effect_Clear();
    }
}

TEST_F(EffectCreate, ColoursAlphasAndMotion) {
    Effect_Create(false, kEffectExplosion, 100, 200, 1, 0x00FF00);
    int ps = Effect_SystemAbove();
    // Particle 0 takes the effect colour and the last of the 21, index 20, is black.
    EXPECT_EQ(Particle(ps, 0).colour, 0x00FF00u);
    EXPECT_EQ(Particle(ps, 20).colour, 0u); // the dark core
    EXPECT_FLOAT_EQ(Private(2).alpha1, 0.6f);
    EXPECT_FLOAT_EQ(Private(2).alpha2, 0.3f);
    EXPECT_FLOAT_EQ(Private(2).speedMin, 4);
    EXPECT_FLOAT_EQ(Private(2).speedIncr, -0.18f);
    EXPECT_FLOAT_EQ(Private(3).alpha1, 0.8f);
    EXPECT_FLOAT_EQ(Private(3).angMax, 360);

    // Effects here are not cleared between calls; only the private types are checked, so leftover
    // particles do not matter.
    Effect_Create(false, kEffectEllipse, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(Private(9).yscale, 0.5f);
    EXPECT_FLOAT_EQ(Private(9).alpha3, 0);
    EXPECT_FLOAT_EQ(Private(6).yscale, 1); // the ring is round

    Effect_Create(false, kEffectFirework, 0, 0, 2, 0);
    EXPECT_FLOAT_EQ(Private(13).gravityAmount, 0.17f);
    EXPECT_FLOAT_EQ(Private(13).gravityDir, 270);
    EXPECT_FLOAT_EQ(Private(13).speedMax, 8);
    EXPECT_FLOAT_EQ(Private(13).alpha3, 0.4f);
    EXPECT_FALSE(Private(12).shape != 0 || Private(14).shape != 0); // only the middle one is set

    // The rising smoke at size 2 uses slot 20, one past the size 1 slot 19 checked above.
    Effect_Create(false, kEffectSmokeUp, 0, 0, 2, 0);
    EXPECT_FLOAT_EQ(Private(20).dirMin, 90);
    EXPECT_FLOAT_EQ(Private(20).speedMin, 6);
    EXPECT_FLOAT_EQ(Private(20).speedMax, 7);
    EXPECT_FLOAT_EQ(Private(15 + 2).speedMax, 0); // plain smoke stays put

    Effect_Create(false, kEffectCloud, 0, 0, 2, 0);
    EXPECT_FLOAT_EQ(Private(32).alpha2, 0.3f);
    EXPECT_FLOAT_EQ(Private(32).yscale, 0.5f);

    Effect_Create(false, kEffectRain, 0, 0, 0, 0);
    EXPECT_EQ(Private(33).angRelative, 1);
    EXPECT_FLOAT_EQ(Private(33).dirMin, 260);
    EXPECT_FLOAT_EQ(Private(33).alpha2, 0.4f);

    Effect_Create(false, kEffectSnow, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(Private(34).dirWiggle, 20);
    EXPECT_FLOAT_EQ(Private(34).speedMin, 2.5f);
    EXPECT_FLOAT_EQ(Private(34).alpha1, 0.6f);
}

// Smoke scatters around the point; rain and snow ignore it and fall over the room's width.
TEST_F(EffectCreate, Positions) {
    // Smoke lands within 5 of the point at size 0 and within 30 at size 2; rain spans x from 0 up
    // to 1.2 times the room width, 768, just above the top, and snow the same width shifted left
    // by 60.
    struct Case {
        int kind, size;
        float xmin, xmax, ymin, ymax;
    } cases[] = {
        {kEffectSmoke, 0, 95, 105, 195, 205},
        {kEffectSmoke, 2, 70, 130, 170, 230},
        {kEffectRain, 2, 0, 640 * 1.2f, -30, -10},
        {kEffectSnow, 2, -60, 640 * 1.2f - 60, -30, -10},
    };
    for (const Case &c : cases) {
        // True puts the particles in the system below, which is checked particle by particle and
        // cleared after each case.
        Effect_Create(true, c.kind, 100, 200, c.size, 0);
        int ps = Effect_SystemBelow();
        for (int i = 0; i < ParticleSystem_Count(ps); ++i) {
            const CParticle &p = Particle(ps, i);
            EXPECT_TRUE(p.x >= c.xmin && p.x < c.xmax && p.y >= c.ymin && p.y < c.ymax)
                << "kind " << c.kind << " at " << p.x << ", " << p.y;
        }
        Effect_Clear();
    }
}

} // namespace
} // namespace particletest
