// The particle and effect builtins: thin conversions of script arguments to the particle engine.
#include "Files/Particle/Particle_Builtins.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Particle/Particle_Draw.h"
#include "Files/Particle/Particle_Effect.h"
#include "Files/Particle/Particle_Main.h"
#include "Platform/RealConvert.h"

#include <iterator>

namespace {

// Indices, counts, kinds, shapes and colours round to the nearest integer (ties to even);
// positions, sizes, speeds, angles and alphas become 32-bit reals; a flag is set from 0.5 up.
int I(const ScriptValue *a, int i) {
    // Real_RoundInt32 takes the nearest integer, so a type index of 2.6 reaches the engine as 3
    // and 2.4 as 2. Every index, count, kind and colour argument below passes through here.
    return Real_RoundInt32(a[i].real);
}

float F(const ScriptValue *a, int i) {
    // The script value is a double, and the cast keeps only the nearest float. A value such as 0.1
    // arrives close to 0.1 but not exactly.
    return static_cast<float>(a[i].real);
}

bool B(const ScriptValue *a, int i) {
    // The threshold is inclusive: 0.5 and 1 are on, while 0.49, 0 and every negative value are
    // off.
    return a[i].real >= 0.5;
}

void F_PartTypeCreate(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // Reads no arguments. The index that ParticleType_Create returns becomes the script result as
    // a real.
    ScriptValue_SetReal(result, ParticleType_Create());
}

void F_PartTypeDestroy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Wrappers without a result never touch result and ignore both instance pointers and the
    // argument count. Each reads only the slots that its table row counts.
    ParticleType_Destroy(I(a, 0));
}

void F_PartTypeClear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleType_Clear(I(a, 0));
}

void F_PartTypeExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *a) {
    // The engine's bool becomes the script's 1 or 0, and every exists wrapper below follows the
    // same pattern.
    ScriptValue_SetReal(result, ParticleType_Exists(I(a, 0)) ? 1 : 0);
}

void F_PartTypeShape(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Both the type and the shape are rounded. For a type without a sprite, Particle_ShapeTexture
    // accepts only shapes 0 to 13, and any other shape stops the drawing of that system at that
    // particle.
    ParticleType_Shape(I(a, 0), I(a, 1));
}

void F_PartTypeSprite(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // The sprite index is rounded, and arguments 2 to 4 become flags by the 0.5 rule.
    ParticleType_Sprite(I(a, 0), I(a, 1), B(a, 2), B(a, 3), B(a, 4));
}

void F_PartTypeSize(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // All four size values stay reals, so a small growth per step such as 0.05 survives; only the
    // type index is rounded.
    ParticleType_Size(I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4));
}

void F_PartTypeScale(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // The two scale factors stay reals. DrawParticle multiplies the type's xscale and yscale by
    // the particle's size.
    ParticleType_Scale(I(a, 0), F(a, 1), F(a, 2));
}

void F_PartTypeLife(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Both bounds are rounded, so a fractional value never reaches the engine.
    ParticleType_Life(I(a, 0), I(a, 1), I(a, 2));
}

void F_PartTypeStep(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleType_Step(I(a, 0), I(a, 1), I(a, 2));
}

void F_PartTypeDeath(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleType_Death(I(a, 0), I(a, 1), I(a, 2));
}

void F_PartTypeSpeed(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Speed bounds, increment and wiggle all stay reals; only the first argument is an index.
    ParticleType_Speed(I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4));
}

void F_PartTypeDirection(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Directions stay reals in degrees; the effects pass 0 and 360 as the bounds of a full turn.
    ParticleType_Direction(I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4));
}

void F_PartTypeOrientation(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Four reals follow the type index, then a flag taken from argument 5.
    ParticleType_Orientation(I(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), B(a, 5));
}

void F_PartTypeGravity(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // The amount and the direction both stay reals; the effects pass 270 as the direction.
    ParticleType_Gravity(I(a, 0), F(a, 1), F(a, 2));
}

void F_PartTypeColourMix(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Both colours are rounded integers, so a colour given as 255.7 reaches the engine as 256,
    // which is a different colour.
    ParticleType_ColourMix(I(a, 0), I(a, 1), I(a, 2));
}

void F_PartTypeColourRGB(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // All seven arguments are rounded, including the bounds, so no bound can carry a fraction.
    ParticleType_ColourRGB(I(a, 0), I(a, 1), I(a, 2), I(a, 3), I(a, 4), I(a, 5), I(a, 6));
}

void F_PartTypeColourHSV(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Same conversion as the RGB form: every value becomes an integer.
    ParticleType_ColourHSV(I(a, 0), I(a, 1), I(a, 2), I(a, 3), I(a, 4), I(a, 5), I(a, 6));
}

void F_PartTypeColour1(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleType_Colour1(I(a, 0), I(a, 1));
}

void F_PartTypeColour2(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleType_Colour2(I(a, 0), I(a, 1), I(a, 2));
}

void F_PartTypeColour3(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Also registered as part_type_color, so both names take four arguments and behave
    // identically.
    ParticleType_Colour3(I(a, 0), I(a, 1), I(a, 2), I(a, 3));
}

void F_PartTypeAlpha1(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleType_Alpha1(I(a, 0), F(a, 1));
}

void F_PartTypeAlpha2(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleType_Alpha2(I(a, 0), F(a, 1), F(a, 2));
}

void F_PartTypeAlpha3(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Also reached through part_type_alpha. Alphas stay reals here; for shapes,
    // Particle_VertexColour later truncates alpha times 255 into a byte.
    ParticleType_Alpha3(I(a, 0), F(a, 1), F(a, 2), F(a, 3));
}

void F_PartTypeBlend(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleType_Blend(I(a, 0), B(a, 1));
}

void F_PartSystemCreate(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // Returns the new system's index as a real. Effect_Create makes its two systems through the
    // same engine call.
    ScriptValue_SetReal(result, ParticleSystem_Create());
}

void F_PartSystemDestroy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleSystem_Destroy(I(a, 0));
}

void F_PartSystemClear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleSystem_Clear(I(a, 0));
}

void F_PartSystemExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *a) {
    ScriptValue_SetReal(result, ParticleSystem_Exists(I(a, 0)) ? 1 : 0);
}

void F_PartSystemDrawOrder(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // The flag follows the 0.5 rule, so 1 and 0.7 behave alike.
    ParticleSystem_DrawOrder(I(a, 0), B(a, 1));
}

void F_PartSystemDepth(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // The depth becomes a 32-bit real. ParticleSystem_DrawAtDepth matches depths within 0.01, so
    // depths that differ by less than that are drawn at the same pass.
    ParticleSystem_Depth(I(a, 0), F(a, 1));
}

void F_PartSystemPosition(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Both coordinates stay reals. DrawParticle adds the system's x and y to every particle
    // position.
    ParticleSystem_Position(I(a, 0), F(a, 1), F(a, 2));
}

void F_PartSystemAutomaticUpdate(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleSystem_AutoUpdate(I(a, 0), B(a, 1));
}

void F_PartSystemAutomaticDraw(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleSystem_AutoDraw(I(a, 0), B(a, 1));
}

void F_PartSystemUpdate(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleSystem_Update(I(a, 0));
}

void F_PartSystemDrawit(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Goes straight to ParticleSystem_Draw. That function does nothing while any graphics hook is
    // missing or when ParticleSystem_Data gives null for the index.
    ParticleSystem_Draw(I(a, 0));
}

void F_PartParticlesCreate(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // The position stays real, while the type and the last argument are rounded, so 19.6 becomes
    // 20.
    ParticleSystem_CreateParticles(I(a, 0), F(a, 1), F(a, 2), I(a, 3), I(a, 4));
}

void F_PartParticlesCreateColour(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Like part_particles_create, with one more rounded value in argument 5. Every built-in effect
    // makes its particles through this engine call.
    ParticleSystem_CreateParticlesColour(I(a, 0), F(a, 1), F(a, 2), I(a, 3), I(a, 4), I(a, 5));
}

void F_PartParticlesClear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Effect_Clear calls the same function on its two systems.
    ParticleSystem_ClearParticles(I(a, 0));
}

void F_PartParticlesCount(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *a) {
    // The engine's count becomes a real result.
    ScriptValue_SetReal(result, ParticleSystem_Count(I(a, 0)));
}

void F_PartEmitterCreate(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *a) {
    // The creators of emitters, attractors, destroyers, deflectors and changers share one shape:
    // one rounded argument in, the new index out as a real.
    ScriptValue_SetReal(result, ParticleEmitter_Create(I(a, 0)));
}

void F_PartAttractorCreate(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *a) {
    ScriptValue_SetReal(result, ParticleAttractor_Create(I(a, 0)));
}

void F_PartDestroyerCreate(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *a) {
    ScriptValue_SetReal(result, ParticleDestroyer_Create(I(a, 0)));
}

void F_PartDeflectorCreate(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *a) {
    ScriptValue_SetReal(result, ParticleDeflector_Create(I(a, 0)));
}

void F_PartChangerCreate(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *a) {
    ScriptValue_SetReal(result, ParticleChanger_Create(I(a, 0)));
}

void F_PartEmitterDestroy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // The destroy, exists and clear wrappers of all five kinds read two rounded indices and
    // nothing else.
    ParticleEmitter_Destroy(I(a, 0), I(a, 1));
}

void F_PartAttractorDestroy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleAttractor_Destroy(I(a, 0), I(a, 1));
}

void F_PartDestroyerDestroy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleDestroyer_Destroy(I(a, 0), I(a, 1));
}

void F_PartDeflectorDestroy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleDeflector_Destroy(I(a, 0), I(a, 1));
}

void F_PartChangerDestroy(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleChanger_Destroy(I(a, 0), I(a, 1));
}

void F_PartEmitterDestroyAll(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // The destroy-all forms read only the first index.
    ParticleEmitter_DestroyAll(I(a, 0));
}

void F_PartAttractorDestroyAll(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleAttractor_DestroyAll(I(a, 0));
}

void F_PartDestroyerDestroyAll(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleDestroyer_DestroyAll(I(a, 0));
}

void F_PartDeflectorDestroyAll(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleDeflector_DestroyAll(I(a, 0));
}

void F_PartChangerDestroyAll(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleChanger_DestroyAll(I(a, 0));
}

void F_PartEmitterExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *a) {
    ScriptValue_SetReal(result, ParticleEmitter_Exists(I(a, 0), I(a, 1)) ? 1 : 0);
}

void F_PartAttractorExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *a) {
    ScriptValue_SetReal(result, ParticleAttractor_Exists(I(a, 0), I(a, 1)) ? 1 : 0);
}

void F_PartDestroyerExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *a) {
    ScriptValue_SetReal(result, ParticleDestroyer_Exists(I(a, 0), I(a, 1)) ? 1 : 0);
}

void F_PartDeflectorExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *a) {
    ScriptValue_SetReal(result, ParticleDeflector_Exists(I(a, 0), I(a, 1)) ? 1 : 0);
}

void F_PartChangerExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *a) {
    ScriptValue_SetReal(result, ParticleChanger_Exists(I(a, 0), I(a, 1)) ? 1 : 0);
}

void F_PartEmitterClear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleEmitter_Clear(I(a, 0), I(a, 1));
}

void F_PartAttractorClear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleAttractor_Clear(I(a, 0), I(a, 1));
}

void F_PartDestroyerClear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleDestroyer_Clear(I(a, 0), I(a, 1));
}

void F_PartDeflectorClear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleDeflector_Clear(I(a, 0), I(a, 1));
}

void F_PartChangerClear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleChanger_Clear(I(a, 0), I(a, 1));
}

void F_PartEmitterRegion(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Arguments 2 to 5 stay reals; the final two are rounded.
    ParticleEmitter_Region(I(a, 0), I(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), I(a, 6), I(a, 7));
}

void F_PartEmitterBurst(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Every one of the four values is rounded, the last one included.
    ParticleEmitter_Burst(I(a, 0), I(a, 1), I(a, 2), I(a, 3));
}

void F_PartEmitterStream(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Same four rounded arguments as the burst form.
    ParticleEmitter_Stream(I(a, 0), I(a, 1), I(a, 2), I(a, 3));
}

void F_PartAttractorPosition(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // The two coordinates stay reals.
    ParticleAttractor_Position(I(a, 0), I(a, 1), F(a, 2), F(a, 3));
}

void F_PartAttractorForce(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Arguments 2 and 3 stay reals, argument 4 is rounded and argument 5 is a flag.
    ParticleAttractor_Force(I(a, 0), I(a, 1), F(a, 2), F(a, 3), I(a, 4), B(a, 5));
}

void F_PartDestroyerRegion(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Same four real bounds as the emitter region, followed by one rounded value instead of two.
    ParticleDestroyer_Region(I(a, 0), I(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), I(a, 6));
}

void F_PartDeflectorRegion(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // Reads only the two indices and four real bounds, with no rounded value after them.
    ParticleDeflector_Region(I(a, 0), I(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5));
}

void F_PartDeflectorKind(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleDeflector_Kind(I(a, 0), I(a, 1), I(a, 2));
}

void F_PartDeflectorFriction(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // The value after the two indices stays a real.
    ParticleDeflector_Friction(I(a, 0), I(a, 1), F(a, 2));
}

void F_PartChangerRegion(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleChanger_Region(I(a, 0), I(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), I(a, 6));
}

void F_PartChangerKind(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    ParticleChanger_Kind(I(a, 0), I(a, 1), I(a, 2));
}

void F_PartChangerTypes(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // All four values are rounded.
    ParticleChanger_Types(I(a, 0), I(a, 1), I(a, 2), I(a, 3));
}

void F_EffectCreateBelow(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // true selects the system below. Effect_Create maps the rounded size 0 to small, 2 to large
    // and anything else to medium.
    Effect_Create(true, I(a, 0), F(a, 1), F(a, 2), I(a, 3), I(a, 4));
}

void F_EffectCreateAbove(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *a) {
    // false selects the system above, which Effect_Create puts at depth -100000.
    Effect_Create(false, I(a, 0), F(a, 1), F(a, 2), I(a, 3), I(a, 4));
}

void F_EffectClear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    // Reads no arguments. It clears the particles of both effect systems but keeps the systems and
    // their types.
    Effect_Clear();
}

} // namespace

namespace {

// The 79 particle builtins of the list and the three effect builtins, in registration order.
constexpr BuiltinRow kBuiltins[] = {
    {"part_type_create", F_PartTypeCreate, 0},
    {"part_type_destroy", F_PartTypeDestroy, 1},
    {"part_type_clear", F_PartTypeClear, 1},
    {"part_type_exists", F_PartTypeExists, 1},
    {"part_type_shape", F_PartTypeShape, 2},
    {"part_type_sprite", F_PartTypeSprite, 5},
    {"part_type_size", F_PartTypeSize, 5},
    {"part_type_scale", F_PartTypeScale, 3},
    {"part_type_life", F_PartTypeLife, 3},
    {"part_type_step", F_PartTypeStep, 3},
    {"part_type_death", F_PartTypeDeath, 3},
    {"part_type_speed", F_PartTypeSpeed, 5},
    {"part_type_direction", F_PartTypeDirection, 5},
    {"part_type_orientation", F_PartTypeOrientation, 6},
    {"part_type_gravity", F_PartTypeGravity, 3},
    {"part_type_color_mix", F_PartTypeColourMix, 3},
    {"part_type_color_rgb", F_PartTypeColourRGB, 7},
    {"part_type_color_hsv", F_PartTypeColourHSV, 7},
    {"part_type_color1", F_PartTypeColour1, 2},
    {"part_type_color2", F_PartTypeColour2, 3},
    {"part_type_color3", F_PartTypeColour3, 4},
    {"part_type_color", F_PartTypeColour3, 4},
    {"part_type_alpha1", F_PartTypeAlpha1, 2},
    {"part_type_alpha2", F_PartTypeAlpha2, 3},
    {"part_type_alpha3", F_PartTypeAlpha3, 4},
    {"part_type_alpha", F_PartTypeAlpha3, 4},
    {"part_type_blend", F_PartTypeBlend, 2},
    {"part_system_create", F_PartSystemCreate, 0},
    {"part_system_destroy", F_PartSystemDestroy, 1},
    {"part_system_clear", F_PartSystemClear, 1},
    {"part_system_exists", F_PartSystemExists, 1},
    {"part_system_draw_order", F_PartSystemDrawOrder, 2},
    {"part_system_depth", F_PartSystemDepth, 2},
    {"part_system_position", F_PartSystemPosition, 3},
    {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2},
    {"part_system_automatic_draw", F_PartSystemAutomaticDraw, 2},
    {"part_system_update", F_PartSystemUpdate, 1},
    {"part_system_drawit", F_PartSystemDrawit, 1},
    {"part_particles_create", F_PartParticlesCreate, 5},
    {"part_particles_create_color", F_PartParticlesCreateColour, 6},
    {"part_particles_clear", F_PartParticlesClear, 1},
    {"part_particles_count", F_PartParticlesCount, 1},
    {"part_emitter_create", F_PartEmitterCreate, 1},
    {"part_attractor_create", F_PartAttractorCreate, 1},
    {"part_destroyer_create", F_PartDestroyerCreate, 1},
    {"part_deflector_create", F_PartDeflectorCreate, 1},
    {"part_changer_create", F_PartChangerCreate, 1},
    {"part_emitter_destroy", F_PartEmitterDestroy, 2},
    {"part_attractor_destroy", F_PartAttractorDestroy, 2},
    {"part_destroyer_destroy", F_PartDestroyerDestroy, 2},
    {"part_deflector_destroy", F_PartDeflectorDestroy, 2},
    {"part_changer_destroy", F_PartChangerDestroy, 2},
    {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1},
    {"part_attractor_destroy_all", F_PartAttractorDestroyAll, 1},
    {"part_destroyer_destroy_all", F_PartDestroyerDestroyAll, 1},
    {"part_deflector_destroy_all", F_PartDeflectorDestroyAll, 1},
    {"part_changer_destroy_all", F_PartChangerDestroyAll, 1},
    {"part_emitter_exists", F_PartEmitterExists, 2},
    {"part_attractor_exists", F_PartAttractorExists, 2},
    {"part_destroyer_exists", F_PartDestroyerExists, 2},
    {"part_deflector_exists", F_PartDeflectorExists, 2},
    {"part_changer_exists", F_PartChangerExists, 2},
    {"part_emitter_clear", F_PartEmitterClear, 2},
    {"part_attractor_clear", F_PartAttractorClear, 2},
    {"part_destroyer_clear", F_PartDestroyerClear, 2},
    {"part_deflector_clear", F_PartDeflectorClear, 2},
    {"part_changer_clear", F_PartChangerClear, 2},
    {"part_emitter_region", F_PartEmitterRegion, 8},
    {"part_emitter_burst", F_PartEmitterBurst, 4},
    {"part_emitter_stream", F_PartEmitterStream, 4},
    {"part_attractor_position", F_PartAttractorPosition, 4},
    {"part_attractor_force", F_PartAttractorForce, 6},
    {"part_destroyer_region", F_PartDestroyerRegion, 7},
    {"part_deflector_region", F_PartDeflectorRegion, 6},
    {"part_deflector_kind", F_PartDeflectorKind, 3},
    {"part_deflector_friction", F_PartDeflectorFriction, 3},
    {"part_changer_region", F_PartChangerRegion, 7},
    {"part_changer_kind", F_PartChangerKind, 3},
    {"part_changer_types", F_PartChangerTypes, 4},
    {"effect_create_below", F_EffectCreateBelow, 5},
    {"effect_create_above", F_EffectCreateAbove, 5},
    {"effect_clear", F_EffectClear, 0},
};
// The third field of each row equals the number of slots its function reads; for example,
// part_emitter_region reads a[0] to a[7] and lists 8. The build fails if a row is added or dropped
// without changing this count, and the two aliases mean only 80 handlers stand behind the 82 rows.
static_assert(std::size(kBuiltins) == 82);

} // namespace

void Particle_RegisterBuiltins() {
    // Hands over the whole constant table in one call, aliases included.
    Function_AddTable(kBuiltins);
}
