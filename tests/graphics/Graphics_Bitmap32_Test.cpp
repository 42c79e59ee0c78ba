/*
 * Tests CBitmap32, a bitmap of 32-bit ARGB words, across several areas. These are conversion to
 * and from TBitmap rows, filled and gradient images, background removal, edge smoothing, bounding
 * boxes, nearest-pixel resizing, and alpha taken from a mask's brightness. The helpers build
 * bitmaps from raw words and read them back as words or alpha bytes. PaintEveryRing is a plain
 * ring-by-ring reference that the ellipse gradient must match exactly. Script colours are 0xBBGGRR
 * and come out as 0xAARRGGBB.
 */
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Platform/Platform_Bitmap.h"
#include "graphics/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// GetData reports the size in bytes, so it is divided by 4 to give words. An invalid bitmap yields
// an empty vector.
std::vector<uint32_t> PixelsOf(const CBitmap32 &bitmap) {
    int32_t size = 0;
    const uint32_t *p = bitmap.GetData(&size);
    return p == nullptr ? std::vector<uint32_t>{} : std::vector<uint32_t>(p, p + size / 4);
}

// A bitmap from ARGB words.
CBitmap32 Make(int32_t width, int32_t height, const std::vector<uint32_t> &pixels) {
    // The pixel list must not be longer than width * height words, because the copy writes
    // straight into the filled data.
    CBitmap32 bitmap = CBitmap32::Filled(width, height, 0);
    std::memcpy(bitmap.GetData(nullptr), pixels.data(), pixels.size() * 4);
    return bitmap;
}

std::vector<uint8_t> Alphas(const CBitmap32 &bitmap) {
    std::vector<uint8_t> out;
    for (uint32_t p : PixelsOf(bitmap))
        out.push_back(static_cast<uint8_t>(p >> 24));
    return out;
}

// Taking x = 1, width 2 from the 3 x 2 source yields {2, 3, 5, 6}. Rectangles past the right or
// bottom edge, with a negative origin or zero size, or taken from an invalid source are refused.
TEST(CBitmap32_FromRect, CopiesInsideAndRefusesPastTheEdge) {
    CBitmap32 source = Make(3, 2, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(PixelsOf(CBitmap32::FromRect(source, 1, 0, 2, 2)), (std::vector<uint32_t>{2, 3, 5, 6}));
    EXPECT_FALSE(CBitmap32::FromRect(source, 2, 0, 2, 1).IsValid());
    EXPECT_FALSE(CBitmap32::FromRect(source, 0, 1, 1, 2).IsValid());
    EXPECT_FALSE(CBitmap32::FromRect(source, -1, 0, 1, 1).IsValid());
    EXPECT_FALSE(CBitmap32::FromRect(source, 0, 0, 0, 1).IsValid());
    EXPECT_FALSE(CBitmap32::FromRect(CBitmap32(), 0, 0, 1, 1).IsValid());
}

// Filling sets alpha to FF and turns 0x0000FF into ARGB red. Sizes below 1 become 1, and a square
// of the maximum dimension is refused.
TEST(CBitmap32_Filled, TakesScriptColoursAndAtLeastOnePixel) {
    CBitmap32 red = CBitmap32::Filled(2, 1, 0x0000FF);
    EXPECT_EQ(PixelsOf(red), (std::vector<uint32_t>{0xFFFF0000, 0xFFFF0000}));
    CBitmap32 tiny = CBitmap32::Filled(0, -5, 0x102030);
    EXPECT_EQ(tiny.GetWidth(), 1);
    EXPECT_EQ(PixelsOf(tiny), (std::vector<uint32_t>{0xFF302010}));
    EXPECT_FALSE(CBitmap32::Filled(kBitmapMaxDimension, kBitmapMaxDimension, 0).IsValid());
}

TEST(CBitmap32_FromBitmap, ReadsTwentyFourAndThirtyTwoBitRows) {
    TBitmap deep;
    deep.SetWidth(2);
    deep.SetHeight(1);
    uint8_t *row = nullptr;
    deep.Lock(0, &row, nullptr);
    const uint8_t bgra[] = {1, 2, 3, 0x40, 4, 5, 6, 0x00};
    std::memcpy(row, bgra, sizeof bgra);
    // FromBitmap forces alpha to FF, while the Alpha variant keeps the stored 0x40 and 0x00. A
    // true fourth argument behaves like the Alpha variant.
    EXPECT_EQ(PixelsOf(CBitmap32::FromBitmap(deep, false, false)),
              (std::vector<uint32_t>{0xFF030201, 0xFF060504}));
    EXPECT_EQ(PixelsOf(CBitmap32::FromBitmapAlpha(deep, false, false)),
              (std::vector<uint32_t>{0x40030201, 0x00060504}));
    EXPECT_EQ(PixelsOf(CBitmap32::FromBitmap(deep, false, false, true)),
              PixelsOf(CBitmap32::FromBitmapAlpha(deep, false, false)));

    TBitmap packed;
    packed.SetFormat(kBitmapFormat24);
    packed.SetWidth(2);
    packed.SetHeight(1);
    packed.Lock(0, &row, nullptr);
    // Packed 24-bit pixels take three bytes each, so the second pixel reads 0x40, 4, 5 as blue,
    // green and red, giving 0xFF050440. A 24-bit source has no alpha, so the Alpha variant refuses
    // it.
    std::memcpy(row, bgra, 6);
    EXPECT_EQ(PixelsOf(CBitmap32::FromBitmap(packed, false, false)),
              (std::vector<uint32_t>{0xFF030201, 0xFF050440}));
    EXPECT_FALSE(CBitmap32::FromBitmapAlpha(packed, false, false).IsValid());

    TBitmap palette;
    palette.SetFormat(kBitmapFormat8);
    palette.SetWidth(2);
    palette.SetHeight(1);
    EXPECT_FALSE(CBitmap32::FromBitmap(palette, false, false).IsValid());
    EXPECT_FALSE(CBitmap32::FromBitmap(*TBitmap::Create(), false, false).IsValid()); // no size
}

TEST(CBitmap32_RemoveBackground, KeyColourBecomesTransparentWithANeighboursColour) {
    const uint32_t white = 0xFFFFFFFF, red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;
    // Each white pixel becomes transparent and takes the colour of a non-white neighbour. The
    // pixels at 0 and 2 take red from their row, and the pixel at 3 takes green from its right.
    CBitmap32 bitmap = Make(3, 2, {white, red, white, white, green, blue});
    bitmap.RemoveBackground();
    EXPECT_EQ(PixelsOf(bitmap),
              (std::vector<uint32_t>{0x00FF0000, red, 0x00FF0000, 0x0000FF00, green, blue}));
}

TEST(CBitmap32_SmoothEdges, FadesNeighboursAndCountsPixelsItClears) {
    // The 0x20 pixel next to a clear pixel is cleared, the 0x40 pixel drops to 0x20, and the
    // opaque end stays.
    CBitmap32 bitmap = Make(4, 1, {0x00000000, 0x20000000, 0x40000000, 0xFF000000});
    bitmap.SmoothEdges();
    EXPECT_EQ(Alphas(bitmap), (std::vector<uint8_t>{0x00, 0x00, 0x20, 0xFF}));

    // All eight neighbours of a cleared centre fall from 0xFF to 0xDF.
    CBitmap32 square = Make(3, 3, std::vector<uint32_t>(9, 0xFF000000));
    square.GetData(nullptr)[4] = 0; // the centre
    square.SmoothEdges();
    EXPECT_EQ(Alphas(square), (std::vector<uint8_t>{0xDF, 0xDF, 0xDF, 0xDF, 0x00, 0xDF, 0xDF, 0xDF, 0xDF}));
}

TEST(CBitmap32_BoundingBox, SpansThePixelsWithAlpha) {
    // With no alpha anywhere, the box is {width - 1, height - 1, 0, 0}. Words 5 and 10 of a 4-wide
    // bitmap are (1, 1) and (2, 2), giving the inclusive box {1, 1, 2, 2}.
    EXPECT_EQ(Make(3, 2, std::vector<uint32_t>(6, 0x00FFFFFF)).BoundingBox(),
              (std::array<int32_t, 4>{2, 1, 0, 0}));
    CBitmap32 dot = Make(4, 3, std::vector<uint32_t>(12, 0));
    dot.GetData(nullptr)[5] = 0x01000000;
    dot.GetData(nullptr)[10] = 0x01000000;
    EXPECT_EQ(dot.BoundingBox(), (std::array<int32_t, 4>{1, 1, 2, 2}));
    EXPECT_EQ(CBitmap32().BoundingBox(), (std::array<int32_t, 4>{0, 0, 0, 0}));
}

TEST(CBitmap32_Gradient, KindsFollowTheirDistances) {
    const uint32_t black = 0x000000, white = 0xFFFFFF;
    // Linear kinds use t = position / length. Four rows give t = 0, .25, .5 and .75, or 0x00,
    // 0x40, 0x80 and 0xBF. Double kinds go out to the middle and back again.
    EXPECT_EQ(PixelsOf(CBitmap32::Gradient(2, 1, black, white, kGradientHorizontal)),
              (std::vector<uint32_t>{0xFF000000, 0xFF808080}));
    EXPECT_EQ(PixelsOf(CBitmap32::Gradient(1, 4, black, white, kGradientVertical)),
              (std::vector<uint32_t>{0xFF000000, 0xFF404040, 0xFF808080, 0xFFBFBFBF}));
    EXPECT_EQ(PixelsOf(CBitmap32::Gradient(4, 1, black, white, kGradientDoubleHorizontal)),
              (std::vector<uint32_t>{0xFF000000, 0xFF808080, 0xFF808080, 0xFF000000}));
    EXPECT_EQ(PixelsOf(CBitmap32::Gradient(1, 3, black, white, kGradientDoubleVertical)),
              (std::vector<uint32_t>{0xFF000000, 0xFFAAAAAA, 0xFF000000}));
    // Distance 1 over half of 3: t = 2/3.
    EXPECT_EQ(PixelsOf(CBitmap32::Gradient(3, 3, black, white, kGradientRectangle))[4], 0xFFAAAAAAu);
    // Script colours are 0xBBGGRR: red to blue meets at purple.
    EXPECT_EQ(PixelsOf(CBitmap32::Gradient(2, 1, 0x0000FF, 0xFF0000, kGradientHorizontal))[1], 0xFF800080u);
    // An unknown kind fills with the first colour, and a zero size still gives one pixel.
    EXPECT_EQ(PixelsOf(CBitmap32::Gradient(2, 2, black, white, 9)), std::vector<uint32_t>(4, 0xFF000000));
    EXPECT_EQ(CBitmap32::Gradient(0, 0, black, white, kGradientEllipse).GetWidth(), 1);
}

// The ellipse gradient as described: fill with colour 1, then paint every ring in turn.
std::vector<uint32_t> PaintEveryRing(int32_t w, int32_t h, uint32_t c1, uint32_t c2) {
    // Each script channel is mixed and then rounded to the nearest integer before being placed in
    // its ARGB position.
    auto lerp = [&](double t) {
        uint32_t out = 0xFF000000;
        const int shifts[3][2] = {{0, 16}, {8, 8}, {16, 0}}; // script channel to pixel channel
        for (const auto &s : shifts) {
            double v = ((c1 >> s[0]) & 0xFF) * (1.0 - t) + ((c2 >> s[0]) & 0xFF) * t;
            out |= static_cast<uint32_t>(std::nearbyint(v)) << s[1];
        }
        return out;
    };
    std::vector<uint32_t> pixels(static_cast<size_t>(w * h), lerp(0));
    double half = std::min(w, h) / 2.0;
    // Ring i shrinks the ellipse by i on every side and repaints the pixels inside it with t = i /
    // half. Later rings overwrite earlier ones. At 1 x 1, ring 0 has radius 0.5 and dx = -0.5, so
    // the pixel gets the first colour.
    for (int i = 0; i < half; i++)
        for (int y = i; y < h - i; y++)
            for (int x = i; x < w - i; x++) {
                double rx = (w - 2.0 * i) / 2.0, ry = (h - 2.0 * i) / 2.0;
                double dx = x - w / 2.0, dy = y - h / 2.0;
                if (dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0)
                    pixels[static_cast<size_t>(y * w + x)] = lerp(i / half);
            }
    return pixels;
}

TEST(CBitmap32_Gradient, EllipseMatchesPaintingEveryRing) {
    // The sizes cover one pixel, odd and even sides, and wide and square shapes.
    const int sizes[][2] = {{1, 1}, {2, 3}, {5, 5}, {7, 4}, {16, 9}, {33, 20}, {64, 64}};
    for (const auto &s : sizes) {
        SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1]);
        EXPECT_EQ(PixelsOf(CBitmap32::Gradient(s[0], s[1], 0x3080F0, 0xF01020, kGradientEllipse)),
                  PaintEveryRing(s[0], s[1], 0x3080F0, 0xF01020));
    }
}

// Going from 3 to 2 columns samples source columns 0 and 1, and going from 2 to 4 doubles each
// column. A zero width is ignored, and an invalid bitmap stays invalid.
TEST(CBitmap32_Resize, TakesTheNearestPixel) {
    CBitmap32 bitmap = Make(3, 1, {1, 2, 3});
    bitmap.Resize(2, 2);
    EXPECT_EQ(PixelsOf(bitmap), (std::vector<uint32_t>{1, 2, 1, 2}));
    bitmap.Resize(4, 1);
    EXPECT_EQ(PixelsOf(bitmap), (std::vector<uint32_t>{1, 1, 2, 2}));
    bitmap.Resize(0, 5);
    EXPECT_EQ(bitmap.GetWidth(), 4);
    CBitmap32 invalid;
    invalid.Resize(2, 2);
    EXPECT_FALSE(invalid.IsValid());
}

TEST(CBitmap32_AlphaFromBrightness, LimitsAlphaOverTheCommonArea) {
    // Only the common 1 x 2 area is affected. Pixel 0's alpha is limited to the mask's grey of 60,
    // pixel 2 stays at FF under white, and pixels 1 and 3 lie outside the area.
    CBitmap32 bitmap = Make(2, 2, {0xFF000000, 0x10000000, 0xFF000000, 0xFF000000});
    CBitmap32 mask = Make(1, 3, {0xFF1E3C5A, 0xFFFFFFFF, 0xFFFFFFFF}); // grey (30 + 60 + 90) / 3
    bitmap.AlphaFromBrightness(mask);
    EXPECT_EQ(Alphas(bitmap), (std::vector<uint8_t>{60, 0x10, 0xFF, 0xFF}));
}

TEST(CBitmap32_ToBitmap, WritesTheReadersByteOrderAndComesBackUnchanged) {
    const CBitmap32 original = Make(2, 1, {0x80102030, 0xFF0000FF});
    auto bitmap = original.ToBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetFormat(), kBitmapFormat32);
    uint8_t *row = nullptr;
    bitmap->Lock(0, &row, nullptr);
    // Rows are written as blue, green, red and alpha bytes, so FromBitmapAlpha reads back the same
    // words.
    EXPECT_EQ(std::vector<uint8_t>(row, row + 8),
              (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x80, 0xFF, 0x00, 0x00, 0xFF}));
    EXPECT_EQ(PixelsOf(CBitmap32::FromBitmapAlpha(*bitmap, false, false)), PixelsOf(original));
    EXPECT_EQ(CBitmap32().ToBitmap(), nullptr);
}

TEST(CBitmap32, CopiesAreDeepAndFromBitmapCleansTheBackground) {
    CBitmap32 a = Make(2, 1, {1, 2});
    // Changing the copy leaves the original untouched, and assigning an empty bitmap makes it
    // invalid.
    CBitmap32 b = a;
    b.GetData(nullptr)[0] = 9;
    EXPECT_EQ(PixelsOf(a), (std::vector<uint32_t>{1, 2}));
    b = CBitmap32();
    EXPECT_FALSE(b.IsValid());

    // Remove background then smooth: the key pixel clears and its neighbour fades.
    const uint8_t bgr[] = {255, 255, 255, 0, 0, 255};
    TBitmap file;
    file.SetFormat(kBitmapFormat24);
    file.SetWidth(2);
    file.SetHeight(1);
    uint8_t *row = nullptr;
    file.Lock(0, &row, nullptr);
    std::memcpy(row, bgr, sizeof bgr);
    // With removal on, the white pixel becomes transparent red, and smoothing fades the red pixel
    // next to it to 0xDF. Without removal nothing is clear, so smoothing leaves both pixels
    // unchanged.
    EXPECT_EQ(PixelsOf(CBitmap32::FromBitmap(file, true, true)),
              (std::vector<uint32_t>{0x00FF0000, 0xDFFF0000}));
    EXPECT_EQ(PixelsOf(CBitmap32::FromBitmap(file, false, true)),
              (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFF0000}));
}

} // namespace
