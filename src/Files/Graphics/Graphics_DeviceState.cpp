// The device state layer: shadow-filtered device setters and the render-target stack.
#include "Files/Graphics/Graphics_DeviceState.h"

#include <array>
#include <new>

// Null until a device exists; the setters below return early while it is null.
IHostDevice *g_GraphicsDevice = nullptr;
GraphicsHooks Graphics_Hooks;

namespace {

// Marks a shadow entry as not yet sent, which makes the next differing value go to the device.
constexpr uint32_t kUnknown = 0xFFFFFFFF;
constexpr uint32_t kStages = 8;

// The last value sent for each device render state, indexed by the state's own number;
// Graphics_SetDefaultRenderStates resets it.
std::array<uint32_t, RenderStateLimit> g_shadow = [] {
    std::array<uint32_t, RenderStateLimit> s{};
    s.fill(kUnknown);
    return s;
}();
std::array<std::array<uint32_t, 4>, kStages> g_samplerShadow = [] {
    std::array<std::array<uint32_t, 4>, kStages> s{};
    for (auto &stage : s)
        stage.fill(kUnknown);
    return s;
}();
DeviceStateFlags g_flags;

// One push of the stack: a colour surface for each slot, up to 4, and the depth-stencil surface.
// Each holds the reference that GetRenderTarget or GetDepthStencilSurface returned until the pop
// releases it.
struct TargetLevel {
    std::array<HostSurface, 4> colour{};
    HostSurface depth = HostSurface::None;
};
std::array<TargetLevel, RenderTargetStack_Levels> g_targetStack;
uint32_t g_targetDepth = 0;
uint32_t g_simultaneousTargets = 1;

// Out-of-range values fall back to a fixed value before reaching the device: Compare(0) gives
// Always, Blend(1) gives Zero, and Fog(3) gives Linear.
uint32_t Compare(uint32_t v) {
    return v >= 1 && v <= 7 ? v : static_cast<uint32_t>(CompareFunc::Always);
}
uint32_t Stencil(uint32_t v) {
    return v >= 2 && v <= 8 ? v : static_cast<uint32_t>(StencilOp::Keep);
}
uint32_t Blend(uint32_t v) {
    return v >= 2 && v <= 17 ? v : static_cast<uint32_t>(BlendFactor::Zero);
}
uint32_t Fog(uint32_t v) {
    return v <= 2 ? v : static_cast<uint32_t>(FogMode::Linear);
}

} // namespace

namespace {
NativeTexture *g_nativeTextures = nullptr;
} // namespace

NativeTexture *NativeTexture_List() {
    return g_nativeTextures;
}

void NativeTexture_Link(NativeTexture *t) {
    t->next = g_nativeTextures;
    g_nativeTextures = t;
}

// The texture is linked before anything is created, so on any failure NativeTexture_Free both
// releases what was made and unlinks it. A target needs a colour texture, its level-0 surface and
// a D24S8 depth-stencil of the same size.
NativeTexture *NativeTexture_CreateTarget(uint32_t width, uint32_t height) {
    IHostDevice *d = g_GraphicsDevice;
    if (!d)
        return nullptr;
    auto *t = new NativeTexture;
    NativeTexture_Link(t);
    t->flags = NativeTexture_DefaultPool;
    t->width = width;
    t->height = height;
    if (d->CreateTexture(width, height, 1, ResourceUsage::RenderTarget, PixelFormat::A8R8G8B8,
                         MemoryPool::Default, t->texture) != DeviceResult::Ok ||
        d->GetSurfaceLevel(t->texture, 0, t->colour) != DeviceResult::Ok ||
        d->CreateDepthStencilSurface(width, height, PixelFormat::D24S8, 0, false, t->depth) !=
            DeviceResult::Ok) {
        NativeTexture_Free(t);
        return nullptr;
    }
    return t;
}

// Device resources are released only while a device exists. The list is walked through pointers to
// links, so the head and inner nodes unlink the same way. The system buffer is freed with 16-byte
// aligned array delete, so it must come from the matching aligned new.
void NativeTexture_Free(NativeTexture *t) {
    if (!t)
        return;
    if (IHostDevice *d = g_GraphicsDevice) {
        if (t->snapshot != HostTexture::None)
            d->Release(t->snapshot);
        if (t->depth != HostSurface::None)
            d->Release(t->depth);
        if (t->colour != HostSurface::None)
            d->Release(t->colour);
        if (t->texture != HostTexture::None)
            d->Release(t->texture);
    }
    for (NativeTexture **link = &g_nativeTextures; *link; link = &(*link)->next)
        if (*link == t) {
            *link = t->next;
            break;
        }
    ::operator delete[](t->system, std::align_val_t{16});
    delete t;
}

// Skips out-of-range states and values equal to the shadow. Without a device it returns before
// updating the shadow, so the value is still sent once a device is present.
void Graphics_SetDeviceRenderState(uint32_t state, uint32_t value) {
    if (state >= RenderStateLimit || g_shadow[state] == value || !g_GraphicsDevice)
        return;
    g_shadow[state] = value;
    g_GraphicsDevice->SetRenderState(static_cast<RenderState>(state), value);
}

// Maps script ids to device states, normalises their values, and keeps g_flags in step for depth
// test, fog, lighting and the cull id. Cull sends 2 for script 1, 3 for script 2 and 1 for
// anything else, while rawCull keeps the script value. Fill mode keeps 1 or 2 and sends 3
// otherwise.
void Graphics_SetRenderState(uint32_t id, uint32_t value) {
    using enum RenderState;
    RenderState state;
    switch (id) {
    case 1:
        state = ZEnable;
        g_flags.depthTest = value != 0;
        break;
    case 2:
        state = FillMode;
        value = value == 1 || value == 2 ? value : 3;
        break;
    case 3:
        state = ShadeMode;
        value = value == 1 ? 1 : 2;
        break;
    case 4:
        state = ZWriteEnable;
        break;
    case 5:
        state = AlphaTestEnable;
        break;
    case 6:
        state = SrcBlend;
        value = Blend(value);
        break;
    case 7:
        state = DestBlend;
        value = Blend(value);
        break;
    case 8:
        state = CullMode;
        g_flags.rawCull = value;
        value = value == 1 ? 2 : value == 2 ? 3 : 1;
        break;
    case 9:
        state = ZFunc;
        value = Compare(value);
        break;
    case 10:
        state = AlphaRef;
        break;
    case 11:
        state = AlphaFunc;
        value = Compare(value);
        break;
    case 12:
        state = AlphaBlendEnable;
        break;
    case 13:
        state = FogEnable;
        g_flags.fog = value != 0;
        break;
    case 15:
        state = FogColor;
        break;
    case 16:
        state = FogTableMode;
        value = Fog(value);
        break;
    case 17:
        state = FogStart;
        break;
    case 18:
        state = FogEnd;
        break;
    case 20:
        state = RangeFogEnable;
        break;
    case 21:
        state = Lighting;
        g_flags.lighting = value != 0;
        break;
    case 23:
        state = FogVertexMode;
        value = Fog(value);
        break;
    case 24:
        state = ColorWriteEnable;
        value &= 15;
        break;
    case 25:
        state = StencilEnable;
        break;
    case 26:
        state = StencilFail;
        value = Stencil(value);
        break;
    case 27:
        state = StencilZFail;
        value = Stencil(value);
        break;
    case 28:
        state = StencilPass;
        value = Stencil(value);
        break;
    case 29:
        state = StencilFunc;
        value = Compare(value);
        break;
    case 30:
        state = StencilRef;
        break;
    case 31:
        state = StencilMask;
        break;
    case 32:
        state = StencilWriteMask;
        break;
    default:
        return; // 0, 14, 19, 22 and ids beyond 32 have no device state
    }
    Graphics_SetDeviceRenderState(static_cast<uint32_t>(state), value);
}

void Graphics_SetSamplerState(uint32_t stage, uint32_t id, uint32_t value) {
    if (stage >= kStages || id > 3 || !g_GraphicsDevice)
        return;
    static constexpr SamplerState kStates[4] = {SamplerState::MagFilter, SamplerState::MinFilter,
                                                SamplerState::AddressU, SamplerState::AddressV};
    // Filter ids 0 and 1 send Point for a non-zero value and Linear for 0; address ids 2 and 3
    // send Clamp or Wrap the same way. The shadow holds the sent value, so a 1 after a 5 is
    // filtered out.
    uint32_t sent = id <= 1 ? static_cast<uint32_t>(value ? TextureFilter::Point : TextureFilter::Linear)
                            : static_cast<uint32_t>(value ? TextureAddress::Clamp : TextureAddress::Wrap);
    if (g_samplerShadow[stage][id] == sent)
        return;
    g_samplerShadow[stage][id] = sent;
    g_GraphicsDevice->SetSamplerState(stage, kStates[id], sent);
}

void Graphics_SetDefaultRenderStates() {
    // Both shadows are cleared first so that every default below reaches the device. Sampler
    // states stay unknown, so the next sampler set is always sent.
    g_shadow.fill(kUnknown);
    for (auto &stage : g_samplerShadow)
        stage.fill(kUnknown);
    using enum RenderState;
    static constexpr struct {
        RenderState state;
        uint32_t value;
    } kDefaults[] = {{Lighting, 1},      {ZEnable, 1},         {FillMode, 3},
                     {ShadeMode, 2},     {ZWriteEnable, 1},    {AlphaTestEnable, 0},
                     {LastPixel, 1},     {SrcBlend, 2},        {DestBlend, 1},
                     {CullMode, 1},      {ZFunc, 4},           {AlphaRef, 128},
                     {AlphaFunc, 8},     {DitherEnable, 1},    {AlphaBlendEnable, 0},
                     {FogEnable, 0},     {SpecularEnable, 0},  {FogColor, 0},
                     {FogTableMode, 0},  {FogStart, 0},        {FogEnd, 1},
                     {StencilEnable, 0}, {StencilZFail, 1},    {ColorWriteEnable, 15},
                     {BlendOp, 1},       {NormalizeNormals, 1}};
    for (const auto &d : kDefaults)
        Graphics_SetDeviceRenderState(static_cast<uint32_t>(d.state), d.value);
    // Set by hand, because the defaults go straight to Graphics_SetDeviceRenderState and bypass
    // the flag updates in Graphics_SetRenderState.
    g_flags.depthTest = true;
    g_flags.fog = false;
    g_flags.lighting = true;
    g_flags.rawCull = 0;
}

// Acts on stage 0 only and is not shadowed, so each call reaches the device. When on, colour and
// alpha are texture times diffuse. When off, both select argument 1, and the arguments stay as
// last set.
void Graphics_SetTextureBlending(bool on) {
    IHostDevice *d = g_GraphicsDevice;
    if (!d)
        return;
    auto set = [d](TextureStageState s, auto v) { d->SetTextureStageState(0, s, static_cast<uint32_t>(v)); };
    if (on) {
        set(TextureStageState::ColorOp, TextureOp::Modulate);
        set(TextureStageState::ColorArg1, TextureArg::Texture);
        set(TextureStageState::ColorArg2, TextureArg::Diffuse);
        set(TextureStageState::AlphaOp, TextureOp::Modulate);
        set(TextureStageState::AlphaArg1, TextureArg::Texture);
        set(TextureStageState::AlphaArg2, TextureArg::Diffuse);
    } else {
        set(TextureStageState::ColorOp, TextureOp::SelectArg1);
        set(TextureStageState::AlphaOp, TextureOp::SelectArg1);
    }
}

const DeviceStateFlags &Graphics_DeviceFlags() {
    return g_flags;
}

void Graphics_SetSimultaneousTargets(uint32_t count) {
    // Clamped to 1..4, the size of a stack level's colour array.
    g_simultaneousTargets = count < 1 ? 1 : count > 4 ? 4 : count;
}

uint32_t Graphics_SimultaneousTargets() {
    return g_simultaneousTargets;
}

uint32_t Texture_RenderTargetDepth() {
    return g_targetDepth;
}

// Saves the current binding of slots 0 up to the simultaneous count, with a failed get leaving
// None. When the stack is full it saves nothing and returns false.
bool Texture_PushRenderTargets() {
    IHostDevice *d = g_GraphicsDevice;
    if (!d || g_targetDepth >= RenderTargetStack_Levels)
        return false;
    TargetLevel &level = g_targetStack[g_targetDepth];
    for (uint32_t i = 0; i < g_simultaneousTargets; i++)
        if (d->GetRenderTarget(i, level.colour[i]) != DeviceResult::Ok)
            level.colour[i] = HostSurface::None;
    if (d->GetDepthStencilSurface(level.depth) != DeviceResult::Ok)
        level.depth = HostSurface::None;
    g_targetDepth++;
    return true;
}

bool Texture_PopRenderTargets() {
    IHostDevice *d = g_GraphicsDevice;
    if (!d || g_targetDepth == 0)
        return false;
    // Flushes first so batched draws reach the targets that are about to be replaced. Only as many
    // slots are restored as the current count, so the count should stay as it was at the push.
    Graphics_Flush();
    TargetLevel &level = g_targetStack[--g_targetDepth];
    for (uint32_t i = 0; i < g_simultaneousTargets; i++) {
        if (d->SetRenderTarget(i, level.colour[i]) != DeviceResult::Ok)
            return false;
        if (level.colour[i] != HostSurface::None)
            d->Release(level.colour[i]);
        level.colour[i] = HostSurface::None;
    }
    if (d->SetDepthStencilSurface(level.depth) != DeviceResult::Ok)
        return false;
    if (level.depth != HostSurface::None)
        d->Release(level.depth);
    level.depth = HostSurface::None;
    return true;
}

void Texture_PopAllRenderTargets() {
    if (!g_GraphicsDevice)
        return;
    // Each pop lowers the depth before setting anything, so this loop ends even when a set fails.
    while (g_targetDepth > 0)
        Texture_PopRenderTargets();
}

bool Texture_SetRenderTarget(uint32_t n, NativeTexture *texture) {
    IHostDevice *d = g_GraphicsDevice;
    if (!d)
        return false;
    // Flushes even when the arguments are then refused. For slot 0 the result is that of setting
    // the depth surface, and the texture is marked as needing a resolve whatever the result.
    Graphics_Flush();
    if (n >= g_simultaneousTargets || !texture)
        return false;
    DeviceResult result = d->SetRenderTarget(n, texture->colour);
    if (n == 0)
        result = d->SetDepthStencilSurface(texture->depth);
    texture->flags |= NativeTexture_NeedsResolve;
    return result == DeviceResult::Ok;
}
