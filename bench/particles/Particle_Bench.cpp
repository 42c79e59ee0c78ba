// 10,000 and 100,000 live particles stepped per frame, the particle half of drawing them
// (corners, colours, blend changes) into a hook that only counts vertices, and whole frames:
// stepped and drawn through the batcher headless at 960 x 640 (one pixel read back, so a frame
// counts only once the GPU has drawn it, then presented), against LÖVE's ParticleSystem with
// the same counts and image (love/main.lua) when `love` is installed.
// Usage: bench_particles [benchmark flags] [skip-love]
#include "../LovePeer.h"
#include "Files/Base/Random.h"
#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_BuiltinImages.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Particle/Particle_Draw.h"
#include "Files/Particle/Particle_Graphics.h"
#include "Files/Particle/Particle_Main.h"
#include "Host/Host_Window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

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

constexpr int Width = 960, Height = 640;
constexpr int Counts[] = {10000, 100000};
constexpr double Seconds = 1.0;

// Whole frames through the device: frames per second for each count, empty without a device.
std::map<int, double> OurFrames() {
    std::map<int, double> fps;
    std::string error;
    auto window = CHostWindow::Create("bench", Width, Height, WindowFlags::Hidden, error);
    if (!window) {
        std::printf("no window here: %s\n", error.c_str());
        return fps;
    }
    Graphics_Platform().displayModes = [](int) { return std::vector<DisplayModeInfo>{}; };
    Display_State().appWidth = Width;
    Display_State().appHeight = Height;
    Graphics_InstallFrameHooks();
    if (!GR_D3D_Init(window.get(), Width, Height, 0)) {
        std::printf("no OpenGL device here\n");
        return fps;
    }
    Display_SetVsync(false);
    Graphics_SetEmbeddedImages(kBuiltinImages, kBuiltinImagesSize);
    Texture_SetInterpolation(false);
    for (int count : Counts) {
        int ps = MakeSystem(count);
        Particle_InstallGraphics();
        Particle_CreateTextures();
        fps[count] = FramesPerSecond(Seconds, [ps] {
            Graphics_StartFrame();
            Graphics_SetViewPort(0, 0, Width, Height);
            Graphics_SetViewProjection(0, 0, Width, Height, 0);
            Graphics_Clear(0xFF403020, 1.0f, 0, 1);
            ParticleSystem_Update(ps);
            ParticleSystem_Draw(ps);
            Graphics_BatchFlush();
            uint32_t pixel = 0;
            Graphics_ReadTargetPixels(0, 0, 1, 1, &pixel);
            Graphics_EndFrame(true);
        });
        std::printf("%7d particles: ours %8.1f fps\n", count, fps[count]);
        std::fflush(stdout);
        Particle_FreeAll();
    }
    Particle_SetGraphics({});
    Graphics_SetEmbeddedImages(nullptr, 0);
    Graphics_BatcherRelease();
    Graphics_ReleaseDevice();
    return fps;
}

// LÖVE reads the same disk image (built-in image 2) from a file.
std::map<int, double> LoveFrames() {
    std::map<int, double> fps;
    uint32_t size, offset;
    std::memcpy(&size, kBuiltinImages + 4 + 2 * 8, 4);
    std::memcpy(&offset, kBuiltinImages + 8 + 2 * 8, 4);
    const char *tmp = std::getenv("TMPDIR");
    std::string path =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_particles_" + std::to_string(getpid()) + ".png";
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return fps;
    std::fwrite(kBuiltinImages + offset, 1, size, file);
    std::fclose(file);
    for (const std::string &line : LoveLines(PARTICLES_LOVE_DIR, "'" + path + "' " + JoinList(Counts) + " " +
                                                                     std::to_string(Seconds))) {
        int count;
        double rate;
        if (std::sscanf(line.c_str(), "love %d %lf", &count, &rate) == 2)
            fps[count] = rate;
    }
    std::remove(path.c_str());
    return fps;
}

} // namespace

BENCHMARK(Step)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawCorners)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    bool skipLove = argc > 1 && std::strcmp(argv[argc - 1], "skip-love") == 0;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::map<int, double> ours = OurFrames();
    if (ours.empty() || skipLove)
        return 0;
    std::map<int, double> love = LoveFrames();
    if (love.empty()) {
        std::printf("love is not installed (tools/install-deps.sh bench): no peer comparison\n");
        return 0;
    }
    // The figure: frames per second, ours over LÖVE's, the geometric mean over the counts.
    double product = 1;
    int cases = 0;
    for (int count : Counts) {
        if (love[count] <= 0 || ours[count] <= 0)
            continue;
        std::printf("%7d particles: love %8.1f fps, ours/LÖVE %.2f\n", count, love[count],
                    ours[count] / love[count]);
        product *= ours[count] / love[count];
        cases++;
    }
    if (cases == 0)
        return 0;
    std::printf("particles, ours/LÖVE: %.2f\n", std::pow(product, 1.0 / cases));
    return 0;
}
