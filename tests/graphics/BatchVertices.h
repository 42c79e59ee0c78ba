// The batcher's 24-byte vertex as the drawing tests write and read it, and a small device texture
// to draw with.
#pragma once

#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Display.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

struct Vertex24 {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// The open batch's vertices.
inline std::vector<Vertex24> Fixture_OpenBatch() {
    const PrimitiveBatcherStats &s = Graphics_BatcherState();
    if (s.buffer == nullptr || s.buffer->data == nullptr)
        return {};
    const auto *v = reinterpret_cast<const Vertex24 *>(s.buffer->data);
    return {v, v + (s.buffer->writePosition - s.buffer->batchStart)};
}

// A size x size square at (x, y) in white showing the whole of `texture`, queued on the batch.
inline void Fixture_QueueSquare(const NativeTexture *texture, float x, float y, float size) {
    auto *v = static_cast<Vertex24 *>(Graphics_AllocVerts(4, texture, 24, 6));
    ASSERT_NE(v, nullptr);
    float x1 = x + size, y1 = y + size;
    v[0] = {x, y, 0, 0xFFFFFFFF, 0, 0};
    v[1] = {x1, y, 0, 0xFFFFFFFF, 1, 0};
    v[2] = {x, y1, 0, 0xFFFFFFFF, 0, 1};
    v[3] = v[1];
    v[4] = {x1, y1, 0, 0xFFFFFFFF, 1, 1};
    v[5] = v[2];
}

// A managed 4 x 4 device texture, texel (x, y) coloured texel(x, y) (0xAARRGGBB); the caller
// releases it.
inline void Fixture_CreateTexels(HostTexture &texture, uint32_t (*texel)(int x, int y)) {
    IHostDevice &d = *g_GraphicsDevice;
    ASSERT_EQ(d.CreateTexture(4, 4, 1, 0, PixelFormat::A8R8G8B8, MemoryPool::Managed, texture),
              DeviceResult::Ok);
    LockedRect locked{};
    ASSERT_EQ(d.LockRect(texture, 0, nullptr, 0, locked), DeviceResult::Ok);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            uint32_t argb = texel(x, y);
            std::memcpy(static_cast<uint8_t *>(locked.bits) + y * locked.pitch + x * 4, &argb, 4);
        }
    d.UnlockRect(texture, 0);
}
