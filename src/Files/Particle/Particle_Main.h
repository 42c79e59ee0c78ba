// Particle types and systems: the two global tables, their records, and the operations on them.
#pragma once

#include <cstdint>

// Colour modes of a type.
enum : int32_t {
    kParticleColourOne = 0,
    kParticleColourTwo = 1,
    kParticleColourThree = 2,
    kParticleColourRGB = 3,
    kParticleColourHSV = 4,
    kParticleColourMix = 5,
};

class CParticleType {
public:
    uint8_t exists;
    int32_t sprite; // -1: drawn with the shape
    uint8_t animate, stretch, randomFrame;
    int32_t shape;
    float sizeMin, sizeMax, sizeIncr, sizeWiggle;
    float xscale, yscale;
    int32_t lifeMin, lifeMax;
    int32_t deathType, deathNumber;
    int32_t stepType, stepNumber;
    float speedMin, speedMax, speedIncr, speedWiggle;
    float dirMin, dirMax, dirIncr, dirWiggle;
    float gravityAmount, gravityDir;
    float angMin, angMax, angIncr, angWiggle;
    uint8_t angRelative;
    int32_t colourMode;
    int32_t colourPar[6]; // colours, or channel (min, max) pairs for modes 3 and 4
    float alpha1, alpha2, alpha3;
    uint8_t additive; // survives clearing
};

struct CParticle {
    uint8_t alive;
    int32_t type;
    int32_t age, life;
    float x, y;
    float xprev, yprev;
    float speed, direction, angle;
    uint32_t colour;
    float alpha, size;
    int32_t frame; // offset into the sprite's frames
    int32_t seed;  // 0 .. 99999, shifts the wiggle phases
};

struct ParticleEmitter {
    uint8_t used;
    int32_t number; // streamed per step
    float xmin, xmax, ymin, ymax;
    int32_t distribution, shape, type;
};

struct ParticleAttractor {
    uint8_t used;
    float x, y, force, dist;
    int32_t kind;
    uint8_t additive;
};

struct ParticleDestroyer {
    uint8_t used;
    float xmin, xmax, ymin, ymax;
    int32_t shape;
};

struct ParticleDeflector {
    uint8_t used;
    float xmin, xmax, ymin, ymax;
    int32_t kind;
    float friction;
};

struct ParticleChanger {
    uint8_t used;
    float xmin, xmax, ymin, ymax;
    int32_t shape, type1, type2, kind;
};

// A system's modifiers of one kind: a MemoryManager block of records, indexed by script handles.
template <typename T> struct ParticleSlots {
    T *items;
    int32_t count;
};

// A system may not hold more particles than this. Spawning that never ends (a type that spawns
// itself every step) stops here instead of exhausting memory; creation past it is dropped.
constexpr int32_t kParticleSystemCap = 1000000;

class CParticleSystem {
public:
    uint8_t created;
    int32_t capacity;
    CParticle *particles; // the first `count` are live, oldest first
    int32_t count;
    ParticleSlots<ParticleEmitter> emitters;
    ParticleSlots<ParticleAttractor> attractors;
    ParticleSlots<ParticleDestroyer> destroyers;
    ParticleSlots<ParticleDeflector> deflectors;
    ParticleSlots<ParticleChanger> changers;
    uint8_t oldToNew;
    float depth;
    float x, y; // added when drawing
    uint8_t autoUpdate, autoDraw;
    uint8_t capReported; // the cap was logged once since the last clear
};

// The global tables (MemoryManager blocks of record pointers; slots are reused, never removed).
struct ParticleTable {
    CParticleType **types;
    int32_t typeCount;
    CParticleSystem **systems;
    int32_t systemCount;
};
extern ParticleTable Particle_Table;

// Particle_Main.cpp
void Particle_Init();                         // both tables empty
void Particle_FreeAll();                      // every system, type and shape texture
CParticleType *ParticleType_Data(int ind);    // null unless the type exists
CParticleSystem *ParticleSystem_Data(int ps); // null unless the system is created
float Particle_RandomRange(float min, float max, int distribution);
void Particle_Create(float x, float y, int type, CParticle &particle);   // untouched for a bad type
void Particle_SetColour(CParticle &particle, const CParticleType &type); // the colour for its age
CParticle *ParticleSystem_Append(CParticleSystem &system, int number);   // room for number more
bool ParticleSystem_Reserve(CParticleSystem &system, int64_t total);     // false past the cap

int ParticleType_Create();
void ParticleType_Destroy(int ind);
bool ParticleType_Exists(int ind);
void ParticleType_Clear(int ind);
void ParticleType_Shape(int ind, int shape);
void ParticleType_Sprite(int ind, int sprite, bool animate, bool stretch, bool random);
void ParticleType_Size(int ind, float min, float max, float incr, float wiggle);
void ParticleType_Scale(int ind, float xscale, float yscale);
void ParticleType_Life(int ind, int min, int max);
void ParticleType_Step(int ind, int number, int type);
void ParticleType_Death(int ind, int number, int type);
void ParticleType_Speed(int ind, float min, float max, float incr, float wiggle);
void ParticleType_Direction(int ind, float min, float max, float incr, float wiggle);
void ParticleType_Orientation(int ind, float min, float max, float incr, float wiggle, bool relative);
void ParticleType_Gravity(int ind, float amount, float direction);
void ParticleType_Colour1(int ind, int c1);
void ParticleType_Colour2(int ind, int c1, int c2);
void ParticleType_Colour3(int ind, int c1, int c2, int c3);
void ParticleType_ColourRGB(int ind, int r1, int r2, int g1, int g2, int b1, int b2);
void ParticleType_ColourHSV(int ind, int h1, int h2, int s1, int s2, int v1, int v2);
void ParticleType_ColourMix(int ind, int c1, int c2);
void ParticleType_Alpha1(int ind, float a);
void ParticleType_Alpha2(int ind, float a1, float a2);
void ParticleType_Alpha3(int ind, float a1, float a2, float a3);
void ParticleType_Blend(int ind, bool additive);

int ParticleSystem_Create();
void ParticleSystem_Destroy(int ps);
bool ParticleSystem_Exists(int ps);
void ParticleSystem_Clear(int ps);
void ParticleSystem_DrawOrder(int ps, bool oldToNew);
void ParticleSystem_Depth(int ps, float depth);
void ParticleSystem_Position(int ps, float x, float y);
void ParticleSystem_AutoUpdate(int ps, bool on);
void ParticleSystem_AutoDraw(int ps, bool on);
void ParticleSystem_CreateParticles(int ps, float x, float y, int type, int number);
void ParticleSystem_CreateParticlesColour(int ps, float x, float y, int type, int colour, int number);
void ParticleSystem_ClearParticles(int ps);
int ParticleSystem_Count(int ps);

// Particle_Modifier.cpp
int ParticleEmitter_Create(int ps);
void ParticleEmitter_Destroy(int ps, int ind);
void ParticleEmitter_DestroyAll(int ps);
bool ParticleEmitter_Exists(int ps, int ind);
void ParticleEmitter_Clear(int ps, int ind);
void ParticleEmitter_Region(int ps, int ind, float xmin, float xmax, float ymin, float ymax, int shape,
                            int distribution);
void ParticleEmitter_Stream(int ps, int ind, int type, int number);
int ParticleAttractor_Create(int ps);
void ParticleAttractor_Destroy(int ps, int ind);
void ParticleAttractor_DestroyAll(int ps);
bool ParticleAttractor_Exists(int ps, int ind);
void ParticleAttractor_Clear(int ps, int ind);
void ParticleAttractor_Position(int ps, int ind, float x, float y);
void ParticleAttractor_Force(int ps, int ind, float force, float dist, int kind, bool additive);
int ParticleDestroyer_Create(int ps);
void ParticleDestroyer_Destroy(int ps, int ind);
void ParticleDestroyer_DestroyAll(int ps);
bool ParticleDestroyer_Exists(int ps, int ind);
void ParticleDestroyer_Clear(int ps, int ind);
void ParticleDestroyer_Region(int ps, int ind, float xmin, float xmax, float ymin, float ymax, int shape);
int ParticleDeflector_Create(int ps);
void ParticleDeflector_Destroy(int ps, int ind);
void ParticleDeflector_DestroyAll(int ps);
bool ParticleDeflector_Exists(int ps, int ind);
void ParticleDeflector_Clear(int ps, int ind);
void ParticleDeflector_Region(int ps, int ind, float xmin, float xmax, float ymin, float ymax);
void ParticleDeflector_Kind(int ps, int ind, int kind);
void ParticleDeflector_Friction(int ps, int ind, float friction);
int ParticleChanger_Create(int ps);
void ParticleChanger_Destroy(int ps, int ind);
void ParticleChanger_DestroyAll(int ps);
bool ParticleChanger_Exists(int ps, int ind);
void ParticleChanger_Clear(int ps, int ind);
void ParticleChanger_Region(int ps, int ind, float xmin, float xmax, float ymin, float ymax, int shape);
void ParticleChanger_Types(int ps, int ind, int type1, int type2);
void ParticleChanger_Kind(int ps, int ind, int kind);

// Particle_Step.cpp
void ParticleSystem_Update(int ps);
void ParticleSystem_UpdateAll(); // the game step, after End Step: every system with automatic update
void ParticleEmitter_Burst(int ps, int em, int type, int number);
void Particle_VectorToDirection(float vx, float vy, float &direction, float &speed);
