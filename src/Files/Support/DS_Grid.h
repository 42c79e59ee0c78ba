// CDS_Grid: the ds_grid, a two-dimensional array of values with region, disk, statistic,
// search, shuffle and sort operations (Support_Data_Structures_Grid.cpp; the text form in
// Support_Data_Structures_Text.cpp).
#pragma once

#include "Files/Code/Code_Main.h"
#include "Files/Support/Support_Data_Structures.h"

#include <cstdint>

class CStream;

// What an operation does to one cell: set copies the value; add adds two reals or joins two
// strings (cut to 1023 bytes) and otherwise sets; multiply multiplies two reals and otherwise
// leaves the cell.
enum class DS_GridOp : int { Set = 1, Add = 2, Multiply = 3 };
void DS_ApplyOp(DS_GridOp op, ScriptValue &cell, const ScriptValue &value);

// The cells an operation covers, already clipped to the grid: a rectangle, or the cells of
// its bounding box that lie in a disk. Scans go column by column (x outer, y inner).
struct DS_GridArea {
    int32_t x0 = 0, x1 = -1, y0 = 0, y1 = -1; // inclusive; empty when x1 < x0 or y1 < y0
    bool disk = false;
    double xm = 0, ym = 0, r2 = 0; // the disk's centre and squared radius

    // Corners in either order.
    static DS_GridArea Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width,
                                 int32_t height);
    // The centre is a cell (whole coordinates); the radius may be fractional, so the disk's box
    // runs from floor(centre - r) to ceil(centre + r).
    static DS_GridArea Disk(int32_t xm, int32_t ym, double r, int32_t width, int32_t height);
    bool Contains(int32_t x, int32_t y) const;
};

// One column: `length` values (the grid's height).
struct DS_GridColumn {
    int32_t length;
    ScriptValue *values; // MemoryManager block
};

class CDS_Grid {
public:
    // Decided: a negative width or height counts as 0 (an empty grid).
    CDS_Grid(int32_t width, int32_t height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid &) = delete;
    CDS_Grid &operator=(const CDS_Grid &) = delete;

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    bool Contains(int32_t x, int32_t y) const { return x >= 0 && x < m_width && y >= 0 && y < m_height; }
    ScriptValue &Cell(int32_t x, int32_t y) const { return m_columns[x].values[y]; } // inside only

    void Copy(const CDS_Grid &source);          // size and copies of every cell
    bool Resize(int32_t width, int32_t height); // false (unchanged) unless both > 0; new cells real 0
    void Clear(const ScriptValue &value);       // every cell a copy of the value

    void Apply(DS_GridOp op, const DS_GridArea &area, const ScriptValue &value);
    // Combines source's rectangle into this grid with its corner at (xpos, ypos); source may
    // be this grid.
    void ApplyGrid(DS_GridOp op, const CDS_Grid &source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   int32_t xpos, int32_t ypos);

    double Sum(const DS_GridArea &area) const;             // of the real cells
    double Mean(const DS_GridArea &area) const;            // of the real cells; 0 when none
    const ScriptValue *Max(const DS_GridArea &area) const; // null for an empty area
    const ScriptValue *Min(const DS_GridArea &area) const;
    bool Find(const ScriptValue &value, const DS_GridArea &area, int32_t *x, int32_t *y) const;

    void Shuffle();                            // width x height x 8 swaps
    void Sort(int32_t column, bool ascending); // rows by the cells of one column

    // Support_Data_Structures_Text.cpp
    bool WriteToStream(CStream &stream) const; // false when the record outgrew the stream
    bool ReadFromStream(CStream &stream);      // false, grid unchanged, when the record is not a valid grid

private:
    const ScriptValue *Extreme(const DS_GridArea &area, int sign) const;
    void Release(); // every cell and column freed; size 0

    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_columnCapacity = 0;
    DS_GridColumn *m_columns = nullptr; // MemoryManager block of m_columnCapacity columns
};
