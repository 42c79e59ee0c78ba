// The room list and order, the room being played, and the run-time room builders.
#include "Files/Room/Room_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/VM_String.h"
#include "Files/Room/Room_Class.h"
#include "Files/Runner/Form_Header.h"
#include "Files/Runner/Form_Main.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

// The room being played; it is nulled before the rooms are deleted, and Room_Assign points it at
// the replacement room so that it never names a deleted one.
RoomHooks Room_Hooks;
CRoom *Run_Room = nullptr;
std::vector<CRoom *> Room_List;
std::vector<char *> Room_Names;
std::vector<int32_t> Room_Order;
// Tile ids are handed out by pre-increment, so after Room_SetLastTileId(100) the next tile added
// to a room gets id 101.
int32_t Tile_LastId = 0;

namespace {

bool UsesCodeIndices() {
    return Form_HasBytecode() || Code_NativeCode != 0;
}

void DeleteRooms() {
    // Each slot is nulled before the lists are cleared, so no deleted pointer or freed name can be
    // reached while the teardown runs.
    for (CRoom *&room : Room_List) {
        delete room;
        room = nullptr;
    }
    for (char *&name : Room_Names) {
        MemoryManager::Free(name);
        name = nullptr;
    }
    Room_List.clear();
    Room_Names.clear();
}

// "__newroom%d" with the number given, at most 128 characters.
char *NewRoomName(size_t number) {
    char text[129];
    std::snprintf(text, sizeof text, "__newroom%zu", number);
    return VM_StrDup(text);
}

// Code of the game file takes a code index; code set by a script does not.
bool CompileRoomCode(CCode *code, const char *name, bool fromFile) {
    // Code from the game file compiles against its code index and code set by a script compiles
    // from its text; on failure the compiler's error text, or nothing if there is none, is
    // reported as a runtime error.
    if (fromFile ? code->CompileIndexed(name) : code->Compile(name))
        return true;
    char text[1024];
    std::snprintf(text, sizeof text, "COMPILATION ERROR in room script\n%s",
                  Code_ErrorText != nullptr ? Code_ErrorText : "");
    Error_Runtime(text, false);
    return false;
}

// Builds with code indices: the code objects are made here, once the code tables are set.
void MakeIndexCodes(CRoom &room) {
    RoomRecord &record = *room.record;
    // Codes are made only where none exist yet and an index other than -1 is given, so a second
    // Room_Prepare keeps the code objects already made; room.code is set even when it ends up
    // null.
    if (record.code == nullptr && record.codeIndex != -1)
        record.code = std::make_unique<CCode>(record.codeIndex, false);
    room.code = record.code.get();
    for (RoomInstanceRecord &instance : record.instances)
        if (instance.code == nullptr && instance.codeIndex != -1)
            instance.code = std::make_unique<CCode>(instance.codeIndex, false);
}

std::unique_ptr<char[]> CopyText(const std::unique_ptr<char[]> &text) {
    if (text == nullptr)
        return nullptr;
    const size_t size = std::strlen(text.get()) + 1;
    auto copy = std::make_unique<char[]>(size);
    std::memcpy(copy.get(), text.get(), size);
    return copy;
}

// A copy that shares the code objects, which never change once made.
std::shared_ptr<RoomRecord> CloneRecord(const RoomRecord &from) {
    // Captions and sources are copied deeply, while backgrounds, views and tiles are plain records
    // copied by value.
    auto to = std::make_shared<RoomRecord>();
    to->name = from.name;
    to->caption = CopyText(from.caption);
    to->width = from.width;
    to->height = from.height;
    to->speed = from.speed;
    to->persistent = from.persistent;
    to->colour = from.colour;
    to->showColour = from.showColour;
    to->codeIndex = from.codeIndex;
    to->source = CopyText(from.source);
    to->flags = from.flags;
    to->physicsEnabled = from.physicsEnabled;
    to->gravityX = from.gravityX;
    to->gravityY = from.gravityY;
    to->pixelsToMetres = from.pixelsToMetres;
    to->backgrounds = from.backgrounds;
    to->views = from.views;
    to->hasInstanceList = from.hasInstanceList;
    to->instances.reserve(from.instances.size());
    for (const RoomInstanceRecord &in : from.instances) {
        RoomInstanceRecord &out = to->instances.emplace_back();
        out.x = in.x;
        out.y = in.y;
        out.objectIndex = in.objectIndex;
        out.id = in.id;
        out.codeIndex = in.codeIndex;
        out.source = CopyText(in.source);
        out.xscale = in.xscale;
        out.yscale = in.yscale;
        out.colour = in.colour;
        out.rotation = in.rotation;
        out.code = in.code;
    }
    to->tiles = from.tiles;
    to->code = from.code;
    return to;
}

// The record of a stored room, made its own before it is changed: duplicates, the room being
// played and kept persistent rooms share the record they were made from, and a change to one
// stored room must not reach them.
RoomRecord &OwnRecord(CRoom &room) {
    // A room without a record gets an empty one; a shared record is cloned so that only this room
    // sees the change, and a record used by this room alone is changed in place.
    if (room.record == nullptr)
        room.CreateEmptyRecord();
    else if (room.record.use_count() > 1)
        room.record = CloneRecord(*room.record);
    return *room.record;
}

} // namespace

void Room_RegisterChunk() {
    // The reader runs in the second pass, and a reset of the ROOM chunk frees the rooms through
    // Room_Free.
    Form_RegisterChunkReader(Form_Tag("ROOM"), FormPass::Second, Room_Load);
    Form_RegisterChunkReset(Form_Tag("ROOM"), Room_Free);
}

void Room_Init() {
    Run_Room = nullptr;
    // Run_Room is nulled before the rooms are deleted, so it never points at a freed room.
    DeleteRooms();
    Room_RetiredCodes.clear();
    Room_Order.clear();
}

void Room_Free() {
    Run_Room = nullptr;
    DeleteRooms();
    Room_RetiredCodes.clear();
    Room_Order.clear();
    // Unlike Room_Init, this also gives back the order's storage.
    Room_Order.shrink_to_fit();
}

bool Room_Prepare() {
    bool indices = UsesCodeIndices();
    bool result = true;
    for (size_t i = 0; i < Room_List.size(); ++i) {
        CRoom *room = Room_List[i];
        if (room == nullptr || room->record == nullptr)
            continue;
        // In index builds the code objects are only made here; no compile step follows.
        if (indices) {
            MakeIndexCodes(*room);
            continue;
        }
        RoomRecord &record = *room->record;
        char name[512];
        // The checks let Room_Prepare run again without recompiling: the room code compiles only
        // when it exists, has text and is not compiled yet, under a name such as "Room.level1".
        if (record.code != nullptr && !room->codeText.empty() && !record.code->IsCompiled()) {
            std::snprintf(name, sizeof name, "Room.%s", room->name.c_str());
            result = CompileRoomCode(record.code.get(), name, true);
            if (!result)
                return false;
        }
        // Instance codes compile under names like "Instance.level1.3" for the fourth instance
        // entry, skipping entries with no code or with code already compiled.
        for (size_t n = 0; n < record.instances.size(); ++n) {
            RoomInstanceRecord &instance = record.instances[n];
            if (instance.code == nullptr || instance.code->IsCompiled())
                continue;
            std::snprintf(name, sizeof name, "Instance.%s.%d", room->name.c_str(), int(n));
            result = CompileRoomCode(instance.code.get(), name, true);
            if (!result)
                break;
        }
    }
    return result;
}

void Room_LoadOrder() {
    // The order is taken whole from the file header, so Room_First, Room_Next and their partners
    // follow the header's order, not the list's indices.
    Room_Order = Form_Header.roomOrder;
}

void Room_SetLastTileId(int32_t id) {
    Tile_LastId = id;
}

void Room_SetLastInstanceId(int32_t id) {
    Instance_LastId = id;
}

int Room_Count() {
    return int(Room_List.size());
}

bool Room_Exists(int index) {
    return Room_Data(index) != nullptr;
}

CRoom *Room_Data(int index) {
    // Anything outside 0 to Count minus one, such as -1, gives null, as does a slot left empty by
    // the loader.
    return index >= 0 && size_t(index) < Room_List.size() ? Room_List[size_t(index)] : nullptr;
}

const char *Room_GetName(int index) {
    // A missing room reads as "<undefined>", while an existing room with no name reads as an empty
    // string.
    if (!Room_Exists(index))
        return "<undefined>";
    const char *name = Room_Names[size_t(index)];
    return name != nullptr ? name : "";
}

int Room_Find(const char *name) {
    if (name == nullptr)
        return -1;
    // The first room whose name matches exactly wins; null rooms and null names are skipped.
    for (size_t i = 0; i < Room_List.size(); ++i)
        if (Room_List[i] != nullptr && Room_Names[i] != nullptr && std::strcmp(Room_Names[i], name) == 0)
            return int(i);
    return -1;
}

int Room_First() {
    return Room_Order.empty() ? -1 : Room_Order.front();
}

int Room_Last() {
    return Room_Order.empty() ? -1 : Room_Order.back();
}

// A room outside the order has no neighbours: -1, which the goto checks refuse.
int Room_Next(int room) {
    // With the order {2, 0, 5}, Room_Next(0) is 5 and Room_Next(5) is -1; an order of fewer than
    // two rooms gives -1 at once.
    if (Room_Order.size() < 2)
        return -1;
    auto at = std::find(Room_Order.begin(), Room_Order.end(), room);
    return at != Room_Order.end() && at + 1 != Room_Order.end() ? *(at + 1) : -1;
}

int Room_Previous(int room) {
    if (Room_Order.size() < 2)
        return -1;
    auto at = std::find(Room_Order.begin(), Room_Order.end(), room);
    // With the order {2, 0, 5}, Room_Previous(0) is 2 and Room_Previous(2) is -1, the first room
    // having no predecessor.
    return at != Room_Order.end() && at != Room_Order.begin() ? *(at - 1) : -1;
}

int Room_Add() {
    // The new room's number is its index, so the fourth room added to an empty list is named
    // "__newroom3".
    size_t index = Room_Names.size();
    char *name = NewRoomName(index);
    auto *room = new CRoom();
    room->SetName(name);
    // The empty record is made at once, so later OwnRecord calls on this room find one to change.
    room->CreateEmptyRecord();
    Room_Names.insert(Room_Names.begin() + ptrdiff_t(index), name);
    // When both lists have the same length, both inserts append at the end, keeping a room and its
    // name at the same index.
    Room_List.insert(Room_List.begin() + ptrdiff_t(std::min(index, Room_List.size())), room);
    return int(index);
}

// The duplicate of a stored room has no live tiles to copy; it shares the record, so a working
// copy made from it later gets the record's tiles.
int Room_Duplicate(int index) {
    CRoom *source = Room_Data(index);
    if (source == nullptr)
        return -1;
    size_t at = Room_List.size();
    char *name = NewRoomName(at);
    auto *room = new CRoom();
    // CopyFrom runs without the record flag, so only what the source holds live is copied and the
    // record stays shared.
    room->CopyFrom(source, false);
    room->SetName(name);
    Room_List.push_back(room);
    // The names list is grown to match the room list before the new name is stored in the slot.
    Room_Names.resize(Room_List.size(), nullptr);
    MemoryManager::Free(Room_Names[at]);
    Room_Names[at] = name;
    return int(at);
}

bool Room_Assign(int target, int source) {
    if (!Room_Exists(target) || !Room_Exists(source))
        return false;
    // A stored room holds no instances: the copy shares the record that the room is built
    // from when it is entered, as a duplicate does.
    auto *room = new CRoom();
    room->CopyFrom(Room_List[size_t(source)], false);
    room->SetName(Room_List[size_t(target)]->name.c_str());
    if (Run_Room == Room_List[size_t(target)])
        Run_Room = room;
    delete Room_List[size_t(target)];
    Room_List[size_t(target)] = room;
    return true;
}

int Room_InstanceAdd(int index, float x, float y, int objectIndex) {
    CRoom *room = Room_Data(index);
    if (room == nullptr)
        return -1;
    // The new entry goes into this room's own record, so duplicates and working copies that shared
    // the old record do not gain it.
    RoomRecord &record = OwnRecord(*room);
    record.hasInstanceList = true;
    RoomInstanceRecord &instance = record.instances.emplace_back();
    // Coordinates are truncated toward zero: 12.7 becomes 12 and -3.5 becomes -3.
    instance.x = Real_TruncInt32(x);
    instance.y = Real_TruncInt32(y);
    instance.objectIndex = objectIndex;
    // Ids come from the same counter that live instances use, so an id added here does not repeat
    // one already handed out.
    instance.id = ++Instance_LastId;
    return instance.id;
}

int Room_TileAdd(int index, int background, int left, int top, int width, int height, float x, float y,
                 float depth, float xscale, float yscale, uint32_t colour) {
    CRoom *room = Room_Data(index);
    if (room == nullptr)
        return -1;
    RoomTileRecord &tile = OwnRecord(*room).tiles.emplace_back();
    tile.x = Real_TruncInt32(x);
    tile.y = Real_TruncInt32(y);
    tile.background = background;
    tile.left = left;
    tile.top = top;
    tile.width = width;
    tile.height = height;
    // Depth is stored as a whole number, truncated like the position.
    tile.depth = Real_TruncInt32(depth);
    tile.id = ++Tile_LastId;
    tile.xscale = xscale;
    tile.yscale = yscale;
    tile.colour = colour;
    return tile.id;
}

bool Room_InstanceClear(int index) {
    CRoom *room = Room_Data(index);
    // A room with no record has nothing to clear and still reports true; only a missing room
    // reports false.
    if (room == nullptr || room->record == nullptr)
        return room != nullptr;
    RoomRecord &record = OwnRecord(*room);
    // The codes are retired before the list is cleared, since live instances made from these
    // entries may still point to them.
    record.RetireInstanceCodes();
    record.instances.clear();
    record.hasInstanceList = false;
    return true;
}

// The tiles a room makes when entered are the record's; the live ones go too.
bool Room_TileClear(int index) {
    CRoom *room = Room_Data(index);
    if (room == nullptr)
        return false;
    room->ClearTiles();
    if (room->record != nullptr)
        OwnRecord(*room).tiles.clear();
    return true;
}

bool Room_SetCode(int index, const char *text) {
    CRoom *room = Room_Data(index);
    if (room == nullptr)
        return false;
    room->SetCode(text);
    // The code is built from the room's stored text, which SetCode has just updated.
    auto code = std::make_shared<CCode>(room->codeText.c_str(), false);
    char name[512];
    std::snprintf(name, sizeof name, "Room.%s", room->name.c_str());
    const bool compiled = CompileRoomCode(code.get(), name, false);
    // The record is made the room's own only after compiling, so rooms that shared the old record
    // keep their code whatever the outcome.
    RoomRecord &record = OwnRecord(*room);
    if (record.code != nullptr)
        Room_RetiredCodes.push_back(std::move(record.code));
    // A failed compile leaves the room with no code, and this call then returns false.
    record.code = compiled ? code : nullptr;
    room->code = record.code.get();
    return compiled;
}
