// The primitive batcher: every 2D and immediate 3D draw asks here for room for its vertices and
// writes them straight into a locked dynamic vertex buffer. Runs of requests that need nothing
// new (same primitive type, texture and layout, no state change) end in one draw call.
#pragma once

#include "Files/Graphics/Graphics_DeviceState.h"

#include <cstdint>

// One device vertex buffer: a member of the batcher's pool or a script's own buffer.
struct VertexBufferRecord {
    static constexpr uint32_t Locked = 1, Dynamic = 2, Used = 4;
    uint32_t flags = 0;
    HostVertexBuffer buffer = HostVertexBuffer::None;
    uint32_t format = 0; // an FVF, or a vertex format id (bit 24)
    uint32_t vertexSize = 0;
    uint32_t batchStart = 0;
    uint32_t writePosition = 0;
    uint32_t capacity = 0;
    uint8_t *data = nullptr; // while locked
    int64_t lastUsedFrame = 0;
};

constexpr uint32_t VertexFormat_IdBit = 0x1000000;

// What vertex format ids need of the vertex-format table, which installs these.
struct VertexFormatHooks {
    uint32_t (*size)(uint32_t id) = nullptr;
    HostVertexDecl (*declaration)(uint32_t id) = nullptr;
};
extern VertexFormatHooks Graphics_VertexFormatHooks;

struct PrimitiveBatcherStats {
    int32_t type = -1;
    const NativeTexture *texture = nullptr;
    uint32_t vertexSize = 0;
    VertexBufferRecord *buffer = nullptr;
    uint32_t lastFVF = 0; // for 36-byte vertices and the textured-quad drawer
    uint32_t batches = 0; // "Num Vertex Batches"
    int64_t frame = 10;
    uint32_t minimumBufferSize = 16384;
    uint32_t poolSize = 0;
};
const PrimitiveBatcherStats &Graphics_BatcherState();
// A texture being freed: the open batch no longer refers to it.
void Graphics_BatcherForgetTexture(const NativeTexture *texture);
void Graphics_SetLastFVF(uint32_t fvf);

// The batcher's own vertex layouts (its 16 and 24 bytes): position and colour, and the same
// with a texture coordinate.
struct BatchVertex16 {
    float x, y, z;
    uint32_t colour;
};
struct BatchVertex24 {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(BatchVertex16) == 16 && sizeof(BatchVertex24) == 24);

// The primitive types Graphics_AllocVerts takes, numbered as the device numbers them.
constexpr uint32_t kBatchPointList = uint32_t(PrimitiveType::PointList);
constexpr uint32_t kBatchLineList = uint32_t(PrimitiveType::LineList);
constexpr uint32_t kBatchLineStrip = uint32_t(PrimitiveType::LineStrip);
constexpr uint32_t kBatchTriangleList = uint32_t(PrimitiveType::TriangleList);
constexpr uint32_t kBatchTriangleStrip = uint32_t(PrimitiveType::TriangleStrip);
constexpr uint32_t kBatchTriangleFan = uint32_t(PrimitiveType::TriangleFan);

// Room for count vertices of the type with that texture (null for none) and vertex size (16,
// 24 or 36 bytes, else an FVF or vertex format id). Left to us: when the buffer cannot be
// locked the failure is logged and null returned; callers skip their draw.
void *Graphics_AllocVerts(uint32_t type, const NativeTexture *texture, uint32_t vertexSize, uint32_t count);
void Graphics_ReturnVerts(uint32_t count);
void Graphics_BatchFlush(); // installed as Graphics_Hooks.flush
void Graphics_DrawPrimitive(uint32_t type, uint32_t count);
uint32_t Graphics_StrideFromFVF(uint32_t format);
VertexBufferRecord *Graphics_PickVertexBuffer(uint32_t count, uint32_t format);
VertexBufferRecord *VertexBuffer_Create(uint32_t format, uint32_t count);
bool VertexBuffer_Lock(VertexBufferRecord *record);
void VertexBuffer_Unlock(VertexBufferRecord *record);
void Graphics_EndFrameBuffers(); // installed as Graphics_Hooks.endBatchFrame

// Caller-owned records (script vertex buffers).
bool VertexBuffer_Init(VertexBufferRecord *record, uint32_t format, uint32_t count, uint32_t flags);
void VertexBuffer_Update(VertexBufferRecord *record, const void *data, uint32_t bytes);
void VertexBuffer_Release(VertexBufferRecord *record);
void Graphics_DrawVertexBuffer(uint32_t type, uint32_t count, uint32_t unused, const NativeTexture *texture,
                               VertexBufferRecord *record);
inline bool Graphics_VertexBuffersSupported() {
    return true;
}

// Installs the flush and end-of-frame hooks; the release frees the pool (device release).
void Graphics_BatcherInstall();
void Graphics_BatcherRelease();
