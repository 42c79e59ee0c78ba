// The collision index: a hashed uniform grid of 64-pixel cells over the instances' boxes. Cells
// share buckets by hash; a bucket may hold entries of other cells, which the box test drops.
#include "Files/Motion/Motion_CollisionIndex.h"

#include "Files/Object/Instance_Class.h"
#include "Platform/BlockPool.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int kCellShift = 6;      // 64-pixel cells: a few sprites wide
constexpr int64_t kWideCells = 64; // a box covering more cells is kept in the wide list instead
// A search covering more cells than this walks the entries instead of the cells.
constexpr int64_t kSearchCells = 1024;

constexpr int32_t kInCells = -1;  // filed in the cells its box covers (none for an inverted box)
constexpr int32_t kNotFiled = -2; // in no cell and not in the wide list

// The box is the one it is filed under, so its cells need not be kept: 40 bytes an instance.
struct Entry {
    CInstance *instance = nullptr; // null: a free slot
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t stalePos = -1;
    int32_t widePos = kNotFiled; // its place in the wide list, or kInCells, or kNotFiled
    uint32_t mark = 0;
};

// The entries, one per instance, in chunks that never move: a room growing to a hundred thousand
// instances copies none of them and touches each page once.
class EntryStore {
public:
    Entry &operator[](uint32_t slot) { return m_chunks[slot >> kChunkShift][slot & (kChunkEntries - 1)]; }
    uint32_t size() const { return m_size; }
    void emplace_back() {
        if ((m_size >> kChunkShift) == m_chunks.size())
            m_chunks.push_back(static_cast<Entry *>(LargeBlock_Alloc(sizeof(Entry) * kChunkEntries, false)));
        new (&(*this)[m_size]) Entry();
        ++m_size;
    }

private:
    static constexpr uint32_t kChunkShift = 13;
    static constexpr uint32_t kChunkEntries = uint32_t(1) << kChunkShift;
    std::vector<Entry *> m_chunks; // never freed, as the index
    uint32_t m_size = 0;
};

struct Index {
    EntryStore entries;
    std::vector<uint32_t> freeSlots;
    std::vector<uint32_t> stale;
    std::vector<uint32_t> wide;
    std::vector<std::vector<uint32_t>> buckets; // a power of two of them, at least twice the entries
    uint32_t mark = 0;
    int32_t count = 0;
};

// Made on first use and never freed: instances may be deleted during static destruction. An
// instance with an entry was added, so whatever reads its entry finds the index made.
Index *g_index = nullptr;

Index &TheIndex() {
    if (g_index == nullptr)
        g_index = new Index();
    return *g_index;
}

std::vector<uint32_t> &Bucket(Index &index, int32_t cx, int32_t cy) {
    uint64_t key = (uint64_t(uint32_t(cx)) << 32) | uint32_t(cy);
    key *= 0x9E3779B97F4A7C15ull;
    return index.buckets[size_t(key >> 32) & (index.buckets.size() - 1)];
}

void SwapRemove(std::vector<uint32_t> &list, uint32_t slot) {
    auto found = std::find(list.begin(), list.end(), slot);
    if (found != list.end()) {
        *found = list.back();
        list.pop_back();
    }
}

void Unfile(Index &index, uint32_t slot) {
    Entry &e = index.entries[slot];
    if (e.widePos >= 0) {
        uint32_t moved = index.wide.back();
        index.wide[size_t(e.widePos)] = moved;
        index.entries[moved].widePos = e.widePos;
        index.wide.pop_back();
    } else if (e.widePos == kInCells) {
        int32_t cx0 = e.left >> kCellShift, cx1 = e.right >> kCellShift;
        int32_t cy0 = e.top >> kCellShift, cy1 = e.bottom >> kCellShift;
        for (int32_t cx = cx0; cx <= cx1; ++cx)
            for (int32_t cy = cy0; cy <= cy1; ++cy)
                SwapRemove(Bucket(index, cx, cy), slot);
    }
    e.widePos = kNotFiled;
}

void File(Index &index, uint32_t slot) {
    Entry &e = index.entries[slot];
    int32_t cx0 = e.left >> kCellShift, cx1 = e.right >> kCellShift;
    int32_t cy0 = e.top >> kCellShift, cy1 = e.bottom >> kCellShift;
    if ((int64_t(cx1) - cx0 + 1) * (int64_t(cy1) - cy0 + 1) > kWideCells) {
        e.widePos = int32_t(index.wide.size());
        index.wide.push_back(slot);
        return;
    }
    e.widePos = kInCells;
    for (int32_t cx = cx0; cx <= cx1; ++cx) {
        for (int32_t cy = cy0; cy <= cy1; ++cy) {
            std::vector<uint32_t> &bucket = Bucket(index, cx, cy);
            // An entry covering several cells of one bucket is kept there once; nothing else is
            // filed between its cells, so it would be the last.
            if (bucket.empty() || bucket.back() != slot)
                bucket.push_back(slot);
        }
    }
}

// More entries than half the buckets: twice the buckets, every filed entry filed again.
void Grow(Index &index) {
    if (size_t(index.count) * 2 <= index.buckets.size())
        return;
    size_t size = std::max<size_t>(index.buckets.size() * 2, 1024);
    while (size < size_t(index.count) * 2)
        size *= 2;
    index.buckets.assign(size, {});
    index.wide.clear();
    for (uint32_t slot = 0; slot < index.entries.size(); ++slot) {
        Entry &e = index.entries[slot];
        e.widePos = kNotFiled;
        if (e.instance != nullptr && e.stalePos < 0)
            File(index, slot);
    }
}

void Refresh(Index &index) {
    Grow(index);
    // Stale entries are taken one by one: computing a box runs no code that could touch others.
    while (!index.stale.empty()) {
        uint32_t slot = index.stale.back();
        index.stale.pop_back();
        Entry &e = index.entries[slot];
        e.stalePos = -1;
        CInstance *instance = e.instance;
        if (instance->bboxDirty)
            instance->Compute_BoundingBox();
        int32_t l = instance->bboxLeft, t = instance->bboxTop, r = instance->bboxRight,
                b = instance->bboxBottom;
        int32_t cx0 = e.left >> kCellShift, cx1 = e.right >> kCellShift;
        int32_t cy0 = e.top >> kCellShift, cy1 = e.bottom >> kCellShift;
        bool sameCells = e.widePos == kInCells && cx0 <= cx1 && (l >> kCellShift) == cx0 &&
                         (r >> kCellShift) == cx1 && (t >> kCellShift) == cy0 && (b >> kCellShift) == cy1;
        if (sameCells) {
            e.left = l, e.top = t, e.right = r, e.bottom = b;
            continue;
        }
        Unfile(index, slot); // under the box it was filed with
        e.left = l, e.top = t, e.right = r, e.bottom = b;
        File(index, slot);
    }
}

int32_t ClampCell(double coordinate) {
    double c = std::floor(coordinate);
    c = std::clamp(c, double(INT32_MIN), double(INT32_MAX));
    return int32_t(int64_t(c) >> kCellShift);
}

} // namespace

void CollisionIndex_Add(CInstance *instance) {
    Index &index = TheIndex();
    uint32_t slot;
    if (!index.freeSlots.empty()) {
        slot = index.freeSlots.back();
        index.freeSlots.pop_back();
    } else {
        slot = index.entries.size();
        index.entries.emplace_back();
    }
    Entry &e = index.entries[slot];
    e = Entry();
    e.instance = instance;
    e.stalePos = int32_t(index.stale.size());
    index.stale.push_back(slot);
    instance->collisionSlot = slot + 1;
    ++index.count;
}

void CollisionIndex_Remove(CInstance *instance) {
    if (instance->collisionSlot == 0)
        return;
    Index &index = TheIndex();
    uint32_t slot = instance->collisionSlot - 1;
    Entry &e = index.entries[slot];
    Unfile(index, slot);
    if (e.stalePos >= 0) {
        uint32_t moved = index.stale.back();
        index.stale[size_t(e.stalePos)] = moved;
        index.entries[moved].stalePos = e.stalePos;
        index.stale.pop_back();
    }
    e = Entry();
    index.freeSlots.push_back(slot);
    instance->collisionSlot = 0;
    --index.count;
}

namespace {

// Apart from the check, so that the check, which boxes moved every step meet, stays a few
// instructions.
[[gnu::noinline]] void MarkStale(Index &index, uint32_t slot) {
    index.entries[slot].stalePos = int32_t(index.stale.size());
    index.stale.push_back(slot);
}

} // namespace

void CollisionIndex_Touch(CInstance *instance) {
    if (instance->collisionSlot == 0)
        return;
    uint32_t slot = instance->collisionSlot - 1;
    if (g_index->entries[slot].stalePos < 0)
        MarkStale(*g_index, slot);
}

void CollisionIndex_Candidates(float x1, float y1, float x2, float y2, std::vector<CInstance *> &out) {
    out.clear();
    if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2))
        return; // no box meets an area with a NaN edge
    Index &index = TheIndex();
    Refresh(index);
    if (index.buckets.empty())
        return; // nothing was ever filed
    // One pixel of margin on every side: the box tests count a pixel as [p, p + 1).
    double left = std::min(x1, x2) - 1.0, right = std::max(x1, x2) + 1.0;
    double top = std::min(y1, y2) - 1.0, bottom = std::max(y1, y2) + 1.0;
    uint32_t mark = ++index.mark;
    if (mark == 0) {
        for (uint32_t slot = 0; slot < index.entries.size(); ++slot)
            index.entries[slot].mark = 0;
        mark = index.mark = 1;
    }
    auto consider = [&](uint32_t slot) {
        Entry &e = index.entries[slot];
        if (e.mark == mark)
            return;
        e.mark = mark;
        if (e.left <= right && e.right >= left && e.top <= bottom && e.bottom >= top)
            out.push_back(e.instance);
    };
    int32_t cx0 = ClampCell(left), cx1 = ClampCell(right);
    int32_t cy0 = ClampCell(top), cy1 = ClampCell(bottom);
    if ((int64_t(cx1) - cx0 + 1) * (int64_t(cy1) - cy0 + 1) >
        std::min<int64_t>(kSearchCells, index.count + 16)) {
        for (uint32_t slot = 0; slot < index.entries.size(); ++slot)
            if (index.entries[slot].instance != nullptr)
                consider(slot);
        return;
    }
    for (uint32_t slot : index.wide)
        consider(slot);
    for (int32_t cx = cx0; cx <= cx1; ++cx) {
        for (int32_t cy = cy0; cy <= cy1; ++cy) {
            for (uint32_t slot : Bucket(index, cx, cy))
                consider(slot);
        }
    }
}

int32_t CollisionIndex_Count() {
    return TheIndex().count;
}
