// The built-in effects: each kind sets its private types afresh, scaled to the game's speed, and
// makes its particles in the system below or above the instances.
#include "Files/Particle/Particle_Effect.h"

#include "Files/Base/Random.h"
#include "Files/Particle/Particle_Main.h"
#include "Platform/RealConvert.h"

namespace {

// Room hooks. A missing size hook gives 0, and a missing speed or fps hook gives factor 1.
EffectRoom g_room;
// Stays -1 until the first Effect_Create, which makes a new system whenever ParticleSystem_Exists
// rejects the stored index.
int g_below = -1;
int g_above = -1;
bool g_typesMade = false;
// All slots are made together, once, on the first effect.
int g_types[kEffectTypeCount];

// Type slots, in the order they are made.
constexpr int kExplosion = 0; // small first and second, medium, large
// From here, each group holds three slots, one per Size; rain and snow have one slot each.
constexpr int kRing = 6;
constexpr int kEllipse = 9;
constexpr int kFirework = 12; // only the second of the three is used
constexpr int kSmoke = 15;
constexpr int kSmokeUp = 18;
constexpr int kStar = 21;
constexpr int kSpark = 24;
constexpr int kFlare = 27;
constexpr int kCloud = 30;
constexpr int kRain = 33;
constexpr int kSnow = 34;

// Indexes the per-size tables and is added to a group's first slot.
enum Size { kSmall, kMedium, kLarge };

struct Scale {
    float k;
    // Lives are divided by the factor, and speeds and rates are multiplied by it: with k 0.5, a
    // life of 10 steps becomes 20.
    int L(float n) const { return Real_RoundInt32(n / k); }
};

void Explosion(int ps, float x, float y, Size size, int colour, const Scale &s) {
    struct Row {
        float size, grow1, speed, slow, life1, life2, grow2, life3;
    };
    static constexpr Row kRows[3] = {{0.1f, 0.05f, 2, -0.1f, 10, 15, 0.1f, 15},
                                     {0.3f, 0.1f, 4, -0.18f, 12, 17, 0.2f, 17},
                                     {0.4f, 0.2f, 7, -0.2f, 15, 20, 0.4f, 20}};
    const Row &r = kRows[size];
    float k = s.k;
    // Two slots per size: small uses 0 and 1, medium 2 and 3, large 4 and 5.
    int first = g_types[kExplosion + 2 * size];
    int second = g_types[kExplosion + 2 * size + 1];
    ParticleType_Shape(first, 10);
    ParticleType_Size(first, r.size, r.size, r.grow1 * k, 0);
    ParticleType_Orientation(first, 0, 360, 0, 0, false);
    ParticleType_Direction(first, 0, 360, 0, 0);
    ParticleType_Speed(first, r.speed * k, r.speed * k, r.slow * k, 0);
    ParticleType_Alpha2(first, 0.6f, 0);
    ParticleType_Life(first, s.L(r.life1), s.L(r.life2));
    // Twenty coloured pieces come first, then a single larger particle of colour 0 on the second
    // type.
    ParticleSystem_CreateParticlesColour(ps, x, y, first, colour, 20);
    ParticleType_Shape(second, 10);
    ParticleType_Size(second, r.size, r.size, r.grow2 * k, 0);
    ParticleType_Orientation(second, 0, 360, 0, 0, false);
    ParticleType_Alpha2(second, 0.8f, 0);
    ParticleType_Life(second, s.L(r.life3), s.L(r.life3));
    ParticleSystem_CreateParticlesColour(ps, x, y, second, 0, 1);
}

void RingOrEllipse(int ps, float x, float y, Size size, int colour, const Scale &s, bool ellipse) {
    static constexpr float kRingGrow[3] = {0.15f, 0.25f, 0.4f};
    static constexpr float kEllipseGrow[3] = {0.2f, 0.35f, 0.6f};
    static constexpr float kLife[3][2] = {{10, 12}, {13, 15}, {18, 20}};
    // Ring uses slots 6 to 8 and ellipse uses 9 to 11.
    int t = g_types[(ellipse ? kEllipse : kRing) + size];
    ParticleType_Shape(t, 6);
    ParticleType_Alpha2(t, 1, 0);
    // Starts at size 0 and only grows; the ellipse is then squashed to half height.
    ParticleType_Size(t, 0, 0, (ellipse ? kEllipseGrow : kRingGrow)[size] * s.k, 0);
    if (ellipse)
        ParticleType_Scale(t, 1, 0.5f);
    ParticleType_Life(t, s.L(kLife[size][0]), s.L(kLife[size][1]));
    ParticleSystem_CreateParticlesColour(ps, x, y, t, colour, 1);
}

void Firework(int ps, float x, float y, Size size, int colour, const Scale &s) {
    static constexpr float kSpeed[3] = {3, 6, 8};
    static constexpr float kLife[3][2] = {{15, 25}, {20, 30}, {30, 40}};
    static constexpr float kGravity[3] = {0.1f, 0.15f, 0.17f};
    static constexpr int kMade[3] = {75, 150, 250};
    // Every size shares slot 13, so each call rewrites all of its settings.
    int t = g_types[kFirework + 1];
    ParticleType_Shape(t, 8);
    ParticleType_Size(t, 0.1f, 0.2f, 0, 0);
    ParticleType_Speed(t, 0.5f * s.k, kSpeed[size] * s.k, 0, 0);
    ParticleType_Direction(t, 0, 360, 0, 0);
    ParticleType_Alpha2(t, 1, 0.4f);
    ParticleType_Life(t, s.L(kLife[size][0]), s.L(kLife[size][1]));
    // Direction 270 pulls downward, and the amount is scaled like a speed.
    ParticleType_Gravity(t, kGravity[size] * s.k, 270);
    ParticleSystem_CreateParticlesColour(ps, x, y, t, colour, kMade[size]);
}

void Smoke(int ps, float x, float y, Size size, int colour, const Scale &s, bool up) {
    static constexpr float kSize[3][2] = {{0.2f, 0.4f}, {0.4f, 0.7f}, {0.4f, 1.0f}};
    static constexpr float kLife[3] = {25, 30, 50};
    static constexpr int kSpread[3] = {10, 30, 60};
    static constexpr int kMade[3] = {6, 11, 16};
    static constexpr float kUpSpeed[3][2] = {{3, 4}, {5, 6}, {6, 7}};
    int t = g_types[(up ? kSmokeUp : kSmoke) + size];
    ParticleType_Shape(t, 10);
    ParticleType_Size(t, kSize[size][0], kSize[size][1], -0.01f * s.k, 0);
    ParticleType_Alpha2(t, 0.4f, 0);
    ParticleType_Life(t, s.L(kLife[size]), s.L(kLife[size]));
    if (up) {
        ParticleType_Direction(t, 90, 90, 0, 0);
        ParticleType_Speed(t, kUpSpeed[size][0] * s.k, kUpSpeed[size][1] * s.k, 0, 0);
    }
    int m = kSpread[size];
    // Each particle is offset on its own. dy is drawn before dx, so swapping these lines moves the
    // particles for a given random sequence; with m 10, each offset is Random_Int(10) - 5.
    for (int i = 0; i < kMade[size]; ++i) {
        float dy = static_cast<float>(Random_Int(m) - m / 2);
        float dx = static_cast<float>(Random_Int(m) - m / 2);
        ParticleSystem_CreateParticlesColour(ps, x + dx, y + dy, t, colour, 1);
    }
}

void Sparkle(int ps, float x, float y, Size size, int colour, const Scale &s, int group, int shape) {
    static constexpr float kSize[3] = {0.4f, 0.75f, 1.2f};
    static constexpr float kShrink[3] = {-0.02f, -0.03f, -0.04f};
    static constexpr float kLife[3] = {20, 25, 30};
    int t = g_types[group + size];
    // The small star's minimum is above its maximum, so it starts at its minimum.
    float max = group == kStar && size == kSmall ? 0.3f : kSize[size];
    ParticleType_Shape(t, shape);
    // The shrink is applied per step, so it is scaled by k.
    ParticleType_Size(t, kSize[size], max, kShrink[size] * s.k, 0);
    ParticleType_Orientation(t, 0, 360, 0, 0, false);
    ParticleType_Life(t, s.L(kLife[size]), s.L(kLife[size]));
    ParticleSystem_CreateParticlesColour(ps, x, y, t, colour, 1);
}

void Cloud(int ps, float x, float y, Size size, int colour, const Scale &s) {
    static constexpr float kSize[3] = {2, 4, 8};
    int t = g_types[kCloud + size];
    ParticleType_Shape(t, 10);
    ParticleType_Scale(t, 1, 0.5f);
    ParticleType_Alpha3(t, 0, 0.3f, 0);
    // 100 steps at factor 1, fading in to 0.3 and back out.
    ParticleType_Life(t, s.L(100), s.L(100));
    ParticleType_Size(t, kSize[size], kSize[size], 0, 0);
    ParticleSystem_CreateParticlesColour(ps, x, y, t, colour, 1);
}

int RoomWidth() {
    // Without a hook this gives 0, which makes the rain and snow lives 0 and puts rain at x 0 and
    // snow at x -60.
    return g_room.width != nullptr ? g_room.width() : 0;
}

int RoomHeight() {
    return g_room.height != nullptr ? g_room.height() : 0;
}

void Rain(int ps, Size size, int colour, const Scale &s) {
    static constexpr int kMade[3] = {2, 5, 9};
    int t = g_types[kRain];
    // The life is 0.2 steps per pixel of room height, divided by k: height 480 at k 1 gives 96.
    int life = Real_RoundInt32(static_cast<float>(RoomHeight()) * 0.2f / s.k);
    ParticleType_Shape(t, 3);
    ParticleType_Size(t, 0.2f, 0.3f, 0, 0);
    ParticleType_Orientation(t, 0, 0, 0, 0, true);
    ParticleType_Speed(t, 7 * s.k, 7 * s.k, 0, 0);
    ParticleType_Direction(t, 260, 260, 0, 0);
    ParticleType_Alpha1(t, 0.4f);
    ParticleType_Life(t, life, life);
    for (int i = 0; i < kMade[size]; ++i) {
        auto y = static_cast<float>(Random_Real(20) - 30);
        // x reaches up to 1.2 times the room width, and at direction 260 the drops drift left as
        // they fall.
        auto x = static_cast<float>(Random_Real(1) * 1.2 * RoomWidth());
        ParticleSystem_CreateParticlesColour(ps, x, y, t, colour, 1);
    }
}

void Snow(int ps, Size size, int colour, const Scale &s) {
    static constexpr int kMade[3] = {1, 3, 7};
    int t = g_types[kSnow];
    // Half the room height divided by k: 480 at k 1 gives 240 steps.
    int life = Real_RoundInt32(static_cast<float>(RoomHeight()) * 0.5f / s.k);
    ParticleType_Shape(t, 13);
    ParticleType_Size(t, 0.1f, 0.25f, 0, 0);
    ParticleType_Alpha1(t, 0.6f);
    ParticleType_Orientation(t, 0, 360, 0, 0, false);
    ParticleType_Speed(t, 2.5f * s.k, 3 * s.k, 0, 0);
    ParticleType_Direction(t, 240, 300, 0, 20);
    ParticleType_Life(t, life, life);
    for (int i = 0; i < kMade[size]; ++i) {
        auto y = static_cast<float>(Random_Real(20) - 30);
        // The range sits 60 to the left of the rain's, and directions 240 to 300 with a wiggle of
        // 20 let flakes drift either way.
        auto x = static_cast<float>(Random_Real(1) * 1.2 * RoomWidth() - 60);
        ParticleSystem_CreateParticlesColour(ps, x, y, t, colour, 1);
    }
}

} // namespace

void Effect_SetRoom(const EffectRoom &room) {
    g_room = room;
}

float Effect_SpeedFactor() {
    if (g_room.speed == nullptr || g_room.fps == nullptr)
        return 1;
    auto s = static_cast<float>(g_room.speed());
    float f = g_room.fps();
    // Only a speed and an fps both above 30 change the factor; a speed of 30 gives 1.
    if (!(s > 30 && f > 30))
        return 1;
    // When the game runs at 1.2 times or more below its speed, the measured fps is used: speed 60
    // with fps 40 gives 0.75, while speed 60 with fps 60 gives 0.5.
    return s / f >= 1.2f ? 30 / f : 30 / s;
}

void Effect_Create(bool below, int kind, float x, float y, int size, int colour) {
    if (!ParticleSystem_Exists(g_below)) {
        g_below = ParticleSystem_Create();
        // The system below sits at depth 100000 and the one above at -100000.
        ParticleSystem_Depth(g_below, 100000);
    }
    if (!ParticleSystem_Exists(g_above)) {
        g_above = ParticleSystem_Create();
        ParticleSystem_Depth(g_above, -100000);
    }
    if (!g_typesMade) {
        for (int &t : g_types)
            t = ParticleType_Create();
        g_typesMade = true;
    }
    int ps = below ? g_below : g_above;
    // Size 0 is small and 2 is large; anything else, such as 1, 5 or -1, is medium.
    Size sz = size == 0 ? kSmall : size == 2 ? kLarge : kMedium;
    // Computed once per call and shared by every setting of the effect.
    Scale s{Effect_SpeedFactor()};
    switch (kind) {
    case kEffectExplosion:
        Explosion(ps, x, y, sz, colour, s);
        break;
    case kEffectRing:
        RingOrEllipse(ps, x, y, sz, colour, s, false);
        break;
    case kEffectEllipse:
        RingOrEllipse(ps, x, y, sz, colour, s, true);
        break;
    case kEffectFirework:
        Firework(ps, x, y, sz, colour, s);
        break;
    case kEffectSmoke:
        Smoke(ps, x, y, sz, colour, s, false);
        break;
    case kEffectSmokeUp:
        Smoke(ps, x, y, sz, colour, s, true);
        break;
    case kEffectStar:
        Sparkle(ps, x, y, sz, colour, s, kStar, 4);
        break;
    case kEffectSpark:
        Sparkle(ps, x, y, sz, colour, s, kSpark, 9);
        break;
    case kEffectFlare:
        Sparkle(ps, x, y, sz, colour, s, kFlare, 8);
        break;
    case kEffectCloud:
        Cloud(ps, x, y, sz, colour, s);
        break;
    case kEffectRain:
        Rain(ps, sz, colour, s);
        break;
    case kEffectSnow:
        Snow(ps, sz, colour, s);
        break;
    // An unknown kind still makes the systems and types but emits nothing.
    default:
        break;
    }
}

void Effect_Clear() {
    // Both systems and their types are kept.
    ParticleSystem_ClearParticles(g_below);
    ParticleSystem_ClearParticles(g_above);
}

void Effect_Reset() {
    // Forgets the indices and the made flag without destroying anything here, so the next
    // Effect_Create makes new types and asks ParticleSystem_Exists about -1.
    g_below = g_above = -1;
    g_typesMade = false;
}

int Effect_SystemBelow() {
    return g_below;
}

int Effect_SystemAbove() {
    return g_above;
}

int Effect_FirstType() {
    // Gives -1 until the types are made, and the first small explosion type after that.
    return g_typesMade ? g_types[0] : -1;
}
