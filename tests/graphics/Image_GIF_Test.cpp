/*
 * Tests Image_DecodeGIF by encoding small GIFs with Fixture_WriteGIF, decoding them and comparing
 * the pixels with colours from a fixed eight-entry palette. Decode copies the decoder's width ×
 * height 32-bit pixels into a vector and frees its buffer, so each test inspects plain values. The
 * tests cover the transparent index, a local map without a global one, placing a smaller image on
 * the screen, and de-interlacing. The last test feeds truncated, oversized and empty files,
 * expecting a null result, width and height of -1, and an unchanged count of memory blocks in use.
 */
#include "Files/Graphics/Graphics_Image.h"
#include "Platform/MemoryManager.h"
#include "graphics/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Eight colours: index i is (i * 30, 255 - i * 30, i).
std::vector<uint8_t> EightColours() {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 8; i++)
        rgb.insert(rgb.end(), {static_cast<uint8_t>(i * 30), static_cast<uint8_t>(255 - i * 30),
                               static_cast<uint8_t>(i)});
    return rgb;
}

// The expected decoded value for palette entry index, opaque, with red in bits 16–23. For example,
// index 5 is 150, 105, 5, giving 0xFF966905.
uint32_t Colour(int index) {
    return 0xFF000000u | static_cast<uint32_t>(index * 30) << 16 |
           static_cast<uint32_t>(255 - index * 30) << 8 | static_cast<uint32_t>(index);
}

struct Decoded {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    bool ok = false;
};

Decoded Decode(const Bytes &file) {
    Decoded d;
    // On failure the result stays with ok false, and width and height are whatever the decoder
    // set.
    uint8_t *pixels = Image_DecodeGIF(file.data(), file.size(), &d.width, &d.height);
    if (pixels == nullptr)
        return d;
    d.ok = true;
    d.pixels.resize(static_cast<size_t>(d.width) * static_cast<size_t>(d.height));
    std::memcpy(d.pixels.data(), pixels, d.pixels.size() * 4);
    MemoryManager::Free(pixels);
    return d;
}

GifLayout FourByTwo() {
    GifLayout image;
    image.screenWidth = image.width = 4;
    image.screenHeight = image.height = 2;
    image.globalRgb = EightColours();
    // Index 5 appears at pixels 1, 3 and 4, which the transparency test relies on.
    image.indices = {0, 5, 2, 5, 5, 7, 1, 3};
    return image;
}

TEST(Image_DecodeGIF, TransparentIndexGivesAlphaZeroExactlyThere) {
    GifLayout image = FourByTwo();
    image.transparent = 5;
    Decoded d = Decode(Fixture_WriteGIF(image));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, 4);
    ASSERT_EQ(d.height, 2);
    for (size_t i = 0; i < d.pixels.size(); i++)
        EXPECT_EQ(d.pixels[i], image.indices[i] == 5 ? Colour(5) & 0x00FFFFFFu : Colour(image.indices[i]))
            << i;

    // A control block of another size is not a graphics control block.
    image.controlSize = 5;
    d = Decode(Fixture_WriteGIF(image));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels[1], Colour(5));

    // With no control block at all, index 5 is opaque again.
    image.transparent = -1;
    d = Decode(Fixture_WriteGIF(image));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels[1], Colour(5));
}

TEST(Image_DecodeGIF, UsesALocalColourMapWithoutAGlobalOne) {
    GifLayout image = FourByTwo();
    // Moves the same palette from the global map to the image's own.
    image.localRgb = image.globalRgb;
    image.globalRgb.clear();
    Decoded d = Decode(Fixture_WriteGIF(image));
    ASSERT_TRUE(d.ok);
    for (size_t i = 0; i < d.pixels.size(); i++)
        EXPECT_EQ(d.pixels[i], Colour(image.indices[i])) << i;
}

TEST(Image_DecodeGIF, PlacesASmallerFirstImageOnTheScreen) {
    GifLayout image;
    image.screenWidth = 4;
    image.screenHeight = 3;
    image.globalRgb = EightColours();
    image.left = 1;
    image.top = 1;
    image.width = 2;
    image.height = 1;
    // A 2 x 1 image at (1, 1) on a 4 x 3 screen lands at pixels 5 and 6. Everything else stays 0.
    image.indices = {6, 7};
    Decoded d = Decode(Fixture_WriteGIF(image));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, 4);
    ASSERT_EQ(d.height, 3);
    std::vector<uint32_t> expected(12, 0);
    expected[5] = Colour(6);
    expected[6] = Colour(7);
    EXPECT_EQ(d.pixels, expected);
}

TEST(Image_DecodeGIF, DeinterlacesRows) {
    GifLayout image;
    image.screenWidth = image.width = 2;
    image.screenHeight = image.height = 11;
    image.globalRgb = EightColours();
    image.interlace = true;
    for (int y = 0; y < 11; y++)
        image.indices.insert(image.indices.end(), 2, static_cast<uint8_t>(y % 8));
    Decoded d = Decode(Fixture_WriteGIF(image));
    ASSERT_TRUE(d.ok);
    for (int y = 0; y < 11; y++)
        EXPECT_EQ(d.pixels[static_cast<size_t>(2 * y)], Colour(y % 8)) << "row " << y;
}

TEST(Image_DecodeGIF, RejectsMalformedFilesWithoutLeaking) {
    GifLayout big = FourByTwo();
    big.screenWidth = big.width = 40;
    big.screenHeight = big.height = 40;
    big.indices.clear();
    for (int i = 0; i < 1600; i++)
        big.indices.push_back(static_cast<uint8_t>(i * 31 % 8));
    // This 40 x 40 file is the base for the truncated and oversized cases, and it must still
    // decode at the end.
    Bytes good = Fixture_WriteGIF(big);
    Bytes hugeScreen = good;
    hugeScreen[6] = hugeScreen[7] = hugeScreen[8] = hugeScreen[9] = 0xFF; // 65535 x 65535
    GifLayout noMap = FourByTwo();
    noMap.globalRgb.clear();
    GifLayout empty = FourByTwo();
    empty.width = 0;
    empty.height = 0;
    empty.indices.clear();
    GifLayout wide = FourByTwo();
    wide.width = 20000;
    wide.height = 1;
    wide.indices.assign(20000, 1);
    // A header and screen descriptor followed directly by the trailer, with no image at all.
    const Bytes noImage = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'};

    const struct {
        const char *name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"signature only", Bytes(good.begin(), good.begin() + 6)},
        {"cut in the screen", Bytes(good.begin(), good.begin() + 9)},
        {"cut in the raster", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"screen past the limit", hugeScreen},
        {"no colour map", Fixture_WriteGIF(noMap)},
        {"empty image", Fixture_WriteGIF(empty)},
        {"image past the side limit", Fixture_WriteGIF(wide)},
        {"no image", noImage},
        {"not a GIF", Bytes{'P', 'N', 'G', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // Comparing this count after the loop shows that every failed decode freed whatever it
    // allocated.
    uint32_t blocks = MemoryManager::BlocksInUse();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int32_t width = 0, height = 0;
        EXPECT_EQ(Image_DecodeGIF(c.file.data(), c.file.size(), &width, &height), nullptr);
        EXPECT_EQ(width, -1);
        EXPECT_EQ(height, -1);
    }
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
    // The intact file still decodes, so each case above fails because of its own damage and not
    // because of the 40 x 40 layout.
    EXPECT_TRUE(Decode(good).ok);
}

} // namespace
