// Rooms: the ROOM reader and its refusals, working copies, activation, live tiles and the room list.
#include "PickyCompiler.h"
#include "RoomFixture.h"

#include <gmock/gmock.h>

using assetfile::CAssetFile;
using assetfile::RoomFields;
using assetfile::RoomInstanceFields;
using assetfile::RoomTileFields;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// A room record with only its name set; every other field keeps its RoomFields default.
RoomFields NamedRoom(const char *name) {
    RoomFields room;
    room.name = name;
    return room;
}

// Background 0 is 320 x 240; no other background exists.
bool BackgroundSize(int index, int &width, int &height) {
    // Any index but 0 returns false and leaves width and height untouched.
    if (index != 0)
        return false;
    width = 320;
    height = 240;
    return true;
}

// What the physics hooks saw: the last values given to createWorld and setGravity, and how many
// worlds were made, copied and deleted.
struct WorldLog {
    float pixelsToMetres = 0;
    int speed = 0;
    float gravityX = 0, gravityY = 0;
    int made = 0, copied = 0, deleted = 0;
};
WorldLog &Worlds() {
    static WorldLog log;
    return log;
}
// The hooks return this pointer and ignore the one they are given, so tests can only compare it.
CPhysicsWorld *const kWorld = reinterpret_cast<CPhysicsWorld *>(uintptr_t(64));

// Resets the log first, so the counts start at zero in each test that installs the hooks.
void InstallHooks() {
    Worlds() = WorldLog();
    Room_Hooks.backgroundSize = BackgroundSize;
    Room_Hooks.createWorld = [](float ptm, int speed) {
        Worlds().pixelsToMetres = ptm;
        Worlds().speed = speed;
        ++Worlds().made;
        return kWorld;
    };
    Room_Hooks.setGravity = [](CPhysicsWorld *, float x, float y) {
        Worlds().gravityX = x;
        Worlds().gravityY = y;
    };
    Room_Hooks.copyWorld = [](CPhysicsWorld *) {
        ++Worlds().copied;
        return kWorld;
    };
    Room_Hooks.deleteWorld = [](CPhysicsWorld *) { ++Worlds().deleted; };
}

} // namespace

using Room_LoadTest = RoomTest;
using CRoom_CopyFromTest = RoomTest;
using CRoom_TileTest = RoomTest;
using Room_ListTest = RoomTest;

TEST_F(Room_LoadTest, ReadsTheRecordWithBackgroundsViewsAndPhysics) {
    InstallHooks();
    RoomFields room = NamedRoom("level1");
    room.caption = "Level one";
    room.speed = 60;
    room.persistent = true;
    room.colour = 0x123456;
    room.showColour = false;
    room.flags = 3;
    room.backgrounds[0] = {1, 1, 0, 5, 6, 0, 1, 2, 3, 1}; // stretched, exists
    room.backgrounds[1] = {1, 0, 7, 0, 0, 1, 1, 0, 0, 1}; // stretched, no such background
    room.views[2] = {1, 10, 20, 300, 200, 1, 2, 600, 400, 8, 9, 4, 5, 0};
    room.physics = true;
    room.gravityX = 9.8f;
    room.gravityY = -2.5f;
    room.pixelsToMetres = 0.05f;
    // The null first entry leaves index 0 without a record, so "level1" becomes room 1.
    ASSERT_TRUE(Load({}, {std::nullopt, room})) << Form_LastError();

    // The missing room 0 does not exist and reads back as "<undefined>"; Room_Find matches names
    // case by case.
    EXPECT_FALSE(Room_Exists(0));
    EXPECT_STREQ(Room_GetName(0), "<undefined>");
    EXPECT_STREQ(Room_GetName(1), "level1");
    EXPECT_EQ(Room_Find("level1"), 1);
    EXPECT_EQ(Room_Find("Level1"), -1);
    const CRoom &r = *Room_Data(1);
    EXPECT_EQ(r.caption, "Level one");
    EXPECT_EQ(r.speed, 60);
    EXPECT_TRUE(r.persistent);
    EXPECT_EQ(r.colour, 0x123456u);
    EXPECT_FALSE(r.showColour);
    // Flags 3 sets both viewsEnabled and secondFlag.
    EXPECT_TRUE(r.viewsEnabled);
    EXPECT_TRUE(r.secondFlag);
    EXPECT_TRUE(r.backgrounds[0].foreground);
    EXPECT_EQ(r.backgrounds[0].x, 5);
    EXPECT_FALSE(r.backgrounds[0].htiled);
    EXPECT_EQ(r.backgrounds[0].vspeed, 3);
    EXPECT_EQ(r.backgrounds[0].xscale, 2);
    EXPECT_EQ(r.backgrounds[0].yscale, 2);
    // Background 1 names an index BackgroundSize refuses, so its scales stay at 1.
    EXPECT_EQ(r.backgrounds[1].xscale, 1);
    EXPECT_EQ(r.backgrounds[1].yscale, 1);
    EXPECT_TRUE(r.views[2].visible);
    EXPECT_EQ(r.views[2].wport, 600);
    EXPECT_EQ(r.views[2].vborder, 9);
    EXPECT_EQ(r.views[2].objectFollowed, 0);
    // Gravity is kept as whole numbers cut toward zero: 9.8 gives 9 and -2.5 gives -2. The same
    // values reach setGravity, and createWorld gets the room speed of 60.
    EXPECT_EQ(r.gravityX, 9);
    EXPECT_EQ(r.gravityY, -2);
    EXPECT_EQ(r.world, kWorld);
    EXPECT_EQ(Worlds().gravityX, 9);
    EXPECT_EQ(Worlds().gravityY, -2);
    EXPECT_EQ(Worlds().speed, 60);
    EXPECT_FLOAT_EQ(Worlds().pixelsToMetres, 0.05f);
}

// Data version 5 passes over the physics flag: no world is made and the room keeps a null world.
TEST_F(Room_LoadTest, RecordsBelowVersionSixHaveNoPhysics) {
    InstallHooks();
    RoomFields room = NamedRoom("old");
    room.physics = true;
    ASSERT_TRUE(Load({}, {room}, 5)) << Form_LastError();
    EXPECT_FALSE(Room_Data(0)->physicsEnabled);
    EXPECT_EQ(Room_Data(0)->world, nullptr);
    EXPECT_EQ(Worlds().made, 0);
}

// Counts and offsets that leave the chunk, written over a well-formed record.
TEST_F(Room_LoadTest, RefusesCountsAndOffsetsOutsideTheChunk) {
    // Each case writes one 32-bit word at an offset in the record, which starts 8 bytes into the
    // chunk.
    struct Case {
        const char *what;
        size_t at; // in the record
        uint32_t value;
        const char *message;
    };
    const Case cases[] = {
        {"background list", 40, 0x7ffffff0u, "outside"},
        {"instance list", 48, 0x7ffffff0u, "outside"},
        {"tile list", 52, 3u, "outside"},
    };
    // Each case must fail with a message saying "outside" and naming room 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CAssetFile file;
        WriteHeader(file, 13);
        assetfile::CChunkWriter &chunk = file.Chunk("ROOM");
        assetfile::WriteRooms(chunk, 13, {NamedRoom("broken")});
        chunk.At(8 + c.at).U32(c.value);
        EXPECT_FALSE(LoadBoth(Build(file)));
        EXPECT_THAT(Form_LastError(), HasSubstr(c.message));
        EXPECT_THAT(Form_LastError(), HasSubstr("room 0"));
    }
    // A list count far beyond the chunk.
    RoomFields room = NamedRoom("counted");
    // One instance makes the instance list present, so its count word can be overwritten.
    room.instances.resize(1);
    CAssetFile file;
    WriteHeader(file, 13);
    assetfile::CChunkWriter &chunk = file.Chunk("ROOM");
    assetfile::WriteRooms(chunk, 13, {room});
    // The record (88 bytes) and the background and view lists (4 + 8·4 + 8·40, 4 + 8·4 + 8·56)
    // come before the instance list.
    chunk.At(8 + 88 + 356 + 484).U32(0x40000000u);
    EXPECT_FALSE(LoadBoth(Build(file)));
}

// Instance a keeps the default object index and has creation code 1. The middle one names object
// -1, and b belongs to object 1.
TEST_F(CRoom_CopyFromTest, BuildsInstancesAndTilesFromTheRecord) {
    UseNativeCode();
    RoomFields room = NamedRoom("hall");
    RoomInstanceFields a;
    a.x = 10;
    a.y = 20;
    a.id = 100007;
    a.codeIndex = 1;
    a.xscale = 2;
    a.yscale = 3;
    a.colour = 0x80FF0000;
    a.rotation = 45;
    RoomInstanceFields none;
    none.objectIndex = -1;
    none.id = 100008;
    RoomInstanceFields b;
    b.objectIndex = 1;
    b.id = 100009;
    room.instances = {a, none, b};
    RoomTileFields tile;
    tile.x = 32;
    tile.depth = 5;
    tile.id = 10000003;
    tile.colour = 0x7F00FF00;
    room.tiles = {tile};
    ASSERT_TRUE(Load({NamedObject("a"), NamedObject("b")}, {room})) << Form_LastError();
    // Preparing turns the code indices into code entries before any copy is made.
    ASSERT_TRUE(Room_Prepare());
    EXPECT_EQ(Room_Data(0)->active.count, 0); // stored rooms hold no instances
    EXPECT_TRUE(Room_Data(0)->tiles.empty());

    // Only the working copy builds instances and tiles. The instance with object -1 is dropped
    // from startList and never made.
    CRoom *playing = Enter(0);
    EXPECT_THAT(playing->startList, ElementsAre(100007, 100009));
    ASSERT_EQ(playing->active.count, 2);
    CInstance *first = Instance_Find(100007);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->x, 10);
    EXPECT_EQ(first->imageXScale, 2);
    EXPECT_EQ(first->imageYScale, 3);
    // Colour 0x80FF0000 splits into blend 0xFF0000 and alpha 0x80 = 128, so 128/255.
    EXPECT_EQ(first->imageBlend, 0xFF0000u);
    EXPECT_FLOAT_EQ(first->imageAlpha, 128.0f / 255.0f);
    EXPECT_EQ(first->imageAngle, 45);
    ASSERT_NE(first->Extra().creationCode, nullptr);
    EXPECT_EQ(first->Extra().creationCode->CodeIndex(), 1);
    EXPECT_EQ(Instance_Find(100008), nullptr);
    EXPECT_EQ(Object_Data(1)->Instances().Count(), 1);
    // Creation code is attached but not run, and no Create event fires.
    EXPECT_TRUE(Calls().empty()); // no event is performed
    ASSERT_EQ(playing->tiles.size(), 1u);
    EXPECT_EQ(playing->tiles[0].x, 32);
    EXPECT_EQ(playing->tiles[0].depth, 5);
    EXPECT_EQ(playing->tiles[0].id, 10000003);
    // Tile colour 0x7F00FF00 gives blend 0x00FF00 and alpha 127/255.
    EXPECT_EQ(playing->tiles[0].blend, 0x00FF00u);
    EXPECT_FLOAT_EQ(playing->tiles[0].alpha, 127.0f / 255.0f);

    // Leaving destroys the copy, and with it every instance it made leaves the id hash.
    Leave();
    EXPECT_EQ(Instance_Hash.Count(), 0);
}

// The source room is built by hand, not loaded: UpdateActivation moves the instance marked
// deactivated into the deactivated list.
TEST_F(CRoom_CopyFromTest, CarriesLiveTilesAndBothInstanceLists) {
    ASSERT_TRUE(Load({NamedObject("a")}, {NamedRoom("r")})) << Form_LastError();
    CRoom source;
    CInstance *kept = source.AddInstance(1, 2, 0);
    CInstance *asleep = source.AddInstance(3, 4, 0);
    asleep->deactivated = 1;
    source.UpdateActivation();
    source.AddTile(RoomTile());
    EXPECT_EQ(Object_Data(0)->Instances().Count(), 1); // the deactivated one left its object

    CRoom copy;
    // Copying with false takes live tiles and both instance lists from another working room, not
    // from the stored record.
    copy.CopyFrom(&source, false);
    EXPECT_EQ(copy.tiles.size(), 1u);
    EXPECT_EQ(copy.active.count, 1);
    EXPECT_EQ(copy.deactivated.count, 1);
    EXPECT_EQ(copy.active.head->id, kept->id);
    EXPECT_EQ(copy.deactivated.head->id, asleep->id);
    EXPECT_EQ(Object_Data(0)->Instances().Count(), 2); // the copy's active one joined

    // Activation both ways.
    copy.deactivated.head->deactivated = 0;
    copy.active.head->deactivated = 1;
    CInstance *woken = copy.deactivated.head;
    // UpdateActivation moves each instance whose flag disagrees with its list, in both directions
    // at once.
    copy.UpdateActivation();
    EXPECT_EQ(copy.active.head, woken);
    EXPECT_EQ(copy.active.count, 1);
    EXPECT_EQ(copy.deactivated.count, 1);

    // Instances marked for deletion go at the clean-up.
    woken->markedForDeletion = 1;
    InstanceList_AddUnique(Instance_DepthList, woken);
    // RemoveDeleted drops marked instances from the active list and from Instance_DepthList as
    // well.
    copy.RemoveDeleted();
    EXPECT_EQ(copy.active.count, 0);
    EXPECT_TRUE(Instance_DepthList.empty());
}

// Ids count up from Tile_LastId, which the fixture sets to 10000000, so the three tiles get
// 10000001 to 10000003.
TEST_F(CRoom_TileTest, LookupsAndRemovalsKeepTheirBounds) {
    // 16 x 16 tiles at (0, 0): depths 0, -5 and 5.
    CRoom room;
    for (float depth : {0.0f, -5.0f, 5.0f}) {
        RoomTile tile;
        tile.width = tile.height = 16;
        tile.depth = depth;
        room.AddTile(tile);
    }
    EXPECT_EQ(room.tiles[0].id, 10000001);
    EXPECT_EQ(room.tiles[2].id, 10000003);
    EXPECT_EQ(room.FindTileIndex(10000002), 1);
    EXPECT_EQ(room.FindTileIndex(42), -1);
    // Foreground finds only negative depths, background the rest; the right edge is outside.
    EXPECT_EQ(room.FindTile(0, 0, false), 0);
    EXPECT_EQ(room.FindTile(0, 0, true), 1);
    // Each box is half-open: x = 16 lies just outside a 16-wide tile at 0, while 15.5 lies inside.
    EXPECT_EQ(room.FindTile(16, 0, false), -1);
    EXPECT_EQ(room.FindTileLayer(5, 15.5f, 15.5f), 2);
    EXPECT_EQ(room.FindTileLayer(5, 16, 0), -1);
    // Removal by point takes the closed box and depth 0 as either layer.
    room.DeleteTileAt(16, 16, true);
    ASSERT_EQ(room.tiles.size(), 1u);
    EXPECT_EQ(room.tiles[0].depth, 5);
    room.DeleteTileAt(16, 16, false);
    EXPECT_TRUE(room.tiles.empty());
    // Removing the last tile also frees the vector's storage.
    EXPECT_EQ(room.tiles.capacity(), 0u);
}

// Depths 1, 3, 1, 2, 3 get ids 1 to 5 past the base, in that order.
TEST_F(CRoom_TileTest, LayerEditsAndTheStableSort) {
    CRoom room;
    for (float depth : {1.0f, 3.0f, 1.0f, 2.0f, 3.0f}) {
        RoomTile tile;
        tile.depth = depth;
        room.AddTile(tile);
    }
    // SortTiles puts higher depths first and keeps equal depths in their order of addition.
    room.SortTiles();
    std::vector<std::pair<float, int>> order;
    for (const RoomTile &tile : room.tiles)
        order.emplace_back(tile.depth, tile.id - 10000000);
    EXPECT_THAT(order, ElementsAre(std::pair(3.0f, 2), std::pair(3.0f, 5), std::pair(2.0f, 4),
                                   std::pair(1.0f, 1), std::pair(1.0f, 3)));
    // Depth 3 now sits at indices 0 and 1, so index 2, at depth 2, stays visible.
    room.HideTileLayer(3);
    EXPECT_FALSE(room.tiles[1].visible);
    EXPECT_TRUE(room.tiles[2].visible);
    // The depth-1 tiles sit at indices 3 and 4, and each moves by (4, -4).
    room.ShiftTileLayer(1, 4, -4);
    EXPECT_EQ(room.tiles[4].x, 4);
    EXPECT_EQ(room.tiles[4].y, -4);
    room.SetTileLayerDepth(1, 9);
    EXPECT_EQ(room.tiles[3].depth, 9);
    // Deleting depth 3 leaves depths 2, 9 and 9.
    room.DeleteTileLayer(3);
    EXPECT_EQ(room.tiles.size(), 3u);
    // DeleteTile takes an index: 7 is past the three tiles and is ignored, while 0 removes the
    // depth-2 tile.
    room.DeleteTile(7); // ignored
    room.DeleteTile(0);
    EXPECT_EQ(room.tiles[0].depth, 9);
}

TEST_F(Room_ListTest, AddDuplicateAssignAndOrder) {
    Rooms rooms;
    for (int i = 0; i < 9; ++i)
        rooms.push_back(NamedRoom(("r" + std::to_string(i)).c_str()));
    ASSERT_TRUE(Load({}, rooms)) << Form_LastError();
    // A new room goes after the nine loaded ones. Its lookup name is built from its index, and its
    // record gets the name "NewRoom" and speed 30.
    EXPECT_EQ(Room_Add(), 9);
    EXPECT_STREQ(Room_GetName(9), "__newroom9");
    EXPECT_EQ(Room_Data(9)->record->name, "NewRoom");
    EXPECT_EQ(Room_Data(9)->record->speed, 30);

    Room_Data(3)->width = 999;
    // Duplicating copies the working fields, here width. Index 11 is past the last room, 10, so it
    // gives -1.
    EXPECT_EQ(Room_Duplicate(3), 10);
    EXPECT_STREQ(Room_GetName(10), "__newroom10");
    EXPECT_EQ(Room_Data(10)->width, 999);
    EXPECT_EQ(Room_Duplicate(11), -1);
    EXPECT_TRUE(Room_Assign(4, 3));
    EXPECT_EQ(Room_Data(4)->width, 999);
    // Assign fails when either index names no room.
    EXPECT_FALSE(Room_Assign(4, 42));
    EXPECT_FALSE(Room_Assign(-1, 3));
    EXPECT_EQ(Room_Data(-1), nullptr);

    // First, last, next and previous follow Room_Order, not the indices, and give -1 past either
    // end.
    Room_Order = {2, 0, 5};
    EXPECT_EQ(Room_First(), 2);
    EXPECT_EQ(Room_Last(), 5);
    EXPECT_EQ(Room_Next(2), 0);
    EXPECT_EQ(Room_Next(5), -1);
    EXPECT_EQ(Room_Previous(0), 2);
    EXPECT_EQ(Room_Previous(2), -1);
    Room_Order = {2};
    EXPECT_EQ(Room_Next(2), -1);
}

TEST_F(Room_ListTest, RunTimeRecordsTakeEffectInTheNextWorkingCopy) {
    // Run-time additions change the stored record, so only later working copies see them.
    ASSERT_TRUE(Load({NamedObject("a")}, {NamedRoom("r")})) << Form_LastError();
    Instance_LastId = 100041;
    // Ids continue from Instance_LastId: 100041 gives 100042. Coordinates are cut to whole
    // numbers, so 10.7 and 20.2 become 10 and 20.
    EXPECT_EQ(Room_InstanceAdd(0, 10.7f, 20.2f, 0), 100042);
    // The tile's x of 6.9 becomes 6. Colour 0xFF0000FF keeps only its low 24 bits as blend, 0xFF.
    EXPECT_EQ(Room_TileAdd(0, 1, 2, 3, 4, 5, 6.9f, 7, -3, 1, 1, 0xFF0000FFu), 10000001);
    // Object 7 does not exist, so nothing is added.
    EXPECT_EQ(Room_InstanceAdd(7, 0, 0, 0), -1);
    CRoom *playing = Enter(0);
    ASSERT_EQ(playing->active.count, 1);
    EXPECT_EQ(playing->active.head->x, 10);
    EXPECT_EQ(playing->active.head->y, 20);
    EXPECT_EQ(playing->active.head->id, 100042);
    ASSERT_EQ(playing->tiles.size(), 1u);
    EXPECT_EQ(playing->tiles[0].x, 6);
    EXPECT_EQ(playing->tiles[0].depth, -3);
    EXPECT_EQ(playing->tiles[0].blend, 0xFFu);
    Leave();

    EXPECT_TRUE(Room_InstanceClear(0));
    playing = Enter(0);
    EXPECT_EQ(playing->active.count, 0);
    Leave();
    // Clearing does not reset the id counter, so the next id is 100043.
    EXPECT_EQ(Room_InstanceAdd(0, 1, 1, 0), 100043); // a new list
}

// The compiler refuses any source containing "bad". The second instance of room "good" hits it, so
// compiling stops there.
TEST_F(Room_ListTest, PrepareCompilesSourcesAndStopsAtABrokenRoomScript) {
    Code_NativeCode = 0; // a source build: code words are text references, 0 for none
    Code_SetIndexTables({});
    CPickyCompiler compiler;
    Code_SetCompiler(&compiler);
    Error_ShowErrors = 0;
    auto instance = [](const char *source) {
        RoomInstanceFields fields;
        fields.source = source;
        return fields;
    };
    RoomFields good = NamedRoom("good");
    good.source = "x = 1";
    good.instances = {instance("y = 2"), instance("bad one"), instance("z = 3")};
    RoomFields broken = NamedRoom("broken");
    broken.source = "bad room";
    RoomFields never = NamedRoom("never");
    never.source = "w = 4";
    ASSERT_TRUE(Load({NamedObject("a")}, {good, broken, never})) << Form_LastError();
    // Before preparing, the room keeps its source text.
    EXPECT_EQ(Room_Data(0)->codeText, "x = 1");

    // Code objects are named by kind, room and instance position, and the one that failed is still
    // named.
    EXPECT_FALSE(Room_Prepare());
    const RoomRecord &record = *Room_Data(0)->record;
    EXPECT_STREQ(record.code->Name(), "Room.good");
    EXPECT_STREQ(record.instances[0].code->Name(), "Instance.good.0");
    EXPECT_STREQ(record.instances[1].code->Name(), "Instance.good.1");
    EXPECT_FALSE(record.instances[2].code->IsCompiled());   // the rest of that room is skipped
    EXPECT_FALSE(Room_Data(2)->record->code->IsCompiled()); // nor is any room after the failure
    ASSERT_NE(LastErrorText, nullptr);
    EXPECT_THAT(LastErrorText, HasSubstr("COMPILATION ERROR in room script\n"));
    EXPECT_THAT(LastErrorText, HasSubstr("unexpected bad"));
    // The error is recorded in LastErrorText without asking for an end of the game.
    EXPECT_EQ(Run_NewRoom, kRoomNone); // not fatal
}
