// The particle type and system tables, their slot rules, type and system settings, and the
// making of one particle.
#include "Files/Particle/Particle_Main.h"

#include "Files/Base/Console.h"
#include "Files/Base/Random.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Particle/Particle_Draw.h"
#include "Files/Particle/Particle_Effect.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ParticleTable Particle_Table;

namespace {

constexpr const char *kSource = "Files/Particle/Particle_Main";

// Leaves exists and additive alone, so ParticleType_Clear keeps the type alive and keeps its blend
// mode. Only the first three colourPar entries are reset; the RGB and HSV setters write all six.
void TypeDefaults(CParticleType &t) {
    t.sprite = -1;
    t.animate = 1;
    t.stretch = 0;
    t.randomFrame = 0;
    t.shape = 0;
    t.sizeMin = t.sizeMax = 1;
    t.sizeIncr = t.sizeWiggle = 0;
    t.xscale = t.yscale = 1;
    t.lifeMin = t.lifeMax = 100;
    t.deathType = t.deathNumber = 0;
    t.stepType = t.stepNumber = 0;
    t.speedMin = t.speedMax = t.speedIncr = t.speedWiggle = 0;
    t.dirMin = t.dirMax = t.dirIncr = t.dirWiggle = 0;
    t.gravityAmount = 0;
    t.gravityDir = 270;
    t.angMin = t.angMax = t.angIncr = t.angWiggle = 0;
    t.angRelative = 0;
    t.colourMode = kParticleColourOne;
    t.colourPar[0] = t.colourPar[1] = t.colourPar[2] = 0xFFFFFF; // the other three are kept
    t.alpha1 = t.alpha2 = t.alpha3 = 1;
}

// After this, the system has no modifiers of this kind, because count is 0 and items is null.
template <typename T> void FreeSlots(ParticleSlots<T> &slots) {
    MemoryManager::Free(slots.items);
    slots.items = nullptr;
    slots.count = 0;
}

// Frees the particle array and all five modifier blocks before zeroing them, so it both resets and
// releases. It leaves created untouched. It needs owned or null pointers: a fresh GrowTable record
// is zero-filled, and Destroy leaves its record nulled, so both fit.
void SystemDefaults(CParticleSystem &s) {
    MemoryManager::Free(s.particles);
    s.particles = nullptr;
    s.capacity = 0;
    s.count = 0;
    FreeSlots(s.emitters);
    FreeSlots(s.attractors);
    FreeSlots(s.destroyers);
    FreeSlots(s.deflectors);
    FreeSlots(s.changers);
    s.depth = 0;
    s.x = s.y = 0;
    s.oldToNew = 1;
    s.autoUpdate = 1;
    s.autoDraw = 1;
    s.capReported = 0;
}

// A new zero-filled record at the end of a pointer table.
template <typename T> T *GrowTable(T **&table, int32_t &count) {
    auto *grown = static_cast<T **>(
        MemoryManager::Realloc(table, sizeof(T *) * static_cast<size_t>(count + 1), kSource, __LINE__));
    table = grown;
    auto *record = static_cast<T *>(MemoryManager::Alloc(sizeof(T), kSource, __LINE__, true));
    // count is raised after the store, so the new record sits at the old count, which is the index
    // the Create functions already computed.
    table[count++] = record;
    return record;
}

void CreateIn(CParticleSystem &s, float x, float y, int type, int number, const int *colour) {
    CParticle *made = ParticleSystem_Append(s, number);
    if (made == nullptr)
        return;
    // Append may give fewer particles than asked once the system reaches kParticleSystemCap, so n
    // comes from the new count, not from number. With count 999,998 and number 5, n is 2.
    int n = static_cast<int>(s.particles + s.count - made);
    for (int i = 0; i < n; ++i) {
        Particle_Create(x, y, type, made[i]);
        if (colour != nullptr)
            made[i].colour = static_cast<uint32_t>(*colour);
    }
}

// Shared by both script entries. It checks the system before the type and logs each failure under
// the script function's name, while a number below 1 returns without a message.
void CreateParticles(int ps, float x, float y, int type, int number, const int *colour) {
    CParticleSystem *s = ParticleSystem_Data(ps);
    if (s == nullptr) {
        DebugConsole.Output("part_particles_create :: particle system does not exist!\n");
        return;
    }
    if (ParticleType_Data(type) == nullptr) {
        DebugConsole.Output("part_particles_create :: particle type does not exist!\n");
        return;
    }
    if (number < 1)
        return;
    CreateIn(*s, x, y, type, number, colour);
}

} // namespace

void Particle_Init() {
    // Drops the tables without freeing them; Particle_FreeAll is the call that frees.
    Particle_Table = {};
}

void Particle_FreeAll() {
    // Each system is reset before its record is freed, so its particle and modifier blocks go with
    // it. Type records own no blocks, so freeing the record is enough.
    for (int i = 0; i < Particle_Table.systemCount; ++i) {
        SystemDefaults(*Particle_Table.systems[i]);
        MemoryManager::Free(Particle_Table.systems[i]);
    }
    for (int i = 0; i < Particle_Table.typeCount; ++i)
        MemoryManager::Free(Particle_Table.types[i]);
    MemoryManager::Free(Particle_Table.systems);
    MemoryManager::Free(Particle_Table.types);
    Particle_Table = {};
    // Textures and the effect indices are dropped last, since the effects' systems and types were
    // freed just above.
    Particle_FreeTextures();
    Effect_Reset();
}

CParticleType *ParticleType_Data(int ind) {
    if (ind < 0 || ind >= Particle_Table.typeCount)
        return nullptr;
    CParticleType *t = Particle_Table.types[ind];
    // A destroyed type keeps its slot with exists 0, so an index inside the table can still give
    // null; systems work the same way through created.
    return t->exists == 1 ? t : nullptr;
}

CParticleSystem *ParticleSystem_Data(int ps) {
    if (ps < 0 || ps >= Particle_Table.systemCount)
        return nullptr;
    CParticleSystem *s = Particle_Table.systems[ps];
    return s->created != 0 ? s : nullptr;
}

// Distributions 1 and 2 draw a bell-shaped value; any other value gives a plain uniform draw. When
// max is not above min, including when max is below min, the result is min.
float Particle_RandomRange(float min, float max, int distribution) {
    float range = max - min;
    if (range <= 0)
        return min;
    float t;
    if (distribution == 1 || distribution == 2) {
        float x;
        for (;;) {
            // Rejection sampling: x is spread over -3 to 3 and kept with probability exp(-x²/2),
            // so values near 0 are kept most often.
            x = (static_cast<float>(Random_Real(1)) - 0.5f) * 6;
            float p = std::exp(-0.5f * (x * x));
            if (p > static_cast<float>(Random_Real(1)))
                break;
        }
        if (distribution == 1) {
            // Distribution 1 maps -3..3 onto 0..1, peaked in the middle. With x = 0.6, min 10 and
            // max 20: t = 0.6, giving 16.
            t = (x + 3) * 0.16666667f;
        } else {
            // Distribution 2 moves the negative half up to 3..6, so the peak splits to both ends.
            // With x = 0.6, t = 0.1, giving 11; with x = -0.6, x becomes 5.4, t = 0.9, giving 19.
            if (x < 0)
                x = x + 6;
            t = x * 0.16666667f;
        }
    } else {
        t = static_cast<float>(Random_Real(1));
    }
    return t * range + min;
}

void Particle_SetColour(CParticle &p, const CParticleType &t) {
    const int32_t *c = t.colourPar;
    // An aged particle only changes colour in modes Two and Three, which blend by age. Every other
    // mode keeps the colour picked at age 0, so a Mix, RGB or HSV pick is made once per particle.
    if (p.age > 0 && p.life > 0) {
        if (t.colourMode == kParticleColourTwo) {
            // f is age/life capped at 1. Age 30 of life 60 gives 0.5, halfway from c[0] to c[1].
            float f = std::min(static_cast<float>(p.age) / static_cast<float>(p.life), 1.0f);
            p.colour = Colour_Merge(static_cast<uint32_t>(c[0]), static_cast<uint32_t>(c[1]), f);
        } else if (t.colourMode == kParticleColourThree) {
            // f runs from 0 to 2 over the life. Age 45 of life 60 gives 1.5, so the colour sits
            // halfway between c[1] and c[2].
            float f = std::min(2.0f * static_cast<float>(p.age) / static_cast<float>(p.life), 2.0f);
            if (f < 1)
                p.colour = Colour_Merge(static_cast<uint32_t>(c[0]), static_cast<uint32_t>(c[1]), f);
            else
                p.colour = Colour_Merge(static_cast<uint32_t>(c[1]), static_cast<uint32_t>(c[2]), f - 1);
        }
        return;
    }
    // Draws uniformly between colourPar[i] and colourPar[i+1] and truncates. The pairs are (0,1),
    // (2,3) and (4,5), in the order the RGB and HSV setters store them.
    auto channel = [&](int i) {
        return Real_TruncInt32(
            Particle_RandomRange(static_cast<float>(c[i]), static_cast<float>(c[i + 1]), 0));
    };
    switch (t.colourMode) {
    case kParticleColourOne:
    case kParticleColourTwo:
    case kParticleColourThree:
        p.colour = static_cast<uint32_t>(c[0]);
        break;
    case kParticleColourRGB: {
        int r = channel(0);
        int g = channel(2);
        int b = channel(4);
        // Red goes in the low byte. r 255, g 128, b 0 gives 255 + 32768 = 33023.
        p.colour =
            static_cast<uint32_t>(r) + static_cast<uint32_t>(g) * 256u + static_cast<uint32_t>(b) * 65536u;
        break;
    }
    case kParticleColourHSV: {
        int h = channel(0);
        int s = channel(2);
        int v = channel(4);
        p.colour = Colour_FromHSV(h, s, v);
        break;
    }
    case kParticleColourMix:
        p.colour = Colour_Merge(static_cast<uint32_t>(c[0]), static_cast<uint32_t>(c[1]), Random_Real(1));
        break;
    default:
        break;
    }
}

void Particle_Create(float x, float y, int type, CParticle &p) {
    const CParticleType *t = ParticleType_Data(type);
    if (t == nullptr)
        return;
    // x and y start equal to their previous copies, and age 0 makes Particle_SetColour pick the
    // starting colour rather than an age blend.
    p.alive = 1;
    p.type = type;
    p.x = p.xprev = x;
    p.y = p.yprev = y;
    p.speed = Particle_RandomRange(t->speedMin, t->speedMax, 0);
    p.direction = Particle_RandomRange(t->dirMin, t->dirMax, 0);
    p.angle = Particle_RandomRange(t->angMin, t->angMax, 0);
    p.life = Real_TruncInt32(
        Particle_RandomRange(static_cast<float>(t->lifeMin), static_cast<float>(t->lifeMax), 0));
    p.age = 0;
    Particle_SetColour(p, *t);
    p.alpha = t->alpha1;
    p.size = Particle_RandomRange(t->sizeMin, t->sizeMax, 0);
    p.frame = t->randomFrame != 0 ? Random_Int(10000) : 0;
    p.seed = Random_Int(100000);
}

// Returns true without work when the capacity already suffices, and refuses any total past the
// cap. On a failed Realloc the old block and capacity stay as they were.
bool ParticleSystem_Reserve(CParticleSystem &s, int64_t total) {
    if (total <= s.capacity)
        return true;
    if (total > kParticleSystemCap)
        return false;
    // Geometric growth: streams and spawns append a few particles per step to large arrays.
    int64_t grown =
        std::max<int64_t>(total, std::min<int64_t>(int64_t(s.capacity) * 2 + 100, kParticleSystemCap));
    auto *block = static_cast<CParticle *>(MemoryManager::Realloc(
        s.particles, sizeof(CParticle) * static_cast<size_t>(grown), kSource, __LINE__));
    if (block == nullptr)
        return false;
    s.particles = block;
    s.capacity = static_cast<int32_t>(grown);
    return true;
}

CParticle *ParticleSystem_Append(CParticleSystem &s, int number) {
    if (number < 1)
        return nullptr;
    int64_t total = int64_t(s.count) + number;
    // The request is clamped rather than refused. The message is logged once, until ClearParticles
    // or a system reset clears capReported.
    if (total > kParticleSystemCap) {
        if (s.capReported == 0) {
            DebugConsole.Output("part_particles_create :: particle system is full (%d particles)\n",
                                kParticleSystemCap);
            s.capReported = 1;
        }
        total = kParticleSystemCap;
    }
    // total can be at or below count only when the system is already full: count 1,000,000 plus 3
    // clamps back to 1,000,000 and yields null.
    if (total <= s.count || !ParticleSystem_Reserve(s, total))
        return nullptr;
    CParticle *first = s.particles + s.count;
    // New slots start zeroed, so alive is 0 in any slot the caller does not fill.
    std::memset(static_cast<void *>(first), 0, sizeof(CParticle) * static_cast<size_t>(total - s.count));
    s.count = static_cast<int32_t>(total);
    return first;
}

// Types.

int ParticleType_Create() {
    // Reuses the lowest destroyed slot before growing the table, so indices stay stable and a
    // destroyed index may come back as a new type.
    int ind = 0;
    while (ind < Particle_Table.typeCount && Particle_Table.types[ind]->exists == 1)
        ++ind;
    CParticleType *t = ind < Particle_Table.typeCount
                           ? Particle_Table.types[ind]
                           : GrowTable(Particle_Table.types, Particle_Table.typeCount);
    // exists is set here because TypeDefaults leaves it alone; a reused slot keeps its old
    // additive value.
    t->exists = 1;
    TypeDefaults(*t);
    return ind;
}

void ParticleType_Destroy(int ind) {
    if (CParticleType *t = ParticleType_Data(ind)) {
        // Defaults are applied before the slot is hidden, so a later reuse starts clean. The
        // record stays allocated until Particle_FreeAll.
        TypeDefaults(*t);
        t->exists = 0;
    }
}

bool ParticleType_Exists(int ind) {
    return ParticleType_Data(ind) != nullptr;
}

void ParticleType_Clear(int ind) {
    if (CParticleType *t = ParticleType_Data(ind))
        TypeDefaults(*t);
}

void ParticleType_Shape(int ind, int shape) {
    if (CParticleType *t = ParticleType_Data(ind)) {
        t->shape = shape;
        // Sprite -1 is what selects shape drawing, so choosing a shape drops any sprite.
        t->sprite = -1;
    }
}

void ParticleType_Sprite(int ind, int sprite, bool animate, bool stretch, bool random) {
    if (CParticleType *t = ParticleType_Data(ind)) {
        t->sprite = sprite;
        t->animate = animate;
        t->stretch = stretch;
        t->randomFrame = random;
    }
}

void ParticleType_Size(int ind, float min, float max, float incr, float wiggle) {
    if (CParticleType *t = ParticleType_Data(ind)) {
        t->sizeMin = min;
        t->sizeMax = max;
        t->sizeIncr = incr;
        t->sizeWiggle = wiggle;
    }
}

void ParticleType_Scale(int ind, float xscale, float yscale) {
    if (CParticleType *t = ParticleType_Data(ind)) {
        t->xscale = xscale;
        t->yscale = yscale;
    }
}

void ParticleType_Life(int ind, int min, int max) {
    if (CParticleType *t = ParticleType_Data(ind)) {
        t->lifeMin = min;
        t->lifeMax = max;
    }
}

void ParticleType_Step(int ind, int number, int type) {
    if (CParticleType *t = ParticleType_Data(ind)) {
        t->stepNumber = number;
        t->stepType = type;
    }
}

void ParticleType_Death(int ind, int number, int type) {
    if (CParticleType *t = ParticleType_Data(ind)) {
        t->deathNumber = number;
        t->deathType = type;
    }
}

void ParticleType_Speed(int ind, float min, float max, float incr, float wiggle) {
    if (CParticleType *t = ParticleType_Data(ind)) {
        t->speedMin = min;
        t->speedMax = max;
        t->speedIncr = incr;
        t->speedWiggle = wiggle;
    }
}

void ParticleType_Direction(int ind, float min, float max, float incr, float wiggle) {
    if (CParticleType *t = ParticleType_Data(ind)) {
        t->dirMin = min;
        t->dirMax = max;
        t->dirIncr = incr;
        t->dirWiggle = wiggle;
    }
}

void ParticleType_Orientation(int ind, float min, float max, float incr, float wiggle, bool relative) {
    if (CParticleType *t = ParticleType_Data(ind)) {
        t->angMin = min;
        t->angMax = max;
        t->angIncr = incr;
        t->angWiggle = wiggle;
        t->angRelative = relative;
    }
}

void ParticleType_Gravity(int ind, float amount, float direction) {
    if (CParticleType *t = ParticleType_Data(ind)) {
        t->gravityAmount = amount;
        t->gravityDir = direction;
    }
}

namespace {

// Writes only as many entries as given, leaving the rest of colourPar unchanged. A missing type
// changes neither the mode nor the values.
void SetColours(int ind, int mode, std::initializer_list<int> values) {
    if (CParticleType *t = ParticleType_Data(ind)) {
        t->colourMode = mode;
        int i = 0;
        for (int v : values)
            t->colourPar[i++] = v;
    }
}

} // namespace

void ParticleType_Colour1(int ind, int c1) {
    SetColours(ind, kParticleColourOne, {c1});
}

void ParticleType_Colour2(int ind, int c1, int c2) {
    SetColours(ind, kParticleColourTwo, {c1, c2});
}

void ParticleType_Colour3(int ind, int c1, int c2, int c3) {
    SetColours(ind, kParticleColourThree, {c1, c2, c3});
}

void ParticleType_ColourRGB(int ind, int r1, int r2, int g1, int g2, int b1, int b2) {
    SetColours(ind, kParticleColourRGB, {r1, r2, g1, g2, b1, b2});
}

void ParticleType_ColourHSV(int ind, int h1, int h2, int s1, int s2, int v1, int v2) {
    SetColours(ind, kParticleColourHSV, {h1, h2, s1, s2, v1, v2});
}

void ParticleType_ColourMix(int ind, int c1, int c2) {
    SetColours(ind, kParticleColourMix, {c1, c2});
}

void ParticleType_Alpha1(int ind, float a) {
    ParticleType_Alpha3(ind, a, a, a);
}

void ParticleType_Alpha2(int ind, float a1, float a2) {
    // The middle alpha is the average, so the fade is even: 1 and 0 give 1, 0.5, 0.
    ParticleType_Alpha3(ind, a1, (a1 + a2) / 2, a2);
}

void ParticleType_Alpha3(int ind, float a1, float a2, float a3) {
    if (CParticleType *t = ParticleType_Data(ind)) {
        t->alpha1 = a1;
        t->alpha2 = a2;
        t->alpha3 = a3;
    }
}

void ParticleType_Blend(int ind, bool additive) {
    if (CParticleType *t = ParticleType_Data(ind))
        t->additive = additive;
}

// Systems.

int ParticleSystem_Create() {
    // Uses the same lowest-free-slot reuse as types. On a reused slot SystemDefaults frees
    // nothing, because Destroy has already nulled its blocks.
    int ps = 0;
    while (ps < Particle_Table.systemCount && Particle_Table.systems[ps]->created != 0)
        ++ps;
    CParticleSystem *s = ps < Particle_Table.systemCount
                             ? Particle_Table.systems[ps]
                             : GrowTable(Particle_Table.systems, Particle_Table.systemCount);
    s->created = 1;
    SystemDefaults(*s);
    return ps;
}

void ParticleSystem_Destroy(int ps) {
    if (CParticleSystem *s = ParticleSystem_Data(ps)) {
        // Unlike a type record, a destroyed system releases its particle and modifier blocks at
        // once.
        SystemDefaults(*s);
        s->created = 0;
    }
}

bool ParticleSystem_Exists(int ps) {
    return ParticleSystem_Data(ps) != nullptr;
}

void ParticleSystem_Clear(int ps) {
    // Resets particles, every modifier and all settings but keeps the system created;
    // ClearParticles below only empties the particles.
    if (CParticleSystem *s = ParticleSystem_Data(ps))
        SystemDefaults(*s);
}

void ParticleSystem_DrawOrder(int ps, bool oldToNew) {
    if (CParticleSystem *s = ParticleSystem_Data(ps))
        s->oldToNew = oldToNew;
}

void ParticleSystem_Depth(int ps, float depth) {
    if (CParticleSystem *s = ParticleSystem_Data(ps))
        s->depth = depth;
}

void ParticleSystem_Position(int ps, float x, float y) {
    if (CParticleSystem *s = ParticleSystem_Data(ps)) {
        s->x = x;
        s->y = y;
    }
}

void ParticleSystem_AutoUpdate(int ps, bool on) {
    if (CParticleSystem *s = ParticleSystem_Data(ps))
        s->autoUpdate = on;
}

void ParticleSystem_AutoDraw(int ps, bool on) {
    if (CParticleSystem *s = ParticleSystem_Data(ps))
        s->autoDraw = on;
}

void ParticleSystem_CreateParticles(int ps, float x, float y, int type, int number) {
    CreateParticles(ps, x, y, type, number, nullptr);
}

void ParticleSystem_CreateParticlesColour(int ps, float x, float y, int type, int colour, int number) {
    // colour is passed by address so that CreateParticles can treat null as meaning no override.
    CreateParticles(ps, x, y, type, number, &colour);
}

void ParticleSystem_ClearParticles(int ps) {
    if (CParticleSystem *s = ParticleSystem_Data(ps)) {
        // Frees the block instead of just zeroing count, so the memory is released. capReported is
        // reset so the next overflow is logged again.
        MemoryManager::Free(s->particles);
        s->particles = nullptr;
        s->capacity = 0;
        s->count = 0;
        s->capReported = 0;
    }
}

int ParticleSystem_Count(int ps) {
    CParticleSystem *s = ParticleSystem_Data(ps);
    // A missing system reports 0, the same as an empty one.
    return s != nullptr ? s->count : 0;
}
