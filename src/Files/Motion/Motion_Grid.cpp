// Motion planning grids and their breadth-first path search.
#include "Files/Motion/Motion_Grid.h"

#include "Files/Code/Code_Error.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Path/Path_Class.h"

#include <algorithm>
#include <memory>

namespace {

constexpr float kPathPointSpeed = 100;
constexpr uint32_t kColourBlocked = 255; // red
constexpr uint32_t kColourFree = 32768;  // green
// 4096 entries of the search queue are reserved on the first search.
constexpr size_t kQueueFirstSize = 4096;
// Decided here: more cells than this (a gigabyte of them) is refused rather than allocated.
constexpr int64_t kMaxGridCells = int64_t(1) << 28;

std::vector<std::unique_ptr<CGrid>> g_grids;
// The search queue, kept between searches so that a search allocates nothing once it is large
// enough. Every cell is queued at most once per search, so a plain array read from the front
// serves as the ring.
std::vector<int32_t> g_queue;

int64_t Quotient(int64_t a, int64_t b) {
    // Truncating division rather than floor; CellRange clamps the results to the grid afterwards.
    return a / b; // toward zero
}

} // namespace

CGrid::CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight)
    : m_left(left), m_top(top), m_cellWidth(cellWidth), m_cellHeight(cellHeight),
      m_hcells(std::max(hcells, 0)), m_vcells(std::max(vcells, 0)),
      m_cells(size_t(m_hcells) * size_t(m_vcells), 0) {}

void CGrid::ClearAll() {
    std::fill(m_cells.begin(), m_cells.end(), 0);
}

void CGrid::ClearCell(int32_t h, int32_t v) {
    if (h >= 0 && h < m_hcells && v >= 0 && v < m_vcells)
        m_cells[size_t(h) * size_t(m_vcells) + size_t(v)] = 0;
}

void CGrid::AddCell(int32_t h, int32_t v) {
    if (h >= 0 && h < m_hcells && v >= 0 && v < m_vcells)
        m_cells[size_t(h) * size_t(m_vcells) + size_t(v)] = kGridBlocked;
}

CGrid::Range CGrid::CellRange(int64_t x1, int64_t y1, int64_t x2, int64_t y2) const {
    // A grid of zero-sized cells covers nothing (no division by zero).
    if (m_cellWidth == 0 || m_cellHeight == 0)
        return {0, 0, -1, -1};
    // Corners may come in any order. For example, with m_left 0 and 32-pixel cells, x1 100 and x2
    // 40 give h0 1 and h1 3.
    int64_t h0 = Quotient(std::min(x1, x2) - m_left, m_cellWidth);
    int64_t h1 = Quotient(std::max(x1, x2) - m_left, m_cellWidth);
    int64_t v0 = Quotient(std::min(y1, y2) - m_top, m_cellHeight);
    int64_t v1 = Quotient(std::max(y1, y2) - m_top, m_cellHeight);
    auto low = [](int64_t v) { return int32_t(std::max<int64_t>(v, 0)); };
    // The upper bounds clamp to -1 and the lower bounds to 0, so an area wholly outside the grid
    // gives h1 < h0 or v1 < v0, and Fill loops zero times.
    auto high = [](int64_t v, int32_t count) { return int32_t(std::clamp<int64_t>(v, -1, count - 1)); };
    return {low(h0), low(v0), high(h1, m_hcells), high(v1, m_vcells)};
}

void CGrid::Fill(const Range &range, int32_t value) {
    for (int32_t h = range.h0; h <= range.h1; ++h)
        for (int32_t v = range.v0; v <= range.v1; ++v)
            m_cells[size_t(h) * size_t(m_vcells) + size_t(v)] = value;
}

void CGrid::ClearRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Fill(CellRange(x1, y1, x2, y2), 0);
}

void CGrid::AddRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Fill(CellRange(x1, y1, x2, y2), kGridBlocked);
}

void CGrid::AddInstance(CInstance *instance, bool precise) {
    if (instance->bboxDirty)
        instance->Compute_BoundingBox();
    Range range = CellRange(instance->bboxLeft, instance->bboxTop, instance->bboxRight, instance->bboxBottom);
    if (!precise) {
        Fill(range, kGridBlocked);
        return;
    }
    // A precise add asks the instance whether it meets each covered cell's rectangle. The far edge
    // is the cell's last pixel (x + width - 1), and cells already blocked skip the test.
    for (int32_t h = range.h0; h <= range.h1; ++h) {
        for (int32_t v = range.v0; v <= range.v1; ++v) {
            int32_t &cell = m_cells[size_t(h) * size_t(m_vcells) + size_t(v)];
            if (cell == kGridBlocked)
                continue;
            int64_t x = int64_t(m_left) + int64_t(h) * m_cellWidth,
                    y = int64_t(m_top) + int64_t(v) * m_cellHeight;
            if (instance->CollisionRectangle(float(x), float(y), float(x + m_cellWidth - 1),
                                             float(y + m_cellHeight - 1), true))
                cell = kGridBlocked;
        }
    }
}

bool CGrid::Inside(int64_t x, int64_t y) const {
    // With a zero cell size the covered extent is empty, so nothing is inside, and FindPath
    // returns before its divisions.
    return x >= m_left && x < m_left + int64_t(m_hcells) * m_cellWidth && y >= m_top &&
           y < m_top + int64_t(m_vcells) * m_cellHeight;
}

bool CGrid::FindPath(CPath *path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool allowDiagonal) {
    if (path == nullptr)
        return false;
    if (g_queue.capacity() < kQueueFirstSize)
        g_queue.reserve(kQueueFirstSize);
    g_queue.clear();
    if (!Inside(xs, ys) || !Inside(xg, yg))
        return false;
    // Inside has already held, so these quotients land within the grid.
    const int32_t hs = int32_t((int64_t(xs) - m_left) / m_cellWidth),
                  vs = int32_t((int64_t(ys) - m_top) / m_cellHeight);
    const int32_t hg = int32_t((int64_t(xg) - m_left) / m_cellWidth),
                  vg = int32_t((int64_t(yg) - m_top) / m_cellHeight);
    const int32_t vcount = m_vcells;
    auto at = [&](int32_t h, int32_t v) -> int32_t & {
        return m_cells[size_t(h) * size_t(vcount) + size_t(v)];
    };
    // A blocked start or goal fails at once, before any cell is labelled.
    if (at(hs, vs) == kGridBlocked || at(hg, vg) == kGridBlocked)
        return false;

    auto holds = [&](int32_t h, int32_t v, int32_t value) {
        return h >= 0 && h < m_hcells && v >= 0 && v < m_vcells && at(h, v) == value;
    };
    // A cell is queued as one number, h * vcount + v. With 5 vertical cells, h 2 and v 3 give 13,
    // and 13 / 5 and 13 % 5 recover them.
    const int32_t start = hs * vcount + vs, goal = hg * vcount + vg;
    // Free cells hold 0. A reached cell holds its breadth-first distance plus one, starting from
    // 1, so 0 still means unvisited and no cell is queued twice.
    at(hs, vs) = 1;
    g_queue.push_back(start);
    bool found = false;
    for (size_t head = 0; head < g_queue.size(); ++head) {
        int32_t cell = g_queue[head];
        if (cell == goal) {
            found = true;
            break;
        }
        int32_t h = cell / vcount, v = cell % vcount;
        int32_t next = at(h, v) + 1;
        // The four orthogonal tests are taken before any neighbour is labelled. The diagonal tests
        // reuse them, and a diagonal step is allowed only when both orthogonal cells beside it are
        // free, so a path never cuts a blocked corner.
        bool left = holds(h - 1, v, 0), right = holds(h + 1, v, 0), up = holds(h, v - 1, 0),
             down = holds(h, v + 1, 0);
        auto mark = [&](int32_t nh, int32_t nv) {
            at(nh, nv) = next;
            g_queue.push_back(nh * vcount + nv);
        };
        if (left)
            mark(h - 1, v);
        if (right)
            mark(h + 1, v);
        if (up)
            mark(h, v - 1);
        if (down)
            mark(h, v + 1);
        if (allowDiagonal) {
            if (down && left && holds(h - 1, v + 1, 0))
                mark(h - 1, v + 1);
            if (up && left && holds(h - 1, v - 1, 0))
                mark(h - 1, v - 1);
            if (down && right && holds(h + 1, v + 1, 0))
                mark(h + 1, v + 1);
            if (up && right && holds(h + 1, v - 1, 0))
                mark(h + 1, v - 1);
        }
    }

    // The path is built from the goal back to the start and then reversed. The goal and the start
    // keep their exact coordinates, and the cells between are given by their centres.
    if (found) {
        path->Clear();
        path->SetKind(kPathStraight);
        path->SetClosed(false);
        path->AddPoint(float(xg), float(yg), kPathPointSpeed);
        int32_t h = hg, v = vg;
        static constexpr int kSteps[8][2] = {{-1, 0}, {1, 0}, {0, -1},  {0, 1},
                                             {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        while (h != hs || v != vs) {
            // Each step moves to the first neighbour, in kSteps order, whose label is one less.
            // The first four steps are orthogonal, so without diagonals only they are tried.
            int32_t want = at(h, v) - 1;
            bool moved = false;
            for (int k = 0; k < (allowDiagonal ? 8 : 4) && !moved; ++k) {
                if (holds(h + kSteps[k][0], v + kSteps[k][1], want)) {
                    h += kSteps[k][0];
                    v += kSteps[k][1];
                    moved = true;
                }
            }
            if (!moved)
                break; // cannot happen: every reached cell has a neighbour one nearer the start
            if (h != hs || v != vs)
                path->AddPoint(float(int64_t(m_left) + int64_t(h) * m_cellWidth + m_cellWidth / 2),
                               float(int64_t(m_top) + int64_t(v) * m_cellHeight + m_cellHeight / 2),
                               kPathPointSpeed);
        }
        path->AddPoint(float(xs), float(ys), kPathPointSpeed);
        path->Reverse();
    }
    // Only the positive distance labels are cleared, which returns the grid to its free and
    // blocked cells for the next search, whether or not a path was found.
    for (int32_t &cell : m_cells)
        if (cell > 0)
            cell = 0;
    return found;
}

void CGrid::Draw() const {
    if (Motion_Hooks.drawRectangleColour == nullptr)
        return;
    for (int32_t h = 0; h < m_hcells; ++h) {
        for (int32_t v = 0; v < m_vcells; ++v) {
            float x1 = float(int64_t(m_left) + int64_t(h) * m_cellWidth);
            float y1 = float(int64_t(m_top) + int64_t(v) * m_cellHeight);
            float x2 = float(int64_t(m_left) + int64_t(h + 1) * m_cellWidth);
            float y2 = float(int64_t(m_top) + int64_t(v + 1) * m_cellHeight);
            // Every cell is drawn filled, in one of two colours, and only when the drawing hook is
            // set.
            uint32_t c = Cell(h, v) == kGridBlocked ? kColourBlocked : kColourFree;
            Motion_Hooks.drawRectangleColour(x1, y1, x2, y2, c, c, c, c, false);
        }
    }
}

int Grid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                int32_t cellHeight) {
    // Negative counts are taken as zero cells. The product is checked before the grid's cells are
    // allocated, so an oversized request raises a runtime error and gives -1.
    if (int64_t(std::max(hcells, 0)) * std::max(vcells, 0) > kMaxGridCells) {
        Error_Runtime("mp_grid_create: too many cells", false);
        return -1;
    }
    auto grid = std::make_unique<CGrid>(left, top, hcells, vcells, cellWidth, cellHeight);
    // The first slot freed by Grid_Destroy is reused, so a destroyed grid's index may name a new
    // grid later.
    for (size_t i = 0; i < g_grids.size(); ++i) {
        if (g_grids[i] == nullptr) {
            g_grids[i] = std::move(grid);
            return int(i);
        }
    }
    g_grids.push_back(std::move(grid));
    return int(g_grids.size() - 1);
}

void Grid_Destroy(int index) {
    // Out-of-range indices are ignored; a destroyed slot stays in place as null so that the other
    // indices keep their grids.
    if (index >= 0 && size_t(index) < g_grids.size())
        g_grids[size_t(index)].reset();
}

CGrid *Grid_Get(int index) {
    // Null for an index out of range or a destroyed grid.
    return index >= 0 && size_t(index) < g_grids.size() ? g_grids[size_t(index)].get() : nullptr;
}

void Grid_FreeAll() {
    g_grids.clear();
}
