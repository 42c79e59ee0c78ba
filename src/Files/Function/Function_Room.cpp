// The room builtins. They change the stored room of the room list, never the working copy being
// played: what they set is seen the next time the room is entered (a persistent room that is
// kept goes on with its own copy).
#include "Files/Function/Function_Room.h"
#include "Files/Function/Function_Resource.h"

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Platform/RealConvert.h"

#include <iterator>

namespace {

// The colour every tile added by room_tile_add gets. room_tile_add_ext keeps only its low three
// bytes and sets the top byte from its own alpha.
constexpr uint32_t kWhiteOpaque = 0xFFFFFFFF;

// Indices, sizes and view values are rounded to the nearest int32, so 2.6 selects room 3. Only
// room_instance_add truncates instead.
int Index(const ScriptValue &value) {
    return Real_RoundInt32(value.real);
}

// A real of 0.5 or more is true, so 0.49 is false and 1 is true.
bool Flag(const ScriptValue &value) {
    return value.real >= 0.5;
}

float Single(const ScriptValue &value) {
    return float(value.real);
}

// A real where text is expected passes no text.
const char *Text(const ScriptValue &value) {
    return ScriptValue_Kind(value) == kKindString ? value.string : nullptr;
}

// Null when Room_Data finds no room at the rounded index. Each setter that uses it then does
// nothing and raises no error.
CRoom *RoomAt(const ScriptValue &value) {
    return Room_Data(Index(value));
}

void F_RoomSetWidth(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CRoom *room = RoomAt(args[0]))
        room->width = Index(args[1]);
}

void F_RoomSetHeight(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CRoom *room = RoomAt(args[0]))
        room->height = Index(args[1]);
}

void F_RoomSetCaption(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CRoom *room = RoomAt(args[0]))
        room->SetCaption(Text(args[1]));
}

void F_RoomSetPersistent(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CRoom *room = RoomAt(args[0]))
        room->persistent = Flag(args[1]);
}

void F_RoomSetCode(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Room_SetCode receives the index itself, so a missing room is handled there rather than here.
    // A real passes null text.
    Room_SetCode(Index(args[0]), Text(args[1]));
}

void F_RoomSetBackgroundColor(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CRoom *room = RoomAt(args[0])) {
        // The rounded value is taken bit for bit as the packed colour.
        room->colour = uint32_t(Index(args[1]));
        room->showColour = Flag(args[2]);
    }
}

// The slot of a slot setter, or -1 outside 0..count-1.
int Slot(const ScriptValue &value, int count) {
    const int slot = Index(value);
    // For example, 2.4 rounds to 2 and is kept, -0.6 rounds to -1 and is rejected, and a value
    // equal to count is out of range.
    return slot >= 0 && slot < count ? slot : -1;
}

// The blend colour of the slot is left as it was.
void F_RoomSetBackground(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    CRoom *room = RoomAt(args[0]);
    const int slot = Slot(args[1], kRoomBackgroundCount);
    // A missing room or an out-of-range slot makes the call a no-op, leaving the slot exactly as
    // it was.
    if (room == nullptr || slot < 0)
        return;
    RoomBackground &background = room->backgrounds[size_t(slot)];
    background.visible = Flag(args[2]);
    background.foreground = Flag(args[3]);
    background.index = Index(args[4]);
    background.x = Single(args[5]);
    background.y = Single(args[6]);
    background.htiled = Flag(args[7]);
    background.vtiled = Flag(args[8]);
    background.hspeed = Single(args[9]);
    background.vspeed = Single(args[10]);
    // The builtin takes no scale arguments, so any scale stored earlier in the slot is reset to 1.
    background.xscale = 1;
    background.yscale = 1;
    // The alpha is stored as given, with no clamping to 0..1.
    background.alpha = Single(args[11]);
}

// The angle of the slot is left as it was.
void F_RoomSetView(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    CRoom *room = RoomAt(args[0]);
    const int slot = Slot(args[1], kRoomViewCount);
    if (room == nullptr || slot < 0)
        return;
    RoomView &view = room->views[size_t(slot)];
    view.visible = Flag(args[2]);
    // View values are all rounded to ints, whereas the background offsets above keep their
    // fractions.
    view.xview = Index(args[3]);
    view.yview = Index(args[4]);
    view.wview = Index(args[5]);
    view.hview = Index(args[6]);
    view.xport = Index(args[7]);
    view.yport = Index(args[8]);
    view.wport = Index(args[9]);
    view.hport = Index(args[10]);
    view.hborder = Index(args[11]);
    view.vborder = Index(args[12]);
    view.hspeed = Index(args[13]);
    view.vspeed = Index(args[14]);
    // The rounded value is stored with no check that such an object exists.
    view.objectFollowed = Index(args[15]);
}

void F_RoomSetViewEnabled(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CRoom *room = RoomAt(args[0]))
        room->viewsEnabled = Flag(args[1]);
}

void F_RoomAdd(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // Whatever Room_Add returns is passed back to the script as a real.
    ScriptValue_SetReal(result, Room_Add());
}

void F_RoomDuplicate(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int index = Index(args[0]);
    // The check comes before Room_Duplicate, so a bad index raises a runtime error and leaves the
    // result untouched.
    if (!Room_Exists(index)) {
        Error_Runtime("Trying to duplicate non-existing room.", false);
        return;
    }
    ScriptValue_SetReal(result, Room_Duplicate(index));
}

void F_RoomAssign(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Any failure Room_Assign reports becomes this one generic runtime error.
    if (!Room_Assign(Index(args[0]), Index(args[1])))
        Error_Runtime("Error assigning a room.", false);
}

// The room and the object are truncated toward zero here, not rounded.
void F_RoomInstanceAdd(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Room 2.7 and object -1.7 become 2 and -1, where Index would give 3 and -2. The two position
    // values keep their fractions.
    ScriptValue_SetReal(result, Room_InstanceAdd(Real_TruncInt32(args[0].real), Single(args[1]),
                                                 Single(args[2]), Real_TruncInt32(args[3].real)));
}

void F_RoomInstanceClear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Room_InstanceClear(Index(args[0]));
}

// The background is tested first: a missing one is reported even for a missing room.
bool BackgroundExists(ScriptValue &result, const ScriptValue &background) {
    // The result is set to -1 before the test, so a tile add that fails here returns -1 to the
    // script.
    ScriptValue_SetReal(result, -1);
    if (Background_Exists(Index(background)))
        return true;
    Error_Runtime("Background does not exist.", false);
    return false;
}

void F_RoomTileAdd(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (!BackgroundExists(result, args[1]))
        return;
    // The seventh to ninth arguments are rounded before they become floats, so their fractions are
    // lost, unlike in room_tile_add_ext. Scale is 1 and the colour is opaque white.
    ScriptValue_SetReal(result,
                        Room_TileAdd(Index(args[0]), Index(args[1]), Index(args[2]), Index(args[3]),
                                     Index(args[4]), Index(args[5]), float(Index(args[6])),
                                     float(Index(args[7])), float(Index(args[8])), 1, 1, kWhiteOpaque));
}

// The stored tile keeps its alpha in the top byte of its colour.
void F_RoomTileAddExt(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (!BackgroundExists(result, args[1]))
        return;
    const float alpha = Single(args[11]);
    // Alpha is clamped to 0..1 and scaled with truncation: 0.5 gives 127, 1.2 gives 255 and -0.3
    // gives 0.
    const uint32_t alphaByte = alpha >= 1 ? 255u : alpha > 0 ? uint32_t(alpha * 255) : 0u;
    ScriptValue_SetReal(result, Room_TileAdd(Index(args[0]), Index(args[1]), Index(args[2]), Index(args[3]),
                                             Index(args[4]), Index(args[5]), Single(args[6]), Single(args[7]),
                                             Single(args[8]), Single(args[9]), Single(args[10]),
                                             (alphaByte << 24) | (kWhiteOpaque & 0xFFFFFF)));
}

void F_RoomTileClear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Room_TileClear(Index(args[0]));
}

// Each row holds a script name, its handler and the argument count it declares. The handlers read
// args up to that count, so a row's count must match the highest args index its handler uses plus
// one.
constexpr BuiltinRow kBuiltins[] = {
    {"room_set_width", F_RoomSetWidth, 2},
    {"room_set_height", F_RoomSetHeight, 2},
    {"room_set_caption", F_RoomSetCaption, 2},
    {"room_set_persistent", F_RoomSetPersistent, 2},
    {"room_set_code", F_RoomSetCode, 2},
    {"room_set_background_color", F_RoomSetBackgroundColor, 3},
    {"room_set_background", F_RoomSetBackground, 12},
    {"room_set_view", F_RoomSetView, 16},
    {"room_set_view_enabled", F_RoomSetViewEnabled, 2},
    {"room_add", F_RoomAdd, 0},
    {"room_duplicate", F_RoomDuplicate, 1},
    {"room_assign", F_RoomAssign, 2},
    {"room_instance_add", F_RoomInstanceAdd, 4},
    {"room_instance_clear", F_RoomInstanceClear, 1},
    {"room_tile_add", F_RoomTileAdd, 9},
    {"room_tile_add_ext", F_RoomTileAddExt, 12},
    {"room_tile_clear", F_RoomTileClear, 1},
};
// Any row added or dropped fails this check until the count is changed to match.
static_assert(std::size(kBuiltins) == 17);

} // namespace

void ResourceRoom_SetRows() {
    // Hands the whole table to the room family. Per the header, this must run before the family's
    // builtins are registered.
    Resource_SetFamilyRows(ResourceFamily::Room, kBuiltins);
}
