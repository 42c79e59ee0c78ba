/*
 * Checks TBitmap and BitmapLoader. BMP files from Fixture_WriteBMP are loaded through a stream and
 * read back row by row through Lock. Palette files become 32-bit opaque pixels in top-down rows,
 * and 24- and 32-bit files keep their format. Malformed files must fail, leave no block and leak
 * nothing. Further tests cover how Lock allocates the block and fills its header, Copy and Attach
 * on blocks, and BitmapLoader handing out one image as separate copies.
 */
#include "Files/Platform/Platform_Bitmap.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"
#include "graphics/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t ReadU32(const uint8_t *p) {
    // Copying avoids an unaligned read. The value is in host byte order, which matches the
    // little-endian header fields on a little-endian host.
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Files reach the bitmap as streams.
bool LoadFile(TBitmap &bitmap, const Bytes &file) {
    CStream stream(static_cast<int32_t>(file.size()));
    stream.Write(file.data(), static_cast<int64_t>(file.size()));
    // The position goes back to 0 because Load reads from the current position, and Write leaves
    // it at the end.
    stream.SetPosition(0);
    return bitmap.Load(stream);
}

// The bitmap's rows, top first, as bytes.
Bytes Rows(TBitmap &bitmap) {
    Bytes out;
    // Lock(y) gives the row pointer and its stride, and each row is copied in full, so any padding
    // in the bitmap's rows would show in the result.
    for (int32_t y = 0; y < bitmap.GetHeight(); y++) {
        uint8_t *row = nullptr;
        int32_t stride = 0;
        bitmap.Lock(y, &row, &stride);
        out.insert(out.end(), row, row + stride);
    }
    return out;
}

// Palette entries blue, green, red, 0.
const Bytes kPalette = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 10, 20, 30, 0};

// Palette colours as 32-bit pixels.
Bytes Opaque(std::initializer_list<int> indices) {
    Bytes out;
    for (int i : indices)
        out.insert(out.end(), {kPalette[4 * i], kPalette[4 * i + 1], kPalette[4 * i + 2], 255});
    return out;
}

TEST(TBitmap_Load, EightBitFileBecomesTopDownOpaquePixels) {
    // Index rows: top {0, 1}, bottom {2, 3}.
    Bytes file = Fixture_WriteBMP(2, 2, 8, {0, 1, 2, 3}, kPalette);
    TBitmap bitmap;
    ASSERT_TRUE(LoadFile(bitmap, file));
    EXPECT_EQ(bitmap.GetFormat(), kBitmapFormat32);
    EXPECT_EQ(bitmap.GetWidth(), 2);
    EXPECT_EQ(bitmap.GetHeight(), 2);
    // The stride is 2 pixels * 4 bytes = 8.
    EXPECT_EQ(bitmap.GetStride(), 8);
    // Red, green; blue, (30, 20, 10).
    EXPECT_EQ(Rows(bitmap), (Bytes{0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 10, 20, 30, 255}));
}

TEST(TBitmap_Load, ReadsPackedPaddedAndTopDownFiles) {
    const struct {
        const char *name;
        int width, height, bits;
        Bytes rows;
        bool topDown;
        int32_t format;
        Bytes expected;
    } cases[] = {
        {"1 bit, 9 wide", 9, 1, 1, {0xC0, 0x80}, false, kBitmapFormat32, Opaque({1, 1, 0, 0, 0, 0, 0, 0, 1})},
        {"4 bits, 3 wide", 3, 1, 4, {0x31, 0x20}, false, kBitmapFormat32, Opaque({3, 1, 2})},
        {"24 bits, 3 wide, padded",
         3,
         2,
         24,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
         false,
         kBitmapFormat24,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
        {"24 bits, top-down", 1, 2, 24, {1, 2, 3, 4, 5, 6}, true, kBitmapFormat24, {1, 2, 3, 4, 5, 6}},
        {"32 bits", 1, 2, 32, {1, 2, 3, 4, 5, 6, 7, 8}, false, kBitmapFormat32, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file =
            Fixture_WriteBMP(c.width, c.height, c.bits, c.rows, c.bits <= 8 ? kPalette : Bytes{}, c.topDown);
        TBitmap bitmap;
        ASSERT_TRUE(LoadFile(bitmap, file));
        EXPECT_EQ(bitmap.GetFormat(), c.format);
        EXPECT_EQ(bitmap.GetHeight(), c.height);
        EXPECT_EQ(Rows(bitmap), c.expected);
    }
}

TEST(TBitmap_Load, RejectsMalformedFiles) {
    // The good file is 2 x 2 at 24 bits, with every pixel byte 7.
    Bytes good = Fixture_WriteBMP(2, 2, 24, Bytes(12, 7));
    auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes out = good;
        std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<long>(at));
        return out;
    };
    const struct {
        const char *name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"not BM", patched(0, {'B', 'A'})},
        {"cut in the header", Bytes(good.begin(), good.begin() + 30)},
        {"cut in the pixels", Bytes(good.begin(), good.end() - 1)},
        {"zero width", patched(18, {0, 0, 0, 0})},
        {"zero height", patched(22, {0, 0, 0, 0})},
        {"height of INT_MIN", patched(22, {0, 0, 0, 0x80})},
        {"width past the limit", patched(18, {0xA0, 0x86, 0x01, 0})},
        {"16 bits", patched(28, {16, 0})},
        {"run-length compressed", patched(30, {1, 0, 0, 0})},
        {"core header", patched(14, {12, 0, 0, 0})},
        {"pixel offset past the end", patched(10, {0xFF, 0xFF, 0, 0})},
    };
    uint32_t blocks = MemoryManager::BlocksInUse();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap;
        EXPECT_FALSE(LoadFile(bitmap, c.file));
        // A failed load leaves no block in the bitmap.
        EXPECT_EQ(bitmap.GetBlock(nullptr), nullptr);
    }
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

TEST(TBitmap_Load, ReadsFromTheStreamPositionToItsEnd) {
    Bytes file = Fixture_WriteBMP(2, 2, 8, {0, 1, 2, 3}, kPalette);
    CStream stream(0);
    stream.Write("xyz", 3);
    // Write leaves the position at the end, after the 3 "xyz" bytes and the file.
    stream.Write(file.data(), static_cast<int64_t>(file.size()));
    TBitmap bitmap;
    EXPECT_FALSE(bitmap.Load(stream)); // at its end
    stream.SetPosition(0);
    EXPECT_FALSE(bitmap.Load(stream)); // no magic here
    stream.SetPosition(3);
    // From position 3, the load reads the file and consumes the stream to its end.
    ASSERT_TRUE(bitmap.Load(stream));
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());
    EXPECT_EQ(Rows(bitmap), (Bytes{0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 10, 20, 30, 255}));
}

TEST(TBitmap_Load, IndexPastThePaletteIsOpaqueBlack) {
    // The palette has four entries. Index 3 gives (10, 20, 30) as blue, green, red, and 200 is
    // past the end, so it becomes opaque black.
    Bytes file = Fixture_WriteBMP(2, 1, 8, {3, 200}, Bytes(kPalette.begin(), kPalette.end()));
    TBitmap bitmap;
    ASSERT_TRUE(LoadFile(bitmap, file));
    EXPECT_EQ(Rows(bitmap), (Bytes{10, 20, 30, 255, 0, 0, 0, 255}));
}

TEST(TBitmap_Lock, AllocatesForTheCurrentSizeAndWritesTheHeader) {
    TBitmap bitmap;
    uint8_t *row = nullptr;
    int32_t stride = 0;
    // With no size set, Lock gives null.
    EXPECT_EQ(bitmap.Lock(0, &row, &stride), nullptr); // no size yet
    bitmap.SetFormat(kBitmapFormat24);
    bitmap.SetWidth(5);
    bitmap.SetHeight(3);
    // At 24 bits, 5 wide, the stride is 15 unpadded, so row 2 starts 30 bytes into the pixels.
    uint8_t *pixels = bitmap.Lock(2, &row, &stride);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(stride, 15);
    EXPECT_EQ(row, pixels + 30);
    size_t size = 0;
    const uint8_t *block = bitmap.GetBlock(&size);
    // The block is a 52-byte header followed by 3 rows of 15 bytes. The header records the pixel
    // offset (52), width, height and bit count.
    EXPECT_EQ(size, 52u + 45u);
    EXPECT_EQ(pixels, block + 52);
    EXPECT_EQ(ReadU32(block + 8), 52u);
    EXPECT_EQ(ReadU32(block + 16), 5u);
    EXPECT_EQ(ReadU32(block + 20), 3u);
    EXPECT_EQ(block[26], 24);
    bitmap.Lock(3, &row, &stride);
    // Row 3 is past the last row, so the row pointer is null.
    EXPECT_EQ(row, nullptr);

    // Growing after the first lock gives a block that holds the new rows.
    bitmap.SetFormat(kBitmapFormat32);
    bitmap.SetHeight(40);
    bitmap.Lock(39, &row, &stride);
    ASSERT_NE(row, nullptr);
    // Filling the whole of the last row of the grown bitmap shows the new block holds all 40 rows
    // at the new stride.
    std::memset(row, 0xAB, static_cast<size_t>(stride));
    EXPECT_EQ(bitmap.GetChangeCount(), 4);
}

TEST(TBitmap_Copy, DuplicatesTheBlock) {
    Bytes file = Fixture_WriteBMP(2, 2, 8, {0, 1, 2, 3}, kPalette);
    TBitmap source;
    ASSERT_TRUE(LoadFile(source, file));
    TBitmap copy;
    copy.Copy(source);
    EXPECT_EQ(copy.GetFormat(), kBitmapFormat32);
    EXPECT_EQ(copy.GetWidth(), 2);
    EXPECT_EQ(Rows(copy), Rows(source));
    // The copy has its own block, not the source's.
    EXPECT_NE(copy.GetBlock(nullptr), source.GetBlock(nullptr));
}

TEST(TBitmap_Attach, TakesOnlyBlocksThatHoldTheirRows) {
    uint32_t blocks = MemoryManager::BlocksInUse();
    {
        const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        // This is one pixel wide and two rows high, from 8 bytes of 32-bit pixels.
        BitmapLoader loader(pixels, 1, 2);
        size_t size = 0;
        auto image = loader.Create(0);
        auto *bitmap = static_cast<TBitmap *>(image.get());
        const uint8_t *good = bitmap->GetBlock(&size);

        auto *block = static_cast<uint8_t *>(MemoryManager::Alloc(size, __FILE__, __LINE__, true));
        std::memcpy(block, good, size);
        TBitmap attached;
        // The copied block holds its header and both rows, so it is taken.
        ASSERT_TRUE(attached.Attach(block, size));
        EXPECT_EQ(Rows(attached), Bytes(pixels, pixels + 8));

        // The same header claiming three rows: the block is refused and freed.
        auto *tall = static_cast<uint8_t *>(MemoryManager::Alloc(size, __FILE__, __LINE__, true));
        std::memcpy(tall, good, size);
        // Byte 20 is the low byte of the header's height, and the block only has room for two
        // rows.
        tall[20] = 3;
        TBitmap refused;
        EXPECT_FALSE(refused.Attach(tall, size));
        EXPECT_EQ(refused.GetBlock(nullptr), nullptr);
    }
    // Once both bitmaps go out of scope, the block count is back where it started, so the attached
    // and refused blocks were both freed.
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

TEST(BitmapLoader_Create, HandsOutCopiesOfOneImage) {
    const uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    BitmapLoader loader(pixels, 2, 2);
    // The pixels are two rows of two 32-bit pixels.
    EXPECT_FALSE(loader.HasSeparateImages());
    ASSERT_EQ(loader.GetImageCount(), 1);
    auto first = loader.Create(0);
    auto second = loader.Create(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetFormat(), kBitmapFormat32);
    EXPECT_EQ(Rows(static_cast<TBitmap &>(*first)), Bytes(pixels, pixels + 16));
    EXPECT_NE(static_cast<TBitmap &>(*first).GetBlock(nullptr),
              static_cast<TBitmap &>(*second).GetBlock(nullptr));
    // There is only one image, so index 1 gives null.
    EXPECT_EQ(loader.Create(1), nullptr);

    BitmapLoader tooBig(pixels, kBitmapMaxDimension + 1, 1);
    // One pixel over the dimension limit leaves the loader with no images, and Create gives null.
    EXPECT_EQ(tooBig.GetImageCount(), 0);
    EXPECT_EQ(tooBig.Create(0), nullptr);
}

} // namespace
