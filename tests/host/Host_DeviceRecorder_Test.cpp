// The recording double: what graphics tests read from it must be what was called.
#include "Host/Host_DeviceRecorder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each call is logged as a text line with its arguments printed as numbers, and Texts(name) picks
// out only that call's lines; the enum arguments appear as their numeric values.
TEST(CRecordingDevice, RecordsEveryCallWithItsArguments) {
    CRecordingDevice device(320, 200);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetSamplerState(2, SamplerState::MagFilter, 1);
    device.Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF00FF00, 1.0f, 0);
    device.SetViewport({1, 2, 30, 40, 0.0f, 1.0f});
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    device.SetTransform(TransformKind::World, identity);

    EXPECT_EQ(device.Texts("SetRenderState"), std::vector<std::string>{"SetRenderState(27, 1)"});
    EXPECT_EQ(device.Texts("SetSamplerState"), std::vector<std::string>{"SetSamplerState(2, 5, 1)"});
    // The colour prints as an unsigned decimal (0xFF00FF00 is 4278255360), and the depth 1.0f
    // prints as "1".
    EXPECT_EQ(device.Texts("Clear"), std::vector<std::string>{"Clear(3, 4278255360, 1, 0)"});
    EXPECT_EQ(device.Texts("SetViewport"), std::vector<std::string>{"SetViewport(1, 2, 30, 40, 0, 1)"});
    // SetTransform was the last call, so back() is its record: the text carries only the kind, and
    // the sixteen floats travel as 64 raw bytes in data.
    const RecordedCall &transform = device.Calls().back();
    EXPECT_EQ(transform.text, "SetTransform(256)");
    ASSERT_EQ(transform.data.size(), 64u);
    float m[16];
    // The floats are copied out of the byte vector rather than read through a cast pointer; m[12]
    // must be the 5 placed at index 12 of the array passed in.
    std::memcpy(m, transform.data.data(), 64);
    EXPECT_EQ(m[12], 5.0f);
    // Besides the log, the recorder keeps the current value of each render state so it can be
    // queried directly.
    EXPECT_EQ(device.RenderStateValue(RenderState::AlphaBlendEnable), 1u);
}

TEST(CRecordingDevice, DrawsRecordTheVerticesTheyRead) {
    CRecordingDevice device;
    HostVertexBuffer buffer;
    // 64 bytes hold sixteen 4-byte words, that is four vertices of 16 bytes each.
    ASSERT_EQ(device.CreateVertexBuffer(16 * 4, ResourceUsage::Dynamic, 0x42, MemoryPool::SystemMem, buffer),
              DeviceResult::Ok);
    void *data;
    ASSERT_EQ(device.LockVertexBuffer(buffer, 0, 0, LockFlags::Discard, data), DeviceResult::Ok);
    // Each word holds its own index, so any recorded bytes show which part of the buffer they came
    // from.
    for (int i = 0; i < 16; i++)
        static_cast<uint32_t *>(data)[i] = static_cast<uint32_t>(i);
    device.UnlockVertexBuffer(buffer);
    device.SetStreamSource(0, buffer, 16, 16); // from the second vertex
    // One line from start vertex 1 reads vertices 1 and 2 after the 16-byte stream offset, so it
    // reads bytes 32 to 63; the first word there is 32 / 4 = 8.
    device.DrawPrimitive(PrimitiveType::LineList, 1, 1);
    const RecordedCall &draw = device.Calls().back();
    EXPECT_EQ(draw.text, "DrawPrimitive(2, 1, 1)");
    ASSERT_EQ(draw.data.size(), 32u); // two vertices of 16 bytes, the third and fourth
    uint32_t first;
    std::memcpy(&first, draw.data.data(), 4);
    EXPECT_EQ(first, 8u);

    // Only the first byte is 7 and the rest are zero; one triangle of three 16-byte vertices puts
    // 48 bytes in the record.
    const uint8_t up[16 * 3] = {7};
    device.DrawPrimitiveUP(PrimitiveType::TriangleList, 1, up, 16);
    EXPECT_EQ(device.Calls().back().text, "DrawPrimitiveUP(4, 1, 16)");
    EXPECT_EQ(device.Calls().back().data.size(), 48u);
    device.Release(buffer);
    // One Release brings the count to zero, so the lock and unlock left no extra reference behind.
    EXPECT_EQ(device.LiveObjects(), 0);
}

TEST(CRecordingDevice, FailNextMakesOneCallFail) {
    CRecordingDevice device;
    // The armed failure applies to the named call only and is used up by the first such call, so
    // the second CreateTexture succeeds.
    device.FailNext("CreateTexture", DeviceResult::OutOfVideoMemory);
    HostTexture texture;
    EXPECT_EQ(device.CreateTexture(8, 8, 1, 0, PixelFormat::A8R8G8B8, MemoryPool::Managed, texture),
              DeviceResult::OutOfVideoMemory);
    EXPECT_EQ(texture, HostTexture::None);
    EXPECT_EQ(device.CreateTexture(8, 8, 1, 0, PixelFormat::A8R8G8B8, MemoryPool::Managed, texture),
              DeviceResult::Ok);
    EXPECT_NE(texture, HostTexture::None);
    // Failed calls are logged too, so both attempts count.
    EXPECT_EQ(device.Count("CreateTexture"), 2u);

    // The next CreateProgram fails with InvalidCall and reports this stage and this log in build.
    device.FailNextProgram("0:1(1): error: syntax error", ShaderStage::Pixel);
    ProgramBuild build;
    EXPECT_EQ(device.CreateProgram("v", "f", {}, build), DeviceResult::InvalidCall);
    EXPECT_EQ(build.failingStage, ShaderStage::Pixel);
    EXPECT_EQ(build.errorLog, "0:1(1): error: syntax error");
    device.Release(texture);
}

// Targets handed out by GetRenderTarget are references: a stack of pushes and pops that forgets
// a release shows up as a live object.
TEST(CRecordingDevice, CountsReferencesLikeTheDevice) {
    CRecordingDevice device;
    HostTexture texture;
    device.CreateTexture(16, 16, 1, ResourceUsage::RenderTarget, PixelFormat::A8R8G8B8, MemoryPool::Default,
                         texture);
    HostSurface level, saved;
    // GetSurfaceLevel and GetRenderTarget each hand out a reference that the test must release.
    device.GetSurfaceLevel(texture, 0, level);
    device.GetRenderTarget(0, saved);
    device.SetRenderTarget(0, level);
    EXPECT_EQ(device.RenderTargetAt(0), level);
    device.Release(level);
    device.Release(texture);
    EXPECT_EQ(device.LiveObjects(), 0); // held only by the binding
    // Rebinding the saved target drops the binding's hold on level, its last reference, so the
    // texture's memory goes with it.
    device.SetRenderTarget(0, saved);
    device.Release(saved);
    EXPECT_EQ(device.LiveObjects(), 0);
    EXPECT_EQ(device.TextureMemory(texture), nullptr); // freed with its last reference

    HostSurface back;
    device.GetBackBuffer(back);
    std::vector<uint8_t> *pixels = device.SurfaceMemory(back);
    ASSERT_TRUE(pixels);
    (*pixels)[4] = 0xAB;
    LockedRect locked;
    DeviceRect rect{1, 0, 2, 1};
    ASSERT_EQ(device.LockSurface(back, &rect, 0, locked), DeviceResult::Ok);
    EXPECT_EQ(*static_cast<uint8_t *>(locked.bits), 0xAB);
    device.UnlockSurface(back);
    // This balances the reference that GetBackBuffer handed out.
    device.Release(back);
}

} // namespace
