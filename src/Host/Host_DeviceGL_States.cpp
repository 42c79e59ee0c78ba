// The OpenGL device's states: render states (one table says which are known and what each
// one dirties), sampler and texture-stage states, transforms, the viewport, lights, material.
#include "Host/Host_DeviceGL_Internal.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace HostGL {

// Maps a 1-based compare function to its GL enum. Example: func 4 (less-equal) reads gl[3] =
// GL_LEQUAL. A value of 0 or above 8 gives GL_ALWAYS, so an unset or bad value lets every fragment
// pass.
GLenum CompareGL(uint32_t func) {
    // ORDER CompareFunc: never, less, equal, less-equal, greater, not-equal, greater-equal, always.
    static constexpr GLenum gl[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                    GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return func >= 1 && func <= 8 ? gl[func - 1] : GL_ALWAYS;
}

// Maps a 1-based stencil op to its GL enum. Example: op 3 (replace) reads gl[2] = GL_REPLACE.
// Anything outside 1..8 falls back to GL_KEEP, which leaves the stencil buffer untouched.
GLenum StencilOpGL(uint32_t op) {
    // ORDER StencilOp: keep, zero, replace, increment and decrement clamped, invert, wrapped.
    static constexpr GLenum gl[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                    GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return op >= 1 && op <= 8 ? gl[op - 1] : GL_KEEP;
}

// Left to us: the second-source factors have no second source here and read as the first.
GLenum BlendGL(uint32_t factor) {
    // ORDER BlendFactor, from Zero (1) to InvSrcColor2 (17).
    static constexpr GLenum gl[] = {GL_ZERO,
                                    GL_ONE,
                                    GL_SRC_COLOR,
                                    GL_ONE_MINUS_SRC_COLOR,
                                    GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_ALPHA,
                                    GL_DST_ALPHA,
                                    GL_ONE_MINUS_DST_ALPHA,
                                    GL_DST_COLOR,
                                    GL_ONE_MINUS_DST_COLOR,
                                    GL_SRC_ALPHA_SATURATE,
                                    GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_ALPHA,
                                    GL_CONSTANT_COLOR,
                                    GL_ONE_MINUS_CONSTANT_COLOR,
                                    GL_SRC_COLOR,
                                    GL_ONE_MINUS_SRC_COLOR};
    // Ties the table's length to the value of the last BlendFactor. A factor added to the enum
    // without a matching table entry stops the build.
    static_assert(std::size(gl) == static_cast<size_t>(BlendFactor::InvSrcColor2));
    // Example: factor 5 reads gl[4] = GL_SRC_ALPHA. Zero, or any value past the table's end,
    // becomes GL_ONE.
    return factor >= 1 && factor <= std::size(gl) ? gl[factor - 1] : GL_ONE;
}

// Maps a 1-based blend op to its GL enum. Example: op 3 gives GL_FUNC_REVERSE_SUBTRACT. Values
// outside 1..5 fall back to addition.
GLenum BlendOpGL(uint32_t op) {
    // ORDER BlendOp: add, subtract, reverse subtract, min, max.
    static constexpr GLenum gl[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    return op >= 1 && op <= 5 ? gl[op - 1] : GL_FUNC_ADD;
}

// Default render-state values of a fresh or reset device.
void DefaultRenderStates(std::array<uint32_t, RenderStateLimit> &rs, bool autoDepth) {
    // Zeroing first means every state not set below starts at 0. So alpha blending, stencil, fog
    // and alpha test all start off.
    rs.fill(0);
    // Values follow the 1-based orders of the mapping functions above. ZFunc 4 is less-equal,
    // AlphaFunc and StencilFunc 8 are always, the stencil ops 1 are keep, and SrcBlend 2 (One)
    // with DestBlend 1 (Zero) writes the source unchanged. ColorWriteEnable 15 sets all four
    // channel bits, FillMode 3 draws filled polygons, and FogEnd holds the bits of 1.0f.
    auto set = [&](RenderState s, uint32_t v) { rs[static_cast<uint32_t>(s)] = v; };
    set(RenderState::ZEnable, autoDepth ? 1 : 0);
    set(RenderState::FillMode, 3);
    set(RenderState::ShadeMode, 2);
    set(RenderState::ZWriteEnable, 1);
    set(RenderState::LastPixel, 1);
    set(RenderState::SrcBlend, 2);
    set(RenderState::DestBlend, 1);
    set(RenderState::CullMode, 3);
    set(RenderState::ZFunc, 4);
    set(RenderState::AlphaFunc, 8);
    set(RenderState::FogEnd, Bits(1.0f));
    set(RenderState::StencilFail, 1);
    set(RenderState::StencilZFail, 1);
    set(RenderState::StencilPass, 1);
    set(RenderState::StencilFunc, 8);
    set(RenderState::StencilMask, 0xFFFFFFFF);
    set(RenderState::StencilWriteMask, 0xFFFFFFFF);
    set(RenderState::Lighting, 1);
    set(RenderState::ColorWriteEnable, 15);
    set(RenderState::BlendOp, 1);
}

namespace {

// What setting each render state makes stale; 0 for a state the device does not know. States
// without a GL state of their own feed the fixed-function program's uniforms.
constexpr std::array<uint32_t, RenderStateLimit> kRenderStateDirty = [] {
    // Value-initialised to zero. A state never passed to mark stays 0, and IsKnownRenderState then
    // treats it as unknown.
    std::array<uint32_t, RenderStateLimit> dirty{};
    // Each state gets exactly one group. Marking the same state twice would keep only the later
    // group, since the bits are assigned, not ORed.
    auto mark = [&dirty](std::initializer_list<RenderState> states, uint32_t what) {
        for (RenderState state : states)
            dirty[static_cast<uint32_t>(state)] = what;
    };
    using enum RenderState;
    // Each group is one bit of m_dirty. ApplyState re-issues the GL calls for a group only when
    // its bit is set.
    mark({AlphaBlendEnable, SrcBlend, DestBlend, BlendOp, ColorWriteEnable}, Dirty::Blend);
    mark({ZEnable, ZFunc, ZWriteEnable}, Dirty::Depth);
    mark({StencilEnable, StencilFail, StencilZFail, StencilPass, StencilFunc, StencilRef, StencilMask,
          StencilWriteMask},
         Dirty::Stencil);
    mark({CullMode, FillMode}, Dirty::Raster);
    // These groups have no GL state of their own. The Fixed* bits only decide whether ApplyState
    // re-uploads the fixed-function program's uniforms.
    mark({ShadeMode, LastPixel, DitherEnable, SpecularEnable}, Dirty::FixedMisc);
    mark({AlphaTestEnable, AlphaRef, AlphaFunc}, Dirty::FixedAlpha);
    mark({FogEnable, FogColor, FogTableMode, FogStart, FogEnd, RangeFogEnable, FogVertexMode},
         Dirty::FixedFog);
    mark({Lighting, Ambient, NormalizeNormals}, Dirty::FixedLights);
    return dirty;
}();

} // namespace

// The bounds check comes first, so the table is never indexed past its end. A state is accepted
// only if the table gives it a nonzero dirty mask.
bool IsKnownRenderState(uint32_t state) {
    return state < RenderStateLimit && kRenderStateDirty[state] != 0;
}

// Turns the pending dirty bits into GL calls, one block per group. It then picks the program: the
// bound script program, or else the fixed-function variant that fits the current state. Uniforms
// are uploaded as the dirty bits require, and m_dirty is cleared only after all of this has run.
void CGLDevice::ApplyState() {
    // Depth storage is asked for whenever depth or stencil testing is on. This happens before the
    // framebuffer and depth blocks below read m_depth.
    if (Rs(RenderState::ZEnable) || Rs(RenderState::StencilEnable))
        MakeDepthStorage();
    // The framebuffer is rebuilt whole: every target slot is re-attached, not only the ones that
    // changed.
    if (m_dirty & Dirty::Framebuffer) {
        m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
        GLenum buffers[MaxTargets];
        for (uint32_t i = 0; i < MaxTargets; i++) {
            // A slot of 0, or an id no longer in m_surfaces, leaves that attachment empty.
            SurfaceObject *surface = m_targets[i] ? m_surfaces.Find(m_targets[i]) : nullptr;
            Attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, surface);
            // Empty slots get GL_NONE, so the program's output for a missing target is dropped.
            // Example: targets 0 and 2 set gives {ATTACHMENT0, NONE, ATTACHMENT2, NONE, ...}.
            buffers[i] = surface ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        }
        AttachDepth(GL_FRAMEBUFFER, m_depth ? m_surfaces.Find(m_depth) : nullptr);
        m_gl.DrawBuffers(MaxTargets, buffers);
        m_gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    if (m_dirty & Dirty::Viewport) {
        // The float viewport is truncated to whole pixels. The depth range comes straight from
        // minZ and maxZ.
        m_gl.Viewport(static_cast<GLint>(m_viewport.x), static_cast<GLint>(m_viewport.y),
                      static_cast<GLsizei>(m_viewport.width), static_cast<GLsizei>(m_viewport.height));
        m_gl.DepthRange(m_viewport.minZ, m_viewport.maxZ);
    }
    if (m_dirty & Dirty::Blend) {
        if (Rs(RenderState::AlphaBlendEnable))
            m_gl.Enable(GL_BLEND);
        else
            m_gl.Disable(GL_BLEND);
        // BothSrcAlpha and BothInvSrcAlpha set both factors at once. DestBlend is ignored for them
        // and replaced by the matching inverse. The source factor itself still goes through
        // BlendGL's table.
        uint32_t src = Rs(RenderState::SrcBlend), dst = Rs(RenderState::DestBlend);
        if (src == static_cast<uint32_t>(BlendFactor::BothSrcAlpha))
            dst = static_cast<uint32_t>(BlendFactor::InvSrcAlpha);
        else if (src == static_cast<uint32_t>(BlendFactor::BothInvSrcAlpha))
            dst = static_cast<uint32_t>(BlendFactor::SrcAlpha);
        m_gl.BlendFunc(BlendGL(src), BlendGL(dst));
        m_gl.BlendEquation(BlendOpGL(Rs(RenderState::BlendOp)));
        m_gl.BlendColor(1, 1, 1, 1); // the blend-factor state is never set and stays opaque white
        uint32_t mask = Rs(RenderState::ColorWriteEnable);
        // Bit 0 is red, bit 1 green, bit 2 blue and bit 3 alpha. Example: the default 15 writes
        // all four, and 8 writes only alpha.
        m_gl.ColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    }
    if (m_dirty & Dirty::Depth) {
        // Depth testing needs a bound depth surface as well as ZEnable. Without m_depth the test
        // stays off whatever ZEnable says. The func and the write mask are still set, so they are
        // ready when a surface is bound.
        if (Rs(RenderState::ZEnable) && m_depth)
            m_gl.Enable(GL_DEPTH_TEST);
        else
            m_gl.Disable(GL_DEPTH_TEST);
        m_gl.DepthFunc(CompareGL(Rs(RenderState::ZFunc)));
        m_gl.DepthMask(Rs(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    }
    if (m_dirty & Dirty::Stencil) {
        if (Rs(RenderState::StencilEnable))
            m_gl.Enable(GL_STENCIL_TEST);
        else
            m_gl.Disable(GL_STENCIL_TEST);
        // The reference value is cast to GLint, and the read mask is passed as it is. The defaults
        // compare with always and a full mask.
        m_gl.StencilFunc(CompareGL(Rs(RenderState::StencilFunc)),
                         static_cast<GLint>(Rs(RenderState::StencilRef)), Rs(RenderState::StencilMask));
        m_gl.StencilOp(StencilOpGL(Rs(RenderState::StencilFail)), StencilOpGL(Rs(RenderState::StencilZFail)),
                       StencilOpGL(Rs(RenderState::StencilPass)));
        m_gl.StencilMask(Rs(RenderState::StencilWriteMask));
    }
    if (m_dirty & Dirty::Raster) {
        // Clip space is turned over, so the platform's clockwise is GL's counter-clockwise.
        uint32_t cull = Rs(RenderState::CullMode);
        // Any cull value other than the two orders turns culling off.
        if (cull == static_cast<uint32_t>(CullMode::Clockwise)) {
            m_gl.Enable(GL_CULL_FACE);
            m_gl.CullFace(GL_FRONT);
        } else if (cull == static_cast<uint32_t>(CullMode::CounterClockwise)) {
            m_gl.Enable(GL_CULL_FACE);
            m_gl.CullFace(GL_BACK);
        } else {
            m_gl.Disable(GL_CULL_FACE);
        }
        uint32_t fill = Rs(RenderState::FillMode);
        // FillMode 1 draws points and 2 draws lines. Every other value, including the default 3,
        // fills.
        m_gl.PolygonMode(GL_FRONT_AND_BACK, fill == 1 ? GL_POINT : fill == 2 ? GL_LINE : GL_FILL);
    }
    // One bit per stage. Only stages whose texture changed are rebound, each on its own texture
    // unit.
    if (m_dirtyTextures) {
        for (uint32_t i = 0; i < MaxStages; i++) {
            if (!(m_dirtyTextures & (1u << i)))
                continue;
            // An id of 0, or a texture no longer found, binds texture name 0 on that unit.
            TextureObject *texture = m_stageTextures[i] ? m_textures.Find(m_stageTextures[i]) : nullptr;
            m_gl.ActiveTexture(GL_TEXTURE0 + i);
            m_gl.BindTexture(GL_TEXTURE_2D, texture ? texture->name : 0);
        }
        // Stage 0's texture feeds the fixed-function uniforms, so a change there marks FixedMisc
        // as well.
        if (m_dirtyTextures & 1)
            m_dirty |= Dirty::FixedMisc;
        m_dirtyTextures = 0;
    }
    // An unset m_program, or an id no longer found, falls back to the fixed-function variant
    // chosen for the current feature bits.
    ProgramObject *program = m_program ? m_programs.Find(m_program) : nullptr;
    if (!program) {
        FixedVariant *variant = FixedProgram(FixedFeatures(), nullptr);
        if (variant != m_fixed)
            m_dirty |= Dirty::Fixed; // a variant keeps its own uniforms
        // If FixedProgram returns no variant, the previously chosen m_fixed stays in use.
        m_fixed = variant ? variant : m_fixed;
        program = &m_fixed->program;
    }
    // glUseProgram is only issued when the program name changes.
    if (m_boundProgram != program->name) {
        m_gl.UseProgram(program->name);
        m_boundProgram = program->name;
    }
    // A viewport change also marks FixedMisc and FixedAlpha, so the uniform upload below runs for
    // either kind of program.
    if (m_dirty & Dirty::Viewport)
        m_dirty |= Dirty::FixedMisc | Dirty::FixedAlpha;
    // The fixed program re-uploads on any fixed-function bit. A script program only gets its
    // internal uniforms when the alpha state or the viewport changed.
    if (program == &m_fixed->program) {
        if (m_dirty & Dirty::Fixed)
            ApplyFixedUniforms(m_dirty);
    } else if (m_dirty & Dirty::FixedAlpha) {
        ApplyProgramUniforms(*program);
    }
    // Cleared only here, so state changes made between two ApplyState calls add up into one flush.
    m_dirty = 0;
}

// Unknown states are rejected. Setting a state to its current value dirties nothing. Example:
// ZFunc from 4 to 2 sets Dirty::Depth, and the next ApplyState issues DepthFunc(GL_LESS).
DeviceResult CGLDevice::SetRenderState(RenderState state, uint32_t value) {
    uint32_t index = static_cast<uint32_t>(state);
    if (!IsKnownRenderState(index))
        return DeviceResult::InvalidCall;
    if (m_rs[index] == value)
        return DeviceResult::Ok;
    m_rs[index] = value;
    m_dirty |= kRenderStateDirty[index];
    return DeviceResult::Ok;
}

// Sampler states skip the dirty bits. Each change is written straight into the stage's GL sampler
// object and cached in m_samplerStates to skip repeats.
DeviceResult CGLDevice::SetSamplerState(uint32_t stage, SamplerState state, uint32_t value) {
    if (stage >= MaxStages)
        return DeviceResult::InvalidCall;
    GLuint sampler = m_samplerObjects[stage];
    // ORDER: the slots of m_samplerStates are address u, address v, mag filter, min filter.
    int slot = state == SamplerState::AddressU    ? 0
               : state == SamplerState::AddressV  ? 1
               : state == SamplerState::MagFilter ? 2
               : state == SamplerState::MinFilter ? 3
                                                  : -1;
    // Only the four states above are handled; every other sampler state is InvalidCall.
    if (slot < 0)
        return DeviceResult::InvalidCall;
    if (m_samplerStates[stage][static_cast<size_t>(slot)] == value)
        return DeviceResult::Ok;
    auto address = [](uint32_t v) {
        // Clamp maps to clamp-to-edge. Every other address mode repeats.
        return v == static_cast<uint32_t>(TextureAddress::Clamp) ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    };
    auto filter = [](uint32_t v) {
        // Linear maps to linear filtering. Every other filter value, including mipmap ones,
        // samples the nearest texel.
        return v == static_cast<uint32_t>(TextureFilter::Linear) ? GL_LINEAR : GL_NEAREST;
    };
    switch (state) {
    case SamplerState::AddressU:
        m_samplerStates[stage][0] = value;
        m_gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, address(value));
        return DeviceResult::Ok;
    case SamplerState::AddressV:
        m_samplerStates[stage][1] = value;
        m_gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, address(value));
        return DeviceResult::Ok;
    case SamplerState::MagFilter:
        m_samplerStates[stage][2] = value;
        m_gl.SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter(value));
        return DeviceResult::Ok;
    case SamplerState::MinFilter:
        m_samplerStates[stage][3] = value;
        m_gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter(value));
        return DeviceResult::Ok;
    }
    return DeviceResult::InvalidCall;
}

// Only stage-state indices 1 to 6 are stored. Only stage 0 marks the fixed-function uniforms
// dirty; other stages are kept but have no effect here.
DeviceResult CGLDevice::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
    uint32_t index = static_cast<uint32_t>(state);
    if (stage >= m_stageStates.size() || index < 1 || index > 6)
        return DeviceResult::InvalidCall;
    if (m_stageStates[stage][index] == value)
        return DeviceResult::Ok;
    m_stageStates[stage][index] = value;
    if (stage == 0)
        m_dirty |= Dirty::FixedMisc;
    return DeviceResult::Ok;
}

// Id 0 unbinds the stage. A nonzero id must name a live texture. The stage takes a reference to
// the new texture and drops the one it held; the GL binding waits for ApplyState.
DeviceResult CGLDevice::SetTexture(uint32_t stage, HostTexture texture) {
    uint32_t id = static_cast<uint32_t>(texture);
    if (stage >= MaxStages || (id && !m_textures.Find(id)))
        return DeviceResult::InvalidCall;
    if (m_stageTextures[stage] == id)
        return DeviceResult::Ok;
    if (id)
        AddRefTexture(id);
    uint32_t old = m_stageTextures[stage];
    m_stageTextures[stage] = id;
    ReleaseTexture(old);
    m_dirtyTextures |= 1u << stage;
    return DeviceResult::Ok;
}

// Only the View, Projection and World transforms are kept; any other kind, or a null matrix, is
// InvalidCall.
DeviceResult CGLDevice::SetTransform(TransformKind kind, const float matrix[16]) {
    Matrix *target = kind == TransformKind::View         ? &m_view
                     : kind == TransformKind::Projection ? &m_projection
                     : kind == TransformKind::World      ? &m_world
                                                         : nullptr;
    if (!target || !matrix)
        return DeviceResult::InvalidCall;
    // The comparison is bitwise. So 0.0f and -0.0f count as a change, while identical NaN bits do
    // not.
    if (std::memcmp(target->data(), matrix, sizeof(Matrix)) == 0)
        return DeviceResult::Ok;
    std::copy(matrix, matrix + 16, target->begin());
    // Lights are seen through the view; table fog asks whether the projection has a w term.
    m_dirty |= Dirty::FixedMatrices | (kind == TransformKind::View         ? Dirty::FixedLights
                                       : kind == TransformKind::Projection ? Dirty::FixedFog
                                                                           : 0);
    return DeviceResult::Ok;
}

// Compared byte by byte. An identical viewport does not redo the GL viewport or the uniforms.
DeviceResult CGLDevice::SetViewport(const Viewport &viewport) {
    if (std::memcmp(&viewport, &m_viewport, sizeof viewport) == 0)
        return DeviceResult::Ok;
    m_viewport = viewport;
    m_dirty |= Dirty::Viewport;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::GetViewport(Viewport &viewport) {
    viewport = m_viewport;
    return DeviceResult::Ok;
}

// Lights are kept in MaxLights slots. Any change to a light, to its on/off flag or to the material
// marks the lighting uniforms dirty.
DeviceResult CGLDevice::SetLight(uint32_t index, const LightDesc &light) {
    if (index >= MaxLights)
        return DeviceResult::InvalidCall;
    if (std::memcmp(&m_lights[index], &light, sizeof light) == 0)
        return DeviceResult::Ok;
    m_lights[index] = light;
    m_dirty |= Dirty::FixedLights;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::LightEnable(uint32_t index, bool enable) {
    if (index >= MaxLights)
        return DeviceResult::InvalidCall;
    if (m_lightOn[index] == enable)
        return DeviceResult::Ok;
    m_lightOn[index] = enable;
    m_dirty |= Dirty::FixedLights;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::SetMaterial(const MaterialDesc &material) {
    if (std::memcmp(&m_material, &material, sizeof material) == 0)
        return DeviceResult::Ok;
    m_material = material;
    m_dirty |= Dirty::FixedLights;
    return DeviceResult::Ok;
}

} // namespace HostGL
