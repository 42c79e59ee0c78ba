// A recorder keeps what the 3D collector would have drawn as plain lists of triangles, lines and
// points, turns each into a static vertex buffer the first time it is replayed, and replays them
// anywhere with one draw call a list.
#pragma once

#include "Files/Graphics/Graphics_3D.h"
#include "Host/Host_Device.h"

#include <cstdint>
#include <vector>

struct NativeTexture;

class GraphicsRecorder {
public:
    GraphicsRecorder(uint32_t colourKey, int64_t textureKey, NativeTexture *native);
    ~GraphicsRecorder();
    GraphicsRecorder(const GraphicsRecorder &) = delete;
    GraphicsRecorder &operator=(const GraphicsRecorder &) = delete;

    // Strips and fans become lists; short strips and fans add nothing.
    void AddPrimitive(int type, int count, const Vertex3D *vertices);
    void Recolour(uint32_t colour);
    void Replay(float x, float y, float z);
    void ReleaseBuffers();

    uint32_t colourKey;
    int64_t textureKey;
    NativeTexture *native;

    struct List {
        std::vector<Vertex3D> vertices;
        HostVertexBuffer buffer = HostVertexBuffer::None;
    };
    List triangles, lines, points;

private:
    void Draw(List &list, PrimitiveType type, uint32_t primitives);
    IHostDevice *m_device = nullptr; // the device the buffers were made on
};
