// Event dispatch: finding events through parents, performing them (the room-change rule and the
// nesting limit), the per-event object lists, passes over instances, and asynchronous delivery.
#include "RoomFixture.h"

#include "Files/IO/IO_Http.h"
#include "Files/Run/Event_Dispatch.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/Support_Data_Structures.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Fixture for event tests: after RoomTest::SetUp, UseNativeCode is called so that each performed
// event can be read back from Calls() as a NativeCall carrying self, entry, owning object, type
// and number.
class EventTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        UseNativeCode();
    }
    // The object lists built in Start are freed before the room fixture tears down.
    void TearDown() override {
        ObjectLists_Free();
        RoomTest::TearDown();
    }
    // Loads the objects with one empty room, prepares them and enters the room.
    void Start(const Objects &objects) {
        // An ASSERT inside this helper returns only from Start, not from the calling test, so a
        // failed load still lets the test body run.
        ASSERT_TRUE(Load(objects, {assetfile::RoomFields()})) << Form_LastError();
        ASSERT_TRUE(Object_Prepare());
        // Rebuilt after Object_Prepare; the ObjectListsTest case reads these lists straight after
        // Start.
        ObjectLists_Rebuild();
        Enter(0);
    }
    // Order matters: tests compare these instances against the expected dispatch order.
    static std::vector<CInstance *> Selves() {
        std::vector<CInstance *> selves;
        for (const NativeCall &call : Calls())
            selves.push_back(call.self);
        return selves;
    }
};

using Event_FindTest = EventTest;
using PerformEventTest = EventTest;
using Event_DispatchTest = EventTest;
using ObjectListsTest = EventTest;
using Event_AsyncTest = EventTest;

} // namespace

TEST_F(Event_FindTest, ClimbsParentsAndTheOtherObjectsAncestors) {
    auto base = NamedObject("base");
    AddEvent(base, kEventStep, 0, 0);
    AddEvent(base, kEventCollision, 2, 1);
    auto child = NamedObject("child", 0);
    AddEvent(child, kEventCollision, 3, 2);
    // Object indices: base 0, child 1 (parent base), wall 2, brick 3 (parent wall); self is an
    // instance of child.
    Start({base, child, NamedObject("wall"), NamedObject("brick", 2)});
    CInstance *self = Run_Room->AddInstance(0, 0, 1);

    struct Case {
        int object, type, number;
        // entry is the last AddEvent argument, owner the index of the object that defines the
        // event.
        int entry, owner; // -1: no event
    };
    // Case {0, Collision, 3}: base has no collision with brick (3), but does have one with brick's
    // parent wall (2), so entry 1 owned by 0 is found; wall has no events at all, so {2, Step}
    // finds nothing.
    const Case cases[] = {
        {1, kEventStep, 0, 0, 0},      // the parent's Step, event_object the parent
        {1, kEventCollision, 3, 2, 1}, // defined against the other object itself: wins
        {1, kEventCollision, 2, 1, 0}, {0, kEventCollision, 3, 1, 0}, // against the other's parent
        {2, kEventStep, 0, -1, -1},    {9, kEventStep, 0, -1, -1},    // no such object
    };
    // Sentinel values: after each PerformEvent the event globals must come back to -7.
    Event_Type = Event_Number = Event_Object = -7;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.object << " " << c.type << "," << c.number);
        Calls().clear();
        const CObject *owner = nullptr;
        // owner is checked only when an event is found.
        EXPECT_EQ(Event_Find(c.object, c.type, c.number, &owner) != nullptr, c.entry >= 0);
        PerformEvent(self, self, c.object, c.type, c.number);
        if (c.entry < 0) {
            EXPECT_TRUE(Calls().empty());
            continue;
        }
        EXPECT_EQ(owner->Index(), c.owner);
        ASSERT_EQ(Calls().size(), 1u);
        EXPECT_EQ(Calls()[0].entry, c.entry);
        EXPECT_EQ(Calls()[0].object, c.owner);
        EXPECT_EQ(Calls()[0].type, c.type);
        EXPECT_EQ(Calls()[0].number, c.number);
    }
    EXPECT_EQ(Event_Type, -7); // restored
    EXPECT_EQ(Event_Number, -7);
    EXPECT_EQ(Event_Object, -7);
}

// Setting Run_NewRoom to 0 marks a room change as pending. Of the four requests that follow,
// exactly one call results, on the persistent instance; once the change is cleared, Step runs for
// both instances in creation order.
TEST_F(PerformEventTest, WhileARoomChangeIsPendingOnlyAPersistentCreateRuns) {
    auto thing = NamedObject("thing");
    AddEvent(thing, kEventCreate, 0, 0);
    AddEvent(thing, kEventStep, 0, 1);
    Start({thing});
    CInstance *plain = Run_Room->AddInstance(0, 0, 0);
    CInstance *kept = Run_Room->AddInstance(0, 0, 0);
    kept->persistent = 1;
    Run_NewRoom = 0;
    PerformEvent_Instance(plain, plain, kEventCreate, 0);
    PerformEvent_Instance(kept, kept, kEventStep, 0);
    PerformEvent_Instance(kept, kept, kEventCreate, 0);
    PerformEvent_All(kEventCreate, 0);
    EXPECT_THAT(Selves(), ElementsAre(kept));
    Run_NewRoom = kRoomNone;
    Calls().clear();
    PerformEvent_All(kEventStep, 0);
    EXPECT_THAT(Selves(), ElementsAre(plain, kept));
}

// Each call re-enters the same event from DuringCall; self is static because the lambda captures
// nothing. 32 calls are recorded before the depth check fails, the depth unwinds back to 0, and
// the run is set to kRoomErrorStop.
TEST_F(PerformEventTest, NestingPast32IsAFatalError) {
    auto loop = NamedObject("loop");
    AddEvent(loop, kEventOther, 10, 0);
    Start({loop});
    static CInstance *self;
    self = Run_Room->AddInstance(0, 0, 0);
    DuringCall() = [](int) { PerformEvent_Instance(self, self, kEventOther, 10); };
    // Error_ShowErrors is cleared before the overflow; the message is then checked through
    // LastErrorText.
    Error_ShowErrors = 0;
    PerformEvent_Instance(self, self, kEventOther, 10);
    EXPECT_EQ(Calls().size(), 32u);
    EXPECT_EQ(Event_Depth(), 0);
    ASSERT_NE(LastErrorText, nullptr);
    EXPECT_THAT(LastErrorText, HasSubstr("PerformEvent recursion depth failure - check for infinite loops, "
                                         "check objects for parenting"));
    EXPECT_EQ(Run_NewRoom, kRoomErrorStop);
}

TEST_F(Event_DispatchTest, StepGoesByObjectIndexThenCreationAndSkipsNewDeletedAndDeactivated) {
    // The children come first by depth; dispatch does not look at depth.
    auto parent = NamedObject("parent");
    parent.depth = 10;
    AddEvent(parent, kEventStep, 0, 0);
    auto child = NamedObject("child", 0);
    child.depth = -10;
    // Object indices: parent 0 (depth 10), child 1 (depth -10, parent 0), idle 2 with no events.
    Start({parent, child, NamedObject("idle")});
    CInstance *childFirst = Run_Room->AddInstance(0, 0, 1);
    CInstance *parentOne = Run_Room->AddInstance(0, 0, 0);
    CInstance *childSecond = Run_Room->AddInstance(0, 0, 1);
    Run_Room->AddInstance(0, 0, 2);
    ASSERT_EQ(Run_Room->active.head, childFirst);

    // The first call makes a new instance of the parent: it does not get this pass.
    static CInstance *made;
    // Reset here because a static keeps its value between test runs.
    made = nullptr;
    DuringCall() = [](int) {
        if (made == nullptr)
            made = Run_Room->AddInstance(0, 0, 0);
    };
    // parentOne (object 0) is stepped before both child instances, even though the active list
    // starts with childFirst.
    Event_DispatchStep(0);
    EXPECT_THAT(Selves(), ElementsAre(parentOne, childFirst, childSecond));
    ASSERT_NE(made, nullptr);

    Calls().clear();
    childFirst->markedForDeletion = 1;
    childSecond->deactivated = 1;
    // In the second pass childFirst is skipped as deleted and childSecond as deactivated, while
    // the instance made during the first pass now takes its turn.
    Event_DispatchStep(0);
    EXPECT_THAT(Selves(), ElementsAre(parentOne, made));
}

// a is 0, b is 1 with parent a, wall is 2 and self is 3. Other 128 lists b through inheritance.
// Collision events appear only as pairs: wall's collision with a duplicates (0,2) and is not
// listed again, b inherits (1,2), and self colliding with itself gives (3,3).
TEST_F(ObjectListsTest, ListsInheritedEventsAndCollisionPairsOnce) {
    auto a = NamedObject("a");
    AddEvent(a, kEventCollision, 2);
    AddEvent(a, kEventOther, 128);
    AddEvent(a, kEventOther, 200); // beyond the listed numbers
    auto wall = NamedObject("wall");
    AddEvent(wall, kEventCollision, 0);
    auto self = NamedObject("self");
    AddEvent(self, kEventCollision, 3);
    Start({a, NamedObject("b", 0), wall, self});
    EXPECT_THAT(ObjectLists_Get(kEventOther, 128), ElementsAre(0, 1));
    EXPECT_TRUE(ObjectLists_Get(kEventOther, 200).empty());
    EXPECT_TRUE(ObjectLists_Get(kEventCollision, 2).empty());
    EXPECT_THAT(ObjectLists_CollisionPairs(), ElementsAre(std::pair(0, 2), std::pair(1, 2), std::pair(3, 3)));
    ObjectLists_Free();
    EXPECT_TRUE(ObjectLists_Get(kEventOther, 128).empty());
    EXPECT_TRUE(ObjectLists_CollisionPairs().empty());
}

// The listener defines Other 50, 62 and 65, but only 62 is delivered. Whether or not it is
// delivered, the map is destroyed and Async_Load is back to -1 afterwards.
TEST_F(Event_AsyncTest, DeliversWithAsyncLoadAndDestroysTheMap) {
    auto listener = NamedObject("listener");
    for (uint32_t number : {50u, 62u, 65u})
        AddEvent(listener, kEventOther, number, 0);
    Start({listener});
    Run_Room->AddInstance(0, 0, 0);
    static std::vector<int32_t> seen;
    seen.clear();
    // Records Async_Load as seen inside the event; seen is static for the capture-free lambda.
    DuringCall() = [](int) { seen.push_back(Async_Load); };

    struct Case {
        int number;
        bool delivered;
    };
    for (Case c : {Case{62, true}, Case{50, false}, Case{65, false}}) {
        SCOPED_TRACE(c.number);
        seen.clear();
        int map = DS_Map_CreateAsync({{"id", 1, nullptr}});
        Event_DeliverAsync(c.number, map);
        EXPECT_EQ(seen.size(), c.delivered ? 1u : 0u);
        if (c.delivered) {
            EXPECT_EQ(seen[0], map);
        }
        EXPECT_EQ(DS_GetMapTable().Get(map), nullptr);
        EXPECT_EQ(Async_Load, -1);
    }

    // A finished HTTP request goes through the same delivery.
    seen.clear();
    static int32_t httpMap;
    // The callback builds the result map and returns 62, the event number to deliver.
    // Event_AsyncStage then delivers it like Event_DeliverAsync, destroys the map and removes the
    // request, so Http_Find no longer returns it.
    auto *request = new HTTP_REQ_CONTEXT(
        "http://example.invalid/", 16,
        [](HTTP_REQ_CONTEXT *, uintptr_t, int32_t *map) {
            *map = httpMap = DS_Map_CreateAsync({{"status", 0, nullptr}});
            return 62;
        },
        nullptr, 0);
    request->status = kHttpStatusComplete;
    int32_t id = request->id;
    Event_AsyncStage();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], httpMap);
    EXPECT_EQ(DS_GetMapTable().Get(httpMap), nullptr);
    EXPECT_EQ(Http_Find(id), nullptr);
}
