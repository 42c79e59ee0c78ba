// Saved games: the round trip of rooms, instances, tiles, globals, run and input state; the
// queued load; a bad or cut file leaving the game as it was.
#include "RoomFixture.h"

#include "Files/Buffer/Buffer_Main.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Code/Code_Main.h"
#include "Files/Run/IO_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_SaveGame.h"
#include "Files/Run/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Each test starts from a known game and compares saves of it: objects a and b, one room named
// level, and the run state built by hand below.
class Game_SaveTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        Variable_Init();
        IO_Init(nullptr, nullptr);
        assetfile::RoomFields room;
        room.name = "level";
        ASSERT_TRUE(Load({NamedObject("a"), NamedObject("b")}, {room})) << Form_LastError();
        // One stored room, the current one, with two active instances, one asleep and two tiles.
        auto *stored = new CRoom();
        // Slot 0 stays null and the room sits at index 1, matching Run_RoomIndex; TearDown
        // releases it through Room_FreeStored after clearing Run_Room.
        Run_StoredRooms = {nullptr, stored};
        stored->caption = "Level";
        stored->views[2].visible = true;
        stored->AddInstance(10, 20, 0)->EditExtra().alarm[3] = 7;
        stored->AddInstance(30, 40, 1)->SetSpeed(2);
        CInstance *asleep = stored->AddInstance(50, 60, 0);
        asleep->deactivated = 1;
        // Runs after the third instance is flagged; the load test expects two active instances and
        // one deactivated.
        stored->UpdateActivation();
        RoomTile tile;
        tile.x = 5;
        stored->AddTile(tile);
        stored->AddTile(tile);
        Run_Room = stored;
        Instance_SetActiveList(&stored->active);
        Run_RoomIndex = 1;
        Run_Variables = RunVariables();
        Run_Variables.score = 1234;
        Run_Variables.captionLives = "Lives: ";
        Run_Variables.health = 12.5;
        ScriptValue v = ScriptValue_MakeReal(42);
        // A user global, coins = 42, with -1 as the array index; the load test zeroes it and
        // expects 42 back.
        Variable_SetGlobal(Variable_FindOrAddUser("coins"), -1, &v);
        IO_VirtualKey_Add()->flags = kVirtualKeyInUse;
    }
    void TearDown() override {
        Instance_SetActiveList(nullptr);
        Run_Room = nullptr;
        Room_FreeStored();
        // Runs queued loads until none is left, so none carries into the next test.
        while (Game_LoadPending())
            Game_PerformQueuedLoad();
        IO_End();
        RoomTest::TearDown();
        Variable_Shutdown();
    }
    static Bytes Saved() {
        IBuffer buffer(256, kBufferGrow, 1);
        EXPECT_TRUE(Game_WriteSaved(buffer));
        // Only the written bytes, up to Position, are kept, so two saves of an unchanged game
        // compare equal.
        return Bytes(buffer.Data(), buffer.Data() + buffer.Position());
    }
    static bool Queue(const Bytes &bytes) {
        const int32_t index = Buffer_Create(int32_t(bytes.size()), kBufferGrow, 1);
        std::memcpy(Buffer_Get(index)->Data(), bytes.data(), bytes.size());
        const bool queued = Game_LoadBuffer(index);
        Buffer_Delete(index); // the queue keeps its own copy
        return queued;
    }
};

TEST_F(Game_SaveTest, Game_PerformQueuedLoad_RestoresTheSavedGame) {
    const Bytes saved = Saved();
    // Taken before the load so the renumbered tile ids can be checked against it.
    const int32_t lastTile = Tile_LastId;

    // Change the world, then load.
    Run_Room->DeleteAllInstances();
    Run_Room->tiles.clear();
    Run_Variables.score = 0;
    ScriptValue v = ScriptValue_MakeReal(0);
    Variable_SetGlobal(Variable_FindOrAddUser("coins"), -1, &v);
    IO_VirtualKey_ClearAll();
    ASSERT_TRUE(Queue(saved));
    ASSERT_TRUE(Game_PerformQueuedLoad());
    EXPECT_FALSE(Game_LoadPending());

    ASSERT_NE(Run_Room, nullptr);
    EXPECT_EQ(Run_Room, Run_StoredRooms[1]);
    EXPECT_EQ(Run_StoredRooms[0], nullptr);
    EXPECT_EQ(Run_Room->caption, "Level");
    EXPECT_TRUE(Run_Room->views[2].visible);
    EXPECT_EQ(Run_Room->active.count, 2);
    EXPECT_EQ(Run_Room->deactivated.count, 1);
    for (CInstance *i = Run_Room->active.head; i != nullptr; i = i->next)
        EXPECT_EQ(Instance_Find(i->id), i);
    // Ids 100001 to 100003 are the three instances in creation order.
    EXPECT_EQ(Instance_Find(100001)->Extra().alarm[3], 7);
    EXPECT_EQ(Instance_Find(100002)->speed, 2);
    EXPECT_EQ(Instance_Find(100003)->deactivated, 1);
    EXPECT_EQ(Run_Variables.score, 1234);
    EXPECT_EQ(Run_Variables.captionLives, "Lives: ");
    EXPECT_EQ(Run_Variables.health, 12.5);
    ScriptValue coins{};
    Variable_Globals()->GetVar(Variable_FindOrAddUser("coins"), -1, &coins);
    EXPECT_EQ(coins.real, 42);
    EXPECT_EQ(IO_VirtualKey_Get(0)->flags, kVirtualKeyInUse);

    // Tiles are numbered afresh after the saved last id.
    ASSERT_EQ(Run_Room->tiles.size(), 2u);
    EXPECT_EQ(Run_Room->tiles[0].id, lastTile + 1);
    EXPECT_EQ(Run_Room->tiles[1].id, lastTile + 2);
    EXPECT_EQ(Tile_LastId, lastTile + 2);
    EXPECT_EQ(Run_Room->tiles[0].x, 5);
}

TEST_F(Game_SaveTest, Game_ReadSaved_LeavesTheGameAsItWasOnABadFile) {
    const Bytes saved = Saved();
    Bytes older = saved;
    // 850 in the first four bytes is a format the reader must refuse.
    const int32_t format = 850;
    std::memcpy(older.data(), &format, 4);
    std::vector<Bytes> bad = {older};
    // Cut lengths grow by about a quarter each time: 0, 1, 2, 3, 4, 6, 8, 11, 14, 18 and so on,
    // always short of the full file.
    for (size_t cut = 0; cut < saved.size(); cut += 1 + cut / 4)
        bad.emplace_back(saved.begin(), saved.begin() + std::ptrdiff_t(cut));
    Bytes hugeRooms = saved;
    for (size_t at = 0; at + 4 <= hugeRooms.size(); ++at) { // the first room count after the globals
        int32_t n;
        std::memcpy(&n, &hugeRooms[at], 4);
        // The count of 2 matches the two entries of Run_StoredRooms; offsets up to 60 are skipped,
        // and only the first match is replaced.
        if (n == 2 && at > 60) {
            const int32_t huge = 0x7FFFFFF0;
            std::memcpy(&hugeRooms[at], &huge, 4);
            break;
        }
    }
    bad.push_back(hugeRooms);
    CRoom *room = Run_Room;
    // Every bad input must fail and leave both the saved form and the current room as they were.
    for (const Bytes &bytes : bad) {
        IBuffer buffer(int32_t(bytes.size()), kBufferGrow, 1);
        // An empty input copies nothing.
        if (!bytes.empty())
            std::memcpy(buffer.Data(), bytes.data(), bytes.size());
        ASSERT_FALSE(Game_ReadSaved(buffer)) << bytes.size();
        // Saving again must give the original bytes, so a failed read may change nothing that a
        // save writes.
        ASSERT_EQ(Saved(), saved) << "a load of " << bytes.size() << " bytes changed the game";
        ASSERT_EQ(Run_Room, room);
    }
}

TEST_F(Game_SaveTest, Game_LoadBuffer_QueuesOneLoad) {
    // No buffer has this index, so nothing is queued.
    EXPECT_FALSE(Game_LoadBuffer(12345));
    const Bytes saved = Saved();
    ASSERT_TRUE(Queue(saved));
    ASSERT_TRUE(Queue(saved)); // a buffer load replaces an earlier one
    EXPECT_TRUE(Game_PerformQueuedLoad());
    EXPECT_FALSE(Game_PerformQueuedLoad()); // nothing queued

    // Saving into a buffer writes after what it holds.
    const int32_t index = Buffer_Create(16, kBufferGrow, 1);
    // Leaves the position at 3, as the check below shows: the save starts there.
    Buffer_Get(index)->Seek(0, 3);
    ASSERT_TRUE(Game_SaveBuffer(index));
    EXPECT_EQ(Buffer_Get(index)->Position(), int32_t(3 + saved.size()));
    Buffer_Delete(index);
    // Once deleted, the index no longer names a buffer.
    EXPECT_FALSE(Game_SaveBuffer(index));
}

} // namespace
