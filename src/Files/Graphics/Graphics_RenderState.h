// The render-state cache: wanted drawing states are recorded here and reach the device only at
// the next batch flush, and only those that changed. The drawing-state back-ends of the script
// builtins are thin setters on it.
#pragma once

#include <cstdint>

class RenderStateCache {
public:
    static constexpr uint32_t kRenderStates = 33;   // state 32 shares dirty bit 0 with state 0
    static constexpr uint32_t kSamplerEntries = 32; // stage × 4 + kind: mag, min, address u, v

    RenderStateCache();
    void SetRenderState(uint32_t index, uint32_t value);
    void SetSamplerState(uint32_t stage, uint32_t kind, uint32_t value);
    void Save();
    void Restore();
    void Apply();
    void ResetStages();
    // After the device was reset behind the cache: every wanted value is sent again.
    void ApplyAll();

    uint32_t RenderMask() const { return m_renderDirty; }
    uint64_t SamplerMask() const { return m_samplerDirty; }
    bool Dirty() const { return m_renderDirty != 0 || m_samplerDirty != 0; }
    uint32_t Wanted(uint32_t index) const { return m_wanted[index]; }
    uint32_t WantedSampler(uint32_t entry) const { return m_samplerWanted[entry]; }

private:
    uint32_t m_renderDirty = 0;
    uint32_t m_current[kRenderStates], m_wanted[kRenderStates], m_saved[kRenderStates];
    uint64_t m_samplerDirty = 0;
    uint32_t m_samplerCurrent[kSamplerEntries], m_samplerWanted[kSamplerEntries],
        m_samplerSaved[kSamplerEntries];
};

extern RenderStateCache g_RenderStates;

// Re-sends every remembered setting (after device creation and every reset).
void Graphics_RestoreRenderStates();
// Back to the start-up values: cache, remembered settings and projection (at device release).
void Graphics_ForgetRenderStates();

// What the projection (3D mode, orthographic or not, near and far) tells the back-ends.
void Draw_SetProjectionInfo(bool mode3D, bool orthographic, float nearZ, float farZ);
// The interpolation chosen at device creation, which restores and the screen-texture draw use.
void Graphics_SetCreationInterpolation(bool on);
bool Graphics_CreationInterpolation();
// The stage the batcher binds its texture on (the shader layer moves it).
extern uint32_t g_TextureStage;

// Fog support of the device: 1 table fog, 2 vertex fog, 0 none.
int Graphics_GetFogSupport();

void Draw_SetPerspective(bool on);
bool Draw_GetPerspective();
void Draw_SetBlendModeExt(uint32_t source, uint32_t destination);
void Draw_SetBlendMode(int mode);
void Draw_SetColourWriteEnable(bool red, bool green, bool blue, bool alpha);
void Draw_SetCulling(bool on);
void Draw_SetHidden(bool on);
void Draw_SetLighting(bool on);
void Draw_SetShading(bool on);
void Draw_UpdateFogRange();
void Draw_SetFog(bool enable, uint32_t colour, int16_t start, int16_t end);
void Draw_SetZWriteEnable(bool on);
void Draw_SetAlphaTest(bool on);
bool Draw_GetAlphaTest();
void Draw_SetAlphaTestRef(uint32_t value);
uint32_t Draw_GetAlphaTestRef();
// The alpha function (state 11) that restores re-send.
void Draw_SetAlphaTestFunc(uint32_t func);
void Texture_SetInterpolation(bool on);
void Texture_SetStageInterpolation(uint32_t stage, bool on);
void Texture_SetRepeat(bool on);
void Texture_SetStageRepeat(uint32_t stage, bool on);
void Texture_SetBlending(bool on);
bool Texture_GetRepeat();
bool Texture_GetInterpolation();
