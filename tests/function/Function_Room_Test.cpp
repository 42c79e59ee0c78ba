// The room builtins, called from compiled scripts of a small game: they edit the stored rooms,
// never the working copy being played.
#include "ScriptedGameFixture.h"

#include "Files/Object/Instance_Main.h"

#include <memory>

namespace {

// Runs compiled scripts in a loaded game. m_playing owns the working copy of a room, and Run_Room
// points at it while that room is being played.
class Function_RoomTest : public ScriptedGameTest {
protected:
    void TearDown() override {
        // Run_Room is cleared before the copy it points at is destroyed.
        Run_Room = nullptr;
        m_playing.reset();
        ScriptedGameTest::TearDown();
    }
    // Rooms named r0.. with one tile each and no instances (entering makes none here).
    bool LoadRooms(int count) {
        Rooms rooms;
        for (int i = 0; i < count; ++i) {
            assetfile::RoomFields room;
            room.name = "r" + std::to_string(i);
            // Each room gets one default-constructed tile, so tile counts start at 1.
            room.tiles = {assetfile::RoomTileFields{}};
            room.source = "";
            rooms.push_back(room);
        }
        return Load({}, {}, {}, rooms);
    }
    // A working copy of a stored room, made the room being played.
    CRoom &Enter(int index) {
        // The copy is made from the stored room, so later edits to the stored room do not reach
        // it.
        m_playing = std::make_unique<CRoom>();
        m_playing->CopyFrom(Room_Data(index), true);
        Run_Room = m_playing.get();
        return *m_playing;
    }
    // Returns the stored room's record, which lists its instances and tiles.
    static RoomRecord &Record(int index) { return *Room_Data(index)->record; }

    std::unique_ptr<CRoom> m_playing;
};

TEST_F(Function_RoomTest, AddAndDuplicateAppendNamedRooms) {
    ASSERT_TRUE(LoadRooms(5));
    Room_Data(3)->width = 321;
    // Rooms 0 to 4 exist, so the duplicate is appended at 5, named after its index and carrying
    // room 3's width.
    EXPECT_EQ(Run("return room_duplicate(3);"), "5");
    EXPECT_EQ(Run("return room_get_name(5);"), "\"__newroom5\"");
    EXPECT_EQ(Room_Data(5)->width, 321);
    EXPECT_EQ(Run("return room_add();"), "6");
    EXPECT_EQ(Run("return room_name(6) + room_name(7) + string(room_exists(6));"),
              "\"__newroom6<undefined>1\"");
    EXPECT_FALSE(m_errors.Any()) << m_errors.Text();
    // A missing room answers 0 and reports an error.
    EXPECT_EQ(Run("return room_duplicate(9);"), "0");
    EXPECT_TRUE(m_errors.Reported("Trying to duplicate non-existing room."));
}

TEST_F(Function_RoomTest, EditsWaitUntilTheRoomIsEnteredAgain) {
    ASSERT_TRUE(LoadRooms(1));
    Background_AddNew();
    CRoom &playing = Enter(0);
    // room_instance_add's new id is one past this value.
    Instance_LastId = 100041;
    // Each field converts its argument in its own way: height 200.5 halves to even, 0.5 turns
    // views on, and colour 255 comes with show flag 0. The instance's room 0.9 truncates to 0, and
    // its coordinates truncate to 10 and 20.
    EXPECT_EQ(
        Run("room_set_width(0, 300); room_set_height(0, 200.5); room_set_caption(0, \"hi\");"
            "room_set_persistent(0, 1); room_set_view_enabled(0, 0.5); room_set_background_color(0, 255, 0);"
            "room_tile_add(0, 0, 1, 2, 3, 4, 5.5, 6.5, -7);"
            "return room_instance_add(0.9, 10.7, 20.2, 2.9);"),
        "100042");
    EXPECT_FALSE(m_errors.Any()) << m_errors.Text();

    // The room being played is as it was.
    EXPECT_EQ(playing.width, 640);
    EXPECT_EQ(playing.caption, "");
    EXPECT_EQ(playing.tiles.size(), 1u);
    EXPECT_TRUE(playing.record->instances.empty());
    EXPECT_EQ(playing.record->tiles.size(), 1u);

    const CRoom &stored = *Room_Data(0);
    EXPECT_EQ(stored.width, 300);
    EXPECT_EQ(stored.height, 200); // halves to even
    EXPECT_EQ(stored.caption, "hi");
    EXPECT_TRUE(stored.persistent);
    EXPECT_TRUE(stored.viewsEnabled);
    EXPECT_EQ(stored.colour, 255u);
    EXPECT_FALSE(stored.showColour);
    ASSERT_EQ(Record(0).instances.size(), 1u);
    const RoomInstanceRecord &instance = Record(0).instances[0];
    EXPECT_EQ(instance.objectIndex, 2); // truncated, not rounded
    EXPECT_EQ(instance.x, 10);
    EXPECT_EQ(instance.y, 20);
    ASSERT_EQ(Record(0).tiles.size(), 2u);
    const RoomTileRecord &tile = Record(0).tiles[1];
    EXPECT_EQ(tile.left, 1);
    EXPECT_EQ(tile.height, 4);
    EXPECT_EQ(tile.x, 6); // 5.5 rounds to 6
    EXPECT_EQ(tile.y, 6);
    EXPECT_EQ(tile.depth, -7);
    // room_tile_add gives an opaque white colour.
    EXPECT_EQ(tile.colour, 0xFFFFFFFFu);

    // Entered again, the room is the edited one.
    CRoom &again = Enter(0);
    EXPECT_EQ(again.width, 300);
    EXPECT_EQ(again.caption, "hi");
    EXPECT_EQ(again.tiles.size(), 2u);
}

TEST_F(Function_RoomTest, ADuplicateHasRecordsOfItsOwn) {
    ASSERT_TRUE(LoadRooms(1));
    EXPECT_EQ(Run("return room_duplicate(0);"), "1");
    // Adding to and clearing the duplicate must leave room 0's records untouched.
    Run("room_instance_add(1, 1, 1, 0); room_tile_clear(1);");
    EXPECT_EQ(Record(0).instances.size(), 0u);
    EXPECT_EQ(Record(0).tiles.size(), 1u);
    EXPECT_EQ(Record(1).instances.size(), 1u);
    EXPECT_EQ(Record(1).tiles.size(), 0u);
    Run("room_instance_add(0, 1, 1, 0); room_instance_add(0, 2, 2, 0); room_instance_clear(1);");
    EXPECT_EQ(Record(0).instances.size(), 2u);
    EXPECT_EQ(Record(1).instances.size(), 0u);
    // A missing room answers -1 without reporting an error.
    EXPECT_EQ(Run("return room_instance_add(7, 0, 0, 0);"), "-1");
    EXPECT_FALSE(m_errors.Any()) << m_errors.Text();
}

TEST_F(Function_RoomTest, AssignCopiesTheStoredRoom) {
    ASSERT_TRUE(LoadRooms(2));
    Run("room_instance_add(0, 1, 1, 0); room_set_width(0, 123);");
    Run("room_assign(1, 0);");
    EXPECT_FALSE(m_errors.Any()) << m_errors.Text();
    EXPECT_EQ(Room_Data(1)->width, 123);
    // Assign copies contents and records but keeps the target's own name.
    EXPECT_EQ(Room_GetName(1), std::string("r1"));
    EXPECT_EQ(Record(1).instances.size(), 1u);
    EXPECT_EQ(Room_Data(1)->active.count, 0); // a stored room holds no instances of its own
    // Clearing the target's tiles leaves the source's tiles, so the records were copied, not
    // shared.
    Run("room_tile_clear(1);");
    EXPECT_EQ(Record(0).tiles.size(), 1u);

    Run("room_assign(1, 5);");
    EXPECT_TRUE(m_errors.Reported("Error assigning a room."));
}

TEST_F(Function_RoomTest, BackgroundAndViewSlots) {
    ASSERT_TRUE(LoadRooms(1));
    CRoom &room = *Room_Data(0);
    room.backgrounds[0].blend = 0x123456;
    room.backgrounds[0].xscale = 3;
    room.views[1].angle = 45;
    const auto backgrounds = room.backgrounds;
    // Background slot 8, slot -1 and missing room 3 are all out of range, so nothing changes.
    Run("room_set_background(0, 8, 1, 1, 5, 1, 2, 0, 0, 1, 1, 0.5);"
        "room_set_background(0, -1, 1, 1, 5, 1, 2, 0, 0, 1, 1, 0.5);"
        "room_set_background(3, 0, 1, 1, 5, 1, 2, 0, 0, 1, 1, 0.5);");
    for (size_t i = 0; i < backgrounds.size(); ++i)
        EXPECT_EQ(room.backgrounds[i].index, backgrounds[i].index) << i;

    // Slot 0.4 rounds to 0, 0.7 counts as true and index 2.5 halves to 2. The view's width 300.5
    // becomes 300 and the followed object 2.6 becomes 3.
    Run("room_set_background(0, 0.4, 1, 0.7, 2.5, 1.25, -2.5, 0, 1, 0.5, -0.25, 0.75);"
        "room_set_view(0, 1, 1, 10, 20, 300.5, 200, 5, 6, 600, 400, 16, 17, 3, 4, 2.6);");
    const RoomBackground &background = room.backgrounds[0];
    EXPECT_TRUE(background.visible);
    EXPECT_TRUE(background.foreground);
    EXPECT_EQ(background.index, 2);
    EXPECT_EQ(background.x, 1.25f);
    EXPECT_EQ(background.y, -2.5f);
    EXPECT_FALSE(background.htiled);
    EXPECT_TRUE(background.vtiled);
    EXPECT_EQ(background.hspeed, 0.5f);
    EXPECT_EQ(background.vspeed, -0.25f);
    // xscale is reset to 1 rather than kept at 3.
    EXPECT_EQ(background.xscale, 1);
    EXPECT_EQ(background.alpha, 0.75f);
    EXPECT_EQ(background.blend, 0x123456u); // left as it was

    const RoomView &view = room.views[1];
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(view.xview, 10);
    EXPECT_EQ(view.wview, 300);
    EXPECT_EQ(view.hport, 400);
    EXPECT_EQ(view.hborder, 16);
    EXPECT_EQ(view.vspeed, 4);
    EXPECT_EQ(view.objectFollowed, 3);
    EXPECT_EQ(view.angle, 45); // left as it was
    EXPECT_FALSE(m_errors.Any()) << m_errors.Text();
}

TEST_F(Function_RoomTest, TilesNeedAnExistingBackground) {
    ASSERT_TRUE(LoadRooms(1));
    // New tile ids are one past this value.
    Tile_LastId = 10000001;
    // No background exists yet, and the background is checked before the room, so room 9 still
    // gets the background message.
    for (const char *call : {"return room_tile_add(0, 0, 0, 0, 8, 8, 0, 0, 0);",
                             "return room_tile_add(9, 0, 0, 0, 8, 8, 0, 0, 0);",
                             "return room_tile_add_ext(9, 0, 0, 0, 8, 8, 0, 0, 0, 1, 1, 1);"}) {
        m_errors.Clear();
        EXPECT_EQ(Run(call), "-1") << call;
        EXPECT_TRUE(m_errors.Reported("Background does not exist.")) << call;
    }
    m_errors.Clear();
    Background_AddNew();
    // Once background 0 exists, missing room 9 answers -1 with no error.
    EXPECT_EQ(Run("return room_tile_add(9, 0, 0, 0, 8, 8, 0, 0, 0);"), "-1");
    EXPECT_EQ(Run("return room_tile_add_ext(0, 0, 1, 2, 8, 8, 3, 4, 5, 2, 0.5, 0.5);"), "10000002");
    EXPECT_FALSE(m_errors.Any()) << m_errors.Text();
    const RoomTileRecord &tile = Record(0).tiles.back();
    EXPECT_EQ(tile.id, 10000002);
    EXPECT_EQ(tile.xscale, 2);
    EXPECT_EQ(tile.yscale, 0.5f);
    EXPECT_EQ(tile.colour, 0x7FFFFFFFu); // alpha 0.5 in the top byte, white blend
    Run("room_tile_clear(0);");
    EXPECT_TRUE(Record(0).tiles.empty());
}

TEST_F(Function_RoomTest, SetCodeCompilesTheNewCreationCode) {
    ASSERT_TRUE(LoadRooms(1));
    Run("room_set_code(0, \"made = 5;\");");
    EXPECT_FALSE(m_errors.Any()) << m_errors.Text();
    CRoom &room = *Room_Data(0);
    // The text is stored and compiled; running it sets the variable on self.
    EXPECT_EQ(room.codeText, "made = 5;");
    ASSERT_NE(room.code, nullptr);
    ScriptValue result = RunEither(*room.code);
    ScriptValue_Free(&result);
    EXPECT_EQ(SelfReal("made"), 5);
    // Entering the room shares the compiled code rather than compiling it again.
    EXPECT_EQ(Enter(0).code, room.code);

    Run("room_set_code(0, \"made = ;\");");
    EXPECT_TRUE(m_errors.Reported("COMPILATION ERROR in room script"));
    EXPECT_FALSE(m_errors.Fatal());
    // Bad code reports a non-fatal compile error and leaves the room with no code.
    EXPECT_EQ(room.code, nullptr);
}

} // namespace
