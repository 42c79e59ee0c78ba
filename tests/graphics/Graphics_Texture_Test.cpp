// The texture table on the offscreen OpenGL device: sizes and reciprocals, slot reuse, "RAW "
// data, uploads and partial updates read back from the device texture, and the swap count.
#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TexturePrefetch.h"
#include "Host/Host_Window.h"
#include "ImageFixtures.h"
#include "OffscreenDevice.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each test gets a 16 by 16 offscreen device in device-only mode, the texture pool chosen by
// GetParam and a zeroed swap counter. TearDown puts the Default pool back before stopping the
// device, so a Managed run does not carry its pool into the next test.
struct TextureFixture : ::testing::Test {
    OffscreenDevice screen;
    LogCapture log;

    void SetUp() override {
        screen.Start("textures", 16, 16, OffscreenDevice::DeviceOnly);
        // If the device could not start, the test is already skipped or failed, and returning here
        // leaves the pool and counter untouched.
        if (IsSkipped() || HasFatalFailure())
            return;
        // GetParam is virtual and SetUp runs on the fully built object, so for
        // Graphics_TexturePools this call reaches the override and applies the pool under test.
        Texture_SetPool(GetParam());
        // Resetting the counter makes the swap counts checked later start from zero for this test.
        g_TextureSwaps = TextureSwaps();
    }
    void TearDown() override {
        Texture_SetPool(MemoryPool::Default);
        screen.Stop();
    }
    // The plain fixture always takes the Default pool.
    virtual MemoryPool GetParam() const { return MemoryPool::Default; }

    // The device texture's rows as 32-bit (or 16-bit) words.
    template <typename T> static std::vector<T> ReadBack(const NativeTexture &t) {
        // Copies mip level 0 of the device texture into width times height elements of T, with the
        // product taken in size_t. If the lock yields no bits, the vector stays zero-filled, so
        // the texel checks fail instead of reading through null.
        std::vector<T> out(static_cast<size_t>(t.width) * t.height);
        LockedRect locked{};
        EXPECT_EQ(g_GraphicsDevice->LockRect(t.texture, 0, nullptr, 0, locked), DeviceResult::Ok);
        if (!locked.bits)
            return out;
        // Each row starts y times the pitch into the locked bytes but y times the width into the
        // output, so any padding past a row is dropped. For a 4-wide texture of 32-bit words, 16
        // bytes are copied per row.
        for (uint32_t y = 0; y < t.height; y++)
            std::memcpy(out.data() + y * t.width, static_cast<uint8_t *>(locked.bits) + y * locked.pitch,
                        t.width * sizeof(T));
        // Unlocks only once every row has been copied out of the locked bits.
        g_GraphicsDevice->UnlockRect(t.texture, 0);
        return out;
    }
};

// Unparameterised tests, always on the Default pool.
struct Graphics_Texture : TextureFixture {};

// Runs each of its tests once per pool listed in the instantiation below, passing the parameter
// through the fixture's virtual GetParam.
struct Graphics_TexturePools : TextureFixture, ::testing::WithParamInterface<MemoryPool> {
    MemoryPool GetParam() const override { return ::testing::WithParamInterface<MemoryPool>::GetParam(); }
};

// Builds a "RAW " image: the four magic bytes, then width, height and kind as 32-bit little-endian
// words, then the pixels. For Raw(2, 2, 0, pixels) the header is 16 bytes, and kind 0 at 4 bytes a
// pixel needs 2 * 2 * 4 = 16 pixel bytes after it.
Bytes Raw(uint32_t width, uint32_t height, uint32_t kind, const Bytes &pixels) {
    Bytes out{'R', 'A', 'W', ' '};
    for (uint32_t word : {width, height, kind})
        for (int i = 0; i < 4; i++)
            out.push_back(static_cast<uint8_t>(word >> (8 * i)));
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// Plain textures round each side up to a power of two, capped at 4096 as the 5000 case shows,
// while render targets keep their exact size. 65 becomes 128 but 64 stays 64, and the reciprocals
// are of the native size.
TEST_F(Graphics_Texture, SizesRoundToPowersOfTwoExceptTargets) {
    struct Case {
        uint32_t width, height;
        bool target;
        uint32_t nativeWidth, nativeHeight;
    } cases[] = {{300, 200, false, 512, 256},
                 {5000, 10, false, 4096, 16},
                 {300, 200, true, 300, 200},
                 {1, 1, false, 1, 1},
                 {64, 65, false, 64, 128}};
    for (const Case &c : cases) {
        int index = Texture_Create(c.width, c.height, c.target);
        ASSERT_GE(index, 0) << c.width << " x " << c.height;
        const TextureSlot *slot = Texture_Slot(index);
        EXPECT_EQ(slot->native->width, c.nativeWidth);
        EXPECT_EQ(slot->native->height, c.nativeHeight);
        // The slot keeps the requested width even when the device texture is wider.
        EXPECT_EQ(slot->width, static_cast<uint16_t>(c.width));
        EXPECT_FLOAT_EQ(slot->reciprocalWidth, 1.0f / static_cast<float>(c.nativeWidth));
        EXPECT_FLOAT_EQ(slot->reciprocalHeight, 1.0f / static_cast<float>(c.nativeHeight));
    }
    std::vector<uint32_t> pixels(300 * 200, 0xFF00FF00u);
    int fromPixels = Texture_CreateFromPixels(300, 200, pixels.data(), pixels.size() * 4);
    // The usable fraction of the native width is 300 / 512 = 0.5859375.
    EXPECT_FLOAT_EQ(Texture_GetUMax(fromPixels), 300.0f / 512.0f);
    EXPECT_FLOAT_EQ(Texture_GetVMax(fromPixels), 200.0f / 256.0f);
}

// After deleting 3 and then 2, creation hands out 2 before 3, whatever order they were deleted in.
TEST_F(Graphics_Texture, DeletedSlotsAreReusedLowestFirst) {
    for (int i = 0; i < 5; i++)
        ASSERT_EQ(Texture_Create(4, 4, false), i);
    Texture_Delete(3);
    Texture_Delete(2);
    EXPECT_FALSE(Texture_Exists(2));
    // Index 2 is freed, -1 is negative, and 5 and 99 lie past the table. Each one gives a UMax of
    // 1 and no device texture.
    for (int index : {2, -1, 5, 99}) {
        EXPECT_EQ(Texture_GetUMax(index), 1.0f);
        EXPECT_EQ(Texture_GetD3DTexture(index), nullptr);
    }
    Texture_Delete(2); // twice: nothing
    EXPECT_EQ(Texture_Create(4, 4, false), 2);
    EXPECT_EQ(Texture_Create(4, 4, false), 3);
    // Slots 0 to 4 are all in use again.
    EXPECT_EQ(Texture_Count(), 5);
    Texture_FreeAll();
    EXPECT_EQ(Texture_Count(), 0);
    ASSERT_EQ(NativeTexture_List(), Display_State().screen); // only the screen texture is left
    EXPECT_EQ(NativeTexture_List()->next, nullptr);
}

// Binding a on stage 0 and then on stage 1 leaves the count at 1. Clearing stage 0 and binding to
// a stage past the last add nothing. Then b and a on stage 0 each add one, giving 3.
TEST_F(Graphics_Texture, SwapsCountChangesOfBoundTexture) {
    NativeTexture *a = Texture_GetD3DTexture(Texture_Create(4, 4, false));
    NativeTexture *b = Texture_GetD3DTexture(Texture_Create(4, 4, false));
    Texture_Set(0, a);
    Texture_Set(1, a);
    EXPECT_EQ(g_TextureSwaps.count, 1u);
    Texture_Set(0, nullptr);
    Texture_Set(9, b); // no such stage
    EXPECT_EQ(g_TextureSwaps.count, 1u);
    Texture_Set(0, b);
    Texture_Set(0, a);
    EXPECT_EQ(g_TextureSwaps.count, 3u);
}

// Each case must be refused. The cases are a header cut at 10 of its 16 bytes; 2 x 2 at 4 bytes a
// pixel, which needs 16 bytes and has 15; 3 x 1 at 2 bytes a pixel, which needs 6 and has 5; an
// unknown kind; a zero width; and 65536 x 65536, whose pixel count 2^32 is 0 in 32 bits.
TEST_F(Graphics_Texture, RawDataIsCheckedAgainstItsSize) {
    struct Case {
        const char *what;
        Bytes data;
    } cases[] = {
        {"header cut", Bytes{'R', 'A', 'W', ' ', 2, 0, 0, 0, 1, 0}},
        {"one byte short", Raw(2, 2, 0, Bytes(15, 0xAA))},
        {"16-bit, one byte short", Raw(3, 1, 1, Bytes(5, 0xAA))},
        {"unknown kind", Raw(1, 1, 2, Bytes(4, 0xAA))},
        {"no width", Raw(0, 1, 0, Bytes(4, 0xAA))},
        {"size wraps 32 bits", Raw(0x10000, 0x10000, 0, Bytes(4, 0xAA))},
    };
    for (const Case &c : cases) {
        // Both the device-level loader and the table-level add must fail, as nullptr and -1.
        EXPECT_EQ(NativeTexture_CreateFromImage(c.data.data(), c.data.size(), nullptr, 6), nullptr) << c.what;
        EXPECT_EQ(Texture_AddFromMemory(c.data.data(), c.data.size(), 0), -1) << c.what;
    }
}

// Bytes 11 22 33 44 are read as red, green, blue and alpha and stored as the word 0x44112233,
// alpha highest. The 3-wide image gets a 4-wide device texture while the slot keeps 3.
TEST_P(Graphics_TexturePools, RawPixelsReachTheDeviceTexture) {
    // RGBA bytes become BGRA words; the asset bytes themselves are left as they were.
    Bytes raw = Raw(3, 1, 0, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC});
    const Bytes before = raw;
    int index = Texture_AddFromMemory(raw.data(), raw.size(), 1);
    ASSERT_GE(index, 0);
    // The caller's bytes still compare equal to the saved copy after the add.
    EXPECT_EQ(raw, before);
    const TextureSlot *slot = Texture_Slot(index);
    EXPECT_EQ(slot->native->width, 4u);
    EXPECT_EQ(slot->width, 3u);
    std::vector<uint32_t> texels = ReadBack<uint32_t>(*slot->native);
    EXPECT_EQ(texels[0], 0x44112233u);
    EXPECT_EQ(texels[1], 0x88556677u);
    EXPECT_EQ(texels[2], 0xCC99AABBu);

    // 16-bit pixels with their four fields reversed, sent through a staging texture of their own
    // format outside the managed pool.
    Bytes raw16 = Raw(2, 1, 1, {0x34, 0x12, 0xCD, 0xAB});
    NativeTexture *t16 = Texture_GetD3DTexture(Texture_AddFromMemory(raw16.data(), raw16.size(), 0));
    ASSERT_NE(t16, nullptr);
    EXPECT_EQ(t16->format, 11);
    std::vector<uint16_t> words = ReadBack<uint16_t>(*t16);
    // The little-endian word 0x1234 comes back as 0x4321 and 0xABCD as 0xDCBA, each 4-bit field in
    // reverse order.
    EXPECT_EQ(words[0], 0x4321u);
    EXPECT_EQ(words[1], 0xDCBAu);
}

// Every pixel of row 0 has red 1 and every pixel of row 1 has red 2. The device texture is cut to
// 4096 wide, so texel 4095 is the last kept pixel of row 0. Texel 4096 must be the first of row 1,
// which lies 5000 pixels into the source, not 4096.
TEST_P(Graphics_TexturePools, WiderThanTheLargestTextureIsCut) {
    constexpr uint32_t kWidth = 5000;
    Bytes pixels(kWidth * 2 * 4);
    for (uint32_t i = 0; i < kWidth * 2; i++)
        pixels[i * 4] = static_cast<uint8_t>(i / kWidth + 1); // red: the row number + 1
    Bytes raw = Raw(kWidth, 2, 0, pixels);
    NativeTexture *t = Texture_GetD3DTexture(Texture_AddFromMemory(raw.data(), raw.size(), 0));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->width, 4096u);
    std::vector<uint32_t> texels = ReadBack<uint32_t>(*t);
    EXPECT_EQ(texels[4095], 0x00010000u);
    EXPECT_EQ(texels[4096], 0x00020000u); // the second row starts where it should
}

TEST_P(Graphics_TexturePools, PartialUpdatesSendTheSystemCopy) {
    int index = Texture_Create(4, 4, false);
    NativeTexture *t = Texture_GetD3DTexture(index);
    std::vector<uint32_t> pixels(16, 0xFF000000u);
    ASSERT_TRUE(NativeTexture_Upload(t, 0, 4, 4, pixels.data()));
    auto *system = reinterpret_cast<uint32_t *>(t->system);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(system) % 16, 0u);
    // White goes into system indices 0, 5 and 15, the pixels (0, 0), (1, 1) and (3, 3) of the
    // 4-wide texture. The clipped rectangle covers only the first two.
    system[0] = system[5] = system[15] = 0xFFFFFFFFu;
    EXPECT_TRUE(NativeTexture_UpdateRect(t, -3, -3, 5, 5)); // clipped to (0, 0) to (2, 2)
    EXPECT_TRUE(NativeTexture_UpdateRect(t, 9, 0, 2, 2));   // outside: nothing
    std::vector<uint32_t> texels = ReadBack<uint32_t>(*t);
    EXPECT_EQ(texels[0], 0xFFFFFFFFu);
    EXPECT_EQ(texels[5], 0xFFFFFFFFu);
    // Texel 15 lies outside the sent rectangle, and it is checked only on the Managed pool.
    if (GetParam() == MemoryPool::Managed) {
        EXPECT_EQ(texels[15], 0xFF000000u); // only the rectangle was sent
    }
    EXPECT_FALSE(NativeTexture_UpdateRect(nullptr, 0, 0, 1, 1));

    // Each alpha byte becomes the top byte of a white texel, so 0x80 gives 0x80FFFFFF.
    Bytes alpha{0, 0x80, 0xFF, 0x10};
    NativeTexture *glyphs = Texture_GetD3DTexture(Texture_CreateFromAlpha(2, 2, alpha.data()));
    ASSERT_NE(glyphs, nullptr);
    std::vector<uint32_t> sheet = ReadBack<uint32_t>(*glyphs);
    EXPECT_EQ(sheet[0], 0x00FFFFFFu);
    EXPECT_EQ(sheet[1], 0x80FFFFFFu);
    EXPECT_EQ(sheet[2], 0xFFFFFFFFu);
    EXPECT_EQ(sheet[3], 0x10FFFFFFu);
}

// Gives the two instantiations the names Default and Managed in the test names.
INSTANTIATE_TEST_SUITE_P(Pools, Graphics_TexturePools,
                         ::testing::Values(MemoryPool::Default, MemoryPool::Managed), [](const auto &info) {
                             return info.param == MemoryPool::Managed ? "Managed" : "Default";
                         });

// The rows hold three bytes a pixel, so 3 * 3 * 2 bytes for 3 x 2. UMax is 1, so the image is not
// padded to the next power of two as Texture_Create would pad it. Texel 5, the last pixel, is
// opaque 0x40 grey.
TEST_F(Graphics_Texture, ImageFilesMakeTexturesOfTheirOwnSize) {
    PngLayout png;
    png.width = 3;
    png.height = 2;
    png.rows = Bytes(3 * 3 * 2, 0x40);
    Bytes file = Fixture_WritePNG(png);
    int index = Texture_AddFromMemory(file.data(), file.size(), 0);
    ASSERT_GE(index, 0);
    EXPECT_EQ(Texture_Slot(index)->width, 3u);
    EXPECT_FLOAT_EQ(Texture_GetUMax(index), 1.0f);
    EXPECT_EQ(ReadBack<uint32_t>(*Texture_GetD3DTexture(index))[5], 0xFF404040u);

    // An unreadable image: a record without a device texture, which binds nothing.
    Bytes junk{1, 2, 3, 4, 5};
    NativeTexture *empty = NativeTexture_CreateFromImage(junk.data(), junk.size(), nullptr, 6);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->texture, HostTexture::None);
    Texture_Free(empty);
}

// Four pages are queued for decoding ahead. cut is the first 40 bytes of a PNG, and third holds
// the same bytes as second in its own storage.
TEST_F(Graphics_Texture, PagesDecodedAheadAreTakenInTheirListedOrder) {
    PngLayout png;
    png.width = 2;
    png.rows = Bytes(2 * 3, 0x80);
    Bytes first = Fixture_WritePNG(png);
    png.rows = Bytes(2 * 3, 0x20);
    Bytes second = Fixture_WritePNG(png), third = second, cut(second.begin(), second.begin() + 40);
    TexturePrefetch_Start({{first.data(), first.size()},
                           {second.data(), second.size()},
                           {cut.data(), cut.size()},
                           {third.data(), third.size()}});
    // Taking the second drops the first, which its caller then decodes itself: nothing waits.
    int index = Texture_AddFromMemory(second.data(), second.size(), 0);
    ASSERT_GE(index, 0);
    EXPECT_EQ(ReadBack<uint32_t>(*Texture_GetD3DTexture(index))[1], 0xFF202020u);
    // The first page, passed over, is no longer held.
    EXPECT_FALSE(TexturePrefetch_Take(first.data(), first.size()));
    // Bytes that do not decode come back empty, and only the caller's own decode logs them, once.
    const std::string failed = "ReadPNG :: a PNG error occured";
    // The truncated page is handed back empty, and the prefetcher does not log its failure.
    EXPECT_FALSE(TexturePrefetch_Take(cut.data(), cut.size()));
    EXPECT_FALSE(log.Contains(failed));
    // The caller's own decode still returns a slot and logs the failure.
    EXPECT_GE(Texture_AddFromMemory(cut.data(), cut.size(), 0), 0);
    ASSERT_TRUE(log.Contains(failed));
    // The first and last occurrences coincide, so the message appears exactly once.
    EXPECT_EQ(log.Text().find(failed), log.Text().rfind(failed));
    EXPECT_TRUE(TexturePrefetch_Take(third.data(), third.size()));
    // After Stop, pages still queued are no longer handed out.
    TexturePrefetch_Stop();
    EXPECT_FALSE(TexturePrefetch_Take(third.data(), third.size()));
}

} // namespace
