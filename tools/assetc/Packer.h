// Packs rectangles into texture pages of one size (skyline, bottom-left), opening pages as needed.
#pragma once

#include <cstddef>
#include <vector>

namespace assetc {

struct PackRect {
    int width = 0, height = 0;   // in
    int page = -1, x = 0, y = 0; // out
};

struct PackedPage {
    int width = 0, height = 0; // the used area, grown to powers of two up to the page size
};

// Places every rectangle with `padding` free pixels to its right and below, largest first;
// false when one is larger than a page (its page stays -1).
bool Packer_Pack(std::vector<PackRect> &rects, int pageSize, int padding, std::vector<PackedPage> &pages);

} // namespace assetc
