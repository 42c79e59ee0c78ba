// Frames of N sprites (4 × 4 and 32 × 32 images from one 256 × 256 texture page) drawn through
// the primitive batcher, headless at 960 × 640, against the same frames handed to the device in
// one prepared buffer (the device-layer baseline) and, when `love` is installed, the same scene
// in LÖVE (love/main.lua). Every frame is drawn into the screen texture, one pixel of it is read
// back (so a frame counts only once the GPU has drawn it) and the frame is presented.
// Usage: bench_batcher [seconds per case, default 1] [sizes, default 4,32]
//                      [counts, default 1000,10000,50000,100000] [skip-love]
#include "../LovePeer.h"
#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Host/Host_Window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// The screen is 960 × 640 and the texture page 256 × 256; sprite positions and texture cells are
// picked below so that each sprite lies wholly inside both.
constexpr int Width = 960, Height = 640, PageSize = 256;
std::vector<int> Sizes = {4, 32};
std::vector<uint32_t> Counts = {1000, 10000, 50000, 100000};

// Reads a comma-separated list of decimals. strtoul stops at the first non-digit, and the loop
// steps past that one separator. So "4,32" gives 4, then 32, then stops on the closing null; an
// empty text gives an empty list.
template <typename T> std::vector<T> ParseList(const char *text) {
    std::vector<T> list;
    for (char *end; *text; text = *end ? end + 1 : end)
        list.push_back(static_cast<T>(std::strtoul(text, &end, 10)));
    return list;
}

using Vertex = BatchVertex24;

// Screen position of the sprite's top-left corner and its texture coordinate on the page, in 0..1.
struct Sprite {
    float x, y, u, v;
};

// One sprite the way sprite drawing writes it: two triangles, the drawing depth, white.
inline void WriteSprite(Vertex *q, const Sprite &s, float size, float uvSize, float depth) {
    // The far corner: for a 32-pixel sprite uvSize is 32 / 256 = 0.125, so u runs from s.u to s.u
    // + 0.125.
    float x1 = s.x + size, y1 = s.y + size, u1 = s.u + uvSize, v1 = s.v + uvSize;
    q[0] = {s.x, s.y, depth, 0xFFFFFFFF, s.u, s.v};
    q[1] = {x1, s.y, depth, 0xFFFFFFFF, u1, s.v};
    q[2] = {x1, y1, depth, 0xFFFFFFFF, u1, v1};
    // Six vertices and no index buffer: the triangles are (top-left, top-right, bottom-right) and
    // (bottom-right, bottom-left, top-left), with the shared corners copied.
    q[3] = q[2];
    q[4] = {s.x, y1, depth, 0xFFFFFFFF, s.u, v1};
    q[5] = q[0];
}

// The texture page every sprite samples, and the vertex buffer that the device baseline fills once
// a frame.
struct Scene {
    NativeTexture page;
    VertexBufferRecord baseline;
};

// Every frame of both cases starts with the same viewport, a projection over the 960 × 640 screen,
// and a clear.
void BeginFrame() {
    Graphics_StartFrame();
    Graphics_SetViewPort(0, 0, Width, Height);
    Graphics_SetViewProjection(0, 0, Width, Height, 0);
    Graphics_Clear(0xFF403020, 1.0f, 0, 1);
}

// Flushes what the batcher still holds, then reads one pixel of the target. That read cannot
// finish before the GPU has drawn the frame, so only drawn frames are counted.
void EndFrame() {
    Graphics_BatchFlush();
    uint32_t pixel = 0;
    Graphics_ReadTargetPixels(0, 0, 1, 1, &pixel);
    Graphics_EndFrame(true);
}

// Sprites a frame at 60 frames a second: frame time is taken as linear in N between the two
// measured counts around 1/60 s (the two smallest or largest when all are slower or faster).
double SpritesAt60(const std::vector<std::pair<double, double>> &points) {
    if (points.size() < 2)
        return 0;
    size_t i = 1;
    // Points hold (count, fps), and 1 / fps is the frame time. The loop stops at the first pair
    // whose second frame time reaches 1/60 s, or at the last pair.
    while (i + 1 < points.size() && 1.0 / points[i].second < 1.0 / 60.0)
        i++;
    double n0 = points[i - 1].first, t0 = 1.0 / points[i - 1].second;
    double n1 = points[i].first, t1 = 1.0 / points[i].second;
    // Example: (1000, 600 fps) and (10000, 120 fps) give frame times of 1/600 and 1/120 s, a slope
    // of about 7.41e-7 s a sprite, and 1000 + (1/60 − 1/600) / slope = 21250 sprites.
    double slope = (t1 - t0) / (n1 - n0);
    // A frame time that does not grow with N gives no line to follow, so 0 is reported.
    if (slope <= 0)
        return 0;
    // Clamped at 0 when extrapolating from points already slower than 60 fps runs below zero
    // sprites.
    return std::max(0.0, n0 + (1.0 / 60.0 - t0) / slope);
}

// Runs the LÖVE game in BATCHER_LOVE_DIR with sizes, counts and seconds as arguments, e.g. "4,32
// 1000,10000 1.000000". It keeps only lines of the form "love <size> <count> <fps>". An empty map
// means no such line was printed or LÖVE is absent.
std::map<std::pair<int, uint32_t>, double> RunLove(double seconds) {
    std::map<std::pair<int, uint32_t>, double> results;
    for (const std::string &line : LoveLines(BATCHER_LOVE_DIR, JoinList(Sizes) + " " + JoinList(Counts) +
                                                                   " " + std::to_string(seconds))) {
        int size;
        unsigned count;
        double fps;
        if (std::sscanf(line.c_str(), "love %d %u %lf", &size, &count, &fps) == 3)
            results[{size, count}] = fps;
    }
    return results;
}

} // namespace

int main(int argc, char **argv) {
    // atof gives 0 for unreadable text; FramesPerSecond then still measures three frames.
    double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    if (argc > 2)
        Sizes = ParseList<int>(argv[2]);
    if (argc > 3)
        Counts = ParseList<uint32_t>(argv[3]);
    // Any fourth argument, whatever it says, skips the LÖVE run.
    bool skipLove = argc > 4;
    std::string error;
    auto window = CHostWindow::Create("bench", Width, Height, WindowFlags::Hidden, error);
    // Without a window or a device the bench prints why and exits with status 0.
    if (!window) {
        std::printf("no window here: %s\n", error.c_str());
        return 0;
    }
    Graphics_Platform().displayModes = [](int) { return std::vector<DisplayModeInfo>{}; };
    Display_State().appWidth = Width;
    Display_State().appHeight = Height;
    Graphics_InstallFrameHooks();
    if (!GR_D3D_Init(window.get(), Width, Height, 0)) {
        std::printf("no OpenGL device here\n");
        return 0;
    }
    // Vsync off, so presenting does not hold frames to the display rate.
    Display_SetVsync(false);
    IHostDevice &d = *g_GraphicsDevice;

    Scene scene;
    d.CreateTexture(PageSize, PageSize, 1, 0, PixelFormat::A8R8G8B8, MemoryPool::Managed, scene.page.texture);
    LockedRect locked{};
    d.LockRect(scene.page.texture, 0, nullptr, 0, locked);
    // An opaque pattern: red follows x, green follows y, and blue is x XOR y.
    for (int y = 0; y < PageSize; y++)
        for (int x = 0; x < PageSize; x++)
            static_cast<uint32_t *>(locked.bits)[y * locked.pitch / 4 + x] =
                0xFF000000u | static_cast<uint32_t>(x << 16 | y << 8 | ((x ^ y) & 255));
    d.UnlockRect(scene.page.texture, 0);
    // Sized for the largest count at six vertices a sprite, so one update holds the prepared
    // vertices of any case.
    VertexBuffer_Init(&scene.baseline, 0x142, *std::max_element(Counts.begin(), Counts.end()) * 6,
                      VertexBufferRecord::Dynamic);
    Draw_SetBlendMode(0);
    Texture_SetInterpolation(false);

    std::printf("%-6s %8s %12s %12s %10s\n", "image", "N", "batcher fps", "device fps", "ratio");
    std::map<int, std::vector<std::pair<double, double>>> ours, device;
    std::map<std::pair<int, uint32_t>, double> oursFps;
    // A fixed seed gives the same sprite layout on every run; the generator carries on across
    // cases.
    std::mt19937 random(2101988);
    for (int size : Sizes) {
        for (uint32_t count : Counts) {
            std::vector<Sprite> sprites(count);
            int cells = PageSize / size;
            for (Sprite &s : sprites) {
                // Offsets are whole cells of `size` pixels: size 32 gives 8 cells and u in {0,
                // 0.125, …, 0.875}.
                s.x = static_cast<float>(random() % (Width - size));
                s.y = static_cast<float>(random() % (Height - size));
                s.u = static_cast<float>(random() % cells * size) / PageSize;
                s.v = static_cast<float>(random() % cells * size) / PageSize;
            }
            float fsize = static_cast<float>(size), uvSize = fsize / PageSize;
            double batched = FramesPerSecond(seconds, [&] {
                BeginFrame();
                float depth = Graphics_GetDepth();
                for (const Sprite &s : sprites) {
                    // Each sprite asks the batcher for room for six 24-byte vertices against the
                    // page and writes them in place; this is the path being measured.
                    auto *q = static_cast<Vertex *>(Graphics_AllocVerts(4, &scene.page, 24, 6));
                    WriteSprite(q, s, fsize, uvSize, depth);
                }
                EndFrame();
            });
            std::vector<Vertex> prepared(static_cast<size_t>(count) * 6);
            // The baseline's vertices are built once, outside the timing, so its frames cost only
            // the buffer update and one draw.
            for (uint32_t i = 0; i < count; i++)
                WriteSprite(&prepared[i * 6], sprites[i], fsize, uvSize, 0);
            double direct = FramesPerSecond(seconds, [&] {
                BeginFrame();
                Graphics_BatchFlush();
                VertexBuffer_Update(&scene.baseline, prepared.data(),
                                    static_cast<uint32_t>(prepared.size() * sizeof(Vertex)));
                Graphics_DrawVertexBuffer(4, count * 6, 0, &scene.page, &scene.baseline);
                EndFrame();
            });
            // The ratio is batcher fps over device fps, so above 1 the batcher is faster.
            std::printf("%2dx%-3d %8u %12.1f %12.1f %10.2f\n", size, size, count, batched, direct,
                        batched / direct);
            std::fflush(stdout);
            ours[size].push_back({count, batched});
            device[size].push_back({count, direct});
            oursFps[{size, count}] = batched;
        }
    }
    std::map<int, double> ours60;
    for (int size : Sizes) {
        ours60[size] = SpritesAt60(ours[size]);
        std::printf("%dx%d: sprites a frame at 60 fps: batcher %.0f, device %.0f, ratio %.2f\n", size, size,
                    ours60[size], SpritesAt60(device[size]), ours60[size] / SpritesAt60(device[size]));
    }
    // The device, batcher and window are released before LÖVE runs, so only one renderer is live
    // while the peer is measured.
    VertexBuffer_Release(&scene.baseline);
    d.Release(scene.page.texture);
    Graphics_BatcherRelease();
    Graphics_ReleaseDevice();
    window.reset();

    if (skipLove)
        return 0;
    std::map<std::pair<int, uint32_t>, double> love = RunLove(seconds);
    if (love.empty()) {
        std::printf("love is not installed (tools/install-deps.sh bench): no peer comparison\n");
        return 0;
    }
    double smallest = 1e30;
    for (int size : Sizes) {
        std::vector<std::pair<double, double>> points;
        for (uint32_t count : Counts) {
            // operator[] yields 0 for a case LÖVE did not report, and the check below skips it.
            double fps = love[{size, count}];
            if (fps <= 0)
                continue;
            points.push_back({count, fps});
            std::printf("%2dx%-3d %8u love fps %8.1f, ours/LÖVE %.2f\n", size, size, count, fps,
                        oursFps[{size, count}] / fps);
        }
        double love60 = SpritesAt60(points);
        // The ratio is 0 when LÖVE's figure could not be interpolated.
        double ratio = love60 > 0 ? ours60[size] / love60 : 0;
        std::printf("%dx%d: sprites a frame at 60 fps: ours %.0f, LÖVE %.0f, ratio %.2f\n", size, size,
                    ours60[size], love60, ratio);
        // The headline is the worst ratio over all sizes; 1e30 survives only when Sizes is empty.
        smallest = std::min(smallest, ratio);
    }
    std::printf("sprites at 60 fps, ours/LÖVE: %.2f\n", smallest);
    return 0;
}
