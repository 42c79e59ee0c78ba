// The action builtins as compiled game code calls them, in a loaded game whose events record
// their calls: creating and destroying instances, lives and health with their events, the
// parent's event, and the room actions.
#include "runner/ScriptedRoomFixture.h"

#include "assetfile/Script.h"

#include "Files/Code/Code_Compile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Phase.h"
#include "Files/Code/VM_Disassemble.h"
#include "Files/Code/VM_Error.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_ExecServices.h"
#include "Files/Code/VM_String.h"
#include "Files/Function/Function_Action.h"
#include "Files/Object/Event_Globals.h"
#include "Files/Run/Event_Dispatch.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Variable_BuiltIn.h"
#include "Files/Script/Script_Main.h"
#include "Files/Script/Script_Services.h"
#include "Files/Variable/Variable_Main.h"

#include <string>
#include <vector>

namespace {

// Objects: 0 "base" (Create entry 0, Destroy entry 1, no more lives entry 2, no more health
// entry 3), 1 "child" of base (Create entry 3), 2 "plain" (Create entry 0). Two rooms in order,
// and script 0 the recording entry 4.
class ActionEventTest : public ScriptedRoomTest {
protected:
    // Builds one asset file with the three objects, two plain rooms and one script, then loads and
    // prepares it and enters room 0 with `self` as a base instance at (10, 20). The events record
    // entry numbers, so a test can check which handler ran by number.
    void SetUp() override {
        ScriptedRoomTest::SetUp();
        UseNativeCode();
        auto base = NamedObject("base");
        AddEvent(base, kEventCreate, 0, 0);
        AddEvent(base, kEventDestroy, 0, 1);
        AddEvent(base, kEventOther, 6, 2);
        AddEvent(base, kEventOther, 9, 3);
        // The second argument ties child to object 0; the inherited test relies on base's Create
        // running for a child instance.
        auto child = NamedObject("child", 0);
        AddEvent(child, kEventCreate, 0, 3);
        auto plain = NamedObject("plain");
        AddEvent(plain, kEventCreate, 0, 0);
        // The SCPT reader has to be registered before `LoadBoth`, or the script chunk is not read;
        // TearDown removes both its reader and its reset hook.
        Script_RegisterChunk();
        assetfile::CAssetFile file;
        // The header, the object writer and the room writer all get the same 13.
        WriteHeader(file, 13);
        assetfile::WriteObjects(file.Chunk("OBJT"), 13, {base, child, plain});
        assetfile::WriteRooms(file.Chunk("ROOM"), 13, {assetfile::RoomFields(), assetfile::RoomFields()});
        // The only script is index 0 and runs entry 4, so `action_execute_script(0.4, …)` reaches
        // it after truncation.
        assetfile::WriteScripts(file.Chunk("SCPT"), {assetfile::ScriptFields{"scr_record", 4, std::nullopt}});
        ASSERT_TRUE(LoadBoth(Build(file))) << Form_LastError();
        ASSERT_TRUE(Object_Prepare());
        ASSERT_TRUE(Script_Prepare());
        ObjectLists_Rebuild();
        // With the order {0, 1} and room index 0, there is no previous room but there is a next
        // one, which the room tests depend on.
        Room_Order = {0, 1};
        Run_RoomIndex = 0;
        Enter(0);
        // `self` sits at (10, 20), so relative creation at (5, 5) lands at (15, 25).
        self = Run_Room->AddInstance(10, 20, 0);

        StartScripts();
        Action_RegisterBuiltins();
        // The run variables are shared globals; resetting them and the call log makes each test
        // start with no lives, health or score history and no recorded calls from setup.
        Run_Variables = RunVariables();
        Calls().clear();
    }
    void TearDown() override {
        // Teardown undoes the setup in reverse: scripts, room order, object lists, the SCPT hooks,
        // then the fixture.
        StopScripts();
        Run_RoomIndex = 0;
        Room_Order.clear();
        ObjectLists_Free();
        Form_RegisterChunkReader(Form_Tag("SCPT"), FormPass::Second, nullptr);
        Form_RegisterChunkReset(Form_Tag("SCPT"), nullptr);
        Script_Clear();
        ScriptedRoomTest::TearDown();
    }

    // The entries the events ran since the last look, and for whom.
    std::vector<int> Entries() {
        // Reading drains the log, so each look sees only the calls made since the previous one.
        std::vector<int> entries;
        for (const NativeCall &call : Calls())
            entries.push_back(call.entry);
        Calls().clear();
        return entries;
    }
    std::string LastError() const { return LastErrorText != nullptr ? LastErrorText : ""; }
    // Walks the active list; the tests use it to show that a failed or empty create adds no
    // instance.
    int Count() const {
        int n = 0;
        for (CInstance *c = Run_Room->active.head; c != nullptr; c = c->next)
            ++n;
        return n;
    }
};

// The cases share one `Run_Variables`, so each starts from the previous one's values. Lives 3→0
// raises entry 2, but 0→0 and 0→-4 raise nothing. Relative 1 + (-1) reaches 0 and raises it again.
// Health works the same way with entry 3, and 10→0.1 stays above zero.
TEST_F(ActionEventTest, LivesAndHealthRaiseTheirEventsOnceOnTheWayDown) {
    struct Case {
        const char *code;
        std::vector<int> entries;
    } cases[] = {
        {"action_set_life(3); action_set_life(0);", {2}},
        {"action_set_life(0);", {}},
        {"action_set_life(-4);", {}},
        {"action_set_life(1); action_set_relative(1); action_set_life(-1); action_set_relative(0);", {2}},
        {"action_set_health(0);", {3}},
        {"action_set_health(-5);", {}},
        {"action_set_health(0.5); action_set_relative(1); action_set_health(-0.5); action_set_relative(0);",
         {3}},
        {"action_set_health(10); action_set_health(0.1);", {}},
    };
    for (const Case &c : cases) {
        // Each case restores relative to 0 itself, so the next case starts absolute.
        ASSERT_TRUE(RunScript(c.code)) << c.code;
        EXPECT_EQ(Entries(), c.entries) << c.code;
    }
    // The lives end at 0 from case four, and the health ends at 0.1 from the last case.
    EXPECT_EQ(Run_Variables.lives, 0);
    EXPECT_EQ(Run_Variables.health, 0.1);
}

TEST_F(ActionEventTest, CreatingInstances) {
    ASSERT_TRUE(RunScript("action_create_object(2.9, 5, 6);"));
    // Before any creation only `self` is active, so the new instance is the second in the list.
    CInstance *made = Run_Room->active.head->next != nullptr ? Run_Room->active.head->next : nullptr;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->objectIndex, 2); // truncated
    EXPECT_EQ(made->x, 5);
    EXPECT_EQ(made->creationDone, 1);
    ASSERT_EQ(Calls().size(), 1u);
    // Create ran exactly once, with the new instance as both self and other.
    EXPECT_EQ(Calls()[0].self, made);
    EXPECT_EQ(Calls()[0].other, made);
    Calls().clear();

    // Relative: at the instance's own position plus the arguments; motion before Create.
    static CInstance *created = nullptr;
    static float speedAtCreate = -1, directionAtCreate = -1;
    DuringCall() = [](int) {
        created = Calls().back().self;
        speedAtCreate = created->speed;
        directionAtCreate = created->direction;
    };
    ASSERT_TRUE(RunScript("action_set_relative(1); action_create_object_motion(2, 5, 5, 3, 90);"));
    DuringCall() = nullptr;
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->x, 15);
    EXPECT_EQ(created->y, 25);
    EXPECT_EQ(speedAtCreate, 3);
    EXPECT_EQ(directionAtCreate, 90);

    // Only objects 0 to 2 exist, so object 7 gives a non-fatal error and no instance.
    int before = Count();
    ASSERT_TRUE(RunScript("action_create_object(7, 0, 0);"));
    EXPECT_EQ(LastError().find("Creating instance for non-existing object: 7") != std::string::npos, true)
        << LastError();
    EXPECT_EQ(GameQuitting, 0);
    EXPECT_EQ(Count(), before);

    // Random among the objects that exist; none existing makes nothing.
    ASSERT_TRUE(RunScript("action_create_object_random(-1, 9, 2, -5, 0, 0);"));
    EXPECT_EQ(Count(), before + 1);
    ASSERT_TRUE(RunScript("action_create_object_random(-1, 9, 12, -5, 0, 0);"));
    EXPECT_EQ(Count(), before + 1);
}

TEST_F(ActionEventTest, KillingTwiceRunsDestroyOnce) {
    // The first kill runs Destroy (entry 1) and marks the instance; the second finds it marked and
    // runs nothing more.
    ASSERT_TRUE(RunScript("action_kill_object(); action_kill_object();"));
    EXPECT_EQ(Entries(), std::vector<int>{1});
    EXPECT_EQ(self->markedForDeletion, 1);
}

TEST_F(ActionEventTest, InheritedRunsTheParentsHandler) {
    // These event globals pose as child's Create being run, which is where `action_inherited`
    // finds the handler to climb from.
    CInstance *child = Run_Room->AddInstance(0, 0, 1);
    self = child;
    Event_Object = 1;
    Event_Type = kEventCreate;
    Event_Number = 0;
    ASSERT_TRUE(RunScript("action_inherited();"));
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].entry, 0); // base's Create
    EXPECT_EQ(Calls()[0].self, child);
    Calls().clear();
    // Object 0 has no parent, so nothing runs.
    Event_Object = 0; // base has no parent
    ASSERT_TRUE(RunScript("action_inherited();"));
    EXPECT_TRUE(Calls().empty());
    // The event globals are reset so that later code does not see a current event.
    Event_Object = -1;
    Event_Type = 0;
}

TEST_F(ActionEventTest, RoomActionsSetThePendingCode) {
    struct Case {
        const char *code;
        int32_t pending;
        int32_t transition;
    } cases[] = {
        {"action_next_room(3);", 1, 3},       {"action_current_room(2);", 0, 2},
        {"action_another_room(1, 5);", 1, 5}, {"action_end_game();", -100, 0},
        {"action_restart_game();", -200, 0},
    };
    for (const Case &c : cases) {
        // Both outputs are cleared before each case, so every expectation reflects only that
        // case's action. Next room from room 0 is 1, the current room is 0, and end and restart
        // store their own negative codes.
        Run_NewRoom = kRoomNone;
        Run_Variables.transitionKind = 0;
        ASSERT_TRUE(RunScript(c.code)) << c.code;
        EXPECT_EQ(Run_NewRoom, c.pending) << c.code;
        EXPECT_EQ(Run_Variables.transitionKind, c.transition) << c.code;
    }
    Run_NewRoom = kRoomNone;
    // In the first room of {0, 1} the condition holds, so the move runs and no room change is
    // pending.
    ASSERT_TRUE(RunScript("if (!action_if_previous_room() && action_if_next_room()) action_move_to(1, 2);"));
    EXPECT_EQ(self->x, 1);
    EXPECT_EQ(Run_NewRoom, kRoomNone);
    // Room 0 is the first, so going back reports an error and leaves `kRoomErrorStop` pending.
    ASSERT_TRUE(RunScript("action_previous_room(0);"));
    EXPECT_NE(LastError().find("Moving to previous room before the first room."), std::string::npos);
    EXPECT_EQ(Run_NewRoom, kRoomErrorStop);
}

TEST_F(ActionEventTest, TestActionsSteerTheNextAction) {
    Run_Variables.score = 7;
    // Score 7 equals 7 (op 0), so the score becomes 1. A one-sided die always answers 1. "a"
    // compared with op 2 against "b" is false, so (99, 99) never applies.
    ASSERT_TRUE(RunScript(
        "if (action_if_score(7, 0)) action_set_score(1); if (action_if_dice(1)) action_move_to(3, 4);"
        "if (action_if_variable(\"a\", \"b\", 2)) action_move_to(99, 99);"));
    EXPECT_EQ(Run_Variables.score, 1);
    EXPECT_EQ(self->x, 3);
    EXPECT_EQ(self->y, 4);
    ASSERT_TRUE(RunScript("x = action_execute_script(12, 1, 2, 3, 4, 5);"));
    EXPECT_EQ(self->x, 0); // no such script: nothing runs, the answer is 0
    EXPECT_TRUE(Calls().empty());
    // 0.4 truncates to script 0, and a text argument among the reals does not stop the call.
    ASSERT_TRUE(RunScript("action_execute_script(0.4, 1, \"two\", 3, 4, 5);"));
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].entry, 4);
    EXPECT_EQ(Calls()[0].self, self);
}

} // namespace
