// Frames of N textured 32 × 32 quads from one texture page in one batch, headless at 960 × 640.
#include "Host/Host_Device.h"
#include "Host/Host_Window.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Quads are 32 × 32 on a 256 × 256 page, so the page holds 8 × 8 of them.
constexpr int Width = 960, Height = 640, PageSize = 256, QuadSize = 32;

// 24 bytes per vertex; that stride is passed to SetStreamSource and DrawPrimitiveUP.
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// Everything the benchmarks draw with: window, device, page, the dynamic vertex buffer, and the
// back buffer that one pixel is read from.
struct Scene {
    std::unique_ptr<CHostWindow> window;
    std::unique_ptr<IHostDevice> device;
    HostTexture page = HostTexture::None;
    HostVertexBuffer buffer = HostVertexBuffer::None;
    HostSurface back = HostSurface::None;
    uint32_t capacity = 0;
};

// Built on the first call and shared by every benchmark and argument after it, so maxQuads matters
// only then; later calls return the same scene. Returns nullptr when no window or device can be
// made.
Scene *MakeScene(uint32_t maxQuads) {
    static Scene scene;
    if (scene.device)
        return &scene;
    std::string error;
    scene.window = CHostWindow::Create("bench", Width, Height, WindowFlags::Hidden, error);
    if (!scene.window)
        return nullptr;
    PresentParams params;
    params.backBufferWidth = Width;
    params.backBufferHeight = Height;
    // Immediate presentation, so Present does not wait for the display.
    params.presentInterval = PresentIntervalImmediate;
    DeviceResult result;
    scene.device =
        HostDevice_Create(*scene.window, 0, DeviceBehaviour::HardwareVertexProcessing, params, result);
    if (!scene.device)
        return nullptr;
    IHostDevice &d = *scene.device;
    d.CreateTexture(PageSize, PageSize, 1, 0, PixelFormat::A8R8G8B8, MemoryPool::Managed, scene.page);
    LockedRect locked;
    d.LockRect(scene.page, 0, nullptr, LockFlags::Discard, locked);
    for (int y = 0; y < PageSize; y++)
        for (int x = 0; x < PageSize; x++)
            static_cast<uint32_t *>(locked.bits)[y * locked.pitch / 4 + x] =
                0xFF000000u | static_cast<uint32_t>(x << 16 | y << 8 | ((x ^ y) & 255));
    d.UnlockRect(scene.page, 0);
    // Six vertices a quad: 50000 quads make 300,000 vertices, exactly what the largest
    // TexturedQuads case fills.
    scene.capacity = maxQuads * 6;
    d.CreateVertexBuffer(scene.capacity * sizeof(Vertex), ResourceUsage::Dynamic | ResourceUsage::WriteOnly,
                         0x142, MemoryPool::SystemMem, scene.buffer);
    d.GetBackBuffer(scene.back);

    // The engine's 2D state: orthographic room projection, normal blending, modulated texture.
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -Width * 0.5f, -Height * 0.5f, 16000, 1};
    // View moves the screen centre to the origin and adds 16000 to z. Projection scales x by 2/W
    // and y by -2/H, so y grows downwards. Example: pixel (0, 0, 0) becomes (-480, -320, 16000),
    // then x = -1 - 1/960, y = 1 + 1/640, z = 15999/31999. The -1/W and 1/H terms shift by half a
    // pixel.
    float projection[16] = {2.0f / Width,
                            0,
                            0,
                            0,
                            0,
                            -2.0f / Height,
                            0,
                            0,
                            0,
                            0,
                            1.0f / 31999.0f,
                            0,
                            -1.0f / Width,
                            1.0f / Height,
                            -1.0f / 31999.0f,
                            1};
    d.SetTransform(TransformKind::View, view);
    d.SetTransform(TransformKind::Projection, projection);
    // Lighting, depth test and culling are off; alpha blending uses source alpha, and the
    // texture's alpha is modulated by the vertex colour.
    d.SetRenderState(RenderState::Lighting, 0);
    d.SetRenderState(RenderState::ZEnable, 0);
    d.SetRenderState(RenderState::CullMode, static_cast<uint32_t>(CullMode::None));
    d.SetRenderState(RenderState::AlphaBlendEnable, 1);
    d.SetRenderState(RenderState::SrcBlend, static_cast<uint32_t>(BlendFactor::SrcAlpha));
    d.SetRenderState(RenderState::DestBlend, static_cast<uint32_t>(BlendFactor::InvSrcAlpha));
    d.SetTextureStageState(0, TextureStageState::AlphaOp, static_cast<uint32_t>(TextureOp::Modulate));
    d.SetTextureStageState(0, TextureStageState::AlphaArg2, static_cast<uint32_t>(TextureArg::Diffuse));
    d.SetTexture(0, scene.page);
    d.SetFVF(0x142);
    // Stream 0 is bound only here, and BM_SmallDraws binds it again after its own draws.
    d.SetStreamSource(0, scene.buffer, 0, sizeof(Vertex));
    return &scene;
}

void BM_TexturedQuads(benchmark::State &state) {
    // Cases are 1000, 10000 and 50000 quads, all within the 50000 the scene was built for.
    uint32_t quads = static_cast<uint32_t>(state.range(0));
    Scene *scene = MakeScene(50000);
    if (!scene) {
        state.SkipWithError("no OpenGL device here");
        return;
    }
    IHostDevice &d = *scene->device;
    std::mt19937 random(2101988);
    // Quads are built once, before timing, as two triangles each; the second triangle reuses br
    // and tl. A frame only copies and draws them.
    std::vector<Vertex> quadsData(quads * 6);
    const float texel = 1.0f / PageSize;
    for (uint32_t i = 0; i < quads; i++) {
        float x = static_cast<float>(random() % (Width - QuadSize)),
              y = static_cast<float>(random() % (Height - QuadSize));
        float u = static_cast<float>(random() % (PageSize / QuadSize) * QuadSize) * texel;
        float v = static_cast<float>(random() % (PageSize / QuadSize) * QuadSize) * texel;
        float s = QuadSize * texel;
        Vertex tl{x, y, 0, 0xFFFFFFFF, u, v}, tr{x + QuadSize, y, 0, 0xFFFFFFFF, u + s, v};
        Vertex br{x + QuadSize, y + QuadSize, 0, 0xFFFFFFFF, u + s, v + s},
            bl{x, y + QuadSize, 0, 0xFFFFFFFF, u, v + s};
        Vertex *q = &quadsData[i * 6];
        q[0] = tl, q[1] = tr, q[2] = br, q[3] = br, q[4] = bl, q[5] = tl;
    }
    for (auto _ : state) {
        d.BeginScene();
        d.Clear(ClearFlags::Target, 0xFF203040, 1.0f, 0);
        void *data = nullptr;
        // The whole used range is locked with Discard and refilled every frame.
        d.LockVertexBuffer(scene->buffer, 0, quads * 6 * sizeof(Vertex), LockFlags::Discard, data);
        std::memcpy(data, quadsData.data(), quadsData.size() * sizeof(Vertex));
        d.UnlockVertexBuffer(scene->buffer);
        // Two triangles a quad.
        d.DrawPrimitive(PrimitiveType::TriangleList, 0, quads * 2);
        // Reading one pixel waits for the rasterizer, so a frame is counted only when drawn.
        DeviceRect pixel{0, 0, 1, 1};
        LockedRect locked;
        d.LockSurface(scene->back, &pixel, 0, locked);
        benchmark::DoNotOptimize(locked.bits);
        d.UnlockSurface(scene->back);
        d.EndScene();
        d.Present();
    }
    // A rate counter divides the frame count by elapsed time; with UseRealTime that is wall time,
    // giving frames per second.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_TexturedQuads)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames of N small draws from user memory, the way unbatched drawing reaches the device: each
// draw sets states the device already holds, every fourth one changes the blend factor and the
// world matrix, and every draw passes a shader-free quad of its own.
void BM_SmallDraws(benchmark::State &state) {
    uint32_t draws = static_cast<uint32_t>(state.range(0));
    Scene *scene = MakeScene(50000);
    if (!scene) {
        state.SkipWithError("no OpenGL device here");
        return;
    }
    IHostDevice &d = *scene->device;
    std::mt19937 random(2101988);
    // Four vertices for each 8 × 8 quad, in strip order top-left, top-right, bottom-left,
    // bottom-right, giving two triangles.
    std::vector<Vertex> quads(draws * 4);
    for (uint32_t i = 0; i < draws; i++) {
        float x = static_cast<float>(random() % (Width - 8)), y = static_cast<float>(random() % (Height - 8));
        Vertex *q = &quads[i * 4];
        q[0] = {x, y, 0, 0xFFFFFFFF, 0, 0};
        q[1] = {x + 8, y, 0, 0xFFFFFFFF, 0.03f, 0};
        q[2] = {x, y + 8, 0, 0xFFFFFFFF, 0, 0.03f};
        q[3] = {x + 8, y + 8, 0, 0xFFFFFFFF, 0.03f, 0.03f};
    }
    // Identity world matrix; element 12 is where the view matrix above keeps its x shift.
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (auto _ : state) {
        d.BeginScene();
        d.Clear(ClearFlags::Target, 0xFF203040, 1.0f, 0);
        for (uint32_t i = 0; i < draws; i++) {
            d.SetRenderState(RenderState::AlphaBlendEnable, 1);
            d.SetRenderState(RenderState::ZEnable, 0);
            d.SetSamplerState(0, SamplerState::MagFilter, static_cast<uint32_t>(TextureFilter::Point));
            d.SetSamplerState(0, SamplerState::MinFilter, static_cast<uint32_t>(TextureFilter::Point));
            d.SetTexture(0, scene->page);
            // Since i is a multiple of 4 here, i % 8 is 0 or 4. Draws 0, 8, 16… set DestBlend to
            // One, and draws 4, 12… set InvSrcAlpha. The world x shift follows i % 3: 0, 1, 2, 0
            // at i = 0, 4, 8, 12.
            if (i % 4 == 0) {
                d.SetRenderState(RenderState::DestBlend,
                                 static_cast<uint32_t>(i % 8 ? BlendFactor::InvSrcAlpha : BlendFactor::One));
                world[12] = static_cast<float>(i % 3);
                d.SetTransform(TransformKind::World, world);
            }
            d.SetFVF(0x142);
            d.DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, &quads[i * 4], sizeof(Vertex));
        }
        DeviceRect pixel{0, 0, 1, 1};
        LockedRect locked;
        d.LockSurface(scene->back, &pixel, 0, locked);
        benchmark::DoNotOptimize(locked.bits);
        d.UnlockSurface(scene->back);
        d.EndScene();
        d.Present();
    }
    // Re-binds the shared vertex buffer to stream 0, which MakeScene set only once, so a later
    // BM_TexturedQuads draws from it.
    d.SetStreamSource(0, scene->buffer, 0, sizeof(Vertex));
    // Draws per second: frames times draws a frame, over wall time.
    state.counters["draws/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * draws, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SmallDraws)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
