/*
 * Checks the JPEG decoder on files written by the fixtures. Baseline and progressive colour files,
 * and a greyscale file, must decode to 8-bit blue, green, red, alpha pixels that are fully opaque
 * and within a small tolerance of the source. Malformed and truncated files must give null and set
 * width and height to -1, with no memory block left behind. Decoded pixels are released with
 * MemoryManager::Free. Two helpers find and patch the frame header's size fields, which builds the
 * oversized and zero-sized cases from one good file.
 */
#include "Files/Graphics/Graphics_Image.h"
#include "Platform/MemoryManager.h"
#include "graphics/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Left half one colour, right half another: 16 x 8, so each half is whole 8 x 8 blocks.
Bytes TwoColourSamples() {
    // Samples are RGB triples, row by row, so the grid is 16 * 8 * 3 = 384 bytes.
    Bytes samples;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 16; x++)
            samples.insert(samples.end(), x < 8 ? std::initializer_list<uint8_t>{200, 40, 40}
                                                : std::initializer_list<uint8_t>{40, 60, 220});
    return samples;
}

// The decoder writes blue, green, red, alpha, so red is byte 2 and blue is byte 0. The tolerance
// of 12 absorbs lossy compression error.
void ExpectNear(const uint8_t *pixel, int red, int green, int blue) {
    EXPECT_NEAR(pixel[2], red, 12);
    EXPECT_NEAR(pixel[1], green, 12);
    EXPECT_NEAR(pixel[0], blue, 12);
    EXPECT_EQ(pixel[3], 0xFF);
}

// Offset of the frame header's height field (after FF Cx, length, precision), or 0.
size_t FrameSizeField(const Bytes &jpeg) {
    // The bound i + 9 < size keeps the four size bytes at i + 5 to i + 8 inside the data. The
    // offset adds FF, the marker byte, two length bytes and one precision byte (5). A real offset
    // is at least 5, so 0 can only mean that no C0 or C2 frame was found.
    for (size_t i = 0; i + 9 < jpeg.size(); i++)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2))
            return i + 5;
    return 0;
}

Bytes WithFrameSize(Bytes jpeg, uint16_t width, uint16_t height) {
    // The field is big-endian, height then width. The caller must first check that the field was
    // found, or the patch lands on the start of the file.
    size_t at = FrameSizeField(jpeg);
    jpeg[at] = static_cast<uint8_t>(height >> 8);
    jpeg[at + 1] = static_cast<uint8_t>(height);
    jpeg[at + 2] = static_cast<uint8_t>(width >> 8);
    jpeg[at + 3] = static_cast<uint8_t>(width);
    return jpeg;
}

TEST(Image_DecodeJPEG, DecodesBaselineAndProgressiveColourAlike) {
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        Bytes file = Fixture_WriteJPEG(16, 8, 3, TwoColourSamples(), progressive);
        int32_t width = 0, height = 0;
        uint8_t *pixels = Image_DecodeJPEG(file.data(), file.size(), &width, &height);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(width, 16);
        EXPECT_EQ(height, 8);
        // The pixel at x = 2, y = 3 is in the left half, at byte 4 * (3 * 16 + 2) = 200. The pixel
        // at x = 13, y = 4 is in the right half.
        ExpectNear(pixels + 4 * (3 * 16 + 2), 200, 40, 40);
        ExpectNear(pixels + 4 * (4 * 16 + 13), 40, 60, 220);
        // Every one of the 128 pixels must be opaque, not just the two sampled.
        for (int i = 0; i < 16 * 8; i++)
            ASSERT_EQ(pixels[4 * i + 3], 0xFF);
        MemoryManager::Free(pixels);
    }
}

TEST(Image_DecodeJPEG, GreyscaleGivesEqualChannels) {
    // Samples 0 to 31, rows 0 to 3, are 30 and the bottom four rows are 220, so the edge falls on
    // a row boundary.
    Bytes samples;
    for (int i = 0; i < 8 * 8; i++)
        samples.push_back(static_cast<uint8_t>(i < 32 ? 30 : 220));
    Bytes file = Fixture_WriteJPEG(8, 8, 1, samples, false);
    int32_t width = 0, height = 0;
    uint8_t *pixels = Image_DecodeJPEG(file.data(), file.size(), &width, &height);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(width * height, 64);
    for (int i = 0; i < 64; i++) {
        const uint8_t *p = pixels + 4 * i;
        ASSERT_EQ(p[0], p[1]);
        ASSERT_EQ(p[1], p[2]);
        ASSERT_EQ(p[3], 0xFF);
    }
    // Channels are equal, so byte 0 stands for the grey of pixel 0. Pixel 63 is the last pixel of
    // the bottom row.
    EXPECT_NEAR(pixels[0], 30, 12);
    EXPECT_NEAR(pixels[4 * 63], 220, 12);
    MemoryManager::Free(pixels);
}

TEST(Image_DecodeJPEG, RejectsMalformedFilesAndCarriesOn) {
    Bytes good = Fixture_WriteJPEG(16, 8, 3, TwoColourSamples(), false);
    // This proves the patched cases below change the frame header and not some other bytes.
    ASSERT_NE(FrameSizeField(good), 0u);
    const struct {
        const char *name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"not a JPEG", Bytes{'h', 'e', 'l', 'l', 'o', 0, 1, 2, 3}},
        {"start and end markers only", Bytes{0xFF, 0xD8, 0xFF, 0xD9}},
        {"start marker only", Bytes{0xFF, 0xD8}},
        {"cut before the frame", Bytes(good.begin(), good.begin() + 30)},
        {"zero height", WithFrameSize(good, 16, 0)},
        {"zero width", WithFrameSize(good, 0, 8)},
        {"past the size limit", WithFrameSize(good, 60000, 60000)},
        {"past the side limit", WithFrameSize(good, 20000, 8)},
    };
    // Errors logged by the failing decodes are captured, so the 60000 x 60000 message can be
    // checked.
    LogCapture log;
    // Each case fails, so any block still in use afterwards would be a leak from a failed decode.
    uint32_t blocks = MemoryManager::BlocksInUse();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int32_t width = 0, height = 0;
        EXPECT_EQ(Image_DecodeJPEG(c.file.data(), c.file.size(), &width, &height), nullptr);
        // A failed decode overwrites the caller's 0 with -1.
        EXPECT_EQ(width, -1);
        EXPECT_EQ(height, -1);
    }
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
    // The 20000 x 8 case is small in area yet still fails, so each side is bounded apart from the
    // total size.
    EXPECT_TRUE(log.Contains("DecodeJPEG :: the image is too large (60000x60000)\n"));
}

// Every cut of a file, baseline or progressive, either fails or gives a whole image; the
// sanitizer builds check that no cut reads past the data.
TEST(Image_DecodeJPEG, SurvivesEveryTruncation) {
    LogCapture log;
    for (bool progressive : {false, true}) {
        // Each cut runs from 0, an empty file, to size - 1, so the whole file is never given.
        Bytes good = Fixture_WriteJPEG(16, 8, 3, TwoColourSamples(), progressive);
        for (size_t cut = 0; cut < good.size(); cut++) {
            Bytes part(good.begin(), good.begin() + static_cast<long>(cut));
            int32_t width = 0, height = 0;
            uint8_t *pixels = Image_DecodeJPEG(part.data(), part.size(), &width, &height);
            if (pixels != nullptr) {
                // A cut that still decodes must report the full size.
                EXPECT_EQ(width, 16);
                EXPECT_EQ(height, 8);
            }
            MemoryManager::Free(pixels);
        }
    }
}

} // namespace
