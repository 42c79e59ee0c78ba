// Drawing particle systems through the hooks the graphics layer installs.
#include "Files/Particle/Particle_Draw.h"

#include "Files/Particle/Particle_Main.h"
#include "Platform/RealConvert.h"

#include <cmath>

namespace {

ParticleGraphics g_graphics;
bool g_installed = false;
// Slot s holds the texture of built-in image s + 1. The value -1 means none, and
// Particle_ShapeTexture passes it on.
int g_textures[kParticleShapeCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// Triangle wave in [-1, 1] over 16 steps.
float Wave16(int64_t phase) {
    // Each step adds a quarter: phase 0 gives -1, phase 8 gives 1, phase 10 gives q 2.5, folded to
    // 1.5 and so 0.5, and phase 16 starts over at -1.
    float q = static_cast<float>(phase % 16) * 0.25f;
    if (q > 2)
        q = 4 - q;
    return q - 1;
}

void DrawShape(int texture, float x, float y, float xs, float ys, float angle, uint32_t colour) {
    static constexpr float kCorners[6][4] = {{-32, -32, 0, 0}, {32, -32, 1, 0}, {32, 32, 1, 1},
                                             {32, 32, 1, 1},   {-32, 32, 0, 1}, {-32, -32, 0, 0}};
    // Truncation toward zero snaps the centre to a whole pixel: 10.7 becomes 10 and -3.4 becomes
    // -3.
    float cx = std::trunc(x);
    float cy = std::trunc(y);
    // Angles under 0.01 degrees skip the trigonometry and keep the square aligned with the axes.
    bool turn = !(std::fabs(angle) < 0.01f);
    float rad = angle * 0.017453292f;
    float c = turn ? std::cos(rad) : 1;
    float s = turn ? std::sin(rad) : 0;
    ParticleVertex v[6];
    for (int i = 0; i < 6; ++i) {
        float dx = kCorners[i][0] * xs;
        float dy = kCorners[i][1] * ys;
        if (turn) {
            // With y pointing down, this turns anticlockwise on screen: at 90 degrees the corner
            // (32, -32) moves to (-32, -32).
            float rx = c * dx + s * dy;
            float ry = -s * dx + c * dy;
            dx = rx;
            dy = ry;
        }
        // Corners 0 to 2 and 3 to 5 are the two triangles of a 64 by 64 square, scaled by xs and
        // ys.
        v[i] = {cx + dx, cy + dy, colour, kCorners[i][2], kCorners[i][3]};
    }
    g_graphics.drawShape(texture, v);
}

// False when the particle ends the drawing of its system.
bool DrawParticle(const CParticleSystem &s, const CParticle &p, bool &additive) {
    // A false result breaks the loop in ParticleSystem_Draw. One spent, frameless or textureless
    // particle therefore hides every particle after it in that order.
    if (p.life < 1)
        return false;
    const CParticleType &t = *Particle_Table.types[p.type];
    int frames = g_graphics.spriteFrames(t.sprite);
    bool sprite = frames >= 0;
    int texture = -1;
    if (sprite) {
        if (frames == 0)
            return false;
    } else {
        texture = Particle_ShapeTexture(t.shape);
        if (texture < 0)
            return false;
    }
    int64_t age = p.age;
    float angle = p.angle;
    if (t.angRelative != 0)
        angle = angle + p.direction;
    // The angle takes twice the seed as its phase offset and the size takes the seed once, so the
    // two wobble out of step.
    angle = angle + Wave16(age + 2 * int64_t(p.seed)) * t.angWiggle;
    float size = p.size + Wave16(age + int64_t(p.seed)) * t.sizeWiggle;
    // The blend mode is switched only on a change, tracked in additive across the whole loop.
    if (t.additive != 0 && !additive) {
        g_graphics.setBlendMode(1);
        additive = true;
    } else if (t.additive == 0 && additive) {
        g_graphics.setBlendMode(0);
        additive = false;
    }
    float x = p.x + s.x;
    float y = p.y + s.y;
    if (!sprite) {
        DrawShape(texture, x, y, t.xscale * size, t.yscale * size, angle,
                  Particle_VertexColour(p.colour, p.alpha));
        return true;
    }
    int64_t frame = p.frame;
    if (t.animate != 0 && t.stretch != 0)
        frame += age * frames / p.life;
    else if (t.animate != 0)
        frame += age;
    // The sprite draw reduces the frame modulo the count; hand it a reduced one that fits.
    int reduced = static_cast<int>(((frame % frames) + frames) % frames);
    // The added frames keeps a negative frame in range: -1 with 4 frames gives 3.
    g_graphics.drawSprite(t.sprite, reduced, x, y, t.xscale * size, t.yscale * size, angle, p.colour,
                          p.alpha);
    return true;
}

template <typename Visit> void ForDrawnSystems(Visit visit) {
    for (int ps = 0; ps < Particle_Table.systemCount; ++ps) {
        const CParticleSystem *s = Particle_Table.systems[ps];
        // Visits systems in index order and only counts those that are both created and drawn
        // automatically.
        if (s->created != 0 && s->autoDraw != 0)
            visit(ps, *s);
    }
}

} // namespace

void Particle_SetGraphics(const ParticleGraphics &graphics) {
    g_graphics = graphics;
    // Any null member leaves drawing and texture creation disabled.
    g_installed = graphics.createShapeTexture && graphics.freeTexture && graphics.getInterpolation &&
                  graphics.setInterpolation && graphics.setBlendMode && graphics.drawShape &&
                  graphics.spriteFrames && graphics.drawSprite;
}

void Particle_CreateTextures() {
    if (!g_installed)
        return;
    for (int s = 0; s < kParticleShapeCount; ++s)
        g_textures[s] = g_graphics.createShapeTexture(s + 1);
}

void Particle_FreeTextures() {
    for (int &texture : g_textures) {
        if (texture >= 0 && g_installed)
            g_graphics.freeTexture(texture);
        // The slot is reset even when nothing is installed, so no stale index survives.
        texture = -1;
    }
}

int Particle_ShapeTexture(int shape) {
    return shape >= 0 && shape < kParticleShapeCount ? g_textures[shape] : -1;
}

uint32_t Particle_VertexColour(uint32_t colour, float alpha) {
    int32_t a = Real_TruncInt32(alpha * 255);
    // Alpha 0.5 gives 127, and values outside 0 to 1 clamp to 0 or 255.
    uint32_t byte = a >= 256 ? 255u : a < 0 ? 0u : static_cast<uint32_t>(a);
    uint32_t r = colour & 0xFF;
    uint32_t g = (colour >> 8) & 0xFF;
    uint32_t b = (colour >> 16) & 0xFF;
    // The colour's low byte moves to the red position: 0x00FF8040 with alpha 1 becomes 0xFF4080FF.
    return byte << 24 | r << 16 | g << 8 | b;
}

void ParticleSystem_Draw(int ps) {
    const CParticleSystem *s = ParticleSystem_Data(ps);
    if (s == nullptr || !g_installed)
        return;
    // The interpolation setting is saved here and put back at the end.
    bool interpolation = g_graphics.getInterpolation();
    bool additive = false;
    if (s->oldToNew != 0) {
        for (int i = 0; i < s->count; ++i)
            if (!DrawParticle(*s, s->particles[i], additive))
                break;
    } else {
        // Otherwise the walk goes from the last particle to the first.
        for (int i = s->count - 1; i >= 0; --i)
            if (!DrawParticle(*s, s->particles[i], additive))
                break;
    }
    // Also after a particle ended the drawing early, so that additive blending never leaks out.
    g_graphics.setBlendMode(0);
    g_graphics.setInterpolation(interpolation);
}

float ParticleSystem_GetTopDepth() {
    bool found = false;
    float top = 0;
    ForDrawnSystems([&](int, const CParticleSystem &s) {
        if (!found || s.depth > top)
            top = s.depth;
        found = true;
    });
    // With no qualifying system the answer is kParticleNoDepth. Otherwise the deepest value is
    // returned, from which ParticleSystem_GetNextDepth can step downward.
    return found ? top : kParticleNoDepth;
}

float ParticleSystem_GetNextDepth(float depth) {
    bool found = false;
    float next = 0;
    ForDrawnSystems([&](int, const CParticleSystem &s) {
        // Among depths strictly below the given one, the largest wins. With depths 100000, 50 and
        // -100000, the next depth after 100000 is 50, and after -100000 it is kParticleNoDepth.
        if (s.depth < depth && (!found || s.depth > next)) {
            next = s.depth;
            found = true;
        }
    });
    return found ? next : kParticleNoDepth;
}

void ParticleSystem_DrawAtDepth(float depth) {
    ForDrawnSystems([&](int ps, const CParticleSystem &s) {
        // Every system within 0.01 of the depth is drawn, in index order.
        if (std::fabs(s.depth - depth) < 0.01f)
            ParticleSystem_Draw(ps);
    });
}
