// The graphics device: the Direct3D-9-shaped interface that the graphics code draws through.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class CHostWindow;

// Result codes keep the platform's numbers: the engine logs them and acts on the two lost states.
enum class DeviceResult : uint32_t {
    Ok = 0,
    OutOfVideoMemory = 0x8876017C,
    DeviceLost = 0x88760868,
    DeviceNotReset = 0x88760869,
    NotAvailable = 0x8876086A,
    InvalidCall = 0x8876086C,
};

// Opaque handles of device objects; None is the null object. A handle is never reused, so a
// released one is refused instead of reaching another object.
enum class HostTexture : uint32_t { None };
enum class HostSurface : uint32_t { None };
enum class HostVertexBuffer : uint32_t { None };
enum class HostVertexDecl : uint32_t { None };
enum class HostProgram : uint32_t { None };

// Pixel formats by their platform numbers (texture format ids pass numbers through).
enum class PixelFormat : uint32_t { Unknown = 0, A8R8G8B8 = 21, A4R4G4B4 = 26, D24S8 = 75, D16 = 80 };

enum class MemoryPool : uint32_t { Default = 0, Managed = 1, SystemMem = 2 };

namespace ResourceUsage {
constexpr uint32_t RenderTarget = 0x1;
constexpr uint32_t WriteOnly = 0x8;
constexpr uint32_t Dynamic = 0x200;
} // namespace ResourceUsage

namespace LockFlags {
constexpr uint32_t NoOverwrite = 0x1000; // append to a buffer the device may still be reading
constexpr uint32_t Discard = 0x2000;     // old contents are not needed
constexpr uint32_t ReadOnly = 0x10;      // nothing is written: the unlock has nothing to put back
} // namespace LockFlags

namespace ClearFlags {
constexpr uint32_t Target = 1;
constexpr uint32_t ZBuffer = 2;
constexpr uint32_t Stencil = 4;
} // namespace ClearFlags

// Flexible vertex format bits: the fixed layouts the batcher builds from them.
namespace VertexFVF {
constexpr uint32_t Xyz = 0x2;
constexpr uint32_t XyzRhw = 0x4; // already in target pixels
constexpr uint32_t Normal = 0x10;
constexpr uint32_t Diffuse = 0x40;
constexpr uint32_t Tex1 = 0x100;
} // namespace VertexFVF

enum class PrimitiveType : uint32_t {
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};

// Render states by platform number: the engine sends some of them as raw numbers.
enum class RenderState : uint32_t {
    ZEnable = 7,
    FillMode = 8,
    ShadeMode = 9,
    ZWriteEnable = 14,
    AlphaTestEnable = 15,
    LastPixel = 16,
    SrcBlend = 19,
    DestBlend = 20,
    CullMode = 22,
    ZFunc = 23,
    AlphaRef = 24,
    AlphaFunc = 25,
    DitherEnable = 26,
    AlphaBlendEnable = 27,
    FogEnable = 28,
    SpecularEnable = 29,
    FogColor = 34,
    FogTableMode = 35,
    FogStart = 36, // float bits
    FogEnd = 37,   // float bits
    RangeFogEnable = 48,
    StencilEnable = 52,
    StencilFail = 53,
    StencilZFail = 54,
    StencilPass = 55,
    StencilFunc = 56,
    StencilRef = 57,
    StencilMask = 58,
    StencilWriteMask = 59,
    Lighting = 137,
    Ambient = 139,
    FogVertexMode = 140,
    NormalizeNormals = 143,
    ColorWriteEnable = 168,
    BlendOp = 171,
};
constexpr uint32_t RenderStateLimit = 211; // every render-state number is below this

// Values of the render states above.
enum class FillMode : uint32_t { Point = 1, Wireframe = 2, Solid = 3 };
enum class ShadeMode : uint32_t { Flat = 1, Gouraud = 2 };
enum class CullMode : uint32_t { None = 1, Clockwise = 2, CounterClockwise = 3 };
enum class FogMode : uint32_t { None = 0, Exp = 1, Exp2 = 2, Linear = 3 };
enum class CompareFunc : uint32_t {
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};
enum class StencilOp : uint32_t {
    Keep = 1,
    Zero = 2,
    Replace = 3,
    IncrementClamp = 4,
    DecrementClamp = 5,
    Invert = 6,
    IncrementWrap = 7,
    DecrementWrap = 8,
};
enum class BlendFactor : uint32_t {
    Zero = 1,
    One = 2,
    SrcColor = 3,
    InvSrcColor = 4,
    SrcAlpha = 5,
    InvSrcAlpha = 6,
    DestAlpha = 7,
    InvDestAlpha = 8,
    DestColor = 9,
    InvDestColor = 10,
    SrcAlphaSat = 11,
    BothSrcAlpha = 12,    // source alpha, and inverse source alpha for the destination
    BothInvSrcAlpha = 13, // inverse source alpha, and source alpha for the destination
    BlendFactor = 14,
    InvBlendFactor = 15,
    SrcColor2 = 16,
    InvSrcColor2 = 17,
};
enum class BlendOp : uint32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };

// Sampler states, per stage.
enum class SamplerState : uint32_t { AddressU = 1, AddressV = 2, MagFilter = 5, MinFilter = 6 };
enum class TextureAddress : uint32_t { Wrap = 1, Clamp = 3 };
enum class TextureFilter : uint32_t { None = 0, Point = 1, Linear = 2 };

// The texture combiner of stage 0.
enum class TextureStageState : uint32_t {
    ColorOp = 1,
    ColorArg1 = 2,
    ColorArg2 = 3,
    AlphaOp = 4,
    AlphaArg1 = 5,
    AlphaArg2 = 6,
};
enum class TextureOp : uint32_t { Disable = 1, SelectArg1 = 2, SelectArg2 = 3, Modulate = 4 };
enum class TextureArg : uint32_t { Diffuse = 0, Current = 1, Texture = 2 };

enum class TransformKind : uint32_t { View = 2, Projection = 3, World = 256 };

// Vertex declarations: one 8-byte element per vertex input, ended by DeclEnd().
enum class DeclType : uint8_t {
    Float1 = 0,
    Float2 = 1,
    Float3 = 2,
    Float4 = 3,
    Color = 4,
    UByte4 = 5,
    Unused = 17
};
enum class DeclUsage : uint8_t {
    Position = 0,
    BlendWeight = 1,
    Normal = 3,
    TexCoord = 5,
    Tangent = 6,
    Binormal = 7,
    TessFactor = 8,
    PositionT = 9,
    Color = 10,
    Fog = 11,
    Depth = 12,
    Sample = 13,
};
struct VertexElement {
    uint16_t stream;
    uint16_t offset;
    DeclType type;
    uint8_t method;
    DeclUsage usage;
    uint8_t usageIndex;
};
static_assert(sizeof(VertexElement) == 8);
constexpr VertexElement DeclEnd() {
    return {0xFF, 0, DeclType::Unused, 0, DeclUsage::Position, 0};
}
constexpr uint32_t MaxDeclElements = 64;

// Where a declared vertex input arrives in a program: layout locations 0 to 15. Position 0,
// colour 1, normal 2, texture coordinates 0 to 7 at 3 to 10, colour 1 at 11, blend weight 12,
// tangent 13, binormal 14, and fog, depth, tessellation factor or sample at 15. Inputs without a
// place (-1) are not fed.
int VertexInput_Location(DeclUsage usage, uint32_t usageIndex);

struct DeviceRect {
    int32_t left, top, right, bottom;
};

struct LockedRect {
    int32_t pitch; // bytes from one row to the next; rows run top to bottom
    void *bits;
};

struct Viewport {
    uint32_t x, y, width, height;
    float minZ, maxZ;
};

struct ColourValue {
    float r, g, b, a;
};

enum class LightType : uint32_t { Point = 1, Directional = 3 };

struct LightDesc {
    LightType type;
    ColourValue diffuse;
    ColourValue ambient;
    float position[3];
    float direction[3];
    float range;
    float attenuation0, attenuation1, attenuation2;
};

struct MaterialDesc {
    ColourValue diffuse, ambient, specular, emissive;
    float power;
};

enum class SwapEffect : uint32_t { Discard = 1, Copy = 3 };
constexpr uint32_t PresentIntervalDefault = 0;            // wait for vertical blank
constexpr uint32_t PresentIntervalImmediate = 0x80000000; // never wait

struct PresentParams {
    uint32_t backBufferWidth = 0, backBufferHeight = 0;
    PixelFormat backBufferFormat = PixelFormat::A8R8G8B8;
    uint32_t backBufferCount = 1;
    uint32_t multiSampleCount = 0; // 0 or 2, 4, 8, 16
    SwapEffect swapEffect = SwapEffect::Copy;
    bool windowed = true;
    bool autoDepthStencil = true;
    PixelFormat autoDepthStencilFormat = PixelFormat::D24S8;
    uint32_t presentInterval = PresentIntervalDefault;
};

namespace RasterCaps {
constexpr uint32_t FogVertex = 0x80;
constexpr uint32_t FogTable = 0x100;
} // namespace RasterCaps

struct DeviceCaps {
    uint32_t simultaneousRenderTargets;
    uint32_t rasterCaps;
    uint32_t vertexShaderVersion; // major << 8 | minor
    uint32_t pixelShaderVersion;
    uint32_t maxTextureWidth, maxTextureHeight;
};

// Programs: a vertex and a fragment text compiled together, and their constant table.
enum class ShaderStage : uint8_t { Vertex = 0, Pixel = 1 };
enum class ConstantClass : uint8_t { Scalar, Vector, MatrixRows, Object };
enum class ConstantType : uint8_t { Bool, Int, Float, Sampler };

// One uniform of a linked program. The register index is the uniform's location, or for a
// sampler the texture stage it reads; a register is four values, a matrix takes one per row.
struct ShaderConstant {
    std::string name; // arrays without their "[0]"
    ShaderStage stage;
    uint32_t registerIndex;
    uint32_t registerCount;
    ConstantClass constantClass;
    ConstantType type;
    uint32_t rows, columns, elements, bytes;
};

// Binds a named vertex input of a program to a declared usage (see VertexInput_Location).
struct AttributeBinding {
    std::string name;
    DeclUsage usage;
    uint32_t usageIndex;
};

struct ProgramBuild {
    HostProgram program = HostProgram::None;
    std::vector<ShaderConstant> constants;
    std::string errorLog; // the compiler's or linker's text on failure
    ShaderStage failingStage = ShaderStage::Vertex;
};

// The device. Everything runs on the thread that made it. Objects are reference counted:
// Create and Get calls hand out a reference that the caller releases; the device keeps its own
// reference to what is bound.
class IHostDevice {
public:
    virtual ~IHostDevice() = default;

    virtual void GetCaps(DeviceCaps &caps) = 0;
    virtual DeviceResult TestCooperativeLevel() = 0;
    virtual DeviceResult Reset(const PresentParams &params) = 0;
    virtual DeviceResult BeginScene() = 0;
    virtual DeviceResult EndScene() = 0;
    virtual DeviceResult Present() = 0;
    virtual DeviceResult Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) = 0;

    virtual DeviceResult SetRenderState(RenderState state, uint32_t value) = 0;
    virtual DeviceResult SetSamplerState(uint32_t stage, SamplerState state, uint32_t value) = 0;
    virtual DeviceResult SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) = 0;
    virtual DeviceResult SetTexture(uint32_t stage, HostTexture texture) = 0;
    virtual DeviceResult SetTransform(TransformKind kind, const float matrix[16]) = 0; // row-major
    virtual DeviceResult SetViewport(const Viewport &viewport) = 0;
    virtual DeviceResult GetViewport(Viewport &viewport) = 0;
    virtual DeviceResult SetLight(uint32_t index, const LightDesc &light) = 0;
    virtual DeviceResult LightEnable(uint32_t index, bool enable) = 0;
    virtual DeviceResult SetMaterial(const MaterialDesc &material) = 0;

    // Textures and surfaces.
    virtual DeviceResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                       PixelFormat format, MemoryPool pool, HostTexture &texture) = 0;
    virtual DeviceResult GetSurfaceLevel(HostTexture texture, uint32_t level, HostSurface &surface) = 0;
    virtual DeviceResult LockRect(HostTexture texture, uint32_t level, const DeviceRect *rect, uint32_t flags,
                                  LockedRect &locked) = 0;
    virtual DeviceResult UnlockRect(HostTexture texture, uint32_t level) = 0;
    virtual DeviceResult AddDirtyRect(HostTexture texture, const DeviceRect *rect) = 0;
    virtual DeviceResult UpdateTexture(HostTexture source, HostTexture destination) = 0;
    // Fills level 0 of a texture whole from rows `pitch` bytes apart: what a discarding lock, a
    // copy and the unlock do, without the copy where the device can take the rows as they are.
    virtual DeviceResult WriteTexture(HostTexture texture, const void *pixels, uint32_t pitch,
                                      [[maybe_unused]] uint32_t width, uint32_t height) {
        LockedRect locked{};
        if (DeviceResult r = LockRect(texture, 0, nullptr, LockFlags::Discard, locked); r != DeviceResult::Ok)
            return r;
        for (uint32_t y = 0; y < height && locked.bits; y++)
            std::memcpy(static_cast<uint8_t *>(locked.bits) + static_cast<size_t>(y) * uint32_t(locked.pitch),
                        static_cast<const uint8_t *>(pixels) + static_cast<size_t>(y) * pitch,
                        std::min<size_t>(pitch, uint32_t(locked.pitch)));
        return UnlockRect(texture, 0);
    }
    virtual void PreLoad(HostTexture texture) = 0;
    virtual uint32_t SetPriority(HostTexture texture, uint32_t priority) = 0; // the previous priority
    virtual DeviceResult CreateRenderTarget(uint32_t width, uint32_t height, PixelFormat format,
                                            uint32_t multiSampleCount, bool lockable,
                                            HostSurface &surface) = 0;
    virtual DeviceResult CreateDepthStencilSurface(uint32_t width, uint32_t height, PixelFormat format,
                                                   uint32_t multiSampleCount, bool discard,
                                                   HostSurface &surface) = 0;
    virtual DeviceResult LockSurface(HostSurface surface, const DeviceRect *rect, uint32_t flags,
                                     LockedRect &locked) = 0;
    virtual DeviceResult UnlockSurface(HostSurface surface) = 0;
    virtual DeviceResult StretchRect(HostSurface source, const DeviceRect *sourceRect,
                                     HostSurface destination, const DeviceRect *destinationRect,
                                     TextureFilter filter) = 0;
    virtual DeviceResult GetRenderTarget(uint32_t index, HostSurface &surface) = 0;
    virtual DeviceResult SetRenderTarget(uint32_t index, HostSurface surface) = 0;
    virtual DeviceResult GetDepthStencilSurface(HostSurface &surface) = 0;
    virtual DeviceResult SetDepthStencilSurface(HostSurface surface) = 0;
    virtual DeviceResult GetBackBuffer(HostSurface &surface) = 0;

    // Vertex data and drawing.
    virtual DeviceResult CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, MemoryPool pool,
                                            HostVertexBuffer &buffer) = 0;
    virtual DeviceResult LockVertexBuffer(HostVertexBuffer buffer, uint32_t offset, uint32_t bytes,
                                          uint32_t flags, void *&data) = 0;
    virtual DeviceResult UnlockVertexBuffer(HostVertexBuffer buffer) = 0;
    virtual DeviceResult CreateVertexDeclaration(const VertexElement *elements,
                                                 HostVertexDecl &declaration) = 0;
    virtual DeviceResult SetVertexDeclaration(HostVertexDecl declaration) = 0;
    virtual DeviceResult SetFVF(uint32_t fvf) = 0;
    virtual DeviceResult SetStreamSource(uint32_t stream, HostVertexBuffer buffer, uint32_t offset,
                                         uint32_t stride) = 0;
    virtual DeviceResult DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual DeviceResult DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void *vertices,
                                         uint32_t stride) = 0;
    // From a caller that has read the vertices of its next DrawPrimitive: each one is opaque
    // white. A device may skip work with it; the pixels are the same either way.
    virtual void HintWhiteVertices() {}
    // Whether DrawPrimitiveUP with these arguments and the current states would write every pixel
    // of the whole current target from its own inputs alone, so that nothing the target held
    // before shows afterwards. False is always a safe answer.
    virtual bool DrawOverwritesTarget(PrimitiveType type, uint32_t primitiveCount, const void *vertices,
                                      uint32_t stride) {
        (void)type, (void)primitiveCount, (void)vertices, (void)stride;
        return false;
    }

    // Programs: GLSL for an OpenGL 3.3 core context (texts older than GLSL 1.30, or GLSL ES 1.00,
    // have attribute, varying, texture2D and gl_FragColor taken as their core forms), written for the
    // platform's conventions like the fixed pipeline (row-major matrices taken as they are, so
    // `m * v` is the row-vector product; clip depth 0 to w). Images are decoded by the caller and
    // put into textures with LockRect.
    virtual DeviceResult CreateProgram(const char *vertexText, const char *fragmentText,
                                       const std::vector<AttributeBinding> &attributes,
                                       ProgramBuild &build) = 0;
    virtual DeviceResult SetProgram(HostProgram program) = 0;
    virtual DeviceResult SetShaderConstantF(ShaderStage stage, uint32_t reg, const float *data,
                                            uint32_t count) = 0;
    virtual DeviceResult SetShaderConstantI(ShaderStage stage, uint32_t reg, const int32_t *data,
                                            uint32_t count) = 0;
    virtual DeviceResult SetShaderConstantB(ShaderStage stage, uint32_t reg, const int32_t *data,
                                            uint32_t count) = 0;

    // Dropping the last reference frees the object.
    virtual void Release(HostTexture texture) = 0;
    virtual void Release(HostSurface surface) = 0;
    virtual void Release(HostVertexBuffer buffer) = 0;
    virtual void Release(HostVertexDecl declaration) = 0;
    virtual void Release(HostProgram program) = 0;
};

// Behaviour flags of device creation are accepted for the caller's log and have no effect here.
namespace DeviceBehaviour {
constexpr uint32_t SoftwareVertexProcessing = 0x20;
constexpr uint32_t HardwareVertexProcessing = 0x40;
constexpr uint32_t FpuPreserve = 0x2;
} // namespace DeviceBehaviour

// Makes the OpenGL device on a window made by CHostWindow, which must outlive it. Null with a
// log line when it cannot: result NotAvailable when no OpenGL 3.3 core context can be had here,
// InvalidCall when the parameters are refused.
std::unique_ptr<IHostDevice> HostDevice_Create(CHostWindow &window, uint32_t adapter, uint32_t behaviour,
                                               const PresentParams &params, DeviceResult &result);

// The adapter's description: the OpenGL renderer string of a display's context (one context is
// made once to ask, and the answer kept); "" when no context can be had.
std::string HostDevice_AdapterDescription(int display);

// Whether render targets with that many samples can be made (0 always can). Known once a
// device has been made; before that only 0 is answered yes.
bool HostDevice_CheckMultiSample(uint32_t samples);

// Bytes per pixel of a colour format, 0 for others.
uint32_t PixelFormat_Bytes(PixelFormat format);
// Bytes per vertex of a flexible vertex format.
uint32_t VertexFVF_Stride(uint32_t fvf);
// Vertices drawn for a primitive count.
uint32_t PrimitiveType_VertexCount(PrimitiveType type, uint32_t primitiveCount);
