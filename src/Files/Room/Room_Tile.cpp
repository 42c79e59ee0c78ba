// The live tiles of a room: lookups by id, point and layer, additions, removals and layer edits.
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"

#include <algorithm>

namespace {

// Half-open bounds, as the lookups use them.
bool Contains(const RoomTile &tile, float x, float y) {
    // The extent is width times scale. For example, x 10, width 16 and xscale 2 cover 10 <= x <
    // 42. A negative scale gives an empty range.
    return tile.x <= x && x < tile.x + float(tile.width) * tile.xscale && tile.y <= y &&
           y < tile.y + float(tile.height) * tile.yscale;
}

} // namespace

// Also resets the lastTile cache, since no stored index is valid once the array is empty.
void CRoom::ClearTiles() {
    tiles.clear();
    tiles.shrink_to_fit();
    lastTile = -1;
}

// Returns an array index, not an id. The cached lastTile is tried first and checked against the
// current size and the id, because an erase may have shrunk or shifted the array since it was
// stored. On a miss, a linear scan runs and the cache is refreshed.
int CRoom::FindTileIndex(int id) {
    if (lastTile >= 0 && size_t(lastTile) < tiles.size() && tiles[size_t(lastTile)].id == id)
        return lastTile;
    for (size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i].id == id)
            return lastTile = int(i);
    return -1;
}

// Foreground means depth below 0, so a depth-0 tile is found only as background here. The first
// match in array order wins.
int CRoom::FindTile(float x, float y, bool foreground) {
    for (size_t i = 0; i < tiles.size(); ++i)
        if ((tiles[i].depth < 0) == foreground && Contains(tiles[i], x, y))
            return lastTile = int(i);
    return -1;
}

int CRoom::FindTileLayer(float depth, float x, float y) {
    for (size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i].depth == depth && Contains(tiles[i], x, y))
            return lastTile = int(i);
    return -1;
}

int CRoom::AddTile(const RoomTile &tile) {
    // Grows the capacity by 10 slots at a time when full, for example from 20 to 30.
    if (tiles.size() == tiles.capacity())
        tiles.reserve(tiles.size() + 10);
    tiles.push_back(tile);
    // The caller's id is overwritten with the next value of the shared Tile_LastId counter.
    tiles.back().id = ++Tile_LastId;
    return lastTile = int(tiles.size() - 1);
}

template <typename Match> void CRoom::RemoveTiles(Match &&match) {
    // Erase-remove keeps the survivors in their order. lastTile is left as it is; FindTileIndex
    // checks it before trusting it.
    tiles.erase(std::remove_if(tiles.begin(), tiles.end(), match), tiles.end());
    if (tiles.empty())
        ClearTiles();
}

void CRoom::DeleteTile(int index) {
    if (index < 0 || size_t(index) >= tiles.size())
        return;
    // Every later tile moves down one index, so indices taken earlier past this one now point one
    // tile further on.
    tiles.erase(tiles.begin() + index);
    if (tiles.empty())
        ClearTiles();
}

void CRoom::DeleteTileAt(float x, float y, bool foreground) {
    // Closed bounds here, unlike the lookups; depth 0 counts as either layer.
    RemoveTiles([&](const RoomTile &tile) {
        // For example, a tile at x 10, width 16 and scale 1 is deleted for x 26, although FindTile
        // would miss it there.
        bool layer = foreground ? tile.depth <= 0 : tile.depth >= 0;
        return layer && tile.x <= x && x <= tile.x + float(tile.width) * tile.xscale && tile.y <= y &&
               y <= tile.y + float(tile.height) * tile.yscale;
    });
}

void CRoom::DeleteTileLayer(float depth) {
    RemoveTiles([&](const RoomTile &tile) { return tile.depth == depth; });
}

void CRoom::DeleteTileLayerAt(float depth, float x, float y) {
    RemoveTiles([&](const RoomTile &tile) { return tile.depth == depth && Contains(tile, x, y); });
}

void CRoom::HideTileLayer(float depth) {
    for (RoomTile &tile : tiles)
        if (tile.depth == depth)
            tile.visible = false;
}

void CRoom::ShowTileLayer(float depth) {
    for (RoomTile &tile : tiles)
        if (tile.depth == depth)
            tile.visible = true;
}

void CRoom::ShiftTileLayer(float depth, float dx, float dy) {
    for (RoomTile &tile : tiles)
        if (tile.depth == depth) {
            tile.x += dx;
            tile.y += dy;
        }
}

// Only exact matches move. The array may be out of depth order until SortTiles runs again.
void CRoom::SetTileLayerDepth(float oldDepth, float newDepth) {
    for (RoomTile &tile : tiles)
        if (tile.depth == oldDepth)
            tile.depth = newDepth;
}

void CRoom::SortTiles() {
    // Greatest depth first, equal depths in their order. An insertion sort: the array is nearly
    // always sorted already, and it stays well-defined for NaN depths.
    for (size_t i = 1; i < tiles.size(); ++i) {
        // An adjacent pair already in order, or involving a NaN, skips the inner loop.
        if (!(tiles[i - 1].depth < tiles[i].depth))
            continue;
        RoomTile moving = tiles[i];
        size_t at = i;
        // The strict comparison stops at equal depths, which keeps them stable. For example,
        // depths [10, 5, 7] become [10, 7, 5] at i = 2.
        while (at > 0 && tiles[at - 1].depth < moving.depth) {
            tiles[at] = tiles[at - 1];
            --at;
        }
        tiles[at] = moving;
    }
}
