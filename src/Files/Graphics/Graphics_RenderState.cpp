// The render-state cache and the drawing-state back-ends.
#include "Files/Graphics/Graphics_RenderState.h"

#include "Files/Graphics/Graphics_DeviceState.h"

#include <cstring>

// The single cache that every drawing-state setter below writes to. Its wanted values reach the
// device only when Apply runs.
RenderStateCache g_RenderStates;
// Graphics_ForgetRenderStates and Graphics_RestoreRenderStates both set this back to 0.
uint32_t g_TextureStage = 0;

namespace {

// Eight stages with four sampler entries each make the 32 entries that kSamplerEntries counts and
// the sampler mask covers.
constexpr uint32_t kStages = 8;

// Returns the raw bits of a float, because float render states such as fog start and end travel as
// uint32_t values. memcpy copies the bytes without reading the float through a pointer of another
// type. For example, 1.0f gives 0x3F800000, the value the default table holds for state 18.
uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// The values the back-ends were last given, which restores re-send.
struct Remembered {
    // Each field keeps the value last handed to its setter. Graphics_RestoreRenderStates then
    // calls the same setters again with these values. The blend pair 5 and 6 and colour write 15
    // equal the cache's own defaults for states 6, 7 and 24.
    uint32_t blendSource = 5, blendDestination = 6;
    uint32_t colourWrite = 15;
    // Shading starts smooth, as the device defaults leave it: vertex colours blend across a
    // triangle until a game asks for flat shading.
    bool culling = false, hidden = false, lighting = false, shading = true;
    bool fog = false;
    uint32_t fogColour = 0, fogScriptColour = 0;
    float fogStart = 0.0f, fogEnd = 0.0f;
    bool zWrite = true;
    bool alphaTest = false;
    uint32_t alphaRef = 1, alphaFunc = 5;
    bool interpolate[kStages] = {};
    bool repeat[kStages] = {};
    bool textureBlending = true;
    bool perspective = true;
} g_remembered;

// Only stored here. Graphics_RestoreRenderStates reads it to set the interpolation of every stage.
bool g_creationInterpolation = false;
// Draw_SetProjectionInfo fills these. Draw_SetHidden reads g_mode3D, and Draw_UpdateFogRange reads
// the other three.
bool g_mode3D = false, g_orthographic = true;
float g_near = 0.0f, g_far = 1.0f;

} // namespace

// Current, wanted and saved all start from the same table, so both dirty masks are zero. Nothing
// is sent until a setter asks for a value that differs from it.
RenderStateCache::RenderStateCache() {
    // State 3 (shading) starts at 2, Gouraud: what the device defaults send.
    static constexpr uint32_t kDefaults[kRenderStates] = {
        0, 0, 3, 2, 1, 0,  5, 6, 0, 4, 1, 5, 1,          0,         0, 0, 1, 0, 0x3F800000 /* 1.0f */,
        0, 0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, 0xFFFFFFFF, 0xFFFFFFFF};
    std::memcpy(m_current, kDefaults, sizeof m_current);
    std::memcpy(m_wanted, kDefaults, sizeof m_wanted);
    std::memcpy(m_saved, kDefaults, sizeof m_saved);
    std::memset(m_samplerCurrent, 0, sizeof m_samplerCurrent);
    std::memset(m_samplerWanted, 0, sizeof m_samplerWanted);
    std::memset(m_samplerSaved, 0, sizeof m_samplerSaved);
}

// An out-of-range index, or a value equal to the wanted one, is ignored. Otherwise the dirty bit
// stays set only while the new value differs from what the device was last sent. So setting a
// state and then setting it back to the device's value clears the bit, and Apply sends nothing for
// it.
void RenderStateCache::SetRenderState(uint32_t index, uint32_t value) {
    if (index >= kRenderStates || m_wanted[index] == value)
        return;
    uint32_t bit = 1u << (index & 31);
    if (value != m_current[index])
        m_renderDirty |= bit;
    else
        m_renderDirty &= ~bit;
    m_wanted[index] = value;
}

// The entry is stage × 4 + kind; for example, stage 2 with kind 3 is entry 11 and bit 11 of the
// 64-bit mask. The range test short-circuits before the arrays are read, so a bad stage or kind
// never indexes them.
void RenderStateCache::SetSamplerState(uint32_t stage, uint32_t kind, uint32_t value) {
    uint32_t entry = stage * 4 + kind;
    if (stage >= kStages || kind > 3 || m_samplerWanted[entry] == value)
        return;
    uint64_t bit = uint64_t{1} << entry;
    if (value != m_samplerCurrent[entry])
        m_samplerDirty |= bit;
    else
        m_samplerDirty &= ~bit;
    m_samplerWanted[entry] = value;
}

// Takes a snapshot of the wanted values only, not the current ones.
void RenderStateCache::Save() {
    std::memcpy(m_saved, m_wanted, sizeof m_saved);
    std::memcpy(m_samplerSaved, m_samplerWanted, sizeof m_samplerSaved);
}

// Puts the snapshot back through the same dirty rule as the setters. A state whose saved value
// already matches the device ends up clean.
void RenderStateCache::Restore() {
    for (uint32_t i = 0; i < kRenderStates; i++) {
        if (m_wanted[i] == m_saved[i])
            continue;
        m_wanted[i] = m_saved[i];
        uint32_t bit = 1u << (i & 31);
        if (m_saved[i] != m_current[i])
            m_renderDirty |= bit;
        else
            m_renderDirty &= ~bit;
    }
    for (uint32_t i = 0; i < kSamplerEntries; i++) {
        if (m_samplerWanted[i] == m_samplerSaved[i])
            continue;
        m_samplerWanted[i] = m_samplerSaved[i];
        uint64_t bit = uint64_t{1} << i;
        if (m_samplerSaved[i] != m_samplerCurrent[i])
            m_samplerDirty |= bit;
        else
            m_samplerDirty &= ~bit;
    }
}

// Sends the flagged states in index order and copies each sent value into current, then clears the
// mask. The next Apply sends nothing unless a setter or Restore flags a state again. Bit 0 is
// tested for both index 0 and index 32, so either one being flagged sends both.
void RenderStateCache::Apply() {
    if (m_renderDirty) {
        for (uint32_t i = 0; i < kRenderStates; i++) {
            if (!(m_renderDirty & (1u << (i & 31))))
                continue;
            Graphics_SetRenderState(i, m_wanted[i]);
            m_current[i] = m_wanted[i];
        }
        m_renderDirty = 0;
    }
    if (m_samplerDirty) {
        for (uint32_t i = 0; i < kSamplerEntries; i++) {
            if (!(m_samplerDirty & (uint64_t{1} << i)))
                continue;
            // Entry i is split back into stage i / 4 and kind i % 4; for example, entry 11 is
            // stage 2, kind 3.
            Graphics_SetSamplerState(i / 4, i % 4, m_samplerWanted[i]);
            m_samplerCurrent[i] = m_samplerWanted[i];
        }
        m_samplerDirty = 0;
    }
}

void RenderStateCache::ResetStages() {
    // The render mask is replaced by this fixed set, and sampler entries 0 to 9 are added to the
    // pending ones. These states are sent whatever current says.
    m_renderDirty = 0x1B7BDFE;
    m_samplerDirty |= 0x3FF;
    Apply();
}

void RenderStateCache::ApplyAll() {
    // Every bit is set, so all 33 render states and all 32 sampler entries are sent from their
    // wanted values, whatever current holds.
    m_renderDirty = 0xFFFFFFFF;
    m_samplerDirty = ~uint64_t{0};
    Apply();
}

void Graphics_SetCreationInterpolation(bool on) {
    g_creationInterpolation = on;
}

bool Graphics_CreationInterpolation() {
    return g_creationInterpolation;
}

void Draw_SetProjectionInfo(bool mode3D, bool orthographic, float nearZ, float farZ) {
    g_mode3D = mode3D;
    g_orthographic = orthographic;
    g_near = nearZ;
    g_far = farZ;
}

// Queries the device caps on every call. Table fog wins when both raster bits are present, and
// having no device counts as no fog.
int Graphics_GetFogSupport() {
    if (!g_GraphicsDevice)
        return 0;
    DeviceCaps caps{};
    g_GraphicsDevice->GetCaps(caps);
    if (caps.rasterCaps & RasterCaps::FogTable)
        return 1;
    if (caps.rasterCaps & RasterCaps::FogVertex)
        return 2;
    return 0;
}

// Only remembered here: no render state is touched.
void Draw_SetPerspective(bool on) {
    g_remembered.perspective = on;
}

bool Draw_GetPerspective() {
    return g_remembered.perspective;
}

// The pair is remembered first so that a restore re-sends the same pair. State 6 takes the source
// and state 7 the destination.
void Draw_SetBlendModeExt(uint32_t source, uint32_t destination) {
    g_remembered.blendSource = source;
    g_remembered.blendDestination = destination;
    g_RenderStates.SetRenderState(6, source);
    g_RenderStates.SetRenderState(7, destination);
}

// Modes 1 to 3 pick fixed pairs. Any other mode, including 0 and negative values, gets the
// starting pair (5, 6).
void Draw_SetBlendMode(int mode) {
    switch (mode) {
    case 1:
        Draw_SetBlendModeExt(5, 2);
        break;
    case 2:
        Draw_SetBlendModeExt(5, 4);
        break;
    case 3:
        Draw_SetBlendModeExt(1, 4);
        break;
    default:
        Draw_SetBlendModeExt(5, 6);
        break;
    }
}

void Draw_SetColourWriteEnable(bool red, bool green, bool blue, bool alpha) {
    // Red, green, blue and alpha give bits 1, 2, 4 and 8. All four on gives 15, the starting value
    // of state 24.
    uint32_t mask = (red ? 1u : 0u) | (green ? 2u : 0u) | (blue ? 4u : 0u) | (alpha ? 8u : 0u);
    g_remembered.colourWrite = mask;
    g_RenderStates.SetRenderState(24, mask);
}

void Draw_SetCulling(bool on) {
    g_remembered.culling = on;
    g_RenderStates.SetRenderState(8, on ? 2 : 0);
}

void Draw_SetHidden(bool on) {
    g_remembered.hidden = on;
    // The flag is remembered as given, but state 1 turns on only in 3D mode. Calling this again
    // after 3D mode changes, as restores do, brings the state up to date.
    g_RenderStates.SetRenderState(1, g_mode3D && on ? 1 : 0);
}

void Draw_SetLighting(bool on) {
    g_remembered.lighting = on;
    g_RenderStates.SetRenderState(21, on ? 1 : 0);
}

void Draw_SetShading(bool on) {
    g_remembered.shading = on;
    // On sends 2 and off sends 1. The cache and the remembered flag both start at smooth, so an
    // early request for smooth shading sends nothing.
    g_RenderStates.SetRenderState(3, on ? 2 : 1);
}

void Draw_UpdateFogRange() {
    // In orthographic projection, start and end are mapped into 0..1 between near and far and
    // written straight to the device, passing by the cache. For example, near 0, far 100 and start
    // 25 give 0.25. In perspective projection, the raw values go through states 17 and 18.
    if (g_orthographic) {
        float range = g_far - g_near;
        Graphics_SetDeviceRenderState(static_cast<uint32_t>(RenderState::FogStart),
                                      FloatBits((g_remembered.fogStart - g_near) / range));
        Graphics_SetDeviceRenderState(static_cast<uint32_t>(RenderState::FogEnd),
                                      FloatBits((g_remembered.fogEnd - g_near) / range));
    } else {
        g_RenderStates.SetRenderState(17, FloatBits(g_remembered.fogStart));
        g_RenderStates.SetRenderState(18, FloatBits(g_remembered.fogEnd));
    }
}

// The script colour is kept next to its ARGB form, because a restore passes the script form back
// in. For example, 0x0000FF becomes 0xFFFF0000.
void Draw_SetFog(bool enable, uint32_t colour, int16_t start, int16_t end) {
    g_remembered.fog = enable;
    g_remembered.fogScriptColour = colour;
    // The script colour 0xBBGGRR made opaque ARGB.
    g_remembered.fogColour = 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
    g_remembered.fogStart = start;
    g_remembered.fogEnd = end;
    // Disabling touches only state 13; colour, mode and range states keep their values.
    if (!enable) {
        g_RenderStates.SetRenderState(13, 0);
        return;
    }
    int support = Graphics_GetFogSupport();
    if (support == 0) {
        // The remembered flag is cleared as well, so later restores do not ask for fog again.
        g_remembered.fog = false;
        g_RenderStates.SetRenderState(13, 0);
        return;
    }
    g_RenderStates.SetRenderState(13, 1);
    // Table fog sets state 16. Vertex fog sets states 23 and 20 instead.
    if (support == 1) {
        g_RenderStates.SetRenderState(16, 3);
    } else {
        g_RenderStates.SetRenderState(23, 3);
        g_RenderStates.SetRenderState(20, 1);
    }
    g_RenderStates.SetRenderState(15, g_remembered.fogColour);
    // The range comes last, from the start and end stored above.
    Draw_UpdateFogRange();
}

void Draw_SetZWriteEnable(bool on) {
    g_remembered.zWrite = on;
    g_RenderStates.SetRenderState(4, on ? 1 : 0);
}

void Draw_SetAlphaTest(bool on) {
    g_remembered.alphaTest = on;
    // Without a device only the flag changes. Graphics_RestoreRenderStates re-sends it once a
    // device exists.
    if (g_GraphicsDevice)
        g_RenderStates.SetRenderState(5, on ? 1 : 0);
}

bool Draw_GetAlphaTest() {
    return g_remembered.alphaTest;
}

void Draw_SetAlphaTestRef(uint32_t value) {
    g_remembered.alphaRef = value;
    g_RenderStates.SetRenderState(10, value);
}

uint32_t Draw_GetAlphaTestRef() {
    return g_remembered.alphaRef;
}

void Draw_SetAlphaTestFunc(uint32_t func) {
    g_remembered.alphaFunc = func;
    g_RenderStates.SetRenderState(11, func);
}

void Texture_SetStageInterpolation(uint32_t stage, bool on) {
    // Stages 8 and above are ignored. On writes 0 to kinds 0 and 1 (mag and min), and off writes
    // 1.
    if (stage >= kStages)
        return;
    g_remembered.interpolate[stage] = on;
    g_RenderStates.SetSamplerState(stage, 0, on ? 0 : 1);
    g_RenderStates.SetSamplerState(stage, 1, on ? 0 : 1);
}

void Texture_SetInterpolation(bool on) {
    for (uint32_t stage = 0; stage < kStages; stage++)
        Texture_SetStageInterpolation(stage, on);
}

void Texture_SetStageRepeat(uint32_t stage, bool on) {
    // The same rule applies to kinds 2 and 3, the two address entries.
    if (stage >= kStages)
        return;
    g_remembered.repeat[stage] = on;
    g_RenderStates.SetSamplerState(stage, 2, on ? 0 : 1);
    g_RenderStates.SetSamplerState(stage, 3, on ? 0 : 1);
}

void Texture_SetRepeat(bool on) {
    for (uint32_t stage = 0; stage < kStages; stage++)
        Texture_SetStageRepeat(stage, on);
}

void Texture_SetBlending(bool on) {
    g_remembered.textureBlending = on;
    // The queued batch is flushed first, so primitives already queued are drawn under the old
    // blending. This setting bypasses the cache.
    Graphics_Flush();
    Graphics_SetTextureBlending(on);
}

// This getter and the next one report stage 0 only, whatever the other stages hold.
bool Texture_GetRepeat() {
    return g_remembered.repeat[0];
}

bool Texture_GetInterpolation() {
    return g_remembered.interpolate[0];
}

void Graphics_ForgetRenderStates() {
    // A fresh cache again has current equal to the default table, which matches a device that
    // starts from its defaults.
    g_RenderStates = RenderStateCache();
    g_remembered = Remembered();
    g_creationInterpolation = false;
    g_mode3D = false;
    g_orthographic = true;
    g_near = 0.0f;
    g_far = 1.0f;
    g_TextureStage = 0;
}

void Graphics_RestoreRenderStates() {
    if (!g_GraphicsDevice)
        return;
    // Works from a copy, because each setter called below overwrites g_remembered as it goes;
    // Draw_SetFog can even clear the fog flag.
    const Remembered r = g_remembered;
    g_TextureStage = 0;
    // Device defaults come first, and every remembered setting is laid over them through the
    // cache.
    Graphics_SetDefaultRenderStates();
    g_RenderStates.SetRenderState(12, 1);
    Draw_SetCulling(r.culling);
    Draw_SetBlendModeExt(r.blendSource, r.blendDestination);
    Draw_SetLighting(r.lighting);
    Draw_SetShading(r.shading);
    // Hidden is set again here, so it reads the g_mode3D value current at restore time.
    Draw_SetHidden(r.hidden);
    // Start and end pass through 16-bit integers on their way back, as the builtin gives them.
    Draw_SetFog(r.fog, r.fogScriptColour, static_cast<int16_t>(static_cast<int>(r.fogStart)),
                static_cast<int16_t>(static_cast<int>(r.fogEnd)));
    if (Graphics_Hooks.clearTexture)
        Graphics_Hooks.clearTexture();
    // Interpolation comes back as chosen at creation, not from the per-stage flags the game last
    // set.
    Texture_SetInterpolation(g_creationInterpolation);
    Graphics_Flush();
    Texture_SetBlending(r.textureBlending);
    // Only stage 0's repeat flag is re-sent, and it goes to all eight stages.
    Texture_SetRepeat(r.repeat[0]);
    Draw_SetColourWriteEnable(r.colourWrite & 1, r.colourWrite & 2, r.colourWrite & 4, r.colourWrite & 8);
    Draw_SetAlphaTest(r.alphaTest);
    Draw_SetAlphaTestRef(r.alphaRef);
    Draw_SetAlphaTestFunc(r.alphaFunc);
    // The device went back to its defaults behind the cache, so every wanted state is sent again
    // (the fixed set of ResetStages alone would lose a stencil or depth-compare state).
    g_RenderStates.ApplyAll();
}
