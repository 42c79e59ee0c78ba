// The modifiers of a system: emitters, attractors, destroyers, deflectors and changers, each in
// slots that are reused after destroy.
#include "Files/Particle/Particle_Main.h"
#include "Platform/MemoryManager.h"

namespace {

// Resets an emitter to its starting values. Create and Clear both go through the ClearRecord
// overloads, so a freshly created slot and a cleared one hold the same settings.
void ClearRecord(ParticleEmitter &e) {
    e = {1, 0, 0, 0, 0, 0, 0, 0, 0};
}

// Resets an attractor record to its starting values, as for the emitter above.
void ClearRecord(ParticleAttractor &a) {
    a = {1, 0, 0, 0, 0, 0, 1};
}

void ClearRecord(ParticleDestroyer &d) {
    d = {1, 0, 0, 0, 0, 0};
}

void ClearRecord(ParticleDeflector &d) {
    d = {1, 0, 0, 0, 0, 0, 0};
}

// Resets a changer record; unlike the others, two of its fields start at -1 rather than 0.
void ClearRecord(ParticleChanger &c) {
    c = {1, 0, 0, 0, 0, 0, -1, -1, 0};
}

// A pointer to one modifier array inside CParticleSystem, so a single template of each operation
// below serves all five kinds.
template <typename T> using SlotsOf = ParticleSlots<T> CParticleSystem::*;

// Returns the index of the first slot whose used flag is not 1, or grows the array by one and
// returns the new last index; -1 if the system is unknown. Example: used flags [1, 0, 1] give
// index 1; flags [1, 1] grow count to 3 and give index 2. Growth only appends, so indices already
// handed out stay valid.
template <typename T> int Create(int ps, SlotsOf<T> member) {
    CParticleSystem *s = ParticleSystem_Data(ps);
    if (s == nullptr)
        return -1;
    ParticleSlots<T> &slots = s->*member;
    int ind = 0;
    while (ind < slots.count && slots.items[ind].used == 1)
        ++ind;
    if (ind == slots.count) {
        slots.items = static_cast<T *>(
            MemoryManager::Realloc(slots.items, sizeof(T) * static_cast<size_t>(slots.count + 1),
                                   "Files/Particle/Particle_Main", __LINE__));
        ++slots.count;
    }
    // A reused slot still holds the settings it had before Destroy, so it must be reset here.
    ClearRecord(slots.items[ind]);
    return ind;
}

// The record of a used modifier, or null.
template <typename T> T *Find(int ps, int ind, SlotsOf<T> member) {
    CParticleSystem *s = ParticleSystem_Data(ps);
    if (s == nullptr)
        return nullptr;
    ParticleSlots<T> &slots = s->*member;
    // Anything out of range, or a slot that has been destroyed, counts as absent.
    if (ind < 0 || ind >= slots.count || slots.items[ind].used != 1)
        return nullptr;
    return &slots.items[ind];
}

// Only marks the slot free; the memory is kept, and the next Create may hand the same index to a
// new modifier.
template <typename T> void Destroy(int ps, int ind, SlotsOf<T> member) {
    if (T *r = Find(ps, ind, member))
        r->used = 0;
}

// Frees the whole array and sets count to 0, so the next Create starts again from index 0. An
// unknown system is ignored.
template <typename T> void DestroyAll(int ps, SlotsOf<T> member) {
    if (CParticleSystem *s = ParticleSystem_Data(ps)) {
        ParticleSlots<T> &slots = s->*member;
        MemoryManager::Free(slots.items);
        slots = {nullptr, 0};
    }
}

// Puts a used slot back to its starting values and keeps it in use; an absent index is ignored.
template <typename T> void Clear(int ps, int ind, SlotsOf<T> member) {
    if (T *r = Find(ps, ind, member))
        ClearRecord(*r);
}

constexpr SlotsOf<ParticleEmitter> kEmitters = &CParticleSystem::emitters;
constexpr SlotsOf<ParticleAttractor> kAttractors = &CParticleSystem::attractors;
constexpr SlotsOf<ParticleDestroyer> kDestroyers = &CParticleSystem::destroyers;
constexpr SlotsOf<ParticleDeflector> kDeflectors = &CParticleSystem::deflectors;
constexpr SlotsOf<ParticleChanger> kChangers = &CParticleSystem::changers;

} // namespace

int ParticleEmitter_Create(int ps) {
    return Create(ps, kEmitters);
}
void ParticleEmitter_Destroy(int ps, int ind) {
    Destroy(ps, ind, kEmitters);
}
void ParticleEmitter_DestroyAll(int ps) {
    DestroyAll(ps, kEmitters);
}
bool ParticleEmitter_Exists(int ps, int ind) {
    return Find(ps, ind, kEmitters) != nullptr;
}
void ParticleEmitter_Clear(int ps, int ind) {
    Clear(ps, ind, kEmitters);
}
// Like every setter below, this does nothing for an unknown system or an unused index. Values are
// stored as given with no check that min is below max; ParticleEmitter_Burst reads them directly.
void ParticleEmitter_Region(int ps, int ind, float xmin, float xmax, float ymin, float ymax, int shape,
                            int distribution) {
    if (ParticleEmitter *e = Find(ps, ind, kEmitters)) {
        e->xmin = xmin;
        e->xmax = xmax;
        e->ymin = ymin;
        e->ymax = ymax;
        e->shape = shape;
        e->distribution = distribution;
    }
}
// A nonzero number makes ParticleSystem_Update burst this emitter on every step; a negative number
// gives a chance of one particle.
void ParticleEmitter_Stream(int ps, int ind, int type, int number) {
    if (ParticleEmitter *e = Find(ps, ind, kEmitters)) {
        e->type = type;
        e->number = number;
    }
}

int ParticleAttractor_Create(int ps) {
    return Create(ps, kAttractors);
}
void ParticleAttractor_Destroy(int ps, int ind) {
    Destroy(ps, ind, kAttractors);
}
void ParticleAttractor_DestroyAll(int ps) {
    DestroyAll(ps, kAttractors);
}
bool ParticleAttractor_Exists(int ps, int ind) {
    return Find(ps, ind, kAttractors) != nullptr;
}
void ParticleAttractor_Clear(int ps, int ind) {
    Clear(ps, ind, kAttractors);
}
void ParticleAttractor_Position(int ps, int ind, float x, float y) {
    if (ParticleAttractor *a = Find(ps, ind, kAttractors)) {
        a->x = x;
        a->y = y;
    }
}
// additive is stored from a bool, and Move adds the pull to the velocity only when the field
// equals 1.
void ParticleAttractor_Force(int ps, int ind, float force, float dist, int kind, bool additive) {
    if (ParticleAttractor *a = Find(ps, ind, kAttractors)) {
        a->force = force;
        a->dist = dist;
        a->kind = kind;
        a->additive = additive;
    }
}

int ParticleDestroyer_Create(int ps) {
    return Create(ps, kDestroyers);
}
void ParticleDestroyer_Destroy(int ps, int ind) {
    Destroy(ps, ind, kDestroyers);
}
void ParticleDestroyer_DestroyAll(int ps) {
    DestroyAll(ps, kDestroyers);
}
bool ParticleDestroyer_Exists(int ps, int ind) {
    return Find(ps, ind, kDestroyers) != nullptr;
}
void ParticleDestroyer_Clear(int ps, int ind) {
    Clear(ps, ind, kDestroyers);
}
// In the step, a region whose min is not below its max leaves the destroyer inactive.
void ParticleDestroyer_Region(int ps, int ind, float xmin, float xmax, float ymin, float ymax, int shape) {
    if (ParticleDestroyer *d = Find(ps, ind, kDestroyers)) {
        d->xmin = xmin;
        d->xmax = xmax;
        d->ymin = ymin;
        d->ymax = ymax;
        d->shape = shape;
    }
}

int ParticleDeflector_Create(int ps) {
    return Create(ps, kDeflectors);
}
void ParticleDeflector_Destroy(int ps, int ind) {
    Destroy(ps, ind, kDeflectors);
}
void ParticleDeflector_DestroyAll(int ps) {
    DestroyAll(ps, kDeflectors);
}
bool ParticleDeflector_Exists(int ps, int ind) {
    return Find(ps, ind, kDeflectors) != nullptr;
}
void ParticleDeflector_Clear(int ps, int ind) {
    Clear(ps, ind, kDeflectors);
}
void ParticleDeflector_Region(int ps, int ind, float xmin, float xmax, float ymin, float ymax) {
    if (ParticleDeflector *d = Find(ps, ind, kDeflectors)) {
        d->xmin = xmin;
        d->xmax = xmax;
        d->ymin = ymin;
        d->ymax = ymax;
    }
}
// Deflect reflects horizontal motion for kind 1 and vertical motion for any other value.
void ParticleDeflector_Kind(int ps, int ind, int kind) {
    if (ParticleDeflector *d = Find(ps, ind, kDeflectors))
        d->kind = kind;
}
// Subtracted from the particle's speed each time this deflector hits it, with the speed floored at
// 0.
void ParticleDeflector_Friction(int ps, int ind, float friction) {
    if (ParticleDeflector *d = Find(ps, ind, kDeflectors))
        d->friction = friction;
}

int ParticleChanger_Create(int ps) {
    return Create(ps, kChangers);
}
void ParticleChanger_Destroy(int ps, int ind) {
    Destroy(ps, ind, kChangers);
}
void ParticleChanger_DestroyAll(int ps) {
    DestroyAll(ps, kChangers);
}
bool ParticleChanger_Exists(int ps, int ind) {
    return Find(ps, ind, kChangers) != nullptr;
}
void ParticleChanger_Clear(int ps, int ind) {
    Clear(ps, ind, kChangers);
}
void ParticleChanger_Region(int ps, int ind, float xmin, float xmax, float ymin, float ymax, int shape) {
    if (ParticleChanger *c = Find(ps, ind, kChangers)) {
        c->xmin = xmin;
        c->xmax = xmax;
        c->ymin = ymin;
        c->ymax = ymax;
        c->shape = shape;
    }
}
// Change turns particles of type1 into type2, and skips the changer entirely when type2 is not an
// existing type.
void ParticleChanger_Types(int ps, int ind, int type1, int type2) {
    if (ParticleChanger *c = Find(ps, ind, kChangers)) {
        c->type1 = type1;
        c->type2 = type2;
    }
}
// Change replaces the whole particle for kind 0, only its look for kind 1, and only its speed and
// direction otherwise.
void ParticleChanger_Kind(int ps, int ind, int kind) {
    if (ParticleChanger *c = Find(ps, ind, kChangers))
        c->kind = kind;
}
