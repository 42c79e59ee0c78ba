// The ROOM reader: room records with their background, view, instance and tile lists, read out
// of the file into the rooms' own records.
#include "Files/Code/Code_Object.h"
#include "Files/Code/VM_String.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Form_Header.h"
#include "Files/Runner/Form_Main.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Record offsets.
constexpr uint64_t kName = 0, kCaption = 4, kWidth = 8, kHeight = 12, kSpeed = 16, kPersistent = 20,
                   kColour = 24, kShowColour = 28, kCode = 32, kFlags = 36, kBackgrounds = 40, kViews = 44,
                   kInstances = 48, kTiles = 52;
// Data version 6 and later; the world bounds at +60 to +72 are not read.
constexpr uint64_t kPhysics = 56, kGravityX = 76, kGravityY = 80, kPixelsToMetres = 84;
// The old size ends where the physics fields begin, so a record from before data version 6 is 56
// bytes and a later one 88; each list entry size matches its field count times four, for example a
// background entry of ten 32-bit fields is 40 bytes.
constexpr uint64_t kRecordSize = 88, kOldRecordSize = 56;
constexpr uint64_t kBackgroundSize = 40, kViewSize = 56, kInstanceSize = 36, kTileSize = 48;

// Builds that carry bytecode or native code keep a code index in each code field, while source
// builds keep a string offset there; every reader below branches on this.
bool UsesCodeIndices() {
    return Form_HasBytecode() || Code_NativeCode != 0;
}

// A null string stays null rather than becoming an empty copy, so a missing caption or source can
// still be told apart from an empty one.
std::unique_ptr<char[]> CopyText(const char *text) {
    if (text == nullptr)
        return nullptr;
    size_t length = std::strlen(text);
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), text, length + 1);
    return copy;
}

// A list {u32 count, count record offsets}, every record checked to lie in the view whole.
// An offset of 0 names no list (a room from an old tool); it reads as empty.
struct RecordList {
    CFormList list;
    bool present = false;
};
// Only the first `limit` records are read, and only they are checked.
RecordList ReadList(const CFormView &records, uint64_t offset, uint64_t recordSize, const char *what,
                    uint32_t limit = UINT32_MAX) {
    // With no list, present stays false and the list is default-built, so the callers' Count loops
    // run zero times.
    RecordList result;
    if (offset == 0)
        return result;
    result.list = CFormList(records, offset);
    result.present = true;
    // The limit bounds checking to the entries the callers read: backgrounds and views read at
    // most 8, so a longer list's later entries are neither checked nor read.
    for (uint32_t i = 0; i < result.list.Count() && i < limit; ++i)
        records.Require(result.list.Entry(i), recordSize, what);
    return result;
}

} // namespace

std::vector<std::shared_ptr<CCode>> Room_RetiredCodes;

RoomRecord::RoomRecord() = default;

// Instances keep pointers to their creation code and may outlive the record they came from.
RoomRecord::~RoomRecord() {
    // The moved-out code pointers are left null, so a record destroyed after RetireInstanceCodes
    // has already run retires nothing twice.
    RetireInstanceCodes();
    if (code != nullptr)
        Room_RetiredCodes.push_back(std::move(code));
}

void RoomRecord::RetireInstanceCodes() {
    // Only the code objects leave; the instance entries stay in the list, so a caller that also
    // wants them gone must clear the list itself, as Room_InstanceClear does.
    for (RoomInstanceRecord &instance : instances)
        if (instance.code != nullptr)
            Room_RetiredCodes.push_back(std::move(instance.code));
}

void Room_Load(const CFormView &file, const FormChunk &chunk) {
    CFormView records = file.Payload(chunk);
    CFormList list(records, chunk.offset);
    // Rooms and names from an earlier load are released before the list is resized, so reloading
    // replaces the whole set rather than merging into it.
    for (CRoom *room : Room_List)
        delete room;
    for (char *name : Room_Names)
        MemoryManager::Free(name);
    Room_List.assign(list.Count(), nullptr);
    Room_Names.assign(list.Count(), nullptr);
    for (uint32_t i = 0; i < list.Count(); ++i) {
        uint32_t record = list.Entry(i);
        // A zero entry leaves a null slot in both lists, which Room_Data and Room_Exists then
        // report as no room.
        if (record == 0)
            continue;
        // The room is held by a unique_ptr until it loads, so a throw deletes it and no half-read
        // room ever enters Room_List.
        auto room = std::make_unique<CRoom>();
        try {
            room->LoadFromChunk(records, record);
        } catch (const CFormError &error) {
            // The rethrow keeps the failing offset and prefixes the room's position, so a bad tile
            // in the fourth room reads as "room 3: tile ..." in the message.
            throw CFormError(error.Offset(), "room " + std::to_string(i) + ": " + error.what());
        }
        Room_Names[i] = VM_StrDup(room->name.c_str());
        Room_List[i] = room.release();
    }
}

void CRoom::LoadFromChunk(const CFormView &records, uint32_t at) {
    uint8_t version = Form_Header.dataVersion;
    // Only the fixed part of the record is checked here; each list's own entries are checked by
    // ReadList before they are read.
    records.Require(at, version >= 6 ? kRecordSize : kOldRecordSize, "room record");
    auto loaded = std::make_shared<RoomRecord>();
    RoomRecord &r = *loaded;
    // A name string that cannot be resolved gives an empty name rather than a null one.
    const char *recordName = records.String(records.U32(at + kName));
    r.name = recordName != nullptr ? recordName : "";
    r.caption = CopyText(records.String(records.U32(at + kCaption)));
    r.width = records.I32(at + kWidth);
    r.height = records.I32(at + kHeight);
    r.speed = records.I32(at + kSpeed);
    r.persistent = records.U32(at + kPersistent);
    r.colour = records.U32(at + kColour);
    r.showColour = records.U32(at + kShowColour);
    if (UsesCodeIndices())
        r.codeIndex = records.I32(at + kCode);
    else
        r.source = CopyText(records.String(records.U32(at + kCode)));
    r.flags = records.U32(at + kFlags);
    if (version >= 6) {
        r.physicsEnabled = records.U32(at + kPhysics);
        r.gravityX = records.F32(at + kGravityX);
        r.gravityY = records.F32(at + kGravityY);
        r.pixelsToMetres = records.F32(at + kPixelsToMetres);
    }

    RecordList backgroundList = ReadList(records, records.U32(at + kBackgrounds), kBackgroundSize,
                                         "background", kRoomBackgroundCount);
    for (uint32_t i = 0; i < backgroundList.list.Count() && i < uint32_t(kRoomBackgroundCount); ++i) {
        uint64_t b = backgroundList.list.Entry(i);
        // An entry is added even for a zero offset, so each record keeps its position in the list
        // and a zero entry gives a record of all zeros: not visible, background index 0.
        RoomBackgroundRecord &bg = r.backgrounds.emplace_back();
        if (b == 0)
            continue;
        bg = {records.I32(b),      records.I32(b + 4),  records.I32(b + 8),  records.I32(b + 12),
              records.I32(b + 16), records.I32(b + 20), records.I32(b + 24), records.I32(b + 28),
              records.I32(b + 32), records.I32(b + 36)};
    }
    RecordList viewList = ReadList(records, records.U32(at + kViews), kViewSize, "view", kRoomViewCount);
    for (uint32_t i = 0; i < viewList.list.Count() && i < uint32_t(kRoomViewCount); ++i) {
        uint64_t v = viewList.list.Entry(i);
        RoomViewRecord &view = r.views.emplace_back();
        if (v == 0)
            continue;
        view = {records.I32(v),      records.I32(v + 4),  records.I32(v + 8),  records.I32(v + 12),
                records.I32(v + 16), records.I32(v + 20), records.I32(v + 24), records.I32(v + 28),
                records.I32(v + 32), records.I32(v + 36), records.I32(v + 40), records.I32(v + 44),
                records.I32(v + 48), records.I32(v + 52)};
    }
    RecordList instanceList = ReadList(records, records.U32(at + kInstances), kInstanceSize, "instance");
    // A room with no instance list is marked, and a later Room_InstanceAdd sets the flag back.
    r.hasInstanceList = instanceList.present;
    r.instances.reserve(instanceList.list.Count());
    for (uint32_t i = 0; i < instanceList.list.Count(); ++i) {
        uint64_t n = instanceList.list.Entry(i);
        RoomInstanceRecord &instance = r.instances.emplace_back();
        // Zero offsets keep the default entry, with objectIndex -1, which marks that no instance
        // is made from it.
        if (n == 0)
            continue;
        instance.x = records.I32(n);
        instance.y = records.I32(n + 4);
        instance.objectIndex = records.I32(n + 8);
        instance.id = records.I32(n + 12);
        if (UsesCodeIndices())
            instance.codeIndex = records.I32(n + 16);
        else
            instance.source = CopyText(records.String(records.U32(n + 16)));
        instance.xscale = records.F32(n + 20);
        instance.yscale = records.F32(n + 24);
        instance.colour = records.U32(n + 28);
        instance.rotation = records.F32(n + 32);
        // Source builds make the code objects here; builds with indices once the code tables
        // are set (Room_Prepare).
        if (instance.source != nullptr)
            instance.code = std::make_unique<CCode>(instance.source.get(), false);
    }
    RecordList tileList = ReadList(records, records.U32(at + kTiles), kTileSize, "tile");
    r.tiles.reserve(tileList.list.Count());
    for (uint32_t i = 0; i < tileList.list.Count(); ++i) {
        uint64_t t = tileList.list.Entry(i);
        RoomTileRecord &tile = r.tiles.emplace_back();
        if (t == 0)
            continue;
        // Tile depth is read as a whole number, and the scales and colour are read as float and
        // unsigned fields to match the record's layout.
        tile = {records.I32(t),      records.I32(t + 4),  records.I32(t + 8),  records.I32(t + 12),
                records.I32(t + 16), records.I32(t + 20), records.I32(t + 24), records.I32(t + 28),
                records.I32(t + 32), records.F32(t + 36), records.F32(t + 40), records.U32(t + 44)};
    }

    // Everything is read into the new record before Clear runs, so a CFormError thrown while
    // reading leaves this room's earlier state as it was.
    Clear();
    // The room takes shared ownership of the record; copies made later share it until OwnRecord
    // gives one of them its own.
    record = loaded;
    SetName(r.name.c_str());
    SetCaption(r.caption.get());
    width = r.width;
    height = r.height;
    speed = r.speed;
    persistent = r.persistent != 0;
    showColour = r.showColour != 0;
    colour = r.colour;
    // In index builds the room keeps no source text; its code object is made later by Room_Prepare
    // from the record's code index.
    SetCode(UsesCodeIndices() ? "" : r.source.get());
    if (!UsesCodeIndices()) {
        // A source build with no room code still gets a code object built from an empty text, and
        // Room_Prepare compiles it only when the room's code text is not empty.
        r.code = std::make_unique<CCode>(r.source != nullptr ? r.source.get() : "", false);
        code = r.code.get();
    }
    viewsEnabled = (r.flags & 1) != 0;
    secondFlag = (r.flags & 2) != 0;
    if (version >= 6) {
        physicsEnabled = r.physicsEnabled != 0;
        // Whole numbers, truncated toward zero: 9.8 is stored as 9.
        gravityX = Real_TruncInt32(r.gravityX);
        gravityY = Real_TruncInt32(r.gravityY);
        pixelsToMetres = r.pixelsToMetres;
        // A world is made only when the room enables physics and a creation hook is set, and
        // gravity is applied only when that hook returned a world.
        if (physicsEnabled && Room_Hooks.createWorld != nullptr) {
            world = Room_Hooks.createWorld(pixelsToMetres, speed);
            if (world != nullptr && Room_Hooks.setGravity != nullptr)
                Room_Hooks.setGravity(world, float(gravityX), float(gravityY));
        }
    }
    // There are never more than 8 background records, so the index stays inside the fixed array;
    // slots past the list keep the defaults Clear set.
    for (size_t i = 0; i < r.backgrounds.size(); ++i) {
        const RoomBackgroundRecord &in = r.backgrounds[i];
        RoomBackground &bg = backgrounds[i];
        bg.visible = in.visible != 0;
        bg.foreground = in.foreground != 0;
        bg.index = in.index;
        bg.x = float(in.x);
        bg.y = float(in.y);
        bg.htiled = in.htiled != 0;
        bg.vtiled = in.vtiled != 0;
        bg.hspeed = float(in.hspeed);
        bg.vspeed = float(in.vspeed);
        bg.blend = 0xFFFFFF;
        bg.alpha = 1;
        int bgWidth = 0, bgHeight = 0;
        // Stretching scales the background to the room: a 640 by 480 room with a 320 by 240
        // background gives xscale 2 and yscale 2, and a zero or unknown size leaves that scale as
        // Clear set it.
        if (in.stretch != 0 && Room_Hooks.backgroundSize != nullptr &&
            Room_Hooks.backgroundSize(in.index, bgWidth, bgHeight)) {
            if (bgWidth > 0)
                bg.xscale = float(width) / float(bgWidth);
            if (bgHeight > 0)
                bg.yscale = float(height) / float(bgHeight);
        }
    }
    for (size_t i = 0; i < r.views.size(); ++i) {
        const RoomViewRecord &in = r.views[i];
        RoomView &view = views[i];
        view.visible = in.enabled != 0;
        view.xview = in.xview;
        view.yview = in.yview;
        view.wview = in.wview;
        view.hview = in.hview;
        view.xport = in.xport;
        view.yport = in.yport;
        view.wport = in.wport;
        view.hport = in.hport;
        // The record has no angle field, so every view starts unrotated.
        view.angle = 0;
        view.hborder = in.hborder;
        view.vborder = in.vborder;
        view.hspeed = in.hspeed;
        view.vspeed = in.vspeed;
        view.objectFollowed = in.objectFollowed;
    }
}
