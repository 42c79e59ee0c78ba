// CRoom: defaults, working copies, its instance lists and activation.
#include "Files/Room/Room_Class.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Main.h"

CRoom::CRoom() {
    // A new room starts with the same defaults and empty lists as a cleared room.
    Clear();
}

CRoom::~CRoom() {
    // The world is deleted before the instance lists are emptied.
    DeleteWorld();
    // Each instance leaves the id table itself as it is deleted.
    DeleteList(active);
    DeleteList(deactivated);
}

void CRoom::DeleteWorld() {
    if (world != nullptr && Room_Hooks.deleteWorld != nullptr)
        Room_Hooks.deleteWorld(world);
    world = nullptr;
}

void CRoom::DeleteList(CActiveList &list) {
    // The loop relies on each delete unlinking the head. Without that, head would never change and
    // the loop would never end.
    while (list.head != nullptr)
        delete list.head; // leaves the list, its object lists and Instance_Hash
}

void CRoom::Clear() {
    lastTile = -1;
    caption.clear();
    speed = 30;
    width = 640;
    height = 480;
    persistent = false;
    colour = 0xC0C0C0;
    showColour = true;
    for (RoomBackground &bg : backgrounds)
        bg = RoomBackground();
    viewsEnabled = false;
    secondFlag = false;
    for (RoomView &view : views) {
        // Resetting a view keeps its surface. Only the other view settings return to their
        // defaults.
        int32_t surface = view.surface;
        view = RoomView();
        view.surface = surface;
    }
    codeText.clear();
    code = nullptr;
    physicsEnabled = false;
    gravityX = 0;
    gravityY = 0;
    pixelsToMetres = 0;
    // The world, the record, both instance lists, the start list and the tiles are all released,
    // so a cleared room owns nothing.
    DeleteWorld();
    record.reset();
    DeleteAllInstances();
    DeleteAllDeactivated();
    startList.clear();
    startList.shrink_to_fit();
    ClearTiles();
}

void CRoom::SetName(const char *text) {
    name = text != nullptr ? text : "";
}

void CRoom::SetCaption(const char *text) {
    caption = text != nullptr ? text : "";
}

void CRoom::SetCode(const char *text) {
    codeText = text != nullptr ? text : "";
}

void CRoom::CreateEmptyRecord() {
    auto empty = std::make_shared<RoomRecord>();
    empty->name = "NewRoom";
    // The one-byte caption is zero-filled, which makes it an empty string.
    empty->caption = std::make_unique<char[]>(1);
    empty->speed = 30;
    // The record is sized to the room's full counts of backgrounds and views.
    empty->backgrounds.resize(kRoomBackgroundCount);
    empty->views.resize(kRoomViewCount);
    record = empty;
}

void CRoom::CopyFrom(const CRoom *source, bool fromRecord) {
    // The room is cleared before copying, so a null source leaves it at the defaults.
    Clear();
    if (source == nullptr)
        return;
    caption = source->caption;
    width = source->width;
    height = source->height;
    speed = source->speed;
    persistent = source->persistent;
    colour = source->colour;
    showColour = source->showColour;
    codeText = source->codeText;
    code = source->code;
    physicsEnabled = source->physicsEnabled;
    gravityX = source->gravityX;
    gravityY = source->gravityY;
    pixelsToMetres = source->pixelsToMetres;
    backgrounds = source->backgrounds;
    views = source->views;
    viewsEnabled = source->viewsEnabled;
    secondFlag = source->secondFlag;
    if (source->world != nullptr && Room_Hooks.copyWorld != nullptr)
        world = Room_Hooks.copyWorld(source->world);
    // The record is shared with the source, not copied.
    record = source->record;

    if (fromRecord && record != nullptr) {
        for (const RoomInstanceRecord &in : record->instances) {
            // Records with a negative object index are skipped and make no instance.
            if (in.objectIndex < 0)
                continue;
            auto *instance = new CInstance(float(in.x), float(in.y), in.id, in.objectIndex, true);
            instance->EditExtra().creationCode = in.code.get();
            instance->imageXScale = in.xscale;
            instance->imageYScale = in.yscale;
            instance->imageBlend = in.colour & 0xFFFFFF;
            // The colour word holds the blend in its low 24 bits and the alpha in its top byte.
            // 0x80FF0000 gives blend 0xFF0000 and alpha 128/255, about 0.502.
            instance->imageAlpha = float(in.colour >> 24) / 255.0f;
            instance->imageAngle = in.rotation;
            instance->CreatePhysicsBody(world);
            ActiveList_Insert(active, instance);
            Instance_Hash.Insert(instance->id, instance);
            // The start list keeps the ids of the instances placed from the record, in record
            // order.
            startList.push_back(instance->id);
        }
        tiles.reserve(record->tiles.size());
        for (const RoomTileRecord &in : record->tiles) {
            RoomTile &tile = tiles.emplace_back();
            tile.x = float(in.x);
            tile.y = float(in.y);
            tile.background = in.background;
            tile.left = in.left;
            tile.top = in.top;
            tile.width = in.width;
            tile.height = in.height;
            tile.depth = float(in.depth);
            tile.id = in.id;
            tile.xscale = in.xscale;
            tile.yscale = in.yscale;
            tile.blend = in.colour & 0xFFFFFF;
            // Tiles split the colour word the same way instances do, and every tile starts
            // visible.
            tile.alpha = float(in.colour >> 24) / 255.0f;
            tile.visible = true;
        }
    } else if (!fromRecord) {
        // When fromRecord is true but there is no record, no tiles are copied.
        tiles = source->tiles;
    }

    // The source's live instances are copied in both modes. With fromRecord, they are added after
    // the record's instances.
    for (CInstance *from = source->active.head; from != nullptr; from = from->next) {
        auto *instance = new CInstance(from->x, from->y, from->id, from->objectIndex, false);
        instance->CopyFrom(*from, true);
        ActiveList_Insert(active, instance);
        Instance_Hash.Insert(instance->id, instance);
    }
    for (CInstance *from = source->deactivated.head; from != nullptr; from = from->next) {
        auto *instance = new CInstance(from->x, from->y, from->id, from->objectIndex, false);
        // Deactivated instances are copied with false here and appended, where active ones use
        // true and insert.
        instance->CopyFrom(*from, false);
        ActiveList_Append(deactivated, instance);
        Instance_Hash.Insert(instance->id, instance);
    }
}

CInstance *CRoom::AddInstance(float x, float y, int objectIndex) {
    return Instance_Add(active, world, x, y, objectIndex);
}

void CRoom::DeleteInstance(CInstance *instance) {
    // The instance leaves the id table and whichever list holds it as it is deleted.
    delete instance;
}

void CRoom::RemoveDeleted() {
    for (CInstance *instance = active.head; instance != nullptr;) {
        // next is read before any delete, because deleting an instance unlinks it from this list.
        CInstance *next = instance->next;
        if (instance->markedForDeletion != 0) {
            // Taken off the depth list before it is deleted.
            InstanceList_Remove(Instance_DepthList, instance);
            DeleteInstance(instance);
        }
        instance = next;
    }
}

void CRoom::UpdateActivation() {
    // The first pass moves reactivated instances into the active list and links them to their
    // object.
    for (CInstance *instance = deactivated.head; instance != nullptr;) {
        CInstance *next = instance->next;
        if (instance->deactivated == 0) {
            ActiveList_Remove(deactivated, instance);
            ActiveList_Insert(active, instance);
            instance->LinkToObject();
        }
        instance = next;
    }
    // The second pass moves newly deactivated instances out. An instance moved in by the first
    // pass has deactivated at 0, so it stays active.
    for (CInstance *instance = active.head; instance != nullptr;) {
        CInstance *next = instance->next;
        if (instance->deactivated != 0) {
            ActiveList_Remove(active, instance);
            ActiveList_Append(deactivated, instance);
            instance->UnlinkFromObject();
        }
        instance = next;
    }
}

void CRoom::DeleteAllInstances() {
    DeleteList(active);
}

void CRoom::DeleteAllDeactivated() {
    DeleteList(deactivated);
}

void CRoom::ScrollBackgrounds() {
    for (RoomBackground &bg : backgrounds) {
        // Each call moves every background once by its speeds. A background with hspeed 2 moves 2
        // pixels right per call.
        bg.x += bg.hspeed;
        bg.y += bg.vspeed;
    }
}
