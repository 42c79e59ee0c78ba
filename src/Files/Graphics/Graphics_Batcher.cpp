/*
 * Hands out vertex room from a per-device pool of vertex buffers and merges consecutive compatible
 * requests into one draw call. Graphics_AllocVerts either extends the open batch or flushes it.
 * When it flushes, it picks or creates a buffer with enough room, locks it from its write position
 * and records the new batch in the shared stats. Graphics_BatchFlush binds the batch texture,
 * unlocks the buffer and draws the vertices written since batchStart, then applies render states.
 * Graphics_EndFrameBuffers unlocks every pooled buffer, rewinds the used ones and advances the
 * frame counter. CheckDevice drops the whole pool whenever the global device changes. Caller-owned
 * records share the unlock and draw path but never join the pool.
 */
#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Texture.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_RenderState.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// While these hooks are null, Graphics_StrideFromFVF gives 0 for a format id and DrawRecord sets
// no declaration.
VertexFormatHooks Graphics_VertexFormatHooks;

namespace {

// Marks "no batch open": equal to no texture record and not null.
const NativeTexture g_noTexture{};

struct Batcher {
    // s.type of -1 means no batch is open; s.buffer may still point at the last buffer used.
    PrimitiveBatcherStats s;
    // Creation order is the search order.
    std::vector<std::unique_ptr<VertexBufferRecord>> pool;
    // Starts null, so CheckDevice does nothing while no device exists and rebuilds state once one
    // appears.
    IHostDevice *device = nullptr; // the device the pool's buffers belong to
};
Batcher g_batcher;

bool ManualClear() {
    return Display_State().manualClear[0];
}

// A pool made on a device that is gone holds nothing usable.
void CheckDevice() {
    if (g_batcher.device == g_GraphicsDevice)
        return;
    // s.buffer points into the pool, so it has to be reset along with it.
    g_batcher.pool.clear();
    g_batcher.device = g_GraphicsDevice;
    g_batcher.s.buffer = nullptr;
    g_batcher.s.type = -1;
    // The address of g_noTexture differs from every texture pointer and from null, so no request's
    // texture matches a closed batch.
    g_batcher.s.texture = &g_noTexture;
    g_batcher.s.vertexSize = 0;
}

void FatalBufferError() {
    Error_Runtime("Fatel Error: Can not create vertex buffer", true);
    Graphics_Platform().exitProcess(-1);
}

// Whether every vertex of a batch still in locked memory is opaque white (most sprites are):
// the device may then leave the colour out of every pixel. One pass over memory just written.
bool AllWhite(const uint8_t *data, uint32_t count, uint32_t format, uint32_t size) {
    // Only plain FVFs with both a position and a colour qualify; the colour follows the 12-byte
    // position, or the 12-byte normal after it.
    if ((format & VertexFormat_IdBit) || !(format & VertexFVF::Diffuse) || !(format & VertexFVF::Xyz))
        return false;
    uint32_t offset = (format & VertexFVF::Normal) ? 24 : 12;
    // size_t keeps count * size from wrapping in 32 bits.
    for (const uint8_t *at = data + offset, *end = at + size_t{count} * size; at < end; at += size) {
        uint32_t colour;
        // memcpy reads the colour whatever the alignment of the vertex.
        std::memcpy(&colour, at, 4);
        if (colour != 0xFFFFFFFFu)
            return false;
    }
    return true;
}

void DrawRecord(uint32_t type, uint32_t count, VertexBufferRecord *record) {
    uint32_t primitives;
    PrimitiveType dtype = static_cast<PrimitiveType>(type);
    // Vertices to primitives per type: a triangle list of 7 vertices gives 2, a strip or fan of 5
    // gives 3, a line strip of 4 gives 3; unknown types are drawn as points.
    switch (type) {
    case 1:
        primitives = count;
        break;
    case 2:
        primitives = count / 2;
        break;
    case 3:
        primitives = count - 1;
        break;
    case 4:
        primitives = count / 3;
        break;
    case 5:
    case 6:
        primitives = count - 2;
        break;
    default:
        primitives = count, dtype = PrimitiveType::PointList;
        break;
    }
    // The signed view catches wrap-around: a strip of 1 vertex gives count - 2 = 0xFFFFFFFF, which
    // is -1, and nothing is drawn.
    if (count < 1 || static_cast<int32_t>(primitives) < 1)
        return;
    IHostDevice &d = *g_GraphicsDevice;
    // This check comes before the unlock because the unlock clears record->data; caller-owned
    // records drawn unlocked never get the hint.
    if (record->data && AllWhite(record->data, count, record->format, record->vertexSize))
        d.HintWhiteVertices();
    VertexBuffer_Unlock(record);
    // A format id has no FVF, so FVF 0 is set and the layout comes from the declaration hook
    // instead.
    if (record->format & VertexFormat_IdBit) {
        d.SetFVF(0);
        if (Graphics_VertexFormatHooks.declaration)
            d.SetVertexDeclaration(Graphics_VertexFormatHooks.declaration(record->format));
    } else {
        d.SetFVF(record->format);
    }
    // The stream starts at batchStart's byte offset so the draw starts at vertex 0; batchStart 100
    // with 24-byte vertices gives offset 2400.
    d.SetStreamSource(0, record->buffer, record->batchStart * record->vertexSize, record->vertexSize);
    d.DrawPrimitive(dtype, 0, primitives);
    g_batcher.s.batches++;
}

// The batch keeps its texture for comparison only; binding may resolve a render target.
void BindTexture(const NativeTexture *texture) {
    // Texture_Set takes a non-const pointer.
    Texture_Set(g_TextureStage, const_cast<NativeTexture *>(texture));
}

} // namespace

const PrimitiveBatcherStats &Graphics_BatcherState() {
    // The pool size is refreshed on every read rather than kept current.
    g_batcher.s.poolSize = static_cast<uint32_t>(g_batcher.pool.size());
    return g_batcher.s;
}

void Graphics_BatcherForgetTexture(const NativeTexture *texture) {
    // A null argument is ignored, so the no-batch marker and null stay distinct.
    if (texture && g_batcher.s.texture == texture)
        g_batcher.s.texture = nullptr;
}

void Graphics_SetLastFVF(uint32_t fvf) {
    g_batcher.s.lastFVF = fvf;
}

uint32_t Graphics_StrideFromFVF(uint32_t format) {
    // Size example: Xyz|Diffuse|Tex1 gives 12+4+8 = 24 and Xyz|Normal|Diffuse|Tex1 gives 36;
    // format ids take their size from the hook, or 0 without one.
    if (format & VertexFormat_IdBit)
        return Graphics_VertexFormatHooks.size ? Graphics_VertexFormatHooks.size(format) : 0;
    uint32_t size = 0;
    if (format & VertexFVF::Xyz)
        size += 12;
    if (format & VertexFVF::XyzRhw)
        size += 16;
    if (format & VertexFVF::Normal)
        size += 12;
    if (format & VertexFVF::Diffuse)
        size += 4;
    if (format & VertexFVF::Tex1)
        size += 8;
    return size;
}

VertexBufferRecord *VertexBuffer_Create(uint32_t format, uint32_t count) {
    CheckDevice();
    auto record = std::make_unique<VertexBufferRecord>();
    record->format = format;
    record->vertexSize = Graphics_StrideFromFVF(format);
    // Every pooled buffer holds at least minimumBufferSize vertices (16384 by default), so later
    // small requests fit into it.
    record->capacity = std::max(count, g_batcher.s.minimumBufferSize);
    uint32_t fvf = (format & VertexFormat_IdBit) ? 0 : format;
    uint32_t bytes = record->vertexSize * record->capacity;
    IHostDevice &d = *g_GraphicsDevice;
    // A dynamic system-memory buffer is tried first; a write-only default-pool buffer is the
    // fallback and is never marked Dynamic, so its locks use no discard flags.
    if (d.CreateVertexBuffer(bytes, ResourceUsage::Dynamic, fvf, MemoryPool::SystemMem, record->buffer) ==
        DeviceResult::Ok) {
        record->flags |= VertexBufferRecord::Dynamic;
    } else if (d.CreateVertexBuffer(bytes, ResourceUsage::WriteOnly, fvf, MemoryPool::Default,
                                    record->buffer) != DeviceResult::Ok) {
        FatalBufferError();
        // This is reached only if exitProcess returns.
        return nullptr;
    }
    g_batcher.pool.push_back(std::move(record));
    return g_batcher.pool.back().get();
}

VertexBufferRecord *Graphics_PickVertexBuffer(uint32_t count, uint32_t format) {
    CheckDevice();
    // First fit in creation order: the format must match, the room left after writePosition must
    // hold count vertices, and the buffer must have rested over three frames. A buffer rewound at
    // frame 20 is eligible from frame 24; new ones (lastUsedFrame 0) are eligible from the initial
    // frame 10.
    for (auto &record : g_batcher.pool)
        if (record->format == format && record->capacity - record->writePosition >= count &&
            record->lastUsedFrame + 3 < g_batcher.s.frame)
            return record.get();
    return VertexBuffer_Create(format, count);
}

bool VertexBuffer_Lock(VertexBufferRecord *record) {
    // An already locked buffer keeps its batchStart and mapping.
    if (record->flags & VertexBufferRecord::Locked)
        return true;
    // batchStart marks where this lock's mapping begins, so only vertices written from here on
    // belong to the batch.
    record->batchStart = record->writePosition;
    uint32_t offset = record->writePosition * record->vertexSize;
    uint32_t length = (record->capacity - record->writePosition) * record->vertexSize;
    bool dynamic = record->flags & VertexBufferRecord::Dynamic;
    uint32_t flags = 0;
    // The first lock since the last frame end discards a dynamic buffer. Later locks append with
    // NoOverwrite past vertices the device may still read, and discard again only from offset 0.
    if (!(record->flags & VertexBufferRecord::Used)) {
        record->flags |= VertexBufferRecord::Used;
        flags = dynamic ? LockFlags::Discard : 0;
    } else if (dynamic) {
        flags = offset != 0 ? LockFlags::NoOverwrite : LockFlags::Discard;
    }
    void *data = nullptr;
    if (g_GraphicsDevice->LockVertexBuffer(record->buffer, offset, length, flags, data) != DeviceResult::Ok ||
        !data) {
        // On failure the Locked bit stays clear and data stays null.
        record->data = nullptr;
        return false;
    }
    record->data = static_cast<uint8_t *>(data);
    record->flags |= VertexBufferRecord::Locked;
    return true;
}

void VertexBuffer_Unlock(VertexBufferRecord *record) {
    if (!(record->flags & VertexBufferRecord::Locked))
        return;
    g_GraphicsDevice->UnlockVertexBuffer(record->buffer);
    record->flags &= ~VertexBufferRecord::Locked;
    record->data = nullptr;
}

void *Graphics_AllocVerts(uint32_t type, const NativeTexture *texture, uint32_t vertexSize, uint32_t count) {
    if (!g_GraphicsDevice)
        return nullptr;
    PrimitiveBatcherStats &s = g_batcher.s;
    VertexBufferRecord *b = s.buffer;
    // Fast path: same type, texture and vertex size, room left in the locked buffer, and no
    // pending render-state change. Line strips, triangle strips and fans never merge, since
    // joining two would connect them.
    if (b && b->data && static_cast<int32_t>(type) == s.type && texture == s.texture &&
        vertexSize == s.vertexSize && type != 3 && type != 5 && type != 6 &&
        b->writePosition + count <= b->capacity && !g_RenderStates.Dirty()) {
        // data maps from batchStart, so the offset is relative to it: batchStart 100,
        // writePosition 130 and 24-byte vertices give data + 720.
        uint8_t *p = b->data + (b->writePosition - b->batchStart) * b->vertexSize;
        b->writePosition += count;
        return p;
    }
    // The flush draws and unlocks the old batch and applies render states; the picker may return
    // the same buffer, which then relocks from its write position.
    Graphics_BatchFlush();
    CheckDevice();
    // Sizes 16, 24 and 36 are mapped to the batcher's FVFs; any other value is itself taken as an
    // FVF or format id.
    uint32_t format = vertexSize;
    if (vertexSize == 16)
        format = VertexFVF::Xyz | VertexFVF::Diffuse;
    else if (vertexSize == 24)
        format = VertexFVF::Xyz | VertexFVF::Diffuse | VertexFVF::Tex1;
    else if (vertexSize == 36)
        s.lastFVF = format = VertexFVF::Xyz | VertexFVF::Normal | VertexFVF::Diffuse | VertexFVF::Tex1;
    b = Graphics_PickVertexBuffer(count, format);
    if (!b || !VertexBuffer_Lock(b)) {
        DebugConsole.Output("Vertex buffer lock failed\n");
        // Clearing the buffer makes later Return, Draw and Flush calls do nothing.
        s.buffer = nullptr;
        return nullptr;
    }
    s.type = static_cast<int32_t>(type);
    s.texture = texture;
    // The key stores the buffer's stride, which for 16, 24 and 36 equals the size asked for.
    s.vertexSize = b->vertexSize;
    s.buffer = b;
    uint8_t *p = b->data + (b->writePosition - b->batchStart) * b->vertexSize;
    b->writePosition += count;
    return p;
}

void Graphics_ReturnVerts(uint32_t count) {
    // Gives back vertices from the end of the open batch, never below batchStart, so an over-large
    // count only empties the batch.
    if (VertexBufferRecord *b = g_batcher.s.buffer)
        b->writePosition -= std::min(count, b->writePosition - b->batchStart);
}

void Graphics_DrawPrimitive(uint32_t type, uint32_t count) {
    // Draws the open buffer without binding a texture; the flush binds it first.
    if (VertexBufferRecord *b = g_batcher.s.buffer)
        DrawRecord(type, count, b);
}

void Graphics_BatchFlush() {
    PrimitiveBatcherStats &s = g_batcher.s;
    // Draws only when a batch is open, covering every vertex written since the lock.
    if (s.type >= 0 && g_GraphicsDevice && s.buffer) {
        BindTexture(s.texture);
        Graphics_DrawPrimitive(static_cast<uint32_t>(s.type), s.buffer->writePosition - s.buffer->batchStart);
        // With manual clear the buffer is marked full, so nothing more is appended to it this
        // frame and the next request takes another buffer.
        if (ManualClear())
            s.buffer->writePosition = s.buffer->capacity;
    }
    s.type = -1;
    s.texture = &g_noTexture;
    s.vertexSize = 0;
    // Render states are applied after every flush, so a request that found them dirty draws with
    // the new states.
    if (g_GraphicsDevice)
        g_RenderStates.Apply();
}

void Graphics_EndFrameBuffers() {
    CheckDevice();
    for (auto &record : g_batcher.pool) {
        // Every buffer is unlocked, including ones locked in this frame, before any is rewound.
        VertexBuffer_Unlock(record.get());
        if (record->flags & VertexBufferRecord::Used) {
            record->writePosition = 0;
            // The frame recorded is the one before the increment, so the three-frame rest begins
            // now.
            record->lastUsedFrame = g_batcher.s.frame;
            record->flags &= ~VertexBufferRecord::Used;
        }
    }
    g_batcher.s.frame++;
    g_batcher.s.buffer = nullptr;
    g_batcher.s.type = -1;
    g_batcher.s.texture = &g_noTexture;
    g_batcher.s.vertexSize = 0;
    // After a manual-clear frame new pooled buffers start at 4096 vertices.
    if (ManualClear())
        g_batcher.s.minimumBufferSize = 4096;
}

bool VertexBuffer_Init(VertexBufferRecord *record, uint32_t format, uint32_t count, uint32_t flags) {
    // Caller-owned records never enter the pool; capacity is exactly count, without the pool
    // minimum.
    if (!g_GraphicsDevice || !record)
        return false;
    record->format = format;
    record->vertexSize = Graphics_StrideFromFVF(format);
    record->capacity = count;
    record->lastUsedFrame = 0;
    uint32_t fvf = (format & VertexFormat_IdBit) ? 0 : format;
    uint32_t bytes = record->vertexSize * count;
    IHostDevice &d = *g_GraphicsDevice;
    DeviceResult r;
    // Dynamic records go to system memory; static ones use the managed pool, or the default pool
    // on a 9Ex display.
    if (flags & VertexBufferRecord::Dynamic)
        r = d.CreateVertexBuffer(bytes, ResourceUsage::Dynamic, fvf, MemoryPool::SystemMem, record->buffer);
    else
        r = d.CreateVertexBuffer(bytes, ResourceUsage::WriteOnly, fvf,
                                 Display_State().is9Ex ? MemoryPool::Default : MemoryPool::Managed,
                                 record->buffer);
    if (r == DeviceResult::Ok) {
        if (flags & VertexBufferRecord::Dynamic)
            record->flags |= VertexBufferRecord::Dynamic;
        return true;
    }
    // A fallback buffer is write-only in the default pool and never marked Dynamic, even when
    // Dynamic was asked for.
    if (d.CreateVertexBuffer(bytes, ResourceUsage::WriteOnly, fvf, MemoryPool::Default, record->buffer) ==
        DeviceResult::Ok)
        return true;
    FatalBufferError();
    return false;
}

void VertexBuffer_Update(VertexBufferRecord *record, const void *data, uint32_t bytes) {
    // Nothing is written into a locked record, a null record or null data.
    if (!record || !data || (record->flags & VertexBufferRecord::Locked) || !g_GraphicsDevice)
        return;
    // The copy starts at vertex 0 and is clamped to the buffer: 100 vertices of 24 bytes take at
    // most 2400 bytes.
    bytes = std::min(bytes, record->capacity * record->vertexSize);
    void *target = nullptr;
    // A dynamic record discards its old contents, since the whole range is rewritten.
    uint32_t flags = (record->flags & VertexBufferRecord::Dynamic) ? LockFlags::Discard : 0;
    if (g_GraphicsDevice->LockVertexBuffer(record->buffer, 0, bytes, flags, target) != DeviceResult::Ok ||
        !target) {
        Error_Runtime("Error: Could not update vertex buffer", false);
        return;
    }
    std::memcpy(target, data, bytes);
    if (g_GraphicsDevice->UnlockVertexBuffer(record->buffer) != DeviceResult::Ok)
        Error_Runtime("Error: Could not unlock vertex buffer", false);
}

void VertexBuffer_Release(VertexBufferRecord *record) {
    // Release is idempotent: the handle is set to None afterwards and a None handle returns at
    // once.
    if (!record || record->buffer == HostVertexBuffer::None)
        return;
    if (g_GraphicsDevice)
        g_GraphicsDevice->Release(record->buffer);
    record->buffer = HostVertexBuffer::None;
}

void Graphics_DrawVertexBuffer(uint32_t type, uint32_t count, uint32_t, const NativeTexture *texture,
                               VertexBufferRecord *record) {
    // The third argument is ignored.
    if (!record || count < 1 || !g_GraphicsDevice)
        return;
    // Flushing first draws any batched vertices before this buffer, keeping draw order.
    Graphics_BatchFlush();
    BindTexture(texture);
    DrawRecord(type, count, record);
}

void Graphics_BatcherInstall() {
    Graphics_Hooks.flush = Graphics_BatchFlush;
    Graphics_Hooks.endBatchFrame = Graphics_EndFrameBuffers;
}

void Graphics_BatcherRelease() {
    for (auto &record : g_batcher.pool) {
        // Buffers are released only when the pool belongs to the current device; otherwise they
        // are just dropped.
        if (g_batcher.device && g_batcher.device == g_GraphicsDevice) {
            VertexBuffer_Unlock(record.get());
            g_GraphicsDevice->Release(record->buffer);
        }
    }
    g_batcher.pool.clear();
    g_batcher.device = nullptr;
    // Stats go back to their defaults: no batch, frame 10, minimum size 16384.
    g_batcher.s = PrimitiveBatcherStats();
}
