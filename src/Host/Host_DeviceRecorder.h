// A device that draws nothing and remembers every call: the test double of the graphics code.
#pragma once

#include "Host/Host_Device.h"

#include <map>
#include <string>
#include <vector>

// One call: its name and arguments as text, e.g. "SetRenderState(27, 1)" (enumerations and
// handles as numbers, floats as %g), and the bytes behind a pointer argument: the vertices a
// draw read, a matrix, constant registers, a declaration, light or material, the two texts of a
// program (joined by a zero byte).
struct RecordedCall {
    std::string name;
    std::string text;
    std::vector<uint8_t> data;
};

class CRecordingDevice final : public IHostDevice {
public:
    explicit CRecordingDevice(uint32_t backBufferWidth = 640, uint32_t backBufferHeight = 480);
    ~CRecordingDevice() override;

    const std::vector<RecordedCall> &Calls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }
    std::vector<std::string> Texts(const std::string &name) const; // texts of the calls of that name
    size_t Count(const std::string &name) const;
    std::string Log() const; // every text, one a line, for failure messages

    // The next call of that name answers result (and makes nothing).
    void FailNext(const std::string &name, DeviceResult result) { m_failures[name].push_back(result); }
    // What the next CreateProgram hands back: its constant table, or a compile error.
    void SetNextProgram(std::vector<ShaderConstant> constants) { m_nextConstants = std::move(constants); }
    void FailNextProgram(std::string errorLog, ShaderStage stage);
    void SetCaps(const DeviceCaps &caps) { m_caps = caps; }

    // State kept so that getters and tests can look.
    uint32_t RenderStateValue(RenderState state) const { return m_rs[static_cast<uint32_t>(state)]; }
    HostTexture TextureAt(uint32_t stage) const {
        return HostTexture{stage < 16 ? m_stageTextures[stage] : 0};
    }
    HostSurface RenderTargetAt(uint32_t index) const { return HostSurface{index < 4 ? m_targets[index] : 0}; }
    HostProgram CurrentProgram() const { return HostProgram{m_program}; }
    // The memory behind a surface or texture (ARGB words for 32-bit formats), which a lock
    // hands out: tests put the pixels that a read-back should find there.
    std::vector<uint8_t> *SurfaceMemory(HostSurface surface);
    std::vector<uint8_t> *TextureMemory(HostTexture texture);
    int LiveObjects() const; // objects not yet freed, besides the back buffer and its depth

    void GetCaps(DeviceCaps &caps) override;
    DeviceResult TestCooperativeLevel() override;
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
    void PreLoad(HostTexture texture) override;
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
    void Release(HostTexture texture) override;
    void Release(HostSurface surface) override;
    void Release(HostVertexBuffer buffer) override;
    void Release(HostVertexDecl declaration) override;
    void Release(HostProgram program) override;

private:
    struct Object {
        enum class Kind { Texture, Surface, Buffer, Decl, Program };
        explicit Object(Kind k) : kind(k) {}
        Kind kind;
        int refs = 1;
        uint32_t width = 0, height = 0, bytesPerPixel = 4;
        uint32_t owner = 0; // a texture's level surface: its texture
        uint32_t levelSurface = 0;
        uint32_t priority = 0;
        bool locked = false;
        std::vector<uint8_t> memory;
    };

    template <typename... Args> void Record(const char *name, std::vector<uint8_t> data, Args... args);
    DeviceResult Answer(const char *name);
    uint32_t Add(Object object);
    Object *Find(uint32_t id, Object::Kind kind);
    void AddRef(uint32_t id);
    void Drop(uint32_t id);
    void Hold(uint32_t &slot, uint32_t id); // the device's own reference in a binding

    std::vector<RecordedCall> m_calls;
    std::map<std::string, std::vector<DeviceResult>> m_failures;
    std::map<uint32_t, Object> m_objects;
    uint32_t m_nextId = 0;
    DeviceCaps m_caps;
    std::vector<ShaderConstant> m_nextConstants;
    std::string m_nextProgramError;
    ShaderStage m_nextProgramStage = ShaderStage::Vertex;

    uint32_t m_rs[RenderStateLimit] = {};
    uint32_t m_stageTextures[16] = {};
    uint32_t m_targets[4] = {};
    uint32_t m_program = 0;
    uint32_t m_backBuffer = 0, m_depth = 0, m_autoDepth = 0;
    uint32_t m_stream = 0, m_streamOffset = 0, m_streamStride = 0, m_decl = 0;
    Viewport m_viewport{};
};
