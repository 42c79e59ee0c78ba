/*
 * Checks the PNG decoder through two entry points. Image_DecodePNG returns pixels that stay held
 * until Image_FreePNG, and Image_ReadPNG returns a DecodedImage that owns its pixels. Each case
 * builds a PngLayout with small helpers, encodes it with Fixture_WritePNG and compares the 8-bit
 * blue, green, red, alpha output as 0xAARRGGBB words. Every colour type and depth is covered, with
 * palette and key transparency and Adam7 interlacing. Malformed files must give null, sizes of -1
 * and a logged error, with no memory block left behind.
 */
#include "Files/Graphics/Graphics_Image.h"
#include "Platform/MemoryManager.h"
#include "graphics/ImageFixtures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

namespace {

// Pixels as 0xAARRGGBB words (the bytes are blue, green, red, alpha).
std::vector<uint32_t> Words(const uint8_t *pixels, int32_t width, int32_t height) {
    // There is one word per pixel, copied byte for byte, so the blue, green, red, alpha bytes read
    // as 0xAARRGGBB only on a little-endian host.
    std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    std::memcpy(out.data(), pixels, out.size() * 4);
    return out;
}

// The expected words are in row order, one per pixel.
struct PngCase {
    const char *name;
    PngLayout image;
    std::vector<uint32_t> expected;
};

// Height is left at the layout's default, and the colour-type cases expect it to decode as 1.
PngLayout Layout(uint32_t width, int colourType, int depth, Bytes rows) {
    PngLayout image;
    image.width = width;
    image.colourType = colourType;
    image.bitDepth = depth;
    image.rows = std::move(rows);
    return image;
}

// Palette colours are RGB triples, and alphas go to the first palette entries in order. An entry
// with no alpha stays opaque.
PngLayout WithPalette(PngLayout image, std::vector<uint8_t> rgb, Bytes alphas = {}) {
    image.rgb = std::move(rgb);
    image.transparency = std::move(alphas);
    return image;
}

// For grey or RGB images, transparency holds the key as 16-bit samples, high byte first.
PngLayout WithKey(PngLayout image, Bytes key) {
    image.transparency = std::move(key);
    return image;
}

TEST(Image_DecodePNG, ConvertsEveryColourTypeAndDepthToEightBitBGRA) {
    const std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    // Traces: rgb16 keeps each sample's high byte, so 0x1234, 0xABCD, 0xFFFF give 0x12, 0xAB,
    // 0xFF. In grey1, 0xA0 is 1010 0000, giving white, black, white. In grey4, 0xF5 scales F to FF
    // and 5 to 55. In palette4, 0x01, 0x20 are indices 0, 1, 2; alpha 0x00 and 0x80 cover the
    // first two, and blue has none, so it is opaque. In palette1, 0x40 gives indices 0 and 1.
    const PngCase cases[] = {
        {"rgb8", Layout(2, PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 40, 50, 60}), {0xFF0A141E, 0xFF28323C}},
        {"rgba8",
         Layout(2, PNG_COLOR_TYPE_RGBA, 8, {10, 20, 30, 40, 50, 60, 70, 0}),
         {0x280A141E, 0x00323C46}},
        {"rgb16", Layout(1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF}), {0xFF12ABFF}},
        {"rgba16", Layout(1, PNG_COLOR_TYPE_RGBA, 16, {1, 1, 2, 2, 3, 3, 0x80, 0x80}), {0x80010203}},
        {"grey8", Layout(2, PNG_COLOR_TYPE_GRAY, 8, {0x00, 0x80}), {0xFF000000, 0xFF808080}},
        {"grey1", Layout(3, PNG_COLOR_TYPE_GRAY, 1, {0xA0}), {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
        {"grey4", Layout(2, PNG_COLOR_TYPE_GRAY, 4, {0xF5}), {0xFFFFFFFF, 0xFF555555}},
        {"grey16", Layout(2, PNG_COLOR_TYPE_GRAY, 16, {0xFF, 0xFF, 0x80, 0x80}), {0xFFFFFFFF, 0xFF808080}},
        {"greyAlpha8",
         Layout(2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x40, 0x80, 0xC0, 0xFF}),
         {0x80404040, 0xFFC0C0C0}},
        {"greyKey",
         WithKey(Layout(2, PNG_COLOR_TYPE_GRAY, 8, {0x80, 0x10}), {0x00, 0x80}),
         {0xFF808080, 0xFF101010}}, // a key colour on grey or RGB stays opaque
        {"rgbKey",
         WithKey(Layout(2, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}), {0, 4, 0, 5, 0, 6}),
         {0xFF010203, 0xFF040506}},
        {"palette8",
         WithPalette(Layout(3, PNG_COLOR_TYPE_PALETTE, 8, {2, 1, 0}), rgb),
         {0xFF0000FF, 0xFF00FF00, 0xFFFF0000}},
        {"palette4WithTransparency",
         WithPalette(Layout(3, PNG_COLOR_TYPE_PALETTE, 4, {0x01, 0x20}), rgb, {0x00, 0x80}),
         {0x00FF0000, 0x8000FF00, 0xFF0000FF}},
        {"palette1",
         WithPalette(Layout(2, PNG_COLOR_TYPE_PALETTE, 1, {0x40}), {255, 0, 0, 0, 255, 0}),
         {0xFFFF0000, 0xFF00FF00}},
    };
    for (const PngCase &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = Fixture_WritePNG(c.image);
        // An empty result means the fixture itself failed to encode the layout.
        ASSERT_FALSE(file.empty());
        int32_t width = 0, height = 0;
        uint8_t *pixels = Image_DecodePNG(file.data(), file.size(), &width, &height, false);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(width, static_cast<int32_t>(c.image.width));
        EXPECT_EQ(height, 1);
        EXPECT_EQ(Words(pixels, width, height), c.expected);
        // The held image must be freed before the next case, since a decode without a free hands
        // back the old image.
        Image_FreePNG();
    }
}

TEST(Image_DecodePNG, DeinterlacesAdam7) {
    PngLayout image;
    image.width = 9;
    image.height = 9;
    image.colourType = PNG_COLOR_TYPE_RGBA;
    image.interlace = true;
    std::vector<uint32_t> expected;
    // Each pixel's channels come from its own x and y, so a pixel put in the wrong place by a pass
    // would change the words.
    for (uint8_t y = 0; y < 9; y++)
        for (uint8_t x = 0; x < 9; x++) {
            uint8_t r = static_cast<uint8_t>(x * 20), g = static_cast<uint8_t>(y * 20);
            uint8_t b = static_cast<uint8_t>(x + y), a = static_cast<uint8_t>(255 - x);
            image.rows.insert(image.rows.end(), {r, g, b, a});
            expected.push_back(uint32_t{a} << 24 | uint32_t{r} << 16 | uint32_t{g} << 8 | b);
        }
    Bytes file = Fixture_WritePNG(image);
    int32_t width = 0, height = 0;
    uint8_t *pixels = Image_DecodePNG(file.data(), file.size(), &width, &height, false);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(Words(pixels, width, height), expected);
    Image_FreePNG();
}

TEST(Image_DecodePNG, NotAPNGLogsAndGivesMinusOne) {
    LogCapture log;
    const char text[] = "GIF89a this is not a PNG at all";
    int32_t width = 0, height = 0;
    // sizeof text includes the terminating zero. The data starts with a GIF signature, which fails
    // the PNG signature check.
    EXPECT_EQ(Image_DecodePNG(text, sizeof text, &width, &height, false), nullptr);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    EXPECT_TRUE(log.Contains("Not a PNG\n"));
    // The signature failure logs twice: once at the check, and once as the general error.
    EXPECT_TRUE(log.Contains("ReadPNG :: a PNG error occured\n"));
}

TEST(Image_DecodePNG, HandsOutTheSameImageUntilFreed) {
    Bytes first = Fixture_WritePNG(Layout(2, PNG_COLOR_TYPE_GRAY, 8, {1, 2}));
    Bytes second = Fixture_WritePNG(Layout(3, PNG_COLOR_TYPE_GRAY, 8, {3, 4, 5}));
    int32_t width = 0, height = 0;
    uint8_t *a = Image_DecodePNG(first.data(), first.size(), &width, &height, false);
    uint8_t *b = Image_DecodePNG(second.data(), second.size(), &width, &height, false);
    // With no free between them, the second decode returns the first image, and width stays 2
    // rather than 3.
    EXPECT_EQ(a, b);
    EXPECT_EQ(width, 2);
    Image_FreePNG();
    // After the free, the same second file decodes to its own 3 pixels.
    uint8_t *c = Image_DecodePNG(second.data(), second.size(), &width, &height, false);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(Words(c, 3, 1), (std::vector<uint32_t>{0xFF030303, 0xFF040404, 0xFF050505}));
    Image_FreePNG();
}

// The result owns its pixels: a second decode of other bytes is its own image, and a failure is
// an empty result.
TEST(Image_ReadPNG, EachCallDecodesItsOwnBytes) {
    Bytes first = Fixture_WritePNG(Layout(2, PNG_COLOR_TYPE_GRAY, 8, {1, 2}));
    Bytes second = Fixture_WritePNG(Layout(3, PNG_COLOR_TYPE_GRAY, 8, {3, 4, 5}));
    DecodedImage a = Image_ReadPNG(first.data(), first.size());
    DecodedImage b = Image_ReadPNG(second.data(), second.size());
    // Both results are true at once, so two images can be held together, unlike with
    // Image_DecodePNG.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a.Width(), 2);
    EXPECT_EQ(Words(b.Pixels(), 3, 1), (std::vector<uint32_t>{0xFF030303, 0xFF040404, 0xFF050505}));

    DecodedImage moved = std::move(a);
    // Moving leaves the source empty, and the target holds the first image's pixels.
    EXPECT_FALSE(a);
    EXPECT_EQ(Words(moved.Pixels(), 2, 1), (std::vector<uint32_t>{0xFF010101, 0xFF020202}));

    const char text[] = "not a png at all";
    DecodedImage failed = Image_ReadPNG(text, sizeof text);
    EXPECT_FALSE(failed);
    // A failed read reports -1 sizes, as Image_DecodePNG does.
    EXPECT_EQ(failed.Width(), -1);
    EXPECT_EQ(failed.Height(), -1);
}

TEST(Image_DecodePNG, RejectsMalformedFilesWithoutLeaking) {
    PngLayout big;
    big.width = 64;
    big.height = 64;
    // A linear congruential step keeps only the top byte of each value. The random bytes keep the
    // compressed data large, so the file passes 2000 bytes and its middle lies far past the header
    // chunk.
    uint32_t noise = 1; // so that the data does not compress away
    for (int i = 0; i < 64 * 64 * 3; i++) {
        noise = noise * 1664525u + 1013904223u;
        big.rows.push_back(static_cast<uint8_t>(noise >> 24));
    }
    Bytes good = Fixture_WritePNG(big);
    ASSERT_GT(good.size(), 2000u);
    Bytes badHeaderCrc = good;
    // The header's CRC starts after 8 signature bytes, a 4-byte length, a 4-byte type and 13 data
    // bytes: byte 29.
    badHeaderCrc.at(29) ^= 0xFF;
    Bytes badDataCrc = good;
    // IEND is 12 bytes (length, type and CRC), so size - 13 is the byte just before it.
    badDataCrc.at(good.size() - 13) ^= 0xFF; // the last byte of IDAT's CRC, before IEND
    Bytes badData = good;
    badData.at(good.size() / 2) ^= 0x55;
    // These are the 8 PNG signature bytes, with nothing after them.
    const Bytes signature(good.begin(), good.begin() + 8);

    const struct {
        const char *name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"short signature", Bytes(good.begin(), good.begin() + 7)},
        {"signature only", signature},
        {"cut in the header", Bytes(good.begin(), good.begin() + 20)},
        {"cut in the data", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"bad header CRC", badHeaderCrc},
        {"bad data CRC", badDataCrc},
        {"corrupt data", badData},
        {"zero width", Fixture_PatchPNGSize(good, 0, 64)},
        {"zero height", Fixture_PatchPNGSize(good, 64, 0)},
        {"width past the side limit", Fixture_PatchPNGSize(good, 20000, 1)},
        {"size past the pixel limit", Fixture_PatchPNGSize(good, 16384, 16384)},
        {"width past 2^31", Fixture_PatchPNGSize(good, 0x80000001u, 1)},
    };
    LogCapture log;
    uint32_t blocks = MemoryManager::BlocksInUse();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int32_t width = 0, height = 0;
        EXPECT_EQ(Image_DecodePNG(c.file.data(), c.file.size(), &width, &height, false), nullptr);
        EXPECT_EQ(width, -1);
        EXPECT_EQ(height, -1);
    }
    // No failing case may leave a block allocated.
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
    EXPECT_TRUE(log.Contains("ReadPNG :: a PNG error occured\n"));

    int32_t width = 0, height = 0;
    // The good file still decodes after all the failures, so a failure leaves the decoder usable.
    EXPECT_NE(Image_DecodePNG(good.data(), good.size(), &width, &height, false), nullptr);
    EXPECT_EQ(width, 64);
    Image_FreePNG();
}

} // namespace
