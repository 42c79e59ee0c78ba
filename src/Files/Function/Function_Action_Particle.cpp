// The particle actions: one particle system of their own, with 16 particle-type slots and 16
// emitter slots.
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Action_Builtins.h"
#include "Files/Particle/Particle_Main.h"

#include <algorithm>

using namespace action_args;

// Shared by every action below: system holds the one particle-system handle, below 0 when there is
// none, and each slot in types and emitters holds a handle, -1 marking it empty.
ActionParticleState Action_Particles;

namespace {

// Made on first use, and again when a script destroyed it behind the actions' back.
int System() {
    // A negative handle, or one that ParticleSystem_Exists rejects, is replaced by a new system,
    // which is stored so later calls reuse it.
    if (Action_Particles.system < 0 || !ParticleSystem_Exists(Action_Particles.system))
        Action_Particles.system = ParticleSystem_Create();
    return Action_Particles.system;
}

// Decided: a slot number outside 0 to 15 names no slot; the action then does nothing.
int32_t *Slot(int32_t (&slots)[kActionParticleSlots], const ScriptValue &number) {
    int slot = Rounded(number);
    // The number is rounded first, so 16 or -1 yields nullptr, and every caller treats that as
    // nothing to do.
    return slot >= 0 && slot < kActionParticleSlots ? &slots[slot] : nullptr;
}

// The slot's particle type, made when the slot is empty; -1 for no slot.
int Type(const ScriptValue &number) {
    int32_t *slot = Slot(Action_Particles.types, number);
    if (slot == nullptr)
        return -1;
    // The type is made only once per slot, so the setter actions below build up properties on the
    // same type until create resets the slots.
    if (*slot == -1)
        *slot = ParticleType_Create();
    return *slot;
}

} // namespace

void F_ActionPartsystCreate(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    int system = System();
    ParticleSystem_Clear(system);
    ParticleSystem_Depth(system, float(Rounded(args[0])));
    // Every slot goes back to -1 while the system itself is reused, so the next action on any slot
    // makes a new type or emitter.
    std::fill(std::begin(Action_Particles.types), std::end(Action_Particles.types), -1);
    std::fill(std::begin(Action_Particles.emitters), std::end(Action_Particles.emitters), -1);
}

void F_ActionPartsystDestroy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    if (Action_Particles.system >= 0)
        ParticleSystem_Destroy(Action_Particles.system);
    // With -1 stored, the next action's System() call makes a new system.
    Action_Particles.system = -1;
}

void F_ActionPartsystClear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    ParticleSystem_ClearParticles(System());
}

void F_ActionParttypeCreateOld(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    System();
    int type = Type(args[0]);
    if (type < 0)
        return;
    ParticleType_Shape(type, Rounded(args[1]));
    // The last two size parameters are fixed at 0 here, unlike F_ActionParttypeCreate, which
    // passes a third size argument.
    ParticleType_Size(type, Single(args[2]), Single(args[3]), 0, 0);
    ParticleType_Colour2(type, Rounded(args[4]), Rounded(args[5]));
}

void F_ActionParttypeCreate(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    System();
    int type = Type(args[0]);
    if (type < 0)
        return;
    ParticleType_Shape(type, Rounded(args[1]));
    ParticleType_Sprite(type, Rounded(args[2]), true, false, false);
    ParticleType_Size(type, Single(args[3]), Single(args[4]), Single(args[5]), 0);
}

void F_ActionParttypeColour(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    System();
    int type = Type(args[0]);
    if (type < 0)
        return;
    // A rounded 0 selects ParticleType_ColourMix and any other value selects ParticleType_Colour2;
    // the alpha range is set in both cases.
    if (Rounded(args[1]) == 0)
        ParticleType_ColourMix(type, Rounded(args[2]), Rounded(args[3]));
    else
        ParticleType_Colour2(type, Rounded(args[2]), Rounded(args[3]));
    ParticleType_Alpha2(type, Single(args[4]), Single(args[5]));
}

void F_ActionParttypeLife(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    System();
    int type = Type(args[0]);
    if (type >= 0)
        ParticleType_Life(type, Rounded(args[1]), Rounded(args[2]));
}

void F_ActionParttypeSpeed(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    System();
    int type = Type(args[0]);
    if (type < 0)
        return;
    // Script order differs from call order: arguments 1, 2 and the negated 5 feed the speed call,
    // while 3 and 4 feed the direction call.
    ParticleType_Speed(type, Single(args[1]), Single(args[2]), -Single(args[5]), 0);
    ParticleType_Direction(type, Single(args[3]), Single(args[4]), 0, 0);
}

void F_ActionParttypeGravity(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    System();
    int type = Type(args[0]);
    if (type >= 0)
        ParticleType_Gravity(type, Single(args[1]), Single(args[2]));
}

void F_ActionParttypeSecondary(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    System();
    int type = Type(args[0]);
    if (type < 0)
        return;
    // Type() may create the secondary types in their own slots; an out-of-range slot number passes
    // -1 as that type.
    ParticleType_Step(type, Rounded(args[2]), Type(args[1]));
    ParticleType_Death(type, Rounded(args[4]), Type(args[3]));
}

void F_ActionPartemitCreate(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    int system = System();
    int32_t *slot = Slot(Action_Particles.emitters, args[0]);
    if (slot == nullptr)
        return;
    // Only an empty slot gets a new emitter; the region is set again on every call.
    if (*slot == -1)
        *slot = ParticleEmitter_Create(system);
    ParticleEmitter_Region(system, *slot, Single(args[2]), Single(args[3]), Single(args[4]), Single(args[5]),
                           Rounded(args[1]), 0);
}

void F_ActionPartemitDestroy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    int system = System();
    int32_t *slot = Slot(Action_Particles.emitters, args[0]);
    if (slot != nullptr && *slot != -1)
        ParticleEmitter_Destroy(system, *slot);
}

namespace {

// The emitter of the first argument's slot with the type of the second's, or -1 (reported).
int Emitter(const ScriptValue *args, int &type) {
    System();
    int32_t *slot = Slot(Action_Particles.emitters, args[0]);
    // Out-of-range slots fail silently, while an empty slot in range is reported first; type is
    // written only on success.
    if (slot == nullptr)
        return -1;
    if (*slot == -1) {
        Error_Runtime("The particle emitter must first be created.", false);
        return -1;
    }
    // A good emitter can still come back with type -1 when the second slot number is out of range.
    type = Type(args[1]);
    return *slot;
}

} // namespace

void F_ActionPartemitBurst(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Preset because Emitter leaves type untouched when it fails.
    int type = -1;
    int emitter = Emitter(args, type);
    // Emitter has already called System(), so the stored handle is current.
    if (emitter >= 0)
        ParticleEmitter_Burst(Action_Particles.system, emitter, type, Rounded(args[2]));
}

void F_ActionPartemitStream(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    int type = -1;
    int emitter = Emitter(args, type);
    if (emitter >= 0)
        ParticleEmitter_Stream(Action_Particles.system, emitter, type, Rounded(args[2]));
}
