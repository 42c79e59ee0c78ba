// The OpenGL device's private parts, shared by its part files: the object records, the
// conversions between the platform's codes and GL's, and the device class itself.
//   Host_DeviceGL.cpp            creation, reset, scenes and presenting
//   Host_DeviceGL_States.cpp     render, sampler and stage states, transforms, lights
//   Host_DeviceGL_Resources.cpp  textures, surfaces, vertex buffers and declarations
//   Host_DeviceGL_Draw.cpp       clearing, vertex inputs and draw calls
//   Host_DeviceGL_Programs.cpp   the fixed-function and shader programs and their constants
#pragma once

#include "Host/Host_Device.h"
#include "Host/Host_DeviceGL_Shaders.h"
#include "Host/Host_GL.h"
#include "Host/Host_Window.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace HostGL {

constexpr uint32_t MaxStages = 16;
constexpr uint32_t MaxTargets = 4;
constexpr uint32_t MaxLights = 8;
constexpr uint32_t MaxAttributes = 16;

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
    bool locked = false, lockedToRead = false;
    DeviceRect lockRect{};
    std::vector<uint8_t> staging;
    uint32_t levelSurface = 0; // the surface handed out for level 0, while it lives
    // What the texture holds when that is known without asking GL: untouched (all zero), or the
    // managed pool's system copy, kept as the platform keeps one. Targets are never known.
    bool untouched = true;
    std::vector<uint8_t> mirror;
};

struct SurfaceObject {
    enum class Kind { TextureLevel, Colour, DepthStencil };
    int refs = 1;
    Kind kind = Kind::Colour;
    uint32_t texture = 0; // TextureLevel: its texture, on which it holds a reference
    GLuint renderbuffer = 0;
    // A depth-stencil surface gets its storage from the first draw that tests depth or stencil,
    // or the first clear that the kept one cannot stand for: a surface's depth is rarely used, and
    // it is as large as its first clear that uses it. A clear of depth and stencil before then is
    // kept (its rectangle and values) and done when it is made.
    bool deferred = false;
    bool pendingClear = false;
    float clearDepth = 1.0f;
    uint32_t clearStencil = 0;
    uint32_t clearLeft = 0, clearTop = 0, clearRight = 0, clearBottom = 0;
    uint32_t width = 0, height = 0;
    PixelFormat format = PixelFormat::Unknown;
    uint32_t samples = 0;
    bool locked = false, lockedToRead = false;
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

// Where a constant register lands: the uniform slot, and the element of a vector array.
struct RegisterTarget {
    int32_t slot = -1;
    uint32_t element = 0;
};

struct ProgramObject {
    int refs = 1;
    GLuint name = 0;
    std::vector<UniformSlot> uniforms;
    std::array<std::vector<RegisterTarget>, 2> registers; // by stage, indexed by register
    GLint pixelShift = -1, alphaFunc = -1, alphaRef = -1;
};

// Uniform locations of the fixed-function program.
struct FixedUniforms {
    GLint worldView, projection, normalMatrix, pretransformed, viewport, lighting, normalizeNormals,
        vertexColour, globalAmbient, materialDiffuse, materialAmbient, materialEmissive, lightType,
        lightDiffuse, lightAmbient, lightPosition, lightToward, lightRangeAtten, vertexFog, rangeFog,
        fogParams, texture, hasTexture, colourCombine, alphaCombine, fogOn, tableFog, wFog, fogColour;
};

struct AttributeFormat {
    bool enabled = false;
    GLint size = 0;
    GLenum type = 0;
    GLboolean normalised = GL_FALSE;
    uint32_t offset = 0;
};

// A vertex layout bound to a buffer: one vertex-array object, made the first time a
// declaration (or flexible format) is drawn from that buffer at that stride and offset.
struct VertexLayoutKey {
    uint32_t layout; // a declaration's id, or a flexible format with the top bit set
    GLuint buffer;
    uint32_t stride, offset;
    bool operator==(const VertexLayoutKey &) const = default;
};
struct VertexLayoutHash {
    size_t operator()(const VertexLayoutKey &k) const {
        uint64_t a = (uint64_t{k.layout} << 32) | k.buffer, b = (uint64_t{k.stride} << 32) | k.offset;
        return std::hash<uint64_t>()(a * 0x9E3779B97F4A7C15ull ^ b);
    }
};
struct VertexLayout {
    GLuint vao = 0;
    bool vertexColour = false, pretransformed = false;
};

using Matrix = std::array<float, 16>;

constexpr Matrix Identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

inline Matrix Multiply(const Matrix &a, const Matrix &b) {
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
std::array<float, 9> NormalMatrix(const Matrix &m);

inline float FloatBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

inline uint32_t Bits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

inline ColourValue Argb(uint32_t argb) {
    return {((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f, (argb & 255) / 255.0f,
            (argb >> 24) / 255.0f};
}

// Host_DeviceGL_States.cpp
GLenum CompareGL(uint32_t func);
GLenum StencilOpGL(uint32_t op);
GLenum BlendGL(uint32_t factor);
GLenum BlendOpGL(uint32_t op);
void DefaultRenderStates(std::array<uint32_t, RenderStateLimit> &rs, bool autoDepth);
bool IsKnownRenderState(uint32_t state);

// Host_DeviceGL_Draw.cpp
GLenum PrimitiveGL(PrimitiveType type);

// Host_DeviceGL_Resources.cpp
// Colour formats as GL stores and transfers them: the platform's A8R8G8B8 is B, G, R, A bytes.
struct ColourFormatGL {
    GLenum internal, format, type;
};
bool ColourFormat(PixelFormat format, ColourFormatGL &out);

// The software rasterizer zero-fills a new texture's storage as it makes it: on fresh memory, one
// page fault every 4 KiB, a third of the game's start-up faults for its page and surfaces. Before
// a texture of `bytes` is made, a heap block of that size is faulted in (Memory_FaultIn) and
// freed, so the driver's block, of the same size, is placed in memory already there (glibc gives
// the block just freed); placed elsewhere, it is free memory kept for later blocks.
void PrepareTextureStorage(size_t bytes);

// Host_DeviceGL_Programs.cpp
bool UniformShapeOf(GLenum type, UniformShape &shape);
bool MentionsWord(const std::string &text, const std::string &word);

namespace Dirty {
constexpr uint32_t Framebuffer = 1 << 0;
constexpr uint32_t Viewport = 1 << 1;
constexpr uint32_t Blend = 1 << 2;
constexpr uint32_t Depth = 1 << 3;
constexpr uint32_t Stencil = 1 << 4;
constexpr uint32_t Raster = 1 << 5;
// The fixed-function program's uniforms, in groups that are re-sent alone.
constexpr uint32_t FixedMatrices = 1 << 6; // world × view, projection, normal matrix
constexpr uint32_t FixedLights = 1 << 7;   // lights, material, ambient, lighting switches
constexpr uint32_t FixedFog = 1 << 8;
constexpr uint32_t FixedAlpha = 1 << 9; // alpha test and the pixel shift (shader programs too)
constexpr uint32_t FixedMisc = 1 << 10; // vertex inputs, viewport, texture, shading, combiners
constexpr uint32_t Fixed = FixedMatrices | FixedLights | FixedFog | FixedAlpha | FixedMisc;
constexpr uint32_t All = 0x7FF;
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
    DeviceResult WriteTexture(HostTexture texture, const void *pixels, uint32_t pitch, uint32_t width,
                              uint32_t height) override;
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
    void HintWhiteVertices() override { m_whiteVertices = true; }
    bool DrawOverwritesTarget(PrimitiveType type, uint32_t primitiveCount, const void *vertices,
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
    void MakeDepthStorage();
    bool DeferClear(uint32_t flags, float z, uint32_t stencil);
    DeviceResult CreateRenderbufferSurface(SurfaceObject::Kind kind, uint32_t width, uint32_t height,
                                           PixelFormat format, uint32_t samples, HostSurface &surface);
    void Attach(GLenum target, GLenum attachment, SurfaceObject *surface);
    void AttachDepth(GLenum target, SurfaceObject *surface);
    void BindReadSurface(SurfaceObject &surface);
    bool ReadSurfaceRect(SurfaceObject &surface, const DeviceRect &rect, void *out);
    void ApplyState();
    void ApplyFixedUniforms(uint32_t groups);
    struct FixedVariant;
    FixedVariant *FixedProgram(uint32_t features, std::string *error);
    uint32_t FixedFeatures();
    void ApplyProgramUniforms(ProgramObject &program);
    bool BindLayout(GLuint buffer, uint32_t baseOffset, uint32_t stride);
    bool MakeLayout(const DeclObject *decl, uint32_t fvf, GLuint buffer, uint32_t baseOffset, uint32_t stride,
                    struct VertexLayout &layout);
    void ForgetLayouts(uint32_t layoutKey, GLuint buffer);
    DeviceResult DrawArrays(PrimitiveType type, uint32_t firstVertex, uint32_t primitiveCount);
    bool WhiteVertices(const void *vertices, uint32_t count, uint32_t stride) const;
    bool CopyInsteadOfQuad(PrimitiveType type, uint32_t count, const void *vertices, uint32_t stride);
    bool StatesOverwrite(const SurfaceObject &target) const;
    struct QuadCorner {
        double x, y;
        uint32_t colour;
        float uv[2];
    };
    bool ScreenQuad(PrimitiveType type, uint32_t count, const void *vertices, uint32_t stride,
                    QuadCorner (&corners)[4]) const;
    DeviceResult SetConstants(ShaderStage stage, uint32_t reg, const float *registers, uint32_t count);
    // A texture drawn or copied into by GL: from now on only a read-back tells its contents.
    void ForgetContents(const SurfaceObject &surface) {
        if (surface.kind != SurfaceObject::Kind::TextureLevel)
            return;
        if (TextureObject *texture = m_textures.Find(surface.texture)) {
            texture->untouched = false;
            texture->mirror.clear();
            texture->mirror.shrink_to_fit();
        }
    }
    bool ContentsKnown(const TextureObject &texture) const {
        return !(texture.usage & ResourceUsage::RenderTarget) &&
               (texture.untouched || !texture.mirror.empty());
    }
    bool RectInside(const DeviceRect *rect, uint32_t width, uint32_t height, DeviceRect &out);
    uint32_t Rs(RenderState s) const { return m_rs[static_cast<uint32_t>(s)]; }

    CHostWindow &m_window;
    void *m_context = nullptr;
    HostGLTable m_gl;
    bool m_hasResourceQuery = false;
    bool m_windowShown = true;     // false on the offscreen driver, whose window nobody sees
    bool m_copyPlainQuads = false; // CopyInsteadOfQuad: only where the renderer draws on this thread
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
    GLuint m_upBuffer = 0;
    uint32_t m_upCapacity = 0, m_upPosition = 0; // the streaming buffer of draws from user memory
    std::unordered_map<VertexLayoutKey, VertexLayout, VertexLayoutHash> m_layouts;
    VertexLayoutKey m_boundLayout{0, 0, 0, 0};
    GLuint m_boundVao = 0;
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
    bool m_whiteVertices = false; // for the draw under way: every vertex colour is opaque white
    // Reused by the constant setters, which then allocate only when a larger set first arrives.
    std::vector<float> m_constantRegisters, m_constantFloats;
    std::vector<GLint> m_constantInts;
    GLuint m_boundProgram = 0;
};

} // namespace HostGL
