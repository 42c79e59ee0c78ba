// The texture page packer: no overlaps, the padding kept, pages opened as needed.
#include "assetc/Packer.h"

#include <gtest/gtest.h>

#include <random>

using namespace assetc;

namespace {

// Two rectangles clash when they share a page and, with each box widened by the padding on its
// right and bottom, they meet on both axes, so a gap smaller than the padding counts as overlap.
// With padding 2, a at x 0 and width 10 overlaps b at x 11 (11 < 12) but not b at x 12.
bool Overlap(const PackRect &a, const PackRect &b, int padding) {
    return a.page == b.page && a.x < b.x + b.width + padding && b.x < a.x + a.width + padding &&
           a.y < b.y + b.height + padding && b.y < a.y + a.height + padding;
}

TEST(Packer_Pack, PlacesManyRectanglesApartInsideTheirPages) {
    std::mt19937 random(7);
    std::vector<PackRect> rects;
    int area = 0;
    for (int i = 0; i < 300; ++i) {
        rects.push_back({int(random() % 60) + 1, int(random() % 60) + 1});
        // Each rectangle's area is counted with 2 added to both side lengths, the padding passed
        // below, so the page bound allows for the gaps.
        area += (rects.back().width + 2) * (rects.back().height + 2);
    }
    std::vector<PackedPage> pages;
    ASSERT_TRUE(Packer_Pack(rects, 256, 2, pages));
    // A real packer fills its pages: never more than twice the pages the area needs.
    EXPECT_LE(pages.size(), size_t(2 * (area / (256 * 256) + 1)));
    for (size_t i = 0; i < rects.size(); ++i) {
        const PackRect &r = rects[i];
        ASSERT_GE(r.page, 0);
        ASSERT_LT(size_t(r.page), pages.size());
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.width, pages[size_t(r.page)].width);
        EXPECT_LE(r.y + r.height, pages[size_t(r.page)].height);
        // Each pair is checked once: the later rectangle against every earlier one.
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(Overlap(r, rects[j], 2)) << i << " and " << j;
    }
}

TEST(Packer_Pack, FillsAPageExactlyAndRefusesWhatCannotFit) {
    std::vector<PackRect> rects = {{64, 64}, {32, 32}, {32, 32}, {32, 32}, {32, 32}, {65, 1}};
    std::vector<PackedPage> pages;
    // The 65 x 1 rectangle is wider than a 64 page, so Pack returns false and leaves it at page
    // -1, yet it still places the other five.
    EXPECT_FALSE(Packer_Pack(rects, 64, 0, pages));
    EXPECT_EQ(rects[5].page, -1);
    EXPECT_EQ(pages.size(), 2u); // the full-page image alone, then the four quarters
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(rects[i].page, rects[1].page);
    EXPECT_NE(rects[0].page, rects[1].page);
    EXPECT_EQ(pages[0].width, 64);
    EXPECT_EQ(pages[0].height, 64);
}

TEST(Packer_Pack, ShrinksAPageToThePowerOfTwoItUses) {
    std::vector<PackRect> rects = {{40, 10}, {20, 20}};
    std::vector<PackedPage> pages;
    // 1024 is only the largest page size allowed; the page that comes back is cut down to powers
    // of two that hold what was placed.
    ASSERT_TRUE(Packer_Pack(rects, 1024, 2, pages));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].width, 64);
    EXPECT_EQ(pages[0].height, 32);
}

} // namespace
