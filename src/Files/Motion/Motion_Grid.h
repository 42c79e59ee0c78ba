// Motion planning grids: a room area divided into cells marked free or blocked, and the
// shortest cell path between two points by breadth-first search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CInstance;
class CPath;

constexpr int32_t kGridBlocked = -1;

class CGrid {
public:
    CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);
    virtual ~CGrid() = default;
    CGrid(const CGrid &) = delete;
    CGrid &operator=(const CGrid &) = delete;

    void ClearAll();
    void ClearCell(int32_t h, int32_t v);
    void AddCell(int32_t h, int32_t v);
    void ClearRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void AddRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void AddInstance(CInstance *instance, bool precise);
    // True with the path from (xs, ys) through the cell centres to (xg, yg); false leaves it as it was.
    bool FindPath(CPath *path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool allowDiagonal);
    void Draw() const;

    int32_t Cell(int32_t h, int32_t v) const { return m_cells[size_t(h) * size_t(m_vcells) + size_t(v)]; }
    int32_t HCells() const { return m_hcells; }
    int32_t VCells() const { return m_vcells; }

private:
    struct Range {
        int32_t h0, v0, h1, v1;
    };
    Range CellRange(int64_t x1, int64_t y1, int64_t x2, int64_t y2) const;
    void Fill(const Range &range, int32_t value);
    bool Inside(int64_t x, int64_t y) const;

    int32_t m_left;
    int32_t m_top;
    int32_t m_cellWidth;
    int32_t m_cellHeight;
    int32_t m_hcells;
    int32_t m_vcells;
    std::vector<int32_t> m_cells; // column by column: column c, row r at c * vcells + r
};

// Grids by index; empty slots are reused.
int Grid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                int32_t cellHeight);
void Grid_Destroy(int index);
CGrid *Grid_Get(int index); // null outside the list or for an empty slot
void Grid_FreeAll();        // at shutdown; a game restart keeps them
