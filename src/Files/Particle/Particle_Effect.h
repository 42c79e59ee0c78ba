// The twelve built-in effects, made of ordinary types in two hidden systems.
#pragma once

// What the effects read of the room being played; the runner installs it at start-up. Without
// it the factor is 1 and the room is taken as 0 by 0.
struct EffectRoom {
    int (*speed)() = nullptr; // room speed
    float (*fps)() = nullptr; // frames measured over the last second
    int (*width)() = nullptr; // room width and height
    int (*height)() = nullptr;
};

enum : int {
    kEffectExplosion,
    kEffectRing,
    kEffectEllipse,
    kEffectFirework,
    kEffectSmoke,
    kEffectSmokeUp,
    kEffectStar,
    kEffectSpark,
    kEffectFlare,
    kEffectCloud,
    kEffectRain,
    kEffectSnow,
};
constexpr int kEffectTypeCount = 35;

void Effect_SetRoom(const EffectRoom &room);
void Effect_Create(bool below, int kind, float x, float y, int size, int colour);
void Effect_Clear(); // also on every room switch, so effects never outlive their room
float Effect_SpeedFactor();
void Effect_Reset(); // forgets the systems and types; Particle_FreeAll has freed them

// The indices of the two systems (-1 before the first effect) and of the first private type.
int Effect_SystemBelow();
int Effect_SystemAbove();
int Effect_FirstType(); // -1 before the first effect
