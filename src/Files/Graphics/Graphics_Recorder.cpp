// Recorded 3D primitives: plain lists turned into static vertex buffers on first replay.
#include "Files/Graphics/Graphics_Recorder.h"

#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_DeviceState.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Texture.h"

#include <cstring>

GraphicsRecorder::GraphicsRecorder(uint32_t colour, int64_t texture, NativeTexture *nativeTexture)
    : colourKey(colour), textureKey(texture), native(nativeTexture) {}

GraphicsRecorder::~GraphicsRecorder() {
    ReleaseBuffers();
}

// Everything is stored as three plain lists: triangles, lines and points. Strips and fans are
// expanded here, and any unknown type is treated as points.
void GraphicsRecorder::AddPrimitive(int type, int count, const Vertex3D *v) {
    if (count < 1)
        return;
    auto append = [](List &list, std::initializer_list<Vertex3D> vs) {
        list.vertices.insert(list.vertices.end(), vs);
    };
    switch (type) {
    case 2:
        lines.vertices.insert(lines.vertices.end(), v, v + count);
        break;
    case 3:
        // Example: a 4-vertex line strip becomes 3 separate segments, or 6 vertices.
        for (int i = 0; i + 1 < count; i++)
            append(lines, {v[i], v[i + 1]});
        break;
    case 4:
        triangles.vertices.insert(triangles.vertices.end(), v, v + count);
        break;
    case 5:
        // Every odd triangle is stored with its vertices reversed, so all triangles keep one
        // winding. Example: a 4-vertex strip gives (0,1,2) and (3,2,1).
        for (int i = 0; i + 2 < count; i++) {
            if (i % 2 == 0)
                append(triangles, {v[i], v[i + 1], v[i + 2]});
            else
                append(triangles, {v[i + 2], v[i + 1], v[i]});
        }
        break;
    case 6:
        // Example: a 5-vertex fan gives (0,1,2), (0,2,3) and (0,3,4).
        for (int i = 1; i + 1 < count; i++)
            append(triangles, {v[0], v[i], v[i + 1]});
        break;
    default:
        points.vertices.insert(points.vertices.end(), v, v + count);
        break;
    }
}

void GraphicsRecorder::Recolour(uint32_t colour) {
    // A set low bit in the key turns recolouring off. The new key has its low bit cleared, so a
    // recorder that has been recoloured can be recoloured again. Example: recolouring to
    // 0xFFFFFFFF stores 0xFFFFFFFE.
    if (colourKey & 1)
        return;
    uint32_t fresh = colour & ~1u;
    for (List *list : {&triangles, &lines, &points}) {
        for (Vertex3D &v : list->vertices) {
            if (v.colour == colourKey)
                v.colour = fresh;
        }
    }
    // Releases the buffers so that the next Draw rebuilds them from the changed vertices.
    ReleaseBuffers();
    colourKey = fresh;
}

void GraphicsRecorder::ReleaseBuffers() {
    for (List *list : {&triangles, &lines, &points}) {
        // Buffers of a device that is gone went with it.
        if (list->buffer != HostVertexBuffer::None && m_device && m_device == g_GraphicsDevice)
            m_device->Release(list->buffer);
        list->buffer = HostVertexBuffer::None;
    }
}

void GraphicsRecorder::Draw(List &list, PrimitiveType type, uint32_t primitives) {
    IHostDevice &d = *g_GraphicsDevice;
    if (list.vertices.empty())
        return;
    // The buffer is built once, on the first replay, and reused until ReleaseBuffers. It uses the
    // Default pool on a 9Ex display and the Managed pool otherwise.
    if (list.buffer == HostVertexBuffer::None) {
        list.vertices.shrink_to_fit();
        auto bytes = static_cast<uint32_t>(list.vertices.size() * sizeof(Vertex3D));
        MemoryPool pool = Display_State().is9Ex ? MemoryPool::Default : MemoryPool::Managed;
        if (d.CreateVertexBuffer(bytes, ResourceUsage::WriteOnly, Vertex3D_FVF, pool, list.buffer) !=
            DeviceResult::Ok) {
            list.buffer = HostVertexBuffer::None;
            return; // nothing to draw from
        }
        void *data = nullptr;
        if (d.LockVertexBuffer(list.buffer, 0, bytes, 0, data) == DeviceResult::Ok && data) {
            std::memcpy(data, list.vertices.data(), bytes);
            d.UnlockVertexBuffer(list.buffer);
        }
    }
    // Checked after the buffer is built, so a list too short for a single primitive still gets a
    // buffer but draws nothing.
    if (primitives < 1)
        return;
    d.SetStreamSource(0, list.buffer, 0, sizeof(Vertex3D));
    d.SetFVF(Vertex3D_FVF);
    d.DrawPrimitive(type, 0, primitives);
}

void GraphicsRecorder::Replay(float x, float y, float z) {
    if (!g_GraphicsDevice)
        return;
    Graphics_Flush();
    // After a device change, the old handles are only forgotten, not released, because they belong
    // to the previous device.
    if (m_device != g_GraphicsDevice) {
        for (List *list : {&triangles, &lines, &points})
            list->buffer = HostVertexBuffer::None;
        m_device = g_GraphicsDevice;
    }
    Matrix world, translation, moved;
    Graphics_GetMatrix(Matrix_World, world);
    Matrix_Identity(translation);
    // Writes the offset into the translation slots of the matrix. The world matrix is restored at
    // the end, so the offset affects only this replay.
    translation.m[12] = x, translation.m[13] = y, translation.m[14] = z;
    Matrix_Multiply(moved, translation, world);
    Graphics_SetMatrix(Matrix_World, moved);
    bool repeat = Texture_GetRepeat();
    // Repeat is forced on for the replay and the previous setting is restored afterwards.
    Texture_SetRepeat(true);
    Graphics_Flush(); // the cache reaches the device before drawing past the batcher
    Texture_Set(g_TextureStage, native);
    auto n = [](const List &list) { return static_cast<uint32_t>(list.vertices.size()); };
    Draw(triangles, PrimitiveType::TriangleList, n(triangles) / 3);
    Draw(lines, PrimitiveType::LineList, n(lines) / 2);
    Draw(points, PrimitiveType::PointList, n(points));
    // Resets the remembered vertex format, because Draw has set Vertex3D_FVF on the device
    // directly.
    Graphics_SetLastFVF(0);
    Texture_SetRepeat(repeat);
    Graphics_SetMatrix(Matrix_World, world);
}
