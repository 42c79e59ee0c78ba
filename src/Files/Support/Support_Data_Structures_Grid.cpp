// CDS_Grid: the ds_grid, its areas and the operation applied to one cell.
#include "Files/Base/Random.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

const char *OrEmpty(const char *s) {
    return s != nullptr ? s : "";
}

bool IsReal(const ScriptValue &v) {
    return ScriptValue_Kind(v) == kKindReal;
}

bool IsString(const ScriptValue &v) {
    return ScriptValue_Kind(v) == kKindString;
}

// Joined strings are formatted into a text of this size, so the result keeps at most 1023 bytes.
constexpr size_t kJoinSize = 1024;

void JoinStrings(ScriptValue &cell, const ScriptValue &value) {
    char joined[kJoinSize];
    std::snprintf(joined, sizeof joined, "%s%s", OrEmpty(cell.string), OrEmpty(value.string));
    size_t n = std::strlen(joined) + 1;
    auto *block = static_cast<char *>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
    std::memcpy(block, joined, n);
    MemoryManager::Free(cell.string);
    cell.string = block;
}

// The first and last whole index of [lo, hi] that lies in [0, size - 1], from reals that may be
// huge, infinite or NaN; false when none does.
bool ClipSpan(double lo, double hi, int32_t size, int32_t &first, int32_t &last) {
    if (!(lo <= hi) || hi < 0 || lo > size - 1.0)
        return false;
    first = lo <= 0 ? 0 : static_cast<int32_t>(lo);
    last = hi >= size - 1.0 ? size - 1 : static_cast<int32_t>(hi);
    return true;
}

// The order of ds_grid_sort, made a strict weak order so that no cell can send the sort out of
// bounds: NaN sorts after every number and null strings are empty ones. Otherwise as scripts
// have always seen it: reals numerically, strings byte-wise, strings before reals when
// ascending (other kinds between them, all equal).
int KindRank(const ScriptValue &v) {
    if (IsString(v))
        return 0;
    return IsReal(v) ? 2 : 1;
}

int CompareForSort(const ScriptValue &a, const ScriptValue &b) {
    int ra = KindRank(a);
    int rb = KindRank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 0) {
        int c = std::strcmp(OrEmpty(a.string), OrEmpty(b.string));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (ra == 1)
        return 0;
    bool na = std::isnan(a.real);
    bool nb = std::isnan(b.real);
    if (na || nb)
        return na == nb ? 0 : (na ? 1 : -1);
    return a.real < b.real ? -1 : (a.real > b.real ? 1 : 0);
}

DS_GridColumn *NewColumns(int32_t width, int32_t height) {
    if (width <= 0)
        return nullptr;
    auto *columns = MemoryManager::AllocArray<DS_GridColumn>(static_cast<size_t>(width), __FILE__, __LINE__);
    for (int32_t x = 0; x < width; ++x) {
        columns[x].values = DS_GrowValues(nullptr, height);
        columns[x].length = height;
    }
    return columns;
}

} // namespace

void DS_ApplyOp(DS_GridOp op, ScriptValue &cell, const ScriptValue &value) {
    switch (op) {
    case DS_GridOp::Set:
        ScriptValue_Copy(&cell, &value);
        break;
    case DS_GridOp::Add:
        if (IsReal(cell) && IsReal(value))
            cell.real += value.real;
        else if (IsString(cell) && IsString(value))
            JoinStrings(cell, value);
        else
            ScriptValue_Copy(&cell, &value);
        break;
    case DS_GridOp::Multiply:
        if (IsReal(cell) && IsReal(value))
            cell.real *= value.real;
        break;
    }
}

DS_GridArea DS_GridArea::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width,
                                   int32_t height) {
    DS_GridArea area;
    area.x0 = std::max(0, std::min(x1, x2));
    area.x1 = std::min(std::max(x1, x2), width - 1);
    area.y0 = std::max(0, std::min(y1, y2));
    area.y1 = std::min(std::max(y1, y2), height - 1);
    return area;
}

DS_GridArea DS_GridArea::Disk(int32_t xm, int32_t ym, double r, int32_t width, int32_t height) {
    DS_GridArea area;
    area.disk = true;
    area.xm = xm;
    area.ym = ym;
    area.r2 = r * r;
    if (!ClipSpan(std::floor(xm - r), std::ceil(xm + r), width, area.x0, area.x1) ||
        !ClipSpan(std::floor(ym - r), std::ceil(ym + r), height, area.y0, area.y1)) {
        area.x0 = 0;
        area.x1 = -1;
    }
    return area;
}

bool DS_GridArea::Contains(int32_t x, int32_t y) const {
    if (!disk)
        return true;
    double dx = x - xm;
    double dy = y - ym;
    return dx * dx + dy * dy <= r2;
}

CDS_Grid::CDS_Grid(int32_t width, int32_t height) {
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    m_columns = NewColumns(m_width, m_height);
    m_columnCapacity = m_width;
}

CDS_Grid::~CDS_Grid() {
    Release();
}

void CDS_Grid::Release() {
    for (int32_t x = 0; x < m_width; ++x) {
        DS_ReleaseValues(m_columns[x].values, m_columns[x].length);
        MemoryManager::Free(m_columns[x].values);
    }
    MemoryManager::Free(m_columns);
    m_columns = nullptr;
    m_columnCapacity = 0;
    m_width = 0;
    m_height = 0;
}

void CDS_Grid::Copy(const CDS_Grid &source) {
    if (&source == this)
        return;
    Release();
    m_columns = NewColumns(source.m_width, source.m_height);
    m_columnCapacity = source.m_width;
    m_width = source.m_width;
    m_height = source.m_height;
    for (int32_t x = 0; x < m_width; ++x)
        for (int32_t y = 0; y < m_height; ++y)
            ScriptValue_Copy(&Cell(x, y), &source.Cell(x, y));
}

bool CDS_Grid::Resize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0)
        return false;
    for (int32_t x = width; x < m_width; ++x) {
        DS_ReleaseValues(m_columns[x].values, m_columns[x].length);
        MemoryManager::Free(m_columns[x].values);
        m_columns[x] = DS_GridColumn{};
    }
    if (width > m_columnCapacity) {
        // The new column records are zero: no values yet, length 0.
        m_columns = static_cast<DS_GridColumn *>(MemoryManager::Realloc(
            m_columns, static_cast<size_t>(width) * sizeof(DS_GridColumn), __FILE__, __LINE__));
        m_columnCapacity = width;
    }
    for (int32_t x = 0; x < width; ++x) {
        DS_GridColumn &column = m_columns[x];
        if (height < column.length)
            DS_ReleaseValues(column.values + height, column.length - height);
        else
            column.values = DS_GrowValues(column.values, height);
        column.length = height;
    }
    m_width = width;
    m_height = height;
    return true;
}

void CDS_Grid::Clear(const ScriptValue &value) {
    Apply(DS_GridOp::Set, DS_GridArea::Rectangle(0, 0, m_width - 1, m_height - 1, m_width, m_height), value);
}

void CDS_Grid::Apply(DS_GridOp op, const DS_GridArea &area, const ScriptValue &value) {
    // A copy first: the value may be one of the cells being written.
    ScriptValue held = DS_OwnedCopy(value);
    for (int32_t x = area.x0; x <= area.x1; ++x)
        for (int32_t y = area.y0; y <= area.y1; ++y)
            if (area.Contains(x, y))
                DS_ApplyOp(op, Cell(x, y), held);
    ScriptValue_Release(held);
}

void CDS_Grid::ApplyGrid(DS_GridOp op, const CDS_Grid &source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         int32_t xpos, int32_t ypos) {
    DS_GridArea from = DS_GridArea::Rectangle(x1, y1, x2, y2, source.m_width, source.m_height);
    int64_t sx0 = from.x0;
    int64_t sy0 = from.y0;
    int64_t dx0 = xpos;
    int64_t dy0 = ypos;
    // A negative position cuts the same amount off the start of the source rectangle.
    if (dx0 < 0) {
        sx0 -= dx0;
        dx0 = 0;
    }
    if (dy0 < 0) {
        sy0 -= dy0;
        dy0 = 0;
    }
    // Source cells whose destination falls past the grid's far edges are skipped.
    int64_t sx1 = std::min<int64_t>(from.x1, sx0 + (m_width - 1 - dx0));
    int64_t sy1 = std::min<int64_t>(from.y1, sy0 + (m_height - 1 - dy0));
    if (sx0 > sx1 || sy0 > sy1)
        return;
    // Within one grid, walk away from the destination so that every source cell is read
    // before this call overwrites it.
    bool downX = dx0 > sx0;
    bool downY = dy0 > sy0;
    int64_t countX = sx1 - sx0 + 1;
    int64_t countY = sy1 - sy0 + 1;
    for (int64_t i = 0; i < countX; ++i) {
        int64_t sx = downX ? sx1 - i : sx0 + i;
        for (int64_t j = 0; j < countY; ++j) {
            int64_t sy = downY ? sy1 - j : sy0 + j;
            ScriptValue &to =
                Cell(static_cast<int32_t>(dx0 + (sx - sx0)), static_cast<int32_t>(dy0 + (sy - sy0)));
            DS_ApplyOp(op, to, source.Cell(static_cast<int32_t>(sx), static_cast<int32_t>(sy)));
        }
    }
}

double CDS_Grid::Sum(const DS_GridArea &area) const {
    double sum = 0;
    for (int32_t x = area.x0; x <= area.x1; ++x)
        for (int32_t y = area.y0; y <= area.y1; ++y)
            if (area.Contains(x, y) && IsReal(Cell(x, y)))
                sum += Cell(x, y).real;
    return sum;
}

double CDS_Grid::Mean(const DS_GridArea &area) const {
    double sum = 0;
    int64_t count = 0;
    for (int32_t x = area.x0; x <= area.x1; ++x)
        for (int32_t y = area.y0; y <= area.y1; ++y)
            if (area.Contains(x, y) && IsReal(Cell(x, y))) {
                sum += Cell(x, y).real;
                ++count;
            }
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

// The first cell in scan order, replaced only by a later cell of its kind that is strictly
// larger (sign 1) or smaller (sign -1).
const ScriptValue *CDS_Grid::Extreme(const DS_GridArea &area, int sign) const {
    const ScriptValue *best = nullptr;
    for (int32_t x = area.x0; x <= area.x1; ++x) {
        for (int32_t y = area.y0; y <= area.y1; ++y) {
            if (!area.Contains(x, y))
                continue;
            const ScriptValue &cell = Cell(x, y);
            if (best == nullptr) {
                best = &cell;
            } else if (IsReal(*best) && IsReal(cell)) {
                if (sign > 0 ? cell.real > best->real : cell.real < best->real)
                    best = &cell;
            } else if (IsString(*best) && IsString(cell)) {
                int c = std::strcmp(OrEmpty(cell.string), OrEmpty(best->string));
                if (sign > 0 ? c > 0 : c < 0)
                    best = &cell;
            }
        }
    }
    return best;
}

const ScriptValue *CDS_Grid::Max(const DS_GridArea &area) const {
    return Extreme(area, 1);
}

const ScriptValue *CDS_Grid::Min(const DS_GridArea &area) const {
    return Extreme(area, -1);
}

bool CDS_Grid::Find(const ScriptValue &value, const DS_GridArea &area, int32_t *x, int32_t *y) const {
    for (int32_t cx = area.x0; cx <= area.x1; ++cx) {
        for (int32_t cy = area.y0; cy <= area.y1; ++cy) {
            if (area.Contains(cx, cy) && DS_CompareValues(Cell(cx, cy), value) == 0) {
                *x = cx;
                *y = cy;
                return true;
            }
        }
    }
    return false;
}

void CDS_Grid::Shuffle() {
    int64_t swaps = static_cast<int64_t>(m_width) * m_height * 8;
    for (int64_t n = 0; n < swaps; ++n) {
        int32_t x1 = Random_Int(m_width);
        int32_t x2 = Random_Int(m_width);
        int32_t y1 = Random_Int(m_height);
        int32_t y2 = Random_Int(m_height);
        std::swap(Cell(x1, y1), Cell(x2, y2));
    }
}

// Decided: rows whose cells compare equal keep their order (the documented sort gave no
// order for them).
void CDS_Grid::Sort(int32_t column, bool ascending) {
    if (column < 0 || column >= m_width || m_height <= 1)
        return;
    const ScriptValue *keys = m_columns[column].values;
    std::vector<int32_t> order(static_cast<size_t>(m_height));
    for (int32_t y = 0; y < m_height; ++y)
        order[static_cast<size_t>(y)] = y;
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        int c = CompareForSort(keys[a], keys[b]);
        return ascending ? c < 0 : c > 0;
    });
    // Values move bit for bit: each cell keeps what it owns.
    std::vector<ScriptValue> moved;
    for (int32_t x = 0; x < m_width; ++x) {
        ScriptValue *values = m_columns[x].values;
        moved.assign(values, values + m_height);
        for (int32_t y = 0; y < m_height; ++y)
            values[y] = moved[static_cast<size_t>(order[static_cast<size_t>(y)])];
    }
}
