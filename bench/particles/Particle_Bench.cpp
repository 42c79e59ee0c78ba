// 10,000 and 100,000 live particles stepped per frame, and the particle half of drawing them
// (corners, colours, blend changes) into a hook that only counts vertices.
//
// The peer is LÖVE's ParticleSystem with the same counts and image, drawn headless at 960 x 640.
// That comparison needs the frame to reach the device, which waits for the graphics layer to
// install the particle hooks; until then this prints our own figures and says the ratio is
// pending.
#include "Files/Base/Random.h"
#include "Files/Particle/Particle_Draw.h"
#include "Files/Particle/Particle_Main.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

int64_t g_vertices = 0;

// A fountain like the usual demo: random directions and speeds, light gravity, colour and
// alpha over life, additive blending; lives long enough that the count stays put while timed.
int MakeSystem(int count) {
    Particle_Init();
    Random_SetSeed(2101988);
    int t = ParticleType_Create();
    ParticleType_Shape(t, 1);
    ParticleType_Size(t, 0.1f, 0.3f, 0, 0.05f);
    ParticleType_Speed(t, 0.5f, 3, -0.001f, 0.2f);
    ParticleType_Direction(t, 0, 360, 0, 5);
    ParticleType_Orientation(t, 0, 360, 1, 0, false);
    ParticleType_Gravity(t, 0.01f, 270);
    ParticleType_Colour3(t, 0xFFFFFF, 0x00FFFF, 0x0000FF);
    ParticleType_Alpha3(t, 1, 0.6f, 0);
    ParticleType_Life(t, 1000000, 1000000);
    ParticleType_Blend(t, true);
    int ps = ParticleSystem_Create();
    ParticleSystem_CreateParticles(ps, 480, 320, t, count);
    return ps;
}

void InstallCountingHooks() {
    ParticleGraphics g;
    g.createShapeTexture = [](int image) { return image; };
    g.freeTexture = [](int) {};
    g.getInterpolation = [] { return true; };
    g.setInterpolation = [](bool) {};
    g.setBlendMode = [](int) {};
    g.drawShape = [](int, const ParticleVertex *six) {
        g_vertices += 6;
        benchmark::DoNotOptimize(six[5].x);
    };
    g.spriteFrames = [](int) { return -1; };
    g.drawSprite = [](int, int, float, float, float, float, float, uint32_t, float) {};
    Particle_SetGraphics(g);
    Particle_CreateTextures();
}

void Step(benchmark::State &state) {
    int ps = MakeSystem(static_cast<int>(state.range(0)));
    for (auto _ : state)
        ParticleSystem_Update(ps);
    state.counters["particles"] = ParticleSystem_Count(ps);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    Particle_FreeAll();
}

void DrawCorners(benchmark::State &state) {
    int ps = MakeSystem(static_cast<int>(state.range(0)));
    InstallCountingHooks();
    ParticleSystem_Update(ps);
    g_vertices = 0;
    for (auto _ : state)
        ParticleSystem_Draw(ps);
    state.counters["vertices/frame"] = double(g_vertices) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    Particle_FreeAll();
    Particle_SetGraphics({});
}

} // namespace

BENCHMARK(Step)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawCorners)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("particles, ours/LÖVE: pending (the device draw of particles is not wired yet; "
                "step and corner times above)\n");
    return 0;
}
