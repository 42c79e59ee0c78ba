// A fresh particle engine per test at a fixed seed, the console lines it logs, and graphics
// hooks that record what would be drawn.
#pragma once

#include "Files/Base/Console.h"
#include "Files/Base/Random.h"
#include "Files/Particle/Particle_Draw.h"
#include "Files/Particle/Particle_Effect.h"
#include "Files/Particle/Particle_Main.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace particletest {

struct DrawCall {
    enum class Kind { Shape, Sprite, Blend, Interpolation } kind;
    int texture = -1; // shape texture, or sprite index
    int frame = 0;
    ParticleVertex v[6]{};
    float x = 0, y = 0, xscale = 0, yscale = 0, angle = 0, alpha = 0;
    uint32_t colour = 0;
    int mode = 0; // blend mode or interpolation flag
};

// Everything the recording hooks saw since the last Reset.
struct Recorder {
    std::vector<DrawCall> calls;
    std::vector<int> freed;
    bool interpolation = true;

    std::vector<DrawCall> Of(DrawCall::Kind kind) const {
        std::vector<DrawCall> out;
        for (const DrawCall &c : calls)
            if (c.kind == kind)
                out.push_back(c);
        return out;
    }
};
inline Recorder recorder;

// Sprite 7 has four frames, sprite 8 none; no other sprite exists. Shape image n is texture 100 + n.
inline ParticleGraphics RecordingGraphics() {
    ParticleGraphics g;
    g.createShapeTexture = [](int image) { return 100 + image; };
    g.freeTexture = [](int texture) { recorder.freed.push_back(texture); };
    g.getInterpolation = [] { return recorder.interpolation; };
    g.setInterpolation = [](bool on) {
        recorder.calls.push_back({DrawCall::Kind::Interpolation, -1, 0, {}, 0, 0, 0, 0, 0, 0, 0, on ? 1 : 0});
    };
    g.setBlendMode = [](int mode) {
        recorder.calls.push_back({DrawCall::Kind::Blend, -1, 0, {}, 0, 0, 0, 0, 0, 0, 0, mode});
    };
    g.drawShape = [](int texture, const ParticleVertex *six) {
        DrawCall c{DrawCall::Kind::Shape};
        c.texture = texture;
        for (int i = 0; i < 6; ++i)
            c.v[i] = six[i];
        c.colour = six[0].colour;
        recorder.calls.push_back(c);
    };
    g.spriteFrames = [](int sprite) { return sprite == 7 ? 4 : sprite == 8 ? 0 : -1; };
    g.drawSprite = [](int sprite, int frame, float x, float y, float xs, float ys, float angle,
                      uint32_t colour, float alpha) {
        recorder.calls.push_back(
            {DrawCall::Kind::Sprite, sprite, frame, {}, x, y, xs, ys, angle, alpha, colour, 0});
    };
    return g;
}

class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Particle_Init();
        Particle_SetGraphics({});
        Effect_SetRoom({});
        Random_SetSeed(2101988);
        recorder = {};
        Console_SetQuiet(true);
        Console_SetListener([](const tagIConsole *, const char *text, void *) { Logged().push_back(text); },
                            nullptr);
        Logged().clear();
    }
    void TearDown() override {
        Particle_FreeAll();
        Particle_SetGraphics({});
        Effect_SetRoom({});
        Console_SetListener(nullptr, nullptr);
        Console_SetQuiet(false);
    }

    static std::vector<std::string> &Logged() {
        static std::vector<std::string> lines;
        return lines;
    }

    static CParticleType &Type(int t) { return *ParticleType_Data(t); }
    static CParticleSystem &System(int ps) { return *ParticleSystem_Data(ps); }
    static CParticle &Particle(int ps, int i) { return ParticleSystem_Data(ps)->particles[i]; }

    // A type that stands still and lives long, unless the test changes it.
    static int StillType(int life = 1000) {
        int t = ParticleType_Create();
        ParticleType_Life(t, life, life);
        return t;
    }
};

} // namespace particletest
