// Drawing particle systems: the graphics hooks, the shape textures, one system's draw and the
// depth queries with which the room draw interleaves systems with instances.
#pragma once

#include <cstdint>

// One corner of a shape square; the graphics layer adds its current drawing depth as z.
struct ParticleVertex {
    float x, y;
    uint32_t colour; // 0xAARRGGBB
    float u, v;
};

// What drawing needs of the graphics layer, which installs it at start-up. Until every member is
// set nothing is drawn (the particles still move).
struct ParticleGraphics {
    int (*createShapeTexture)(int image) = nullptr; // texture index of built-in image 1..14, or -1
    void (*freeTexture)(int texture) = nullptr;
    bool (*getInterpolation)() = nullptr;
    void (*setInterpolation)(bool linear) = nullptr;
    void (*setBlendMode)(int mode) = nullptr; // 0 normal, 1 additive
    // Two triangles (a list of six vertices) with the texture, into the open batch.
    void (*drawShape)(int texture, const ParticleVertex *six) = nullptr;
    int (*spriteFrames)(int sprite) = nullptr; // frame count, or -1 when the sprite does not exist
    // The frame is taken modulo the frame count; the angle is in degrees, anticlockwise.
    void (*drawSprite)(int sprite, int frame, float x, float y, float xscale, float yscale, float angle,
                       uint32_t colour, float alpha) = nullptr;
};

constexpr int kParticleShapeCount = 14;
constexpr float kParticleNoDepth = -1e9f; // the depth queries' answer when no system is left

void Particle_SetGraphics(const ParticleGraphics &graphics); // an empty table uninstalls
void Particle_CreateTextures(); // after the graphics device: one texture per shape
void Particle_FreeTextures();
int Particle_ShapeTexture(int shape); // -1 when missing
uint32_t Particle_VertexColour(uint32_t colour, float alpha);

void ParticleSystem_Draw(int ps);
float ParticleSystem_GetTopDepth();
float ParticleSystem_GetNextDepth(float depth);
void ParticleSystem_DrawAtDepth(float depth);
