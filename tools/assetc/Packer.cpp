// The skyline packer: each page keeps the top edge of what is placed as a list of segments, and a
// rectangle goes where its bottom would be lowest (then leftmost), which wastes little on sprite sets.
#include "assetc/Packer.h"

#include <algorithm>
#include <numeric>

namespace assetc {

namespace {

struct Segment {
    int x, y, width;
};

class CSkyline {
public:
    explicit CSkyline(int size) : m_size(size), m_segments{{0, 0, size}} {}

    // The lowest y at which a w x h rectangle fits at segment i, or -1.
    int FitAt(size_t i, int w, int h) const {
        if (m_segments[i].x + w > m_size)
            return -1;
        int y = 0, left = w;
        for (size_t j = i; left > 0; ++j) {
            if (j == m_segments.size())
                return -1;
            y = std::max(y, m_segments[j].y);
            left -= m_segments[j].width;
        }
        return y + h <= m_size ? y : -1;
    }

    bool Place(int w, int h, int &outX, int &outY) {
        int bestY = -1, bestX = 0;
        size_t best = 0;
        for (size_t i = 0; i < m_segments.size(); ++i) {
            int y = FitAt(i, w, h);
            if (y >= 0 && (bestY < 0 || y < bestY)) { // segments run left to right
                bestY = y;
                bestX = m_segments[i].x;
                best = i;
            }
        }
        if (bestY < 0)
            return false;
        Raise(best, w, bestY + h);
        outX = bestX;
        outY = bestY;
        m_usedWidth = std::max(m_usedWidth, bestX + w);
        m_usedHeight = std::max(m_usedHeight, bestY + h);
        return true;
    }

    int UsedWidth() const { return m_usedWidth; }
    int UsedHeight() const { return m_usedHeight; }

private:
    // The segments under [x, x + w) become one at height `top`.
    void Raise(size_t i, int w, int top) {
        int x = m_segments[i].x, end = x + w;
        size_t j = i;
        while (j < m_segments.size() && m_segments[j].x + m_segments[j].width <= end)
            ++j;
        if (j < m_segments.size() && m_segments[j].x < end) {
            int cut = end - m_segments[j].x;
            m_segments[j].x = end;
            m_segments[j].width -= cut;
        }
        m_segments.erase(m_segments.begin() + std::ptrdiff_t(i), m_segments.begin() + std::ptrdiff_t(j));
        m_segments.insert(m_segments.begin() + std::ptrdiff_t(i), Segment{x, top, w});
        // Neighbours at the same height merge, keeping the list short.
        for (size_t k = 0; k + 1 < m_segments.size();) {
            if (m_segments[k].y == m_segments[k + 1].y) {
                m_segments[k].width += m_segments[k + 1].width;
                m_segments.erase(m_segments.begin() + std::ptrdiff_t(k + 1));
            } else {
                ++k;
            }
        }
    }

    int m_size;
    std::vector<Segment> m_segments;
    int m_usedWidth = 0, m_usedHeight = 0;
};

int PowerOfTwoAtLeast(int value, int limit) {
    int size = 1;
    while (size < value)
        size *= 2;
    return std::min(size, limit);
}

} // namespace

bool Packer_Pack(std::vector<PackRect> &rects, int pageSize, int padding, std::vector<PackedPage> &pages) {
    std::vector<size_t> order(rects.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Tall ones first, then wide ones: the skyline stays flat longest that way.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (rects[a].height != rects[b].height)
            return rects[a].height > rects[b].height;
        return rects[a].width > rects[b].width;
    });
    std::vector<CSkyline> skylines;
    bool allPlaced = true;
    for (size_t index : order) {
        PackRect &rect = rects[index];
        rect.page = -1;
        // Padding is dropped where it would not fit, so an image of exactly the page size packs.
        int w = std::min(rect.width + padding, pageSize), h = std::min(rect.height + padding, pageSize);
        if (rect.width <= 0 || rect.height <= 0 || rect.width > pageSize || rect.height > pageSize) {
            allPlaced = rect.width <= 0 || rect.height <= 0 ? allPlaced : false;
            continue;
        }
        for (size_t p = 0; p < skylines.size() && rect.page < 0; ++p)
            if (skylines[p].Place(w, h, rect.x, rect.y))
                rect.page = int(p);
        if (rect.page < 0) {
            skylines.emplace_back(pageSize);
            skylines.back().Place(w, h, rect.x, rect.y);
            rect.page = int(skylines.size() - 1);
        }
    }
    pages.clear();
    for (const CSkyline &skyline : skylines)
        pages.push_back({PowerOfTwoAtLeast(skyline.UsedWidth(), pageSize),
                         PowerOfTwoAtLeast(skyline.UsedHeight(), pageSize)});
    return allPlaced;
}

} // namespace assetc
