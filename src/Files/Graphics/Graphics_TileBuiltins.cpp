// The tile builtins: the live tiles of the current room, by id, by point and by layer.
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Graphics/Graphics_Registrar.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Platform/RealConvert.h"

#include <iterator>

namespace {

// The non-fatal report made when an id names no tile of the current room.
constexpr const char *kNoTile = "Tile does not exist.";

// Rounds to int32 with Real_RoundInt32. Used for the background, the region and the blend.
int32_t Int(const ScriptValue &v) {
    return Real_RoundInt32(v.real);
}

// Tile ids go through single precision first.
int32_t Id(const ScriptValue &v) {
    // Because the value is narrowed to float before rounding, neighbouring ids above 2^24
    // collapse: 16777217 is looked up as 16777216.
    return Real_RoundInt32(static_cast<double>(static_cast<float>(v.real)));
}

// Positions, depths, scales, alpha and layer depths are kept in single precision.
float F(const ScriptValue &v) {
    return static_cast<float>(v.real);
}

// True at 0.5 or more after narrowing to float: 0.49 gives false and 0.5 gives true.
bool Flag(const ScriptValue &v) {
    return static_cast<float>(v.real) >= 0.5f;
}

// Answers -1 when there is no current room, otherwise whatever FindTileIndex gives. Every caller
// treats a negative answer as "no tile".
int32_t IndexOf(const ScriptValue &v) {
    return Run_Room != nullptr ? Run_Room->FindTileIndex(Id(v)) : -1;
}

// The tile of the current room with the argument's id; null after the report.
RoomTile *Existing(const ScriptValue &v) {
    // A missing tile is reported with Error_Runtime(..., false) and answers null, so callers just
    // skip their work.
    const int32_t index = IndexOf(v);
    if (index >= 0)
        return &Run_Room->tiles[size_t(index)];
    Error_Runtime(kNoTile, false);
    return nullptr;
}

// The id of the tile at an index of the current room, -1 for none.
double IdAt(int32_t index) {
    // A non-negative index is only ever a result of the current room's own lookups, so Run_Room is
    // set whenever it is read here.
    return index >= 0 ? Run_Room->tiles[size_t(index)].id : -1;
}

// The result is written only when the tile exists. After a report, result keeps whatever the
// caller had put there.
#define TILE_GETTER(Name, value)                                                                             \
    void Name(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {                       \
        if (const RoomTile *tile = Existing(args[0]))                                                        \
            ScriptValue_SetReal(result, (value));                                                            \
    }

// Each getter answers one field of the found tile as a real; tile_get_visible answers 1 or 0.
TILE_GETTER(F_TileGetX, tile->x)
TILE_GETTER(F_TileGetY, tile->y)
TILE_GETTER(F_TileGetLeft, tile->left)
TILE_GETTER(F_TileGetTop, tile->top)
TILE_GETTER(F_TileGetWidth, tile->width)
TILE_GETTER(F_TileGetHeight, tile->height)
TILE_GETTER(F_TileGetDepth, tile->depth)
TILE_GETTER(F_TileGetVisible, tile->visible ? 1 : 0)
TILE_GETTER(F_TileGetXScale, tile->xscale)
TILE_GETTER(F_TileGetYScale, tile->yscale)
TILE_GETTER(F_TileGetBlend, tile->blend)
TILE_GETTER(F_TileGetAlpha, tile->alpha)
TILE_GETTER(F_TileGetBackground, tile->background)

#undef TILE_GETTER

void F_TileSetVisible(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // A second argument of 0.5 or more makes the tile visible.
    if (RoomTile *tile = Existing(args[0]))
        tile->visible = Flag(args[1]);
}

void F_TileSetBackground(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (RoomTile *tile = Existing(args[0]))
        tile->background = Int(args[1]);
}

// Sets the source rectangle taken from the background, each value rounded separately.
void F_TileSetRegion(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (RoomTile *tile = Existing(args[0])) {
        tile->left = Int(args[1]);
        tile->top = Int(args[2]);
        tile->width = Int(args[3]);
        tile->height = Int(args[4]);
    }
}

void F_TileSetPosition(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (RoomTile *tile = Existing(args[0])) {
        tile->x = F(args[1]);
        tile->y = F(args[2]);
    }
}

void F_TileSetDepth(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (RoomTile *tile = Existing(args[0]))
        tile->depth = F(args[1]);
}

void F_TileSetScale(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (RoomTile *tile = Existing(args[0])) {
        tile->xscale = F(args[1]);
        tile->yscale = F(args[2]);
    }
}

void F_TileSetBlend(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // A negative value wraps when it is stored: -1 becomes 0xFFFFFFFF.
    if (RoomTile *tile = Existing(args[0]))
        tile->blend = static_cast<uint32_t>(Int(args[1]));
}

void F_TileSetAlpha(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (RoomTile *tile = Existing(args[0]))
        tile->alpha = F(args[1]);
}

// The result is preset to -1, so every early return answers -1. The background is checked before
// the room, so a bad background is reported even with no room loaded, while a missing room alone
// returns quietly. Fields not set here keep RoomTile's defaults, and the answer is the id at the
// index AddTile returns.
void F_TileAdd(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    const int32_t background = Int(args[0]);
    if (!Background_Exists(background)) {
        Error_Runtime("Background does not exist.", false);
        return;
    }
    if (Run_Room == nullptr)
        return;
    RoomTile tile;
    tile.background = background;
    tile.left = Int(args[1]);
    tile.top = Int(args[2]);
    tile.width = Int(args[3]);
    tile.height = Int(args[4]);
    tile.x = F(args[5]);
    tile.y = F(args[6]);
    tile.depth = F(args[7]);
    ScriptValue_SetReal(result, IdAt(Run_Room->AddTile(tile)));
}

// Passes the point and the flag (0.5 or more) to FindTile and answers the id found, or -1 with no
// room or no match.
void F_TileFind(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(
        result, Run_Room != nullptr ? IdAt(Run_Room->FindTile(F(args[0]), F(args[1]), Flag(args[2]))) : -1);
}

// Unlike the getters and setters, a missing tile here answers 0 and reports nothing.
void F_TileExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, IndexOf(args[0]) >= 0 ? 1 : 0);
}

// IndexOf gives -1 when there is no room, so Run_Room is set whenever DeleteTile is reached.
void F_TileDelete(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    const int32_t index = IndexOf(args[0]);
    if (index < 0) {
        Error_Runtime(kNoTile, false);
        return;
    }
    Run_Room->DeleteTile(index);
}

// This and the layer builtins below do nothing without a current room; layer depths are passed as
// floats.
void F_TileDeleteAt(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (Run_Room != nullptr)
        Run_Room->DeleteTileAt(F(args[0]), F(args[1]), Flag(args[2]));
}

void F_TileLayerHide(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (Run_Room != nullptr)
        Run_Room->HideTileLayer(F(args[0]));
}

void F_TileLayerShow(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (Run_Room != nullptr)
        Run_Room->ShowTileLayer(F(args[0]));
}

void F_TileLayerDelete(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (Run_Room != nullptr)
        Run_Room->DeleteTileLayer(F(args[0]));
}

void F_TileLayerShift(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (Run_Room != nullptr)
        Run_Room->ShiftTileLayer(F(args[0]), F(args[1]), F(args[2]));
}

void F_TileLayerFind(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(
        result, Run_Room != nullptr ? IdAt(Run_Room->FindTileLayer(F(args[0]), F(args[1]), F(args[2]))) : -1);
}

void F_TileLayerDeleteAt(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (Run_Room != nullptr)
        Run_Room->DeleteTileLayerAt(F(args[0]), F(args[1]), F(args[2]));
}

void F_TileLayerDepth(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (Run_Room != nullptr)
        Run_Room->SetTileLayerDepth(F(args[0]), F(args[1]));
}

// Each row gives the script name, the routine and the number of arguments. Routines read args
// without checking, so each count must cover the highest index used.
constexpr BuiltinRow kBuiltins[] = {
    {"tile_get_x", F_TileGetX, 1},
    {"tile_get_y", F_TileGetY, 1},
    {"tile_get_left", F_TileGetLeft, 1},
    {"tile_get_top", F_TileGetTop, 1},
    {"tile_get_width", F_TileGetWidth, 1},
    {"tile_get_height", F_TileGetHeight, 1},
    {"tile_get_depth", F_TileGetDepth, 1},
    {"tile_get_visible", F_TileGetVisible, 1},
    {"tile_get_xscale", F_TileGetXScale, 1},
    {"tile_get_yscale", F_TileGetYScale, 1},
    {"tile_get_blend", F_TileGetBlend, 1},
    {"tile_get_alpha", F_TileGetAlpha, 1},
    {"tile_get_background", F_TileGetBackground, 1},
    {"tile_set_visible", F_TileSetVisible, 2},
    {"tile_set_background", F_TileSetBackground, 2},
    {"tile_set_region", F_TileSetRegion, 5},
    {"tile_set_position", F_TileSetPosition, 3},
    {"tile_set_depth", F_TileSetDepth, 2},
    {"tile_set_scale", F_TileSetScale, 3},
    {"tile_set_blend", F_TileSetBlend, 2},
    {"tile_set_alpha", F_TileSetAlpha, 2},
    {"tile_add", F_TileAdd, 8},
    {"tile_find", F_TileFind, 3},
    {"tile_exists", F_TileExists, 1},
    {"tile_delete", F_TileDelete, 1},
    {"tile_delete_at", F_TileDeleteAt, 3},
    {"tile_layer_hide", F_TileLayerHide, 1},
    {"tile_layer_show", F_TileLayerShow, 1},
    {"tile_layer_delete", F_TileLayerDelete, 1},
    {"tile_layer_shift", F_TileLayerShift, 3},
    {"tile_layer_find", F_TileLayerFind, 3},
    {"tile_layer_delete_at", F_TileLayerDeleteAt, 3},
    {"tile_layer_depth", F_TileLayerDepth, 2},
};
// This keeps the row count in step with the table, so adding or removing a builtin means updating
// the number.
static_assert(std::size(kBuiltins) == 33);

} // namespace

// Adds every row of kBuiltins to the script function table.
void Tile_RegisterBuiltins() {
    Function_AddTable(kBuiltins);
}
