// The device over OpenGL 3.3 core: Direct3D 9's conventions are kept on this side of the wall.
//
// Every target (back buffer, render targets, textures drawn into) is stored with row 0 at the
// top, so rendered and uploaded images sample alike; clip space is turned over in the vertex
// stage and the picture is turned the right way up only when it is presented.
#include "Host/Host_Device.h"
#include "Host/Host_DeviceGL_Shaders.h"
#include "Host/Host_GL.h"
#include "Host/Host_Window.h"

#include "Files/Base/Console.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t MaxStages = 16;
constexpr uint32_t MaxTargets = 4;
constexpr uint32_t MaxLights = 8;
constexpr uint32_t MaxAttributes = 16;

uint32_t g_maxSamples = 0; // of the last device made, for HostDevice_CheckMultiSample

template <typename T> class CObjectTable {
public:
    uint32_t Add(std::unique_ptr<T> object) {
        uint32_t id = ++m_next;
        m_objects.emplace(id, std::move(object));
        return id;
    }
    T *Find(uint32_t id) {
        auto it = m_objects.find(id);
        return it == m_objects.end() ? nullptr : it->second.get();
    }
    std::unique_ptr<T> Take(uint32_t id) {
        auto it = m_objects.find(id);
        if (it == m_objects.end())
            return nullptr;
        std::unique_ptr<T> object = std::move(it->second);
        m_objects.erase(it);
        return object;
    }
    template <typename F> void ForEach(F f) {
        for (auto &entry : m_objects)
            f(*entry.second);
    }

private:
    std::unordered_map<uint32_t, std::unique_ptr<T>> m_objects;
    uint32_t m_next = 0;
};

struct TextureObject {
    int refs = 1;
    GLuint name = 0; // 0 for the system-memory pool, whose pixels live in system
    uint32_t width = 0, height = 0;
    PixelFormat format = PixelFormat::Unknown;
    MemoryPool pool = MemoryPool::Default;
    uint32_t usage = 0;
    uint32_t priority = 0;
    std::vector<uint8_t> system;
    bool locked = false;
    DeviceRect lockRect{};
    std::vector<uint8_t> staging;
    uint32_t levelSurface = 0; // the surface handed out for level 0, while it lives
};

struct SurfaceObject {
    enum class Kind { TextureLevel, Colour, DepthStencil };
    int refs = 1;
    Kind kind = Kind::Colour;
    uint32_t texture = 0; // TextureLevel: its texture, on which it holds a reference
    GLuint renderbuffer = 0;
    uint32_t width = 0, height = 0;
    PixelFormat format = PixelFormat::Unknown;
    uint32_t samples = 0;
    bool locked = false;
    DeviceRect lockRect{};
    std::vector<uint8_t> staging;
};

struct BufferObject {
    int refs = 1;
    GLuint name = 0;
    uint32_t bytes = 0, usage = 0, fvf = 0;
    bool locked = false;
};

struct DeclObject {
    int refs = 1;
    std::vector<VertexElement> elements;
};

// How a uniform's GL type takes values.
struct UniformShape {
    ConstantType type;
    uint32_t components; // per row
    uint32_t rows;       // 1, or the rows of a matrix
};

struct UniformSlot {
    ShaderConstant constant;
    GLint location;
    UniformShape shape;
};

struct ProgramObject {
    int refs = 1;
    GLuint name = 0;
    std::vector<UniformSlot> uniforms;
    GLint pixelShift = -1, alphaFunc = -1, alphaRef = -1;
};

// Uniform locations of the fixed-function program.
struct FixedUniforms {
    GLint worldView, projection, normalMatrix, pretransformed, viewport, lighting, normalizeNormals,
        vertexColour, globalAmbient, materialDiffuse, materialAmbient, materialEmissive, lightType,
        lightDiffuse, lightAmbient, lightPosition, lightToward, lightRangeAtten, vertexFog, rangeFog,
        fogParams, texture, hasTexture, flat, colourCombine, alphaCombine, fogOn, tableFog, wFog, fogColour;
};

struct AttributeFormat {
    bool enabled = false;
    GLint size = 0;
    GLenum type = 0;
    GLboolean normalised = GL_FALSE;
    uint32_t offset = 0;
};

using Matrix = std::array<float, 16>;

constexpr Matrix Identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Matrix Multiply(const Matrix &a, const Matrix &b) {
    Matrix out{};
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            float sum = 0;
            for (int k = 0; k < 4; k++)
                sum += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = sum;
        }
    return out;
}

// Row-vector normal transform: the inverse transpose of the upper 3 × 3 (identity if singular).
std::array<float, 9> NormalMatrix(const Matrix &m) {
    float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float det = a * A + b * B + c * C;
    if (det == 0.0f)
        return {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float k = 1.0f / det;
    // The inverse transpose is the cofactor matrix over the determinant.
    return {A * k,
            B * k,
            C * k,
            -(b * i - c * h) * k,
            (a * i - c * g) * k,
            -(a * h - b * g) * k,
            (b * f - c * e) * k,
            -(a * f - c * d) * k,
            (a * e - b * d) * k};
}

float FloatBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

uint32_t Bits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

ColourValue Argb(uint32_t argb) {
    return {((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f, (argb & 255) / 255.0f,
            (argb >> 24) / 255.0f};
}

GLenum CompareGL(uint32_t func) {
    // ORDER CompareFunc: never, less, equal, less-equal, greater, not-equal, greater-equal, always.
    static constexpr GLenum gl[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                    GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return func >= 1 && func <= 8 ? gl[func - 1] : GL_ALWAYS;
}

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
    static_assert(std::size(gl) == static_cast<size_t>(BlendFactor::InvSrcColor2));
    return factor >= 1 && factor <= std::size(gl) ? gl[factor - 1] : GL_ONE;
}

GLenum BlendOpGL(uint32_t op) {
    // ORDER BlendOp: add, subtract, reverse subtract, min, max.
    static constexpr GLenum gl[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    return op >= 1 && op <= 5 ? gl[op - 1] : GL_FUNC_ADD;
}

GLenum PrimitiveGL(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::PointList:
        return GL_POINTS;
    case PrimitiveType::LineList:
        return GL_LINES;
    case PrimitiveType::LineStrip:
        return GL_LINE_STRIP;
    case PrimitiveType::TriangleList:
        return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan:
        return GL_TRIANGLE_FAN;
    }
    return GL_POINTS;
}

// Colour formats as GL stores and transfers them: the platform's A8R8G8B8 is B, G, R, A bytes.
struct ColourFormatGL {
    GLenum internal, format, type;
};

bool ColourFormat(PixelFormat format, ColourFormatGL &out) {
    switch (format) {
    case PixelFormat::A8R8G8B8:
        out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
        return true;
    case PixelFormat::A4R4G4B4:
        out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        return true;
    default:
        return false;
    }
}

bool UniformShapeOf(GLenum type, UniformShape &shape) {
    switch (type) {
    case GL_FLOAT:
        shape = {ConstantType::Float, 1, 1};
        return true;
    case GL_FLOAT_VEC2:
        shape = {ConstantType::Float, 2, 1};
        return true;
    case GL_FLOAT_VEC3:
        shape = {ConstantType::Float, 3, 1};
        return true;
    case GL_FLOAT_VEC4:
        shape = {ConstantType::Float, 4, 1};
        return true;
    case GL_FLOAT_MAT2:
        shape = {ConstantType::Float, 2, 2};
        return true;
    case GL_FLOAT_MAT3:
        shape = {ConstantType::Float, 3, 3};
        return true;
    case GL_FLOAT_MAT4:
        shape = {ConstantType::Float, 4, 4};
        return true;
    case GL_INT:
    case GL_UNSIGNED_INT:
        shape = {ConstantType::Int, 1, 1};
        return true;
    case GL_INT_VEC2:
        shape = {ConstantType::Int, 2, 1};
        return true;
    case GL_INT_VEC3:
        shape = {ConstantType::Int, 3, 1};
        return true;
    case GL_INT_VEC4:
        shape = {ConstantType::Int, 4, 1};
        return true;
    case GL_BOOL:
        shape = {ConstantType::Bool, 1, 1};
        return true;
    case GL_BOOL_VEC2:
        shape = {ConstantType::Bool, 2, 1};
        return true;
    case GL_BOOL_VEC3:
        shape = {ConstantType::Bool, 3, 1};
        return true;
    case GL_BOOL_VEC4:
        shape = {ConstantType::Bool, 4, 1};
        return true;
    case GL_SAMPLER_2D:
        shape = {ConstantType::Sampler, 1, 1};
        return true;
    default:
        return false; // other types are left out of the constant table
    }
}

bool MentionsWord(const std::string &text, const std::string &word) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
        bool before = at == 0 || !isWord(text[at - 1]);
        bool after = at + word.size() >= text.size() || !isWord(text[at + word.size()]);
        if (before && after)
            return true;
    }
    return false;
}

// Default render-state values of a fresh or reset device.
void DefaultRenderStates(std::array<uint32_t, RenderStateLimit> &rs, bool autoDepth) {
    rs.fill(0);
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

bool IsKnownRenderState(uint32_t state) {
    switch (static_cast<RenderState>(state)) {
    case RenderState::ZEnable:
    case RenderState::FillMode:
    case RenderState::ShadeMode:
    case RenderState::ZWriteEnable:
    case RenderState::AlphaTestEnable:
    case RenderState::LastPixel:
    case RenderState::SrcBlend:
    case RenderState::DestBlend:
    case RenderState::CullMode:
    case RenderState::ZFunc:
    case RenderState::AlphaRef:
    case RenderState::AlphaFunc:
    case RenderState::DitherEnable:
    case RenderState::AlphaBlendEnable:
    case RenderState::FogEnable:
    case RenderState::SpecularEnable:
    case RenderState::FogColor:
    case RenderState::FogTableMode:
    case RenderState::FogStart:
    case RenderState::FogEnd:
    case RenderState::RangeFogEnable:
    case RenderState::StencilEnable:
    case RenderState::StencilFail:
    case RenderState::StencilZFail:
    case RenderState::StencilPass:
    case RenderState::StencilFunc:
    case RenderState::StencilRef:
    case RenderState::StencilMask:
    case RenderState::StencilWriteMask:
    case RenderState::Lighting:
    case RenderState::Ambient:
    case RenderState::FogVertexMode:
    case RenderState::NormalizeNormals:
    case RenderState::ColorWriteEnable:
    case RenderState::BlendOp:
        return true;
    }
    return false;
}

namespace Dirty {
constexpr uint32_t Framebuffer = 1 << 0;
constexpr uint32_t Viewport = 1 << 1;
constexpr uint32_t Blend = 1 << 2;
constexpr uint32_t Depth = 1 << 3;
constexpr uint32_t Stencil = 1 << 4;
constexpr uint32_t Raster = 1 << 5;
constexpr uint32_t Fixed = 1 << 6; // the fixed-function program's uniforms
constexpr uint32_t All = 0x7F;
} // namespace Dirty

class CGLDevice final : public IHostDevice {
public:
    CGLDevice(CHostWindow &window) : m_window(window) {}
    ~CGLDevice() override;

    DeviceResult Init(const PresentParams &params, std::string &error);

    void GetCaps(DeviceCaps &caps) override;
    DeviceResult TestCooperativeLevel() override { return DeviceResult::Ok; }
    DeviceResult Reset(const PresentParams &params) override;
    DeviceResult BeginScene() override;
    DeviceResult EndScene() override;
    DeviceResult Present() override;
    DeviceResult Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;

    DeviceResult SetRenderState(RenderState state, uint32_t value) override;
    DeviceResult SetSamplerState(uint32_t stage, SamplerState state, uint32_t value) override;
    DeviceResult SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) override;
    DeviceResult SetTexture(uint32_t stage, HostTexture texture) override;
    DeviceResult SetTransform(TransformKind kind, const float matrix[16]) override;
    DeviceResult SetViewport(const Viewport &viewport) override;
    DeviceResult GetViewport(Viewport &viewport) override;
    DeviceResult SetLight(uint32_t index, const LightDesc &light) override;
    DeviceResult LightEnable(uint32_t index, bool enable) override;
    DeviceResult SetMaterial(const MaterialDesc &material) override;

    DeviceResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               PixelFormat format, MemoryPool pool, HostTexture &texture) override;
    DeviceResult GetSurfaceLevel(HostTexture texture, uint32_t level, HostSurface &surface) override;
    DeviceResult LockRect(HostTexture texture, uint32_t level, const DeviceRect *rect, uint32_t flags,
                          LockedRect &locked) override;
    DeviceResult UnlockRect(HostTexture texture, uint32_t level) override;
    DeviceResult AddDirtyRect(HostTexture texture, const DeviceRect *rect) override;
    DeviceResult UpdateTexture(HostTexture source, HostTexture destination) override;
    void PreLoad(HostTexture) override {}
    uint32_t SetPriority(HostTexture texture, uint32_t priority) override;
    DeviceResult CreateRenderTarget(uint32_t width, uint32_t height, PixelFormat format, uint32_t samples,
                                    bool lockable, HostSurface &surface) override;
    DeviceResult CreateDepthStencilSurface(uint32_t width, uint32_t height, PixelFormat format,
                                           uint32_t samples, bool discard, HostSurface &surface) override;
    DeviceResult LockSurface(HostSurface surface, const DeviceRect *rect, uint32_t flags,
                             LockedRect &locked) override;
    DeviceResult UnlockSurface(HostSurface surface) override;
    DeviceResult StretchRect(HostSurface source, const DeviceRect *sourceRect, HostSurface destination,
                             const DeviceRect *destinationRect, TextureFilter filter) override;
    DeviceResult GetRenderTarget(uint32_t index, HostSurface &surface) override;
    DeviceResult SetRenderTarget(uint32_t index, HostSurface surface) override;
    DeviceResult GetDepthStencilSurface(HostSurface &surface) override;
    DeviceResult SetDepthStencilSurface(HostSurface surface) override;
    DeviceResult GetBackBuffer(HostSurface &surface) override;

    DeviceResult CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, MemoryPool pool,
                                    HostVertexBuffer &buffer) override;
    DeviceResult LockVertexBuffer(HostVertexBuffer buffer, uint32_t offset, uint32_t bytes, uint32_t flags,
                                  void *&data) override;
    DeviceResult UnlockVertexBuffer(HostVertexBuffer buffer) override;
    DeviceResult CreateVertexDeclaration(const VertexElement *elements, HostVertexDecl &declaration) override;
    DeviceResult SetVertexDeclaration(HostVertexDecl declaration) override;
    DeviceResult SetFVF(uint32_t fvf) override;
    DeviceResult SetStreamSource(uint32_t stream, HostVertexBuffer buffer, uint32_t offset,
                                 uint32_t stride) override;
    DeviceResult DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    DeviceResult DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void *vertices,
                                 uint32_t stride) override;

    DeviceResult CreateProgram(const char *vertexText, const char *fragmentText,
                               const std::vector<AttributeBinding> &attributes, ProgramBuild &build) override;
    DeviceResult SetProgram(HostProgram program) override;
    DeviceResult SetShaderConstantF(ShaderStage stage, uint32_t reg, const float *data,
                                    uint32_t count) override;
    DeviceResult SetShaderConstantI(ShaderStage stage, uint32_t reg, const int32_t *data,
                                    uint32_t count) override;
    DeviceResult SetShaderConstantB(ShaderStage stage, uint32_t reg, const int32_t *data,
                                    uint32_t count) override;

    void Release(HostTexture texture) override { ReleaseTexture(static_cast<uint32_t>(texture)); }
    void Release(HostSurface surface) override { ReleaseSurface(static_cast<uint32_t>(surface)); }
    void Release(HostVertexBuffer buffer) override;
    void Release(HostVertexDecl declaration) override;
    void Release(HostProgram program) override;

private:
    void ReleaseTexture(uint32_t id);
    void ReleaseSurface(uint32_t id);
    void AddRefSurface(uint32_t id);
    void AddRefTexture(uint32_t id);
    void ResetState();
    bool MakeBackBuffer(const PresentParams &params);
    void AllocateRenderbuffer(SurfaceObject &surface);
    DeviceResult CreateRenderbufferSurface(SurfaceObject::Kind kind, uint32_t width, uint32_t height,
                                           PixelFormat format, uint32_t samples, HostSurface &surface);
    void Attach(GLenum target, GLenum attachment, SurfaceObject *surface);
    void AttachDepth(GLenum target, SurfaceObject *surface);
    void BindReadSurface(SurfaceObject &surface);
    bool ReadSurfaceRect(SurfaceObject &surface, const DeviceRect &rect, void *out);
    void ApplyState();
    void ApplyFixedUniforms();
    struct FixedVariant;
    FixedVariant *FixedProgram(uint32_t features, std::string *error);
    uint32_t FixedFeatures() const;
    void ApplyProgramUniforms(ProgramObject &program);
    bool SetupAttributes(uint32_t fvf, const DeclObject *decl, GLuint buffer, size_t baseOffset,
                         uint32_t stride);
    DeviceResult DrawArrays(PrimitiveType type, uint32_t primitiveCount);
    DeviceResult SetConstants(ShaderStage stage, uint32_t reg, const float *registers, uint32_t count);
    bool RectInside(const DeviceRect *rect, uint32_t width, uint32_t height, DeviceRect &out);
    uint32_t Rs(RenderState s) const { return m_rs[static_cast<uint32_t>(s)]; }

    CHostWindow &m_window;
    void *m_context = nullptr;
    HostGLTable m_gl;
    bool m_hasResourceQuery = false;
    DeviceCaps m_caps{};
    GLint m_maxSamples = 0;

    CObjectTable<TextureObject> m_textures;
    CObjectTable<SurfaceObject> m_surfaces;
    CObjectTable<BufferObject> m_buffers;
    CObjectTable<DeclObject> m_decls;
    CObjectTable<ProgramObject> m_programs;

    PresentParams m_params;
    uint32_t m_backBuffer = 0, m_autoDepth = 0; // surfaces owned by the device
    GLuint m_drawFbo = 0, m_readFbo = 0, m_blitFbo = 0, m_resolveRbo = 0;
    uint32_t m_resolveWidth = 0, m_resolveHeight = 0;
    GLuint m_vao = 0, m_upBuffer = 0;
    std::array<GLuint, MaxStages> m_samplerObjects{};
    struct FixedVariant {
        ProgramObject program;
        FixedUniforms u;
    };
    std::array<std::unique_ptr<FixedVariant>, FixedFeature::Count> m_variants;
    FixedVariant *m_fixed = nullptr; // the variant the current state asks for

    // Device state (the platform's).
    std::array<uint32_t, RenderStateLimit> m_rs{};
    std::array<std::array<uint32_t, 4>, MaxStages> m_samplerStates{}; // address u, v, mag, min
    std::array<std::array<uint32_t, 7>, 8> m_stageStates{};
    std::array<uint32_t, MaxStages> m_stageTextures{};
    std::array<uint32_t, MaxTargets> m_targets{};
    uint32_t m_depth = 0;
    Viewport m_viewport{};
    Matrix m_world = Identity(), m_view = Identity(), m_projection = Identity();
    std::array<LightDesc, MaxLights> m_lights{};
    std::array<bool, MaxLights> m_lightOn{};
    MaterialDesc m_material{};
    uint32_t m_fvf = 0, m_decl = 0;
    bool m_useDecl = false;
    uint32_t m_streamBuffer = 0, m_streamOffset = 0, m_streamStride = 0;
    uint32_t m_program = 0;
    bool m_inScene = false;

    // What GL has been told.
    uint32_t m_dirty = Dirty::All;
    uint32_t m_dirtyTextures = 0xFFFF;
    bool m_vertexColour = false, m_pretransformed = false;
    uint32_t m_enabledAttributes = 0;
    GLuint m_boundProgram = 0;
};

CGLDevice::~CGLDevice() {
    if (!m_context)
        return;
    SDL_GL_MakeCurrent(static_cast<SDL_Window *>(m_window.NativeHandle()),
                       static_cast<SDL_GLContext>(m_context));
    m_textures.ForEach([&](TextureObject &t) {
        if (t.name)
            m_gl.DeleteTextures(1, &t.name);
    });
    m_surfaces.ForEach([&](SurfaceObject &s) {
        if (s.renderbuffer)
            m_gl.DeleteRenderbuffers(1, &s.renderbuffer);
    });
    m_buffers.ForEach([&](BufferObject &b) { m_gl.DeleteBuffers(1, &b.name); });
    m_programs.ForEach([&](ProgramObject &p) { m_gl.DeleteProgram(p.name); });
    for (auto &variant : m_variants)
        if (variant)
            m_gl.DeleteProgram(variant->program.name);
    GLuint fbos[] = {m_drawFbo, m_readFbo, m_blitFbo};
    m_gl.DeleteFramebuffers(3, fbos);
    if (m_resolveRbo)
        m_gl.DeleteRenderbuffers(1, &m_resolveRbo);
    m_gl.DeleteSamplers(MaxStages, m_samplerObjects.data());
    m_gl.DeleteBuffers(1, &m_upBuffer);
    m_gl.DeleteVertexArrays(1, &m_vao);
    SDL_GL_MakeCurrent(static_cast<SDL_Window *>(m_window.NativeHandle()), nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
}

DeviceResult CGLDevice::Init(const PresentParams &params, std::string &error) {
    SDL_Window *window = static_cast<SDL_Window *>(m_window.NativeHandle());
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return DeviceResult::NotAvailable;
    }
    m_context = context;
    const char *missing = nullptr;
    if (!HostGL_Load(m_gl, missing)) {
        error = std::string("the OpenGL context lacks ") + missing;
        return DeviceResult::NotAvailable;
    }
    GLint major = 0, minor = 0;
    m_gl.GetIntegerv(GL_MAJOR_VERSION, &major);
    m_gl.GetIntegerv(GL_MINOR_VERSION, &minor);
    if (major < 3 || (major == 3 && minor < 3)) {
        error =
            "OpenGL 3.3 is needed, the context has " + std::to_string(major) + "." + std::to_string(minor);
        return DeviceResult::NotAvailable;
    }
    m_hasResourceQuery = (major > 4 || (major == 4 && minor >= 3)) && m_gl.GetProgramResourceIndex &&
                         m_gl.GetProgramResourceiv;

    GLint drawBuffers = 1, attachments = 1, maxTexture = 0;
    m_gl.GetIntegerv(GL_MAX_DRAW_BUFFERS, &drawBuffers);
    m_gl.GetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
    m_gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    m_gl.GetIntegerv(GL_MAX_SAMPLES, &m_maxSamples);
    g_maxSamples = static_cast<uint32_t>(m_maxSamples);
    m_caps.simultaneousRenderTargets =
        static_cast<uint32_t>(std::clamp<GLint>(std::min(drawBuffers, attachments), 1, MaxTargets));
    m_caps.rasterCaps = RasterCaps::FogVertex | RasterCaps::FogTable;
    m_caps.vertexShaderVersion = 0x300;
    m_caps.pixelShaderVersion = 0x300;
    m_caps.maxTextureWidth = m_caps.maxTextureHeight = static_cast<uint32_t>(maxTexture);

    m_gl.GenVertexArrays(1, &m_vao);
    m_gl.BindVertexArray(m_vao);
    m_gl.GenBuffers(1, &m_upBuffer);
    GLuint fbos[3];
    m_gl.GenFramebuffers(3, fbos);
    m_drawFbo = fbos[0];
    m_readFbo = fbos[1];
    m_blitFbo = fbos[2];
    m_gl.GenSamplers(MaxStages, m_samplerObjects.data());
    for (uint32_t i = 0; i < MaxStages; i++)
        m_gl.BindSampler(i, m_samplerObjects[i]);
    m_gl.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    m_gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    m_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // Every feature at once: if this builds, each variant does.
    m_fixed = FixedProgram(FixedFeature::Count - 1, &error);
    if (!m_fixed)
        return DeviceResult::InvalidCall;

    if (!MakeBackBuffer(params)) {
        error = "the back buffer cannot be made";
        return DeviceResult::InvalidCall;
    }
    ResetState();
    return DeviceResult::Ok;
}

CGLDevice::FixedVariant *CGLDevice::FixedProgram(uint32_t features, std::string *error) {
    if (m_variants[features])
        return m_variants[features].get();
    ProgramBuild build;
    std::string fragment = HostGL_FixedFragmentText(features);
    if (CreateProgram(HostGL_FixedVertexText, fragment.c_str(), {}, build) != DeviceResult::Ok) {
        if (error)
            *error = "the fixed-function program does not build: " + build.errorLog;
        return nullptr;
    }
    auto variant = std::make_unique<FixedVariant>();
    variant->program = std::move(*m_programs.Take(static_cast<uint32_t>(build.program)));
    auto loc = [&](const char *name) { return m_gl.GetUniformLocation(variant->program.name, name); };
    variant->u = {loc("u_WorldView"),
                  loc("u_Projection"),
                  loc("u_NormalMatrix"),
                  loc("u_Pretransformed"),
                  loc("u_Viewport"),
                  loc("u_Lighting"),
                  loc("u_NormalizeNormals"),
                  loc("u_VertexColour"),
                  loc("u_GlobalAmbient"),
                  loc("u_MaterialDiffuse"),
                  loc("u_MaterialAmbient"),
                  loc("u_MaterialEmissive"),
                  loc("u_LightType"),
                  loc("u_LightDiffuse"),
                  loc("u_LightAmbient"),
                  loc("u_LightPosition"),
                  loc("u_LightToward"),
                  loc("u_LightRangeAtten"),
                  loc("u_VertexFog"),
                  loc("u_RangeFog"),
                  loc("u_FogParams"),
                  loc("u_Texture"),
                  loc("u_HasTexture"),
                  loc("u_Flat"),
                  loc("u_ColourCombine"),
                  loc("u_AlphaCombine"),
                  loc("u_FogOn"),
                  loc("u_TableFog"),
                  loc("u_WFog"),
                  loc("u_FogColour")};
    m_variants[features] = std::move(variant);
    return m_variants[features].get();
}

uint32_t CGLDevice::FixedFeatures() const {
    uint32_t features = 0;
    if (Rs(RenderState::FogEnable) && (Rs(RenderState::FogTableMode) || Rs(RenderState::FogVertexMode)))
        features |= FixedFeature::Fog;
    if (Rs(RenderState::AlphaTestEnable) &&
        Rs(RenderState::AlphaFunc) != static_cast<uint32_t>(CompareFunc::Always))
        features |= FixedFeature::AlphaTest;
    const auto &s = m_stageStates[0];
    auto diffuse = [](uint32_t arg) {
        return arg == static_cast<uint32_t>(TextureArg::Diffuse) ||
               arg == static_cast<uint32_t>(TextureArg::Current);
    };
    uint32_t modulate = static_cast<uint32_t>(TextureOp::Modulate),
             texture = static_cast<uint32_t>(TextureArg::Texture);
    bool plain = s[1] == modulate && s[2] == texture && diffuse(s[3]) && s[4] == modulate &&
                 s[5] == texture && diffuse(s[6]);
    if (!plain)
        features |= FixedFeature::GeneralCombine;
    return features;
}

void CGLDevice::AllocateRenderbuffer(SurfaceObject &surface) {
    if (!surface.renderbuffer)
        m_gl.GenRenderbuffers(1, &surface.renderbuffer);
    GLenum internal = GL_RGBA8;
    if (surface.format == PixelFormat::A4R4G4B4)
        internal = GL_RGBA4;
    else if (surface.format == PixelFormat::D24S8)
        internal = GL_DEPTH24_STENCIL8;
    else if (surface.format == PixelFormat::D16)
        internal = GL_DEPTH_COMPONENT16;
    m_gl.BindRenderbuffer(GL_RENDERBUFFER, surface.renderbuffer);
    m_gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(surface.samples), internal,
                                        static_cast<GLsizei>(surface.width),
                                        static_cast<GLsizei>(surface.height));
}

bool CGLDevice::MakeBackBuffer(const PresentParams &params) {
    if (params.backBufferWidth == 0 || params.backBufferHeight == 0 ||
        params.backBufferFormat != PixelFormat::A8R8G8B8)
        return false;
    uint32_t samples = params.multiSampleCount;
    if (samples > static_cast<uint32_t>(m_maxSamples))
        return false;
    m_params = params;
    auto make = [&](uint32_t &id, SurfaceObject::Kind kind, PixelFormat format) {
        SurfaceObject *surface = id ? m_surfaces.Find(id) : nullptr;
        if (!surface) {
            auto created = std::make_unique<SurfaceObject>();
            surface = created.get();
            id = m_surfaces.Add(std::move(created));
        }
        surface->kind = kind;
        surface->format = format;
        surface->width = params.backBufferWidth;
        surface->height = params.backBufferHeight;
        surface->samples = samples;
        AllocateRenderbuffer(*surface);
    };
    make(m_backBuffer, SurfaceObject::Kind::Colour, PixelFormat::A8R8G8B8);
    if (params.autoDepthStencil) {
        PixelFormat depth =
            params.autoDepthStencilFormat == PixelFormat::D16 ? PixelFormat::D16 : PixelFormat::D24S8;
        make(m_autoDepth, SurfaceObject::Kind::DepthStencil, depth);
    } else if (m_autoDepth) {
        ReleaseSurface(m_autoDepth);
        m_autoDepth = 0;
    }
    SDL_GL_SetSwapInterval(params.presentInterval == PresentIntervalImmediate ? 0 : 1);
    m_window.SetFullscreen(!params.windowed);
    return m_gl.GetError() == GL_NO_ERROR;
}

// A fresh or reset device: every state at its default, the back buffer as the only target.
void CGLDevice::ResetState() {
    DefaultRenderStates(m_rs, m_params.autoDepthStencil);
    for (auto &stage : m_samplerStates)
        stage = {static_cast<uint32_t>(TextureAddress::Wrap), static_cast<uint32_t>(TextureAddress::Wrap),
                 static_cast<uint32_t>(TextureFilter::Point), static_cast<uint32_t>(TextureFilter::Point)};
    for (uint32_t i = 0; i < MaxStages; i++) {
        m_gl.SamplerParameteri(m_samplerObjects[i], GL_TEXTURE_WRAP_S, GL_REPEAT);
        m_gl.SamplerParameteri(m_samplerObjects[i], GL_TEXTURE_WRAP_T, GL_REPEAT);
        m_gl.SamplerParameteri(m_samplerObjects[i], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        m_gl.SamplerParameteri(m_samplerObjects[i], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }
    for (auto &stage : m_stageStates)
        stage = {0,
                 static_cast<uint32_t>(TextureOp::Disable),
                 static_cast<uint32_t>(TextureArg::Texture),
                 static_cast<uint32_t>(TextureArg::Current),
                 static_cast<uint32_t>(TextureOp::Disable),
                 static_cast<uint32_t>(TextureArg::Texture),
                 static_cast<uint32_t>(TextureArg::Current)};
    m_stageStates[0][1] = static_cast<uint32_t>(TextureOp::Modulate);
    m_stageStates[0][4] = static_cast<uint32_t>(TextureOp::SelectArg1);
    for (uint32_t i = 0; i < MaxStages; i++)
        SetTexture(i, HostTexture::None);
    SetRenderTarget(0, static_cast<HostSurface>(m_backBuffer));
    for (uint32_t i = 1; i < MaxTargets; i++)
        SetRenderTarget(i, HostSurface::None);
    SetDepthStencilSurface(static_cast<HostSurface>(m_autoDepth));
    m_world = m_view = m_projection = Identity();
    m_lights = {};
    m_lightOn = {};
    m_material = {};
    m_fvf = 0;
    m_useDecl = false;
    Release(static_cast<HostVertexDecl>(m_decl));
    m_decl = 0;
    SetStreamSource(0, HostVertexBuffer::None, 0, 0);
    SetProgram(HostProgram::None);
    m_dirty = Dirty::All;
    m_dirtyTextures = 0xFFFF;
}

void CGLDevice::GetCaps(DeviceCaps &caps) {
    caps = m_caps;
}

DeviceResult CGLDevice::Reset(const PresentParams &params) {
    if (!MakeBackBuffer(params)) {
        DebugConsole.Output("device: reset to %ux%u with %u samples refused\n", params.backBufferWidth,
                            params.backBufferHeight, params.multiSampleCount);
        return DeviceResult::InvalidCall;
    }
    m_inScene = false;
    ResetState();
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::BeginScene() {
    if (m_inScene)
        return DeviceResult::InvalidCall;
    m_inScene = true;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::EndScene() {
    if (!m_inScene)
        return DeviceResult::InvalidCall;
    m_inScene = false;
    m_gl.Flush();
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::Present() {
    SurfaceObject *back = m_surfaces.Find(m_backBuffer);
    if (!back)
        return DeviceResult::InvalidCall;
    int windowWidth = 0, windowHeight = 0;
    m_window.GetClientSize(windowWidth, windowHeight);
    BindReadSurface(*back);
    m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    GLint w = static_cast<GLint>(back->width), h = static_cast<GLint>(back->height);
    bool same = w == windowWidth && h == windowHeight;
    // Turned the right way up here, and stretched over the window as the platform does.
    m_gl.BlitFramebuffer(0, 0, w, h, 0, windowHeight, windowWidth, 0, GL_COLOR_BUFFER_BIT,
                         same ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(static_cast<SDL_Window *>(m_window.NativeHandle()));
    m_dirty |= Dirty::Framebuffer;
    return DeviceResult::Ok;
}

// Attaches a surface to a framebuffer; a multisampled one is resolved into a scratch
// renderbuffer first when it is to be read.
void CGLDevice::Attach(GLenum target, GLenum attachment, SurfaceObject *surface) {
    if (!surface) {
        m_gl.FramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, 0);
        return;
    }
    if (surface->kind == SurfaceObject::Kind::TextureLevel) {
        TextureObject *texture = m_textures.Find(surface->texture);
        m_gl.FramebufferTexture2D(target, attachment, GL_TEXTURE_2D, texture ? texture->name : 0, 0);
    } else {
        m_gl.FramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, surface->renderbuffer);
    }
}

void CGLDevice::AttachDepth(GLenum target, SurfaceObject *surface) {
    m_gl.FramebufferRenderbuffer(target, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    m_gl.FramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (surface && surface->format == PixelFormat::D16)
        Attach(target, GL_DEPTH_ATTACHMENT, surface);
    else if (surface)
        Attach(target, GL_DEPTH_STENCIL_ATTACHMENT, surface);
}

void CGLDevice::BindReadSurface(SurfaceObject &surface) {
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, &surface);
    m_gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    if (surface.samples == 0)
        return;
    if (!m_resolveRbo || m_resolveWidth != surface.width || m_resolveHeight != surface.height) {
        if (!m_resolveRbo)
            m_gl.GenRenderbuffers(1, &m_resolveRbo);
        m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_resolveRbo);
        m_gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, 0, GL_RGBA8, static_cast<GLsizei>(surface.width),
                                            static_cast<GLsizei>(surface.height));
        m_resolveWidth = surface.width;
        m_resolveHeight = surface.height;
    }
    m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_blitFbo);
    m_gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_resolveRbo);
    GLint w = static_cast<GLint>(surface.width), h = static_cast<GLint>(surface.height);
    m_gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    m_gl.FramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_resolveRbo);
    m_dirty |= Dirty::Framebuffer;
}

bool CGLDevice::ReadSurfaceRect(SurfaceObject &surface, const DeviceRect &rect, void *out) {
    ColourFormatGL format{};
    if (!ColourFormat(surface.format, format))
        return false;
    BindReadSurface(surface);
    m_gl.ReadPixels(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, format.format,
                    format.type, out);
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_drawFbo);
    return true;
}

bool CGLDevice::RectInside(const DeviceRect *rect, uint32_t width, uint32_t height, DeviceRect &out) {
    if (!rect) {
        out = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
        return true;
    }
    out = *rect;
    return out.left >= 0 && out.top >= 0 && out.left < out.right && out.top < out.bottom &&
           static_cast<uint32_t>(out.right) <= width && static_cast<uint32_t>(out.bottom) <= height;
}

void CGLDevice::ApplyState() {
    if (m_dirty & Dirty::Framebuffer) {
        m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
        GLenum buffers[MaxTargets];
        for (uint32_t i = 0; i < MaxTargets; i++) {
            SurfaceObject *surface = m_targets[i] ? m_surfaces.Find(m_targets[i]) : nullptr;
            Attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, surface);
            buffers[i] = surface ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        }
        AttachDepth(GL_FRAMEBUFFER, m_depth ? m_surfaces.Find(m_depth) : nullptr);
        m_gl.DrawBuffers(MaxTargets, buffers);
        m_gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    if (m_dirty & Dirty::Viewport) {
        m_gl.Viewport(static_cast<GLint>(m_viewport.x), static_cast<GLint>(m_viewport.y),
                      static_cast<GLsizei>(m_viewport.width), static_cast<GLsizei>(m_viewport.height));
        m_gl.DepthRange(m_viewport.minZ, m_viewport.maxZ);
    }
    if (m_dirty & Dirty::Blend) {
        if (Rs(RenderState::AlphaBlendEnable))
            m_gl.Enable(GL_BLEND);
        else
            m_gl.Disable(GL_BLEND);
        uint32_t src = Rs(RenderState::SrcBlend), dst = Rs(RenderState::DestBlend);
        if (src == static_cast<uint32_t>(BlendFactor::BothSrcAlpha))
            dst = static_cast<uint32_t>(BlendFactor::InvSrcAlpha);
        else if (src == static_cast<uint32_t>(BlendFactor::BothInvSrcAlpha))
            dst = static_cast<uint32_t>(BlendFactor::SrcAlpha);
        m_gl.BlendFunc(BlendGL(src), BlendGL(dst));
        m_gl.BlendEquation(BlendOpGL(Rs(RenderState::BlendOp)));
        m_gl.BlendColor(1, 1, 1, 1); // the blend-factor state is never set and stays opaque white
        uint32_t mask = Rs(RenderState::ColorWriteEnable);
        m_gl.ColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    }
    if (m_dirty & Dirty::Depth) {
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
        m_gl.StencilFunc(CompareGL(Rs(RenderState::StencilFunc)),
                         static_cast<GLint>(Rs(RenderState::StencilRef)), Rs(RenderState::StencilMask));
        m_gl.StencilOp(StencilOpGL(Rs(RenderState::StencilFail)), StencilOpGL(Rs(RenderState::StencilZFail)),
                       StencilOpGL(Rs(RenderState::StencilPass)));
        m_gl.StencilMask(Rs(RenderState::StencilWriteMask));
    }
    if (m_dirty & Dirty::Raster) {
        // Clip space is turned over, so the platform's clockwise is GL's counter-clockwise.
        uint32_t cull = Rs(RenderState::CullMode);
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
        m_gl.PolygonMode(GL_FRONT_AND_BACK, fill == 1 ? GL_POINT : fill == 2 ? GL_LINE : GL_FILL);
    }
    if (m_dirtyTextures) {
        for (uint32_t i = 0; i < MaxStages; i++) {
            if (!(m_dirtyTextures & (1u << i)))
                continue;
            TextureObject *texture = m_stageTextures[i] ? m_textures.Find(m_stageTextures[i]) : nullptr;
            m_gl.ActiveTexture(GL_TEXTURE0 + i);
            m_gl.BindTexture(GL_TEXTURE_2D, texture ? texture->name : 0);
        }
        if (m_dirtyTextures & 1)
            m_dirty |= Dirty::Fixed;
        m_dirtyTextures = 0;
    }
    ProgramObject *program = m_program ? m_programs.Find(m_program) : nullptr;
    if (!program) {
        FixedVariant *variant = FixedProgram(FixedFeatures(), nullptr);
        if (variant != m_fixed)
            m_dirty |= Dirty::Fixed; // a variant keeps its own uniforms
        m_fixed = variant ? variant : m_fixed;
        program = &m_fixed->program;
    }
    if (m_boundProgram != program->name) {
        m_gl.UseProgram(program->name);
        m_boundProgram = program->name;
    }
    if (program == &m_fixed->program) {
        if (m_dirty & (Dirty::Fixed | Dirty::Viewport))
            ApplyFixedUniforms();
    } else {
        ApplyProgramUniforms(*program);
    }
    m_dirty = 0;
}

void CGLDevice::ApplyProgramUniforms(ProgramObject &program) {
    float w = m_viewport.width ? static_cast<float>(m_viewport.width) : 1.0f;
    float h = m_viewport.height ? static_cast<float>(m_viewport.height) : 1.0f;
    m_gl.Uniform2f(program.pixelShift, 1.0f / w, 1.0f / h);
    m_gl.Uniform1i(program.alphaFunc, Rs(RenderState::AlphaTestEnable)
                                          ? static_cast<GLint>(Rs(RenderState::AlphaFunc))
                                          : static_cast<GLint>(CompareFunc::Always));
    m_gl.Uniform1f(program.alphaRef, static_cast<float>(Rs(RenderState::AlphaRef) & 255));
}

void CGLDevice::ApplyFixedUniforms() {
    ApplyProgramUniforms(m_fixed->program);
    const FixedUniforms &u = m_fixed->u;
    Matrix worldView = Multiply(m_world, m_view);
    m_gl.UniformMatrix4fv(u.worldView, 1, GL_FALSE, worldView.data());
    m_gl.UniformMatrix4fv(u.projection, 1, GL_FALSE, m_projection.data());
    std::array<float, 9> normal = NormalMatrix(worldView);
    m_gl.UniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, normal.data());
    m_gl.Uniform1i(u.pretransformed, m_pretransformed);
    m_gl.Uniform4f(u.viewport, static_cast<float>(m_viewport.x), static_cast<float>(m_viewport.y),
                   static_cast<float>(m_viewport.width ? m_viewport.width : 1),
                   static_cast<float>(m_viewport.height ? m_viewport.height : 1));
    m_gl.Uniform1i(u.lighting, Rs(RenderState::Lighting) != 0);
    m_gl.Uniform1i(u.normalizeNormals, Rs(RenderState::NormalizeNormals) != 0);
    m_gl.Uniform1i(u.vertexColour, m_vertexColour);
    ColourValue ambient = Argb(Rs(RenderState::Ambient));
    m_gl.Uniform4f(u.globalAmbient, ambient.r, ambient.g, ambient.b, ambient.a);
    m_gl.Uniform4fv(u.materialDiffuse, 1, &m_material.diffuse.r);
    m_gl.Uniform4fv(u.materialAmbient, 1, &m_material.ambient.r);
    m_gl.Uniform4fv(u.materialEmissive, 1, &m_material.emissive.r);
    // Lights are given in world space and seen through the current view.
    GLint types[MaxLights];
    float diffuse[MaxLights * 4], lightAmbient[MaxLights * 4], position[MaxLights * 3], toward[MaxLights * 3],
        rangeAtten[MaxLights * 4];
    for (uint32_t i = 0; i < MaxLights; i++) {
        const LightDesc &l = m_lights[i];
        types[i] = m_lightOn[i] ? static_cast<GLint>(l.type) : 0;
        std::memcpy(&diffuse[i * 4], &l.diffuse, 16);
        std::memcpy(&lightAmbient[i * 4], &l.ambient, 16);
        const Matrix &v = m_view;
        for (int c = 0; c < 3; c++) {
            position[i * 3 + c] =
                l.position[0] * v[c] + l.position[1] * v[4 + c] + l.position[2] * v[8 + c] + v[12 + c];
            float d = l.direction[0] * v[c] + l.direction[1] * v[4 + c] + l.direction[2] * v[8 + c];
            toward[i * 3 + c] = -d;
        }
        float length = std::sqrt(toward[i * 3] * toward[i * 3] + toward[i * 3 + 1] * toward[i * 3 + 1] +
                                 toward[i * 3 + 2] * toward[i * 3 + 2]);
        if (length > 0)
            for (int c = 0; c < 3; c++)
                toward[i * 3 + c] /= length;
        rangeAtten[i * 4] = l.range;
        rangeAtten[i * 4 + 1] = l.attenuation0;
        rangeAtten[i * 4 + 2] = l.attenuation1;
        rangeAtten[i * 4 + 3] = l.attenuation2;
    }
    m_gl.Uniform1iv(u.lightType, MaxLights, types);
    m_gl.Uniform4fv(u.lightDiffuse, MaxLights, diffuse);
    m_gl.Uniform4fv(u.lightAmbient, MaxLights, lightAmbient);
    m_gl.Uniform3fv(u.lightPosition, MaxLights, position);
    m_gl.Uniform3fv(u.lightToward, MaxLights, toward);
    m_gl.Uniform4fv(u.lightRangeAtten, MaxLights, rangeAtten);

    bool fog = Rs(RenderState::FogEnable) != 0;
    uint32_t table = fog ? Rs(RenderState::FogTableMode) : 0;
    uint32_t vertex = fog && table == 0 && !m_pretransformed ? Rs(RenderState::FogVertexMode) : 0;
    m_gl.Uniform1i(u.fogOn, table != 0 || vertex != 0);
    m_gl.Uniform1i(u.tableFog, static_cast<GLint>(table));
    m_gl.Uniform1i(u.vertexFog, static_cast<GLint>(vertex));
    m_gl.Uniform1i(u.rangeFog, Rs(RenderState::RangeFogEnable) != 0);
    // Table fog goes by eye depth under a projection with a w term, by buffer depth otherwise.
    m_gl.Uniform1i(u.wFog, m_projection[11] != 0.0f);
    float params[3] = {FloatBits(Rs(RenderState::FogStart)), FloatBits(Rs(RenderState::FogEnd)), 1.0f};
    m_gl.Uniform3fv(u.fogParams, 1, params);
    ColourValue fogColour = Argb(Rs(RenderState::FogColor));
    m_gl.Uniform4f(u.fogColour, fogColour.r, fogColour.g, fogColour.b, 1.0f);

    TextureObject *texture = m_stageTextures[0] ? m_textures.Find(m_stageTextures[0]) : nullptr;
    m_gl.Uniform1i(u.texture, 0);
    m_gl.Uniform1i(u.hasTexture, texture && texture->name);
    m_gl.Uniform1i(u.flat, Rs(RenderState::ShadeMode) == static_cast<uint32_t>(ShadeMode::Flat));
    const auto &s = m_stageStates[0];
    GLint colour[3] = {static_cast<GLint>(s[1]), static_cast<GLint>(s[2]), static_cast<GLint>(s[3])};
    GLint alpha[3] = {static_cast<GLint>(s[4]), static_cast<GLint>(s[5]), static_cast<GLint>(s[6])};
    if (s[1] == static_cast<uint32_t>(TextureOp::Disable))
        alpha[0] = colour[0]; // a disabled stage passes the diffuse colour and alpha through
    m_gl.Uniform3iv(u.colourCombine, 1, colour);
    m_gl.Uniform3iv(u.alphaCombine, 1, alpha);
}

DeviceResult CGLDevice::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
    if ((flags & 7) == 0)
        return DeviceResult::Ok;
    ApplyState();
    // The platform clears the viewport, whatever the write masks say.
    m_gl.Enable(GL_SCISSOR_TEST);
    m_gl.Scissor(static_cast<GLint>(m_viewport.x), static_cast<GLint>(m_viewport.y),
                 static_cast<GLsizei>(m_viewport.width), static_cast<GLsizei>(m_viewport.height));
    GLbitfield mask = 0;
    if (flags & ClearFlags::Target) {
        ColourValue c = Argb(argb);
        m_gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        m_gl.ClearColor(c.r, c.g, c.b, c.a);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    SurfaceObject *depth = m_depth ? m_surfaces.Find(m_depth) : nullptr;
    if ((flags & ClearFlags::ZBuffer) && depth) {
        m_gl.DepthMask(GL_TRUE);
        m_gl.ClearDepth(std::clamp(z, 0.0f, 1.0f));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & ClearFlags::Stencil) && depth && depth->format == PixelFormat::D24S8) {
        m_gl.StencilMask(0xFF);
        m_gl.ClearStencil(static_cast<GLint>(stencil & 0xFF));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask)
        m_gl.Clear(mask);
    m_gl.Disable(GL_SCISSOR_TEST);
    m_dirty |= Dirty::Blend | Dirty::Depth | Dirty::Stencil;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::SetRenderState(RenderState state, uint32_t value) {
    uint32_t index = static_cast<uint32_t>(state);
    if (!IsKnownRenderState(index))
        return DeviceResult::InvalidCall;
    m_rs[index] = value;
    switch (state) {
    case RenderState::AlphaBlendEnable:
    case RenderState::SrcBlend:
    case RenderState::DestBlend:
    case RenderState::BlendOp:
    case RenderState::ColorWriteEnable:
        m_dirty |= Dirty::Blend;
        break;
    case RenderState::ZEnable:
    case RenderState::ZFunc:
    case RenderState::ZWriteEnable:
        m_dirty |= Dirty::Depth;
        break;
    case RenderState::StencilEnable:
    case RenderState::StencilFail:
    case RenderState::StencilZFail:
    case RenderState::StencilPass:
    case RenderState::StencilFunc:
    case RenderState::StencilRef:
    case RenderState::StencilMask:
    case RenderState::StencilWriteMask:
        m_dirty |= Dirty::Stencil;
        break;
    case RenderState::CullMode:
    case RenderState::FillMode:
        m_dirty |= Dirty::Raster;
        break;
    default:
        m_dirty |= Dirty::Fixed;
        break;
    }
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::SetSamplerState(uint32_t stage, SamplerState state, uint32_t value) {
    if (stage >= MaxStages)
        return DeviceResult::InvalidCall;
    GLuint sampler = m_samplerObjects[stage];
    auto address = [](uint32_t v) {
        return v == static_cast<uint32_t>(TextureAddress::Clamp) ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    };
    auto filter = [](uint32_t v) {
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

DeviceResult CGLDevice::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
    uint32_t index = static_cast<uint32_t>(state);
    if (stage >= m_stageStates.size() || index < 1 || index > 6)
        return DeviceResult::InvalidCall;
    m_stageStates[stage][index] = value;
    if (stage == 0)
        m_dirty |= Dirty::Fixed;
    return DeviceResult::Ok;
}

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

DeviceResult CGLDevice::SetTransform(TransformKind kind, const float matrix[16]) {
    Matrix *target = kind == TransformKind::View         ? &m_view
                     : kind == TransformKind::Projection ? &m_projection
                     : kind == TransformKind::World      ? &m_world
                                                         : nullptr;
    if (!target || !matrix)
        return DeviceResult::InvalidCall;
    std::copy(matrix, matrix + 16, target->begin());
    m_dirty |= Dirty::Fixed;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::SetViewport(const Viewport &viewport) {
    m_viewport = viewport;
    m_dirty |= Dirty::Viewport;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::GetViewport(Viewport &viewport) {
    viewport = m_viewport;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::SetLight(uint32_t index, const LightDesc &light) {
    if (index >= MaxLights)
        return DeviceResult::InvalidCall;
    m_lights[index] = light;
    m_dirty |= Dirty::Fixed;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::LightEnable(uint32_t index, bool enable) {
    if (index >= MaxLights)
        return DeviceResult::InvalidCall;
    m_lightOn[index] = enable;
    m_dirty |= Dirty::Fixed;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::SetMaterial(const MaterialDesc &material) {
    m_material = material;
    m_dirty |= Dirty::Fixed;
    return DeviceResult::Ok;
}

// Left to us: every texture has one level; asking for more (or a full chain with 0) gives one,
// since the engine samples without mipmaps.
DeviceResult CGLDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                      PixelFormat format, MemoryPool pool, HostTexture &texture) {
    texture = HostTexture::None;
    (void)levels;
    ColourFormatGL gl{};
    if (width == 0 || height == 0 || width > m_caps.maxTextureWidth || height > m_caps.maxTextureHeight ||
        !ColourFormat(format, gl))
        return DeviceResult::InvalidCall;
    bool renderTarget = (usage & ResourceUsage::RenderTarget) != 0;
    if (renderTarget && pool != MemoryPool::Default)
        return DeviceResult::InvalidCall;
    auto object = std::make_unique<TextureObject>();
    object->width = width;
    object->height = height;
    object->format = format;
    object->pool = pool;
    object->usage = usage;
    if (pool == MemoryPool::SystemMem) {
        object->system.assign(static_cast<size_t>(width) * height * PixelFormat_Bytes(format), 0);
    } else {
        m_gl.GenTextures(1, &object->name);
        m_gl.ActiveTexture(GL_TEXTURE0);
        m_gl.BindTexture(GL_TEXTURE_2D, object->name);
        m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        m_gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(gl.internal), static_cast<GLsizei>(width),
                        static_cast<GLsizei>(height), 0, gl.format, gl.type, nullptr);
        m_dirtyTextures |= 1;
        if (m_gl.GetError() != GL_NO_ERROR) {
            m_gl.DeleteTextures(1, &object->name);
            return DeviceResult::OutOfVideoMemory;
        }
    }
    texture = static_cast<HostTexture>(m_textures.Add(std::move(object)));
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::GetSurfaceLevel(HostTexture texture, uint32_t level, HostSurface &surface) {
    surface = HostSurface::None;
    uint32_t id = static_cast<uint32_t>(texture);
    TextureObject *object = m_textures.Find(id);
    if (!object || level != 0 || object->pool == MemoryPool::SystemMem)
        return DeviceResult::InvalidCall;
    if (object->levelSurface && m_surfaces.Find(object->levelSurface)) {
        AddRefSurface(object->levelSurface);
    } else {
        auto created = std::make_unique<SurfaceObject>();
        created->kind = SurfaceObject::Kind::TextureLevel;
        created->texture = id;
        created->width = object->width;
        created->height = object->height;
        created->format = object->format;
        AddRefTexture(id);
        object->levelSurface = m_surfaces.Add(std::move(created));
    }
    surface = static_cast<HostSurface>(object->levelSurface);
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::LockRect(HostTexture texture, uint32_t level, const DeviceRect *rect, uint32_t flags,
                                 LockedRect &locked) {
    locked = {0, nullptr};
    TextureObject *object = m_textures.Find(static_cast<uint32_t>(texture));
    DeviceRect r;
    if (!object || level != 0 || object->locked || !RectInside(rect, object->width, object->height, r))
        return DeviceResult::InvalidCall;
    uint32_t bytes = PixelFormat_Bytes(object->format);
    object->locked = true;
    object->lockRect = r;
    if (object->pool == MemoryPool::SystemMem) {
        locked.pitch = static_cast<int32_t>(object->width * bytes);
        locked.bits = object->system.data() + (static_cast<size_t>(r.top) * object->width + r.left) * bytes;
        return DeviceResult::Ok;
    }
    uint32_t w = static_cast<uint32_t>(r.right - r.left), h = static_cast<uint32_t>(r.bottom - r.top);
    object->staging.assign(static_cast<size_t>(w) * h * bytes, 0);
    if (!(flags & LockFlags::Discard)) {
        SurfaceObject level0;
        level0.kind = SurfaceObject::Kind::TextureLevel;
        level0.texture = static_cast<uint32_t>(texture);
        level0.format = object->format;
        ReadSurfaceRect(level0, r, object->staging.data());
    }
    locked.pitch = static_cast<int32_t>(w * bytes);
    locked.bits = object->staging.data();
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::UnlockRect(HostTexture texture, uint32_t level) {
    TextureObject *object = m_textures.Find(static_cast<uint32_t>(texture));
    if (!object || level != 0 || !object->locked)
        return DeviceResult::InvalidCall;
    object->locked = false;
    if (object->pool == MemoryPool::SystemMem)
        return DeviceResult::Ok;
    ColourFormatGL gl{};
    ColourFormat(object->format, gl);
    const DeviceRect &r = object->lockRect;
    m_gl.ActiveTexture(GL_TEXTURE0);
    m_gl.BindTexture(GL_TEXTURE_2D, object->name);
    m_gl.TexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, gl.format,
                       gl.type, object->staging.data());
    m_dirtyTextures |= 1;
    object->staging.clear();
    object->staging.shrink_to_fit();
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::AddDirtyRect(HostTexture texture, const DeviceRect *) {
    return m_textures.Find(static_cast<uint32_t>(texture)) ? DeviceResult::Ok : DeviceResult::InvalidCall;
}

// Copies a system-memory texture into a device texture of the same size and format.
DeviceResult CGLDevice::UpdateTexture(HostTexture source, HostTexture destination) {
    TextureObject *from = m_textures.Find(static_cast<uint32_t>(source));
    TextureObject *to = m_textures.Find(static_cast<uint32_t>(destination));
    if (!from || !to || from->pool != MemoryPool::SystemMem || to->pool == MemoryPool::SystemMem ||
        from->width != to->width || from->height != to->height || from->format != to->format)
        return DeviceResult::InvalidCall;
    ColourFormatGL gl{};
    ColourFormat(to->format, gl);
    m_gl.ActiveTexture(GL_TEXTURE0);
    m_gl.BindTexture(GL_TEXTURE_2D, to->name);
    m_gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(to->width),
                       static_cast<GLsizei>(to->height), gl.format, gl.type, from->system.data());
    m_dirtyTextures |= 1;
    return DeviceResult::Ok;
}

uint32_t CGLDevice::SetPriority(HostTexture texture, uint32_t priority) {
    TextureObject *object = m_textures.Find(static_cast<uint32_t>(texture));
    if (!object)
        return 0;
    uint32_t old = object->priority;
    object->priority = priority;
    return old;
}

DeviceResult CGLDevice::CreateRenderTarget(uint32_t width, uint32_t height, PixelFormat format,
                                           uint32_t samples, bool, HostSurface &surface) {
    ColourFormatGL gl{};
    surface = HostSurface::None;
    if (!ColourFormat(format, gl))
        return DeviceResult::InvalidCall;
    return CreateRenderbufferSurface(SurfaceObject::Kind::Colour, width, height, format, samples, surface);
}

DeviceResult CGLDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, PixelFormat format,
                                                  uint32_t samples, bool, HostSurface &surface) {
    surface = HostSurface::None;
    if (format != PixelFormat::D24S8 && format != PixelFormat::D16)
        return DeviceResult::InvalidCall;
    return CreateRenderbufferSurface(SurfaceObject::Kind::DepthStencil, width, height, format, samples,
                                     surface);
}

DeviceResult CGLDevice::CreateRenderbufferSurface(SurfaceObject::Kind kind, uint32_t width, uint32_t height,
                                                  PixelFormat format, uint32_t samples,
                                                  HostSurface &surface) {
    if (width == 0 || height == 0 || width > m_caps.maxTextureWidth || height > m_caps.maxTextureHeight ||
        samples > static_cast<uint32_t>(m_maxSamples))
        return DeviceResult::InvalidCall;
    auto object = std::make_unique<SurfaceObject>();
    object->kind = kind;
    object->width = width;
    object->height = height;
    object->format = format;
    object->samples = samples;
    AllocateRenderbuffer(*object);
    if (m_gl.GetError() != GL_NO_ERROR) {
        m_gl.DeleteRenderbuffers(1, &object->renderbuffer);
        return DeviceResult::OutOfVideoMemory;
    }
    surface = static_cast<HostSurface>(m_surfaces.Add(std::move(object)));
    return DeviceResult::Ok;
}

// Locking a colour surface reads its pixels back (top row first); what is written there goes
// back to the surface at the unlock.
DeviceResult CGLDevice::LockSurface(HostSurface surface, const DeviceRect *rect, uint32_t flags,
                                    LockedRect &locked) {
    locked = {0, nullptr};
    SurfaceObject *object = m_surfaces.Find(static_cast<uint32_t>(surface));
    DeviceRect r;
    if (!object || object->locked || object->kind == SurfaceObject::Kind::DepthStencil ||
        !RectInside(rect, object->width, object->height, r))
        return DeviceResult::InvalidCall;
    if (object->kind == SurfaceObject::Kind::TextureLevel) {
        DeviceResult result = LockRect(static_cast<HostTexture>(object->texture), 0, &r, flags, locked);
        object->locked = result == DeviceResult::Ok;
        return result;
    }
    uint32_t bytes = PixelFormat_Bytes(object->format);
    uint32_t w = static_cast<uint32_t>(r.right - r.left), h = static_cast<uint32_t>(r.bottom - r.top);
    object->staging.assign(static_cast<size_t>(w) * h * bytes, 0);
    if (!(flags & LockFlags::Discard))
        ReadSurfaceRect(*object, r, object->staging.data());
    object->locked = true;
    object->lockRect = r;
    locked.pitch = static_cast<int32_t>(w * bytes);
    locked.bits = object->staging.data();
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::UnlockSurface(HostSurface surface) {
    SurfaceObject *object = m_surfaces.Find(static_cast<uint32_t>(surface));
    if (!object || !object->locked)
        return DeviceResult::InvalidCall;
    object->locked = false;
    if (object->kind == SurfaceObject::Kind::TextureLevel)
        return UnlockRect(static_cast<HostTexture>(object->texture), 0);
    // Render targets are written by drawing; what a lock changed is put back with a blit from a
    // scratch texture.
    const DeviceRect &r = object->lockRect;
    ColourFormatGL gl{};
    ColourFormat(object->format, gl);
    GLuint scratch = 0;
    m_gl.GenTextures(1, &scratch);
    m_gl.ActiveTexture(GL_TEXTURE0);
    m_gl.BindTexture(GL_TEXTURE_2D, scratch);
    m_gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(gl.internal), r.right - r.left, r.bottom - r.top, 0,
                    gl.format, gl.type, object->staging.data());
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    m_gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scratch, 0);
    m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_blitFbo);
    Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, object);
    m_gl.BlitFramebuffer(0, 0, r.right - r.left, r.bottom - r.top, r.left, r.top, r.right, r.bottom,
                         GL_COLOR_BUFFER_BIT, GL_NEAREST);
    m_gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    m_gl.DeleteTextures(1, &scratch);
    object->staging.clear();
    object->staging.shrink_to_fit();
    m_dirty |= Dirty::Framebuffer;
    m_dirtyTextures |= 1;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::StretchRect(HostSurface source, const DeviceRect *sourceRect, HostSurface destination,
                                    const DeviceRect *destinationRect, TextureFilter filter) {
    SurfaceObject *from = m_surfaces.Find(static_cast<uint32_t>(source));
    SurfaceObject *to = m_surfaces.Find(static_cast<uint32_t>(destination));
    DeviceRect s, d;
    if (!from || !to || from->kind == SurfaceObject::Kind::DepthStencil ||
        to->kind == SurfaceObject::Kind::DepthStencil || to->samples != 0 ||
        !RectInside(sourceRect, from->width, from->height, s) ||
        !RectInside(destinationRect, to->width, to->height, d))
        return DeviceResult::InvalidCall;
    BindReadSurface(*from);
    m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_blitFbo);
    Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, to);
    m_gl.DrawBuffers(1, std::array<GLenum, 1>{GL_COLOR_ATTACHMENT0}.data());
    m_gl.BlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom,
                         GL_COLOR_BUFFER_BIT, filter == TextureFilter::Linear ? GL_LINEAR : GL_NEAREST);
    m_dirty |= Dirty::Framebuffer;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::GetRenderTarget(uint32_t index, HostSurface &surface) {
    surface = HostSurface::None;
    if (index >= m_caps.simultaneousRenderTargets)
        return DeviceResult::InvalidCall;
    if (!m_targets[index])
        return DeviceResult::NotAvailable;
    AddRefSurface(m_targets[index]);
    surface = static_cast<HostSurface>(m_targets[index]);
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::SetRenderTarget(uint32_t index, HostSurface surface) {
    uint32_t id = static_cast<uint32_t>(surface);
    SurfaceObject *object = id ? m_surfaces.Find(id) : nullptr;
    if (index >= m_caps.simultaneousRenderTargets ||
        (id && (!object || object->kind == SurfaceObject::Kind::DepthStencil)) || (index == 0 && !id))
        return DeviceResult::InvalidCall;
    if (id)
        AddRefSurface(id);
    uint32_t old = m_targets[index];
    m_targets[index] = id;
    ReleaseSurface(old);
    if (index == 0) // a new first target brings a viewport over all of it
        SetViewport({0, 0, object->width, object->height, 0.0f, 1.0f});
    m_dirty |= Dirty::Framebuffer;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::GetDepthStencilSurface(HostSurface &surface) {
    surface = static_cast<HostSurface>(m_depth);
    if (!m_depth)
        return DeviceResult::NotAvailable;
    AddRefSurface(m_depth);
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::SetDepthStencilSurface(HostSurface surface) {
    uint32_t id = static_cast<uint32_t>(surface);
    SurfaceObject *object = id ? m_surfaces.Find(id) : nullptr;
    if (id && (!object || object->kind != SurfaceObject::Kind::DepthStencil))
        return DeviceResult::InvalidCall;
    if (id)
        AddRefSurface(id);
    uint32_t old = m_depth;
    m_depth = id;
    ReleaseSurface(old);
    m_dirty |= Dirty::Framebuffer | Dirty::Depth;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::GetBackBuffer(HostSurface &surface) {
    AddRefSurface(m_backBuffer);
    surface = static_cast<HostSurface>(m_backBuffer);
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, MemoryPool,
                                           HostVertexBuffer &buffer) {
    buffer = HostVertexBuffer::None;
    if (bytes == 0)
        return DeviceResult::InvalidCall;
    auto object = std::make_unique<BufferObject>();
    object->bytes = bytes;
    object->usage = usage;
    object->fvf = fvf;
    m_gl.GenBuffers(1, &object->name);
    m_gl.BindBuffer(GL_ARRAY_BUFFER, object->name);
    m_gl.BufferData(GL_ARRAY_BUFFER, bytes, nullptr,
                    (usage & ResourceUsage::Dynamic) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    if (m_gl.GetError() != GL_NO_ERROR) {
        m_gl.DeleteBuffers(1, &object->name);
        return DeviceResult::OutOfVideoMemory;
    }
    buffer = static_cast<HostVertexBuffer>(m_buffers.Add(std::move(object)));
    return DeviceResult::Ok;
}

// A size of 0 locks from the offset to the end, as the platform does.
DeviceResult CGLDevice::LockVertexBuffer(HostVertexBuffer buffer, uint32_t offset, uint32_t bytes,
                                         uint32_t flags, void *&data) {
    data = nullptr;
    BufferObject *object = m_buffers.Find(static_cast<uint32_t>(buffer));
    if (!object || object->locked || offset >= object->bytes)
        return DeviceResult::InvalidCall;
    if (bytes == 0)
        bytes = object->bytes - offset;
    if (bytes > object->bytes - offset)
        return DeviceResult::InvalidCall;
    GLbitfield access = GL_MAP_WRITE_BIT;
    if (flags & LockFlags::Discard)
        access |= GL_MAP_INVALIDATE_BUFFER_BIT;
    else if (flags & LockFlags::NoOverwrite)
        access |= GL_MAP_UNSYNCHRONIZED_BIT;
    else
        access |= GL_MAP_READ_BIT;
    m_gl.BindBuffer(GL_ARRAY_BUFFER, object->name);
    data = m_gl.MapBufferRange(GL_ARRAY_BUFFER, offset, bytes, access);
    if (!data)
        return DeviceResult::InvalidCall;
    object->locked = true;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::UnlockVertexBuffer(HostVertexBuffer buffer) {
    BufferObject *object = m_buffers.Find(static_cast<uint32_t>(buffer));
    if (!object || !object->locked)
        return DeviceResult::InvalidCall;
    m_gl.BindBuffer(GL_ARRAY_BUFFER, object->name);
    m_gl.UnmapBuffer(GL_ARRAY_BUFFER);
    object->locked = false;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::CreateVertexDeclaration(const VertexElement *elements, HostVertexDecl &declaration) {
    declaration = HostVertexDecl::None;
    if (!elements)
        return DeviceResult::InvalidCall;
    auto object = std::make_unique<DeclObject>();
    for (uint32_t i = 0; elements[i].stream != 0xFF; i++) {
        const VertexElement &e = elements[i];
        if (i >= MaxDeclElements || e.stream != 0 || static_cast<uint8_t>(e.type) > 5)
            return DeviceResult::InvalidCall;
        object->elements.push_back(e);
    }
    declaration = static_cast<HostVertexDecl>(m_decls.Add(std::move(object)));
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::SetVertexDeclaration(HostVertexDecl declaration) {
    uint32_t id = static_cast<uint32_t>(declaration);
    DeclObject *object = id ? m_decls.Find(id) : nullptr;
    if (id && !object)
        return DeviceResult::InvalidCall;
    if (object)
        object->refs++;
    uint32_t old = m_decl;
    m_decl = id;
    Release(static_cast<HostVertexDecl>(old));
    m_useDecl = id != 0;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::SetFVF(uint32_t fvf) {
    m_fvf = fvf;
    if (fvf)
        m_useDecl = false;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::SetStreamSource(uint32_t stream, HostVertexBuffer buffer, uint32_t offset,
                                        uint32_t stride) {
    uint32_t id = static_cast<uint32_t>(buffer);
    BufferObject *object = id ? m_buffers.Find(id) : nullptr;
    if (stream != 0 || (id && !object))
        return DeviceResult::InvalidCall;
    if (object)
        object->refs++;
    uint32_t old = m_streamBuffer;
    m_streamBuffer = id;
    m_streamOffset = offset;
    m_streamStride = stride;
    Release(static_cast<HostVertexBuffer>(old));
    return DeviceResult::Ok;
}

// Points GL's vertex inputs at the buffer; false when the layout gives no position.
bool CGLDevice::SetupAttributes(uint32_t fvf, const DeclObject *decl, GLuint buffer, size_t baseOffset,
                                uint32_t stride) {
    std::array<AttributeFormat, MaxAttributes> inputs{};
    bool pretransformed = false;
    if (decl) {
        for (const VertexElement &e : decl->elements) {
            int location = VertexInput_Location(e.usage, e.usageIndex);
            if (location < 0 || inputs[static_cast<size_t>(location)].enabled)
                continue;
            AttributeFormat &input = inputs[static_cast<size_t>(location)];
            input.enabled = true;
            input.offset = e.offset;
            switch (e.type) {
            case DeclType::Color:
                input.size = GL_BGRA;
                input.type = GL_UNSIGNED_BYTE;
                input.normalised = GL_TRUE;
                break;
            case DeclType::UByte4:
                input.size = 4;
                input.type = GL_UNSIGNED_BYTE;
                break;
            default:
                input.size = static_cast<GLint>(e.type) + 1;
                input.type = GL_FLOAT;
                break;
            }
            if (e.usage == DeclUsage::PositionT)
                pretransformed = true;
        }
    } else {
        uint32_t offset = 0;
        if (fvf & VertexFVF::Xyz) {
            inputs[0] = {true, 3, GL_FLOAT, GL_FALSE, offset};
            offset += 12;
        } else if (fvf & VertexFVF::XyzRhw) {
            inputs[0] = {true, 4, GL_FLOAT, GL_FALSE, offset};
            offset += 16;
            pretransformed = true;
        }
        if (fvf & VertexFVF::Normal) {
            inputs[2] = {true, 3, GL_FLOAT, GL_FALSE, offset};
            offset += 12;
        }
        if (fvf & VertexFVF::Diffuse) {
            inputs[1] = {true, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, offset};
            offset += 4;
        }
        if (fvf & VertexFVF::Tex1)
            inputs[3] = {true, 2, GL_FLOAT, GL_FALSE, offset};
    }
    if (!inputs[0].enabled)
        return false;
    m_gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    uint32_t enabled = 0;
    for (uint32_t i = 0; i < MaxAttributes; i++) {
        const AttributeFormat &input = inputs[i];
        if (input.enabled) {
            enabled |= 1u << i;
            m_gl.VertexAttribPointer(i, input.size, input.type, input.normalised,
                                     static_cast<GLsizei>(stride),
                                     reinterpret_cast<const void *>(baseOffset + input.offset));
        }
    }
    for (uint32_t i = 0; i < MaxAttributes; i++) {
        uint32_t bit = 1u << i;
        if ((enabled & bit) && !(m_enabledAttributes & bit))
            m_gl.EnableVertexAttribArray(i);
        if (!(enabled & bit) && (m_enabledAttributes & bit)) {
            m_gl.DisableVertexAttribArray(i);
            // Missing inputs read as the platform's defaults: opaque white, no normal.
            if (i == 1 || i == 11)
                m_gl.VertexAttrib4f(i, 1, 1, 1, 1);
            else
                m_gl.VertexAttrib4f(i, 0, 0, 0, 1);
        }
    }
    if (m_enabledAttributes == 0 && !(enabled & 2))
        m_gl.VertexAttrib4f(1, 1, 1, 1, 1);
    m_enabledAttributes = enabled;
    bool vertexColour = inputs[1].enabled;
    if (vertexColour != m_vertexColour || pretransformed != m_pretransformed) {
        m_vertexColour = vertexColour;
        m_pretransformed = pretransformed;
        m_dirty |= Dirty::Fixed;
    }
    return true;
}

DeviceResult CGLDevice::DrawArrays(PrimitiveType type, uint32_t primitiveCount) {
    uint32_t count = PrimitiveType_VertexCount(type, primitiveCount);
    if (!m_targets[0])
        return DeviceResult::InvalidCall;
    ApplyState();
    m_gl.DrawArrays(PrimitiveGL(type), 0, static_cast<GLsizei>(count));
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    uint32_t count = PrimitiveType_VertexCount(type, primitiveCount);
    BufferObject *buffer = m_streamBuffer ? m_buffers.Find(m_streamBuffer) : nullptr;
    if (count == 0 || !buffer || buffer->locked || m_streamStride == 0)
        return DeviceResult::InvalidCall;
    size_t base = m_streamOffset + static_cast<size_t>(startVertex) * m_streamStride;
    if (base + static_cast<size_t>(count) * m_streamStride > buffer->bytes)
        return DeviceResult::InvalidCall;
    DeclObject *decl = m_useDecl ? m_decls.Find(m_decl) : nullptr;
    if (!SetupAttributes(m_useDecl ? 0 : m_fvf, decl, buffer->name, base, m_streamStride))
        return DeviceResult::InvalidCall;
    return DrawArrays(type, primitiveCount);
}

DeviceResult CGLDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void *vertices,
                                        uint32_t stride) {
    uint32_t count = PrimitiveType_VertexCount(type, primitiveCount);
    if (count == 0 || !vertices || stride == 0)
        return DeviceResult::InvalidCall;
    m_gl.BindBuffer(GL_ARRAY_BUFFER, m_upBuffer);
    m_gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * stride, vertices, GL_STREAM_DRAW);
    DeclObject *decl = m_useDecl ? m_decls.Find(m_decl) : nullptr;
    if (!SetupAttributes(m_useDecl ? 0 : m_fvf, decl, m_upBuffer, 0, stride))
        return DeviceResult::InvalidCall;
    // The platform forgets the stream source after a draw from user memory.
    SetStreamSource(0, HostVertexBuffer::None, 0, 0);
    return DrawArrays(type, primitiveCount);
}

DeviceResult CGLDevice::CreateProgram(const char *vertexText, const char *fragmentText,
                                      const std::vector<AttributeBinding> &attributes, ProgramBuild &build) {
    build = ProgramBuild();
    if (!vertexText || !fragmentText)
        return DeviceResult::InvalidCall;
    std::string texts[2] = {HostGL_WrapVertexText(vertexText), HostGL_WrapFragmentText(fragmentText)};
    bool fixed = vertexText == HostGL_FixedVertexText;
    if (fixed) {
        texts[0] = vertexText;
        texts[1] = fragmentText;
    }
    GLuint shaders[2] = {0, 0};
    GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    for (int i = 0; i < 2; i++) {
        shaders[i] = m_gl.CreateShader(kinds[i]);
        const char *source = texts[i].c_str();
        m_gl.ShaderSource(shaders[i], 1, &source, nullptr);
        m_gl.CompileShader(shaders[i]);
        GLint ok = 0, length = 0;
        m_gl.GetShaderiv(shaders[i], GL_COMPILE_STATUS, &ok);
        if (!ok) {
            m_gl.GetShaderiv(shaders[i], GL_INFO_LOG_LENGTH, &length);
            build.errorLog.assign(static_cast<size_t>(std::max(length, 1)), '\0');
            m_gl.GetShaderInfoLog(shaders[i], length, nullptr, build.errorLog.data());
            build.errorLog.resize(std::strlen(build.errorLog.c_str()));
            build.failingStage = i == 0 ? ShaderStage::Vertex : ShaderStage::Pixel;
            m_gl.DeleteShader(shaders[0]);
            if (shaders[1])
                m_gl.DeleteShader(shaders[1]);
            return DeviceResult::InvalidCall;
        }
    }
    GLuint name = m_gl.CreateProgram();
    m_gl.AttachShader(name, shaders[0]);
    m_gl.AttachShader(name, shaders[1]);
    for (const AttributeBinding &binding : attributes) {
        int location = VertexInput_Location(binding.usage, binding.usageIndex);
        if (location >= 0)
            m_gl.BindAttribLocation(name, static_cast<GLuint>(location), binding.name.c_str());
    }
    m_gl.LinkProgram(name);
    m_gl.DeleteShader(shaders[0]);
    m_gl.DeleteShader(shaders[1]);
    GLint ok = 0, length = 0;
    m_gl.GetProgramiv(name, GL_LINK_STATUS, &ok);
    if (!ok) {
        m_gl.GetProgramiv(name, GL_INFO_LOG_LENGTH, &length);
        build.errorLog.assign(static_cast<size_t>(std::max(length, 1)), '\0');
        m_gl.GetProgramInfoLog(name, length, nullptr, build.errorLog.data());
        build.errorLog.resize(std::strlen(build.errorLog.c_str()));
        build.failingStage = ShaderStage::Pixel;
        m_gl.DeleteProgram(name);
        return DeviceResult::InvalidCall;
    }

    auto object = std::make_unique<ProgramObject>();
    object->name = name;
    object->pixelShift = m_gl.GetUniformLocation(name, "hostdev_PixelShift");
    object->alphaFunc = m_gl.GetUniformLocation(name, "hostdev_AlphaFunc");
    object->alphaRef = m_gl.GetUniformLocation(name, "hostdev_AlphaRef");
    m_gl.UseProgram(name);
    m_boundProgram = name;
    GLint count = 0;
    m_gl.GetProgramiv(name, GL_ACTIVE_UNIFORMS, &count);
    uint32_t nextUnit = 0;
    for (GLint i = 0; i < count; i++) {
        char raw[256];
        GLsizei rawLength = 0;
        GLint size = 0;
        GLenum type = 0;
        m_gl.GetActiveUniform(name, static_cast<GLuint>(i), sizeof raw, &rawLength, &size, &type, raw);
        std::string uniform(raw, static_cast<size_t>(rawLength));
        UniformShape shape;
        if (uniform.rfind("hostdev_", 0) == 0 || uniform.rfind("gl_", 0) == 0 || !UniformShapeOf(type, shape))
            continue;
        GLint location = m_gl.GetUniformLocation(name, uniform.c_str());
        if (location < 0)
            continue; // a member of a block, which has no place in the table
        if (uniform.size() > 3 && uniform.compare(uniform.size() - 3, 3, "[0]") == 0)
            uniform.resize(uniform.size() - 3);
        UniformSlot slot;
        slot.location = location;
        slot.shape = shape;
        ShaderConstant &c = slot.constant;
        c.name = uniform;
        c.type = shape.type;
        c.rows = shape.rows;
        c.columns = shape.components;
        c.elements = static_cast<uint32_t>(size);
        c.bytes = shape.rows * shape.components * 4 * c.elements;
        if (shape.type == ConstantType::Sampler) {
            // Samplers read the texture stages in the order they are met.
            c.constantClass = ConstantClass::Object;
            c.registerIndex = nextUnit;
            c.registerCount = c.elements;
            std::vector<GLint> units(c.elements);
            for (uint32_t u = 0; u < c.elements; u++)
                units[u] = static_cast<GLint>(std::min(nextUnit + u, MaxStages - 1));
            m_gl.Uniform1iv(location, size, units.data());
            nextUnit += c.elements;
        } else {
            c.constantClass = shape.rows > 1         ? ConstantClass::MatrixRows
                              : shape.components > 1 ? ConstantClass::Vector
                                                     : ConstantClass::Scalar;
            c.registerIndex = static_cast<uint32_t>(location);
            c.registerCount = shape.rows * c.elements;
        }
        bool inVertex = false, inFragment = false;
        if (m_hasResourceQuery) {
            GLuint index = m_gl.GetProgramResourceIndex(name, GL_UNIFORM, raw);
            GLenum props[2] = {GL_REFERENCED_BY_VERTEX_SHADER, GL_REFERENCED_BY_FRAGMENT_SHADER};
            GLint values[2] = {0, 0};
            if (index != GL_INVALID_INDEX)
                m_gl.GetProgramResourceiv(name, GL_UNIFORM, index, 2, props, 2, nullptr, values);
            inVertex = values[0] != 0;
            inFragment = values[1] != 0;
        } else {
            inVertex = MentionsWord(vertexText, c.name);
            inFragment = MentionsWord(fragmentText, c.name);
        }
        if (!inVertex && !inFragment)
            inFragment = true;
        if (inVertex) {
            c.stage = ShaderStage::Vertex;
            object->uniforms.push_back(slot);
        }
        if (inFragment) {
            c.stage = ShaderStage::Pixel;
            object->uniforms.push_back(slot);
        }
    }
    // Vertex constants first, then pixel constants, each by register.
    std::stable_sort(object->uniforms.begin(), object->uniforms.end(),
                     [](const UniformSlot &a, const UniformSlot &b) {
                         if (a.constant.stage != b.constant.stage)
                             return a.constant.stage < b.constant.stage;
                         return a.location < b.location;
                     });
    for (const UniformSlot &slot : object->uniforms)
        build.constants.push_back(slot.constant);
    build.program = static_cast<HostProgram>(m_programs.Add(std::move(object)));
    m_dirty |= Dirty::Fixed;
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::SetProgram(HostProgram program) {
    uint32_t id = static_cast<uint32_t>(program);
    ProgramObject *object = id ? m_programs.Find(id) : nullptr;
    if (id && !object)
        return DeviceResult::InvalidCall;
    if (object)
        object->refs++;
    uint32_t old = m_program;
    m_program = id;
    Release(static_cast<HostProgram>(old));
    m_dirty |= Dirty::Fixed;
    return DeviceResult::Ok;
}

// Registers are four values each; they fill the uniform that starts at the register (or the
// elements of a vector array from the one it lands on).
DeviceResult CGLDevice::SetConstants(ShaderStage stage, uint32_t reg, const float *registers,
                                     uint32_t count) {
    ProgramObject *program = m_program ? m_programs.Find(m_program) : nullptr;
    if (!program || !registers)
        return DeviceResult::InvalidCall;
    const UniformSlot *slot = nullptr;
    uint32_t element = 0;
    for (const UniformSlot &s : program->uniforms) {
        if (s.constant.stage != stage || s.shape.type == ConstantType::Sampler)
            continue;
        if (s.constant.registerIndex == reg) {
            slot = &s;
            break;
        }
        if (s.shape.rows == 1 && reg > s.constant.registerIndex &&
            reg < s.constant.registerIndex + s.constant.registerCount && !slot) {
            slot = &s;
            element = reg - s.constant.registerIndex;
        }
    }
    if (!slot)
        return DeviceResult::Ok; // the platform ignores registers that no constant uses
    m_gl.UseProgram(program->name);
    m_boundProgram = program->name;
    const UniformShape &shape = slot->shape;
    uint32_t elements = std::min(count / shape.rows, slot->constant.elements - element);
    if (elements == 0)
        return DeviceResult::Ok;
    GLint location = slot->location + static_cast<GLint>(element);
    GLsizei n = static_cast<GLsizei>(elements);
    uint32_t values = shape.rows * shape.components;
    if (shape.type == ConstantType::Float) {
        std::vector<float> packed(static_cast<size_t>(elements) * values);
        for (uint32_t e = 0; e < elements; e++)
            for (uint32_t r = 0; r < shape.rows; r++)
                for (uint32_t c = 0; c < shape.components; c++)
                    packed[(e * shape.rows + r) * shape.components + c] =
                        registers[(e * shape.rows + r) * 4 + c];
        if (shape.rows == 4)
            m_gl.UniformMatrix4fv(location, n, GL_FALSE, packed.data());
        else if (shape.rows == 3)
            m_gl.UniformMatrix3fv(location, n, GL_FALSE, packed.data());
        else if (shape.rows == 2)
            m_gl.UniformMatrix2fv(location, n, GL_FALSE, packed.data());
        else if (shape.components == 1)
            m_gl.Uniform1fv(location, n, packed.data());
        else if (shape.components == 2)
            m_gl.Uniform2fv(location, n, packed.data());
        else if (shape.components == 3)
            m_gl.Uniform3fv(location, n, packed.data());
        else
            m_gl.Uniform4fv(location, n, packed.data());
    } else {
        std::vector<GLint> packed(static_cast<size_t>(elements) * values);
        for (uint32_t e = 0; e < elements; e++)
            for (uint32_t c = 0; c < shape.components; c++) {
                float v = registers[e * 4 + c];
                packed[e * shape.components + c] =
                    shape.type == ConstantType::Bool ? (v != 0.0f) : static_cast<GLint>(std::trunc(v));
            }
        if (shape.components == 1)
            m_gl.Uniform1iv(location, n, packed.data());
        else if (shape.components == 2)
            m_gl.Uniform2iv(location, n, packed.data());
        else if (shape.components == 3)
            m_gl.Uniform3iv(location, n, packed.data());
        else
            m_gl.Uniform4iv(location, n, packed.data());
    }
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::SetShaderConstantF(ShaderStage stage, uint32_t reg, const float *data,
                                           uint32_t count) {
    return SetConstants(stage, reg, data, count);
}

DeviceResult CGLDevice::SetShaderConstantI(ShaderStage stage, uint32_t reg, const int32_t *data,
                                           uint32_t count) {
    if (!data)
        return DeviceResult::InvalidCall;
    std::vector<float> registers(static_cast<size_t>(count) * 4);
    for (size_t i = 0; i < registers.size(); i++)
        registers[i] = static_cast<float>(data[i]);
    return SetConstants(stage, reg, registers.data(), count);
}

// One boolean per register.
DeviceResult CGLDevice::SetShaderConstantB(ShaderStage stage, uint32_t reg, const int32_t *data,
                                           uint32_t count) {
    if (!data)
        return DeviceResult::InvalidCall;
    std::vector<float> registers(static_cast<size_t>(count) * 4, 0.0f);
    for (uint32_t i = 0; i < count; i++)
        registers[i * 4] = data[i] ? 1.0f : 0.0f;
    return SetConstants(stage, reg, registers.data(), count);
}

void CGLDevice::AddRefTexture(uint32_t id) {
    if (TextureObject *object = m_textures.Find(id))
        object->refs++;
}

void CGLDevice::AddRefSurface(uint32_t id) {
    if (SurfaceObject *object = m_surfaces.Find(id))
        object->refs++;
}

void CGLDevice::ReleaseTexture(uint32_t id) {
    TextureObject *object = id ? m_textures.Find(id) : nullptr;
    if (!object || --object->refs > 0)
        return;
    std::unique_ptr<TextureObject> gone = m_textures.Take(id);
    if (gone->name) {
        m_gl.DeleteTextures(1, &gone->name);
        m_dirty |= Dirty::Framebuffer;
    }
}

void CGLDevice::ReleaseSurface(uint32_t id) {
    SurfaceObject *object = id ? m_surfaces.Find(id) : nullptr;
    if (!object || --object->refs > 0)
        return;
    std::unique_ptr<SurfaceObject> gone = m_surfaces.Take(id);
    if (gone->renderbuffer)
        m_gl.DeleteRenderbuffers(1, &gone->renderbuffer);
    if (gone->kind == SurfaceObject::Kind::TextureLevel) {
        if (TextureObject *texture = m_textures.Find(gone->texture))
            texture->levelSurface = 0;
        ReleaseTexture(gone->texture);
    }
    m_dirty |= Dirty::Framebuffer;
}

void CGLDevice::Release(HostVertexBuffer buffer) {
    uint32_t id = static_cast<uint32_t>(buffer);
    BufferObject *object = id ? m_buffers.Find(id) : nullptr;
    if (!object || --object->refs > 0)
        return;
    std::unique_ptr<BufferObject> gone = m_buffers.Take(id);
    if (gone->locked) {
        m_gl.BindBuffer(GL_ARRAY_BUFFER, gone->name);
        m_gl.UnmapBuffer(GL_ARRAY_BUFFER);
    }
    m_gl.DeleteBuffers(1, &gone->name);
}

void CGLDevice::Release(HostVertexDecl declaration) {
    uint32_t id = static_cast<uint32_t>(declaration);
    DeclObject *object = id ? m_decls.Find(id) : nullptr;
    if (object && --object->refs <= 0)
        m_decls.Take(id);
}

void CGLDevice::Release(HostProgram program) {
    uint32_t id = static_cast<uint32_t>(program);
    ProgramObject *object = id ? m_programs.Find(id) : nullptr;
    if (!object || --object->refs > 0)
        return;
    std::unique_ptr<ProgramObject> gone = m_programs.Take(id);
    if (m_boundProgram == gone->name)
        m_boundProgram = 0;
    m_gl.DeleteProgram(gone->name);
}

} // namespace

std::unique_ptr<IHostDevice> HostDevice_Create(CHostWindow &window, uint32_t adapter, uint32_t behaviour,
                                               const PresentParams &params, DeviceResult &result) {
    (void)adapter;
    (void)behaviour;
    auto device = std::make_unique<CGLDevice>(window);
    std::string error;
    result = device->Init(params, error);
    if (result != DeviceResult::Ok) {
        ErrorConsole.Output("device: %s\n", error.c_str());
        return nullptr;
    }
    return device;
}

bool HostDevice_CheckMultiSample(uint32_t samples) {
    return samples == 0 || (samples <= g_maxSamples && (samples & (samples - 1)) == 0);
}
