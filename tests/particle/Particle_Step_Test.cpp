// One update of a system: ageing and spawning, motion, the modifiers and the emitters.
#include "ParticleFixture.h"

#include <cmath>

namespace particletest {
namespace {

using ParticleSystemUpdate = ParticleTest;
using ParticleEmitterBurst = ParticleTest;

TEST_F(ParticleSystemUpdate, ALifeOfOneDiesAtTheFirstUpdateWithoutMoving) {
    int ps = ParticleSystem_Create();
    int death = StillType();
    int t = StillType(1);
    ParticleType_Speed(t, 5, 5, 0, 0);
    ParticleType_Death(t, 1, death);
    ParticleSystem_CreateParticles(ps, 10, 20, t, 1);
    // Life 1 ends at the first update before the particle moves: the death spawn appears at 10, 20
    // despite speed 5 and the dying particle is removed, leaving a count of 1.
    ParticleSystem_Update(ps);
    ASSERT_EQ(ParticleSystem_Count(ps), 1);
    EXPECT_EQ(Particle(ps, 0).type, death);
    EXPECT_EQ(Particle(ps, 0).x, 10);
    EXPECT_EQ(Particle(ps, 0).y, 20);
    EXPECT_EQ(Particle(ps, 0).age, 0); // the spawn first ages in the next update
}

// A negative number makes one particle with chance 1/|n|, for deaths and for steps.
TEST_F(ParticleSystemUpdate, NegativeSpawnNumbersAreChances) {
    struct Case {
        bool death;
    } cases[] = {{true}, {false}};
    for (const Case &c : cases) {
        int ps = ParticleSystem_Create();
        int spawn = StillType();
        // Life 1 makes every parent die in this update, so the whole count is spawns; life 1000
        // keeps the 4000 parents, which the count then subtracts.
        int t = StillType(c.death ? 1 : 1000);
        if (c.death)
            ParticleType_Death(t, -4, spawn);
        else
            ParticleType_Step(t, -4, spawn);
        ParticleSystem_CreateParticles(ps, 0, 0, t, 4000);
        ParticleSystem_Update(ps);
        int spawned = ParticleSystem_Count(ps) - (c.death ? 0 : 4000);
        // 4000 chances of 1 in 4 give about 1000, with 120 as the allowed spread.
        EXPECT_NEAR(spawned, 1000, 120) << (c.death ? "death" : "step");
        ParticleSystem_Destroy(ps);
    }
}

// Death spawns grow the array while the pass walks it; every particle still spawns at its own
// position (a read of the moved array would show up here and under the address sanitizer).
TEST_F(ParticleSystemUpdate, SpawnsThatGrowTheArrayKeepEveryPosition) {
    int ps = ParticleSystem_Create();
    int spawn = StillType();
    int t = StillType(1);
    // Each of the three parents spawns 5000 at its death, 15000 in all, and the parents are
    // removed.
    ParticleType_Death(t, 5000, spawn);
    for (int i = 0; i < 3; ++i)
        ParticleSystem_CreateParticles(ps, float(i * 100), float(i), t, 1);
    ParticleSystem_Update(ps);
    ASSERT_EQ(ParticleSystem_Count(ps), 15000);
    for (int i = 0; i < 15000; ++i) {
        // Spawns come in parent order: index i belongs to parent i / 5000, whose x was i / 5000 *
        // 100, so 0..4999 sit at 0, the next 5000 at 100 and the rest at 200.
        ASSERT_EQ(Particle(ps, i).x, float(i / 5000 * 100)) << i;
        ASSERT_EQ(Particle(ps, i).type, spawn);
    }
}

// A type that spawns itself every step only ages what the pass began with, and a system never
// holds more than the cap, whatever the spawning.
TEST_F(ParticleSystemUpdate, SelfSpawningStopsAtTheCap) {
    int ps = ParticleSystem_Create();
    int t = StillType();
    ParticleType_Step(t, 10, t);
    ParticleSystem_CreateParticles(ps, 0, 0, t, 1);
    // One parent plus 10 spawns gives 11; the spawn at index 1 keeps age 0 because only the
    // particles the pass began with are aged.
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_Count(ps), 11);
    EXPECT_EQ(Particle(ps, 1).age, 0);
    // Growing elevenfold per update, the count reaches the cap within these six; the cap message
    // is logged once, and a further update at the cap logs nothing new.
    for (int i = 0; i < 6; ++i)
        ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_Count(ps), kParticleSystemCap);
    EXPECT_EQ(Logged().size(), 1u);
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_Count(ps), kParticleSystemCap);
    EXPECT_EQ(Logged().size(), 1u);
}

TEST_F(ParticleSystemUpdate, WithoutGravityOrAttractorsOnlyTheIncrementsChangeTheMotion) {
    int ps = ParticleSystem_Create();
    int t = StillType();
    ParticleType_Speed(t, 2, 2, 0.5f, 0);
    ParticleType_Direction(t, 0, 0, 90, 0);
    ParticleType_Orientation(t, 0, 0, 5, 0, false);
    // Increments apply before the move: speed 2 + 0.5 = 2.5, direction 0 + 90 = 90 and angle 0 +
    // 5, so the particle moves 2.5 straight up to y -2.5 while xprev keeps the start.
    ParticleSystem_CreateParticles(ps, 0, 0, t, 1);
    ParticleSystem_Update(ps); // speed 2.5 at 90: straight up
    const CParticle &p = Particle(ps, 0);
    EXPECT_FLOAT_EQ(p.speed, 2.5f);
    EXPECT_FLOAT_EQ(p.direction, 90);
    EXPECT_FLOAT_EQ(p.angle, 5);
    EXPECT_NEAR(p.x, 0, 1e-5);
    EXPECT_FLOAT_EQ(p.y, -2.5f);
    EXPECT_EQ(p.xprev, 0);
    ParticleSystem_Update(ps);
    ParticleSystem_Update(ps);
    EXPECT_FLOAT_EQ(Particle(ps, 0).direction, 270); // not wrapped
    // The type is read at each update, so the new increment of -5 reaches the live particle: its
    // speed 3.5 minus 5 goes below zero and is held at 0.
    ParticleType_Speed(t, 2, 2, -5, 0);
    ParticleSystem_Update(ps);
    EXPECT_EQ(Particle(ps, 0).speed, 0);
}

TEST_F(ParticleSystemUpdate, GravityTurnsTheVelocity) {
    int ps = ParticleSystem_Create();
    int t = StillType();
    ParticleType_Speed(t, 1, 1, 0, 0);
    ParticleType_Gravity(t, 1, 270);
    ParticleSystem_CreateParticles(ps, 0, 0, t, 1);
    // Gravity 1 at 270 adds (0, 1) to the velocity (1, 0) on a y-down screen: (1, 1) gives speed
    // √2 at 315, and the particle moves to 1, 1.
    ParticleSystem_Update(ps);
    const CParticle &p = Particle(ps, 0);
    EXPECT_FLOAT_EQ(p.speed, std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(p.direction, 315);
    EXPECT_NEAR(p.x, 1, 1e-5);
    EXPECT_NEAR(p.y, 1, 1e-5);
}

// Additive attractors change speed and direction for good; the others only push while in reach.
TEST_F(ParticleSystemUpdate, Attractors) {
    struct Case {
        bool additive;
        float x0; // the particle's start; the attractor sits at 10 with reach 6
        int kind;
        float x1, speed1;
    } cases[] = {
        {false, 5, 0, 8, 1},            // 1 of speed + 2 of pull
        {true, 5, 0, 8, 3},             // pull joins the speed
        {false, 0, 0, 1, 1},            // out of reach: plain motion
        {false, 7, 1, 7 + 1 + 1, 1},    // linear: 2 * (6 - 3) / 6 = 1
        {false, 7, 2, 7 + 1 + 0.5f, 1}, // quadratic: 2 * 0.25
    };
    for (const Case &c : cases) {
        int ps = ParticleSystem_Create();
        int t = StillType();
        ParticleType_Speed(t, 1, 1, 0, 0);
        int a = ParticleAttractor_Create(ps);
        ParticleAttractor_Position(ps, a, 10, 0);
        // The attractor sits at x 10 with force 2 and reach 6; every particle moves at speed 1
        // along x, so the pull adds to that step and the direction stays 0.
        ParticleAttractor_Force(ps, a, 2, 6, c.kind, c.additive);
        ParticleSystem_CreateParticles(ps, c.x0, 0, t, 1);
        ParticleSystem_Update(ps);
        EXPECT_FLOAT_EQ(Particle(ps, 0).x, c.x1) << "start " << c.x0 << " kind " << c.kind;
        EXPECT_FLOAT_EQ(Particle(ps, 0).speed, c.speed1);
        EXPECT_EQ(Particle(ps, 0).direction, 0);
        ParticleSystem_Destroy(ps);
    }
}

TEST(Particle_VectorToDirection, QuadrantsAndAxes) {
    // Screen y grows downward, so a negative vy points to 90 and a positive one to 270.
    struct Case {
        float vx, vy, direction, speed;
    } cases[] = {
        {1, 0, 0, 1},
        {0, -2, 90, 2},
        {-3, 0, 180, 3},
        {0, 4, 270, 4},
        {1, -1, 45, std::sqrt(2.0f)},
        {1, 1, 315, std::sqrt(2.0f)},
        {-1, 1, 225, std::sqrt(2.0f)},
        {0, 0, 33, 0}, // no velocity: the direction it had
    };
    for (const Case &c : cases) {
        float direction = 33;
        float speed = -1;
        // direction starts at 33 and speed at -1, so the zero case shows the old direction kept
        // and the speed written as 0.
        Particle_VectorToDirection(c.vx, c.vy, direction, speed);
        EXPECT_FLOAT_EQ(direction, c.direction) << c.vx << ", " << c.vy;
        EXPECT_FLOAT_EQ(speed, c.speed);
    }
}

// A particle that steps into the region goes back as far as it came, mirrored.
TEST_F(ParticleSystemUpdate, DeflectorsBounceAndSlow) {
    struct Case {
        int kind;
        float direction, x0, y0;      // moving 2 per step
        float xmin, xmax, ymin, ymax; // the region
        float x1, y1, direction1;
    } cases[] = {
        {1, 0, 4, 0, 5, 10, -10, 10, 2, 0, 180},  // horizontal: stepped to x 6, back to 2
        {0, 270, 0, 4, -10, 10, 5, 10, 0, 2, 90}, // vertical: stepped down to y 6, back to 2
        {0, 0, 0, 0, 5, 10, 5, 10, 2, 0, 0},      // never reaches the region
    };
    for (const Case &c : cases) {
        int ps = ParticleSystem_Create();
        int t = StillType();
        ParticleType_Speed(t, 2, 2, 0, 0);
        ParticleType_Direction(t, c.direction, c.direction, 0, 0);
        int d = ParticleDeflector_Create(ps);
        ParticleDeflector_Region(ps, d, c.xmin, c.xmax, c.ymin, c.ymax);
        ParticleDeflector_Kind(ps, d, c.kind);
        // Friction 0.5 leaves speed 1.5 after a bounce from 2; kind 1 reverses the horizontal
        // motion, 0 to 180, and kind 0 the vertical, 270 to 90, while a particle that never enters
        // the region keeps speed 2.
        ParticleDeflector_Friction(ps, d, 0.5f);
        ParticleSystem_CreateParticles(ps, c.x0, c.y0, t, 1);
        ParticleSystem_Update(ps);
        const CParticle &p = Particle(ps, 0);
        bool bounced = c.direction1 != c.direction;
        EXPECT_NEAR(p.x, c.x1, 1e-5) << "kind " << c.kind;
        EXPECT_NEAR(p.y, c.y1, 1e-5);
        EXPECT_FLOAT_EQ(p.direction, c.direction1);
        EXPECT_FLOAT_EQ(p.speed, bounced ? 1.5f : 2);
        ParticleSystem_Destroy(ps);
    }
}

TEST_F(ParticleSystemUpdate, ChangersByKind) {
    struct Case {
        int kind;
        bool restarted, newLook, newMotion;
    } cases[] = {{0, true, true, true}, {1, false, true, false}, {2, false, false, true}};
    for (const Case &c : cases) {
        int ps = ParticleSystem_Create();
        int from = StillType(50);
        ParticleType_Size(from, 1, 1, 0, 0);
        int to = StillType(500);
        ParticleType_Size(to, 3, 3, 0, 0);
        ParticleType_Speed(to, 0.001f, 0.001f, 0, 0);
        ParticleSystem_CreateParticles(ps, 5, 5, from, 1);
        // Four updates age the particle to 4; the update with the changer brings it to 5 unless
        // the change restarts it.
        for (int i = 0; i < 4; ++i)
            ParticleSystem_Update(ps);
        int ch = ParticleChanger_Create(ps);
        ParticleChanger_Region(ps, ch, 0, 10, 0, 10, 0);
        ParticleChanger_Kind(ps, ch, c.kind);
        // Kind 0 changes everything and restarts life and age from the new type, kind 1 only the
        // look (size 3), kind 2 only the motion (speed 0.001); the type becomes to in each.
        ParticleChanger_Types(ps, ch, from, to);
        ParticleSystem_Update(ps);
        const CParticle &p = Particle(ps, 0);
        EXPECT_EQ(p.type, to);
        EXPECT_EQ(p.age, c.restarted ? 0 : 5) << "kind " << c.kind;
        EXPECT_EQ(p.life, c.restarted ? 500 : 50);
        EXPECT_EQ(p.size, c.newLook ? 3 : 1);
        EXPECT_EQ(p.speed, c.newMotion ? 0.001f : 0);
        // x stays exactly 5, so the new speed has not moved the particle in the update that
        // changed it.
        EXPECT_EQ(p.x, 5); // changed where it stood
        ParticleSystem_Destroy(ps);
    }
}

// Never-set types, or a type to become that does not exist, change nothing.
TEST_F(ParticleSystemUpdate, ChangersWithoutTypesChangeNothing) {
    int ps = ParticleSystem_Create();
    int t = StillType();
    ParticleSystem_CreateParticles(ps, 5, 5, t, 1);
    int ch = ParticleChanger_Create(ps);
    ParticleChanger_Region(ps, ch, 0, 10, 0, 10, 0);
    ParticleSystem_Update(ps);
    EXPECT_EQ(Particle(ps, 0).type, t);
    // 99 is not a type, so the changer leaves the particle alone; age 2 after two updates shows it
    // was not restarted either.
    ParticleChanger_Types(ps, ch, t, 99);
    ParticleSystem_Update(ps);
    EXPECT_EQ(Particle(ps, 0).type, t);
    EXPECT_EQ(Particle(ps, 0).age, 2);
}

TEST_F(ParticleSystemUpdate, DestroyersByShape) {
    // Particles at the centre, near a corner and on an edge's middle of the region 0..10.
    struct Case {
        // Of (5, 5), (9.5, 9.5) and (20, 20), shape 0 removes both inside the region, shapes 1 and
        // 2 only the centre, and shapes 3 and 9 neither.
        int shape;
        int left; // of the three
    } cases[] = {{0, 1}, {1, 2}, {2, 2}, {3, 3}, {9, 3}};
    for (const Case &c : cases) {
        int ps = ParticleSystem_Create();
        int t = StillType();
        ParticleSystem_CreateParticles(ps, 5, 5, t, 1);
        ParticleSystem_CreateParticles(ps, 9.5f, 9.5f, t, 1);
        ParticleSystem_CreateParticles(ps, 20, 20, t, 1);
        int d = ParticleDestroyer_Create(ps);
        ParticleDestroyer_Region(ps, d, 0, 10, 0, 10, c.shape);
        ParticleSystem_Update(ps);
        int left = ParticleSystem_Count(ps);
        EXPECT_EQ(left, c.left) << "shape " << c.shape;
        EXPECT_EQ(Particle(ps, left - 1).x, 20); // the one outside stays, order kept
        ParticleSystem_Destroy(ps);
    }
}

TEST_F(ParticleSystemUpdate, AlphaAndSizeOverLife) {
    int ps = ParticleSystem_Create();
    int t = StillType(10);
    ParticleType_Alpha3(t, 0, 1, 0.5f);
    // Alpha goes from 0 to 1 over the first half of life 10, 0.2 per update, then down to 0.5 over
    // the second half, 0.1 per update, so age 9 gives 0.6.
    ParticleType_Size(t, 1, 1, -0.3f, 0);
    ParticleSystem_CreateParticles(ps, 0, 0, t, 1);
    float expected[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 0.9f, 0.8f, 0.7f, 0.6f};
    for (float a : expected) {
        ParticleSystem_Update(ps);
        EXPECT_FLOAT_EQ(Particle(ps, 0).alpha, a) << "age " << Particle(ps, 0).age;
    }
    // Size falls 0.3 per update, 1, 0.7, 0.4, 0.1, and is then held at 0 instead of going
    // negative.
    EXPECT_EQ(Particle(ps, 0).size, 0);
}

TEST_F(ParticleSystemUpdate, StreamsEmitAfterTheOtherStagesAndOnlyFromUsedEmitters) {
    int ps = ParticleSystem_Create();
    int t = StillType();
    int e = ParticleEmitter_Create(ps);
    int off = ParticleEmitter_Create(ps);
    ParticleEmitter_Region(ps, e, 0, 10, 20, 30, 0, 0);
    ParticleEmitter_Stream(ps, e, t, 3);
    ParticleEmitter_Stream(ps, off, t, 5);
    ParticleEmitter_Destroy(ps, off);
    // The stream emits after the other stages, so its three particles are not aged in the update
    // that made them; the next update ages them to 1 and adds three more. The destroyed emitter
    // keeps its stream setting yet adds none.
    ParticleSystem_Update(ps);
    ASSERT_EQ(ParticleSystem_Count(ps), 3);
    EXPECT_EQ(Particle(ps, 0).age, 0);
    ParticleSystem_Update(ps);
    ASSERT_EQ(ParticleSystem_Count(ps), 6);
    EXPECT_EQ(Particle(ps, 0).age, 1);
    for (int i = 0; i < 6; ++i) {
        // The region is x 0..10 and y 20..30, ends included.
        EXPECT_TRUE(Particle(ps, i).x >= 0 && Particle(ps, i).x <= 10);
        EXPECT_TRUE(Particle(ps, i).y >= 20 && Particle(ps, i).y <= 30);
    }
}

TEST_F(ParticleSystemUpdate, UpdateAllTakesOnlyAutomaticSystems) {
    int t = StillType();
    int on = ParticleSystem_Create();
    int off = ParticleSystem_Create();
    ParticleSystem_AutoUpdate(off, false);
    ParticleSystem_CreateParticles(on, 0, 0, t, 1);
    ParticleSystem_CreateParticles(off, 0, 0, t, 1);
    // UpdateAll ages only the system whose automatic update is on.
    ParticleSystem_UpdateAll();
    EXPECT_EQ(Particle(on, 0).age, 1);
    EXPECT_EQ(Particle(off, 0).age, 0);
}

TEST_F(ParticleEmitterBurst, RegionShapes) {
    struct Case {
        int shape, distribution;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {1, 2}, {0, 2}};
    for (const Case &c : cases) {
        int ps = ParticleSystem_Create();
        int t = StillType();
        int e = ParticleEmitter_Create(ps);
        ParticleEmitter_Region(ps, e, 100, 200, 0, 50, c.shape, c.distribution);
        ParticleEmitter_Burst(ps, e, t, 300);
        ASSERT_EQ(ParticleSystem_Count(ps), 300);
        for (int i = 0; i < 300; ++i) {
            // u and v place each particle in the unit square of the region x 100..200, y 0..50.
            float u = (Particle(ps, i).x - 100) / 100;
            float v = Particle(ps, i).y / 50;
            ASSERT_TRUE(u >= 0 && u <= 1 && v >= 0 && v <= 1);
            // Shape 1 keeps points within radius 0.5 of the centre, shape 2 inside the diamond of
            // the edge midpoints and shape 3 on the diagonal u = v; the small margins allow for
            // float rounding.
            if (c.shape == 1) {
                ASSERT_LE((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f), 0.2501f);
            } else if (c.shape == 2) {
                ASSERT_LE(std::fabs(u - 0.5f) + std::fabs(v - 0.5f), 0.5001f);
            } else if (c.shape == 3) {
                ASSERT_NEAR(u, v, 1e-5);
            }
        }
        ParticleSystem_Destroy(ps);
    }
}

TEST_F(ParticleEmitterBurst, NumbersAndBadIndices) {
    int ps = ParticleSystem_Create();
    int t = StillType();
    int e = ParticleEmitter_Create(ps);
    // A missing emitter, a missing system and a count of 0 each make nothing.
    ParticleEmitter_Burst(ps, e + 1, t, 5);
    ParticleEmitter_Burst(ps + 1, e, t, 5);
    ParticleEmitter_Burst(ps, e, t, 0);
    EXPECT_EQ(ParticleSystem_Count(ps), 0);
    // 4000 bursts of -4, each making one particle with chance 1 in 4, give about 1000.
    for (int i = 0; i < 4000; ++i)
        ParticleEmitter_Burst(ps, e, t, -4);
    EXPECT_NEAR(ParticleSystem_Count(ps), 1000, 120);
    ParticleEmitter_Burst(ps, e, t, 2000000000); // no more than the cap, and no long wait
    EXPECT_EQ(ParticleSystem_Count(ps), kParticleSystemCap);
}

} // namespace
} // namespace particletest
