// Objects: the OBJT reader and its refusals, the object table, parent chains, instance lists and
// running an event's code.
#include "PickyCompiler.h"
#include "ResourceFixture.h"

#include "Files/Code/Code_Exec.h"
#include "Files/Object/Object_Class.h"
#include "assetfile/Object.h"

#include <gmock/gmock.h>

#include <optional>

using assetfile::CAssetFile;
using assetfile::EventFields;
using assetfile::ObjectFields;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

using Objects = std::vector<std::optional<ObjectFields>>;

// The default parent, -100, is what every root object here carries; base loads with it and reports
// no Parent().
ObjectFields Named(const char *name, int32_t parent = -100) {
    ObjectFields object;
    object.name = name;
    object.parent = parent;
    return object;
}

// An event of (type, number) whose first action has this code index.
void AddEvent(ObjectFields &object, int type, uint32_t number, int32_t codeIndex = 0) {
    // events[type] must already exist. The action gets only a code index and no source text, and
    // the loaded event keeps that index only if UseNativeCode() ran before loading; otherwise it
    // reports -1.
    object.events[size_t(type)].push_back({number, {{codeIndex, std::nullopt}}});
}

class ObjectTest : public ResourceTest {
protected:
    // Writes a header of the given data version and one OBJT chunk, then runs both loader passes.
    // False means a pass refused the file, and Form_LastError() says why.
    bool Load(const Objects &objects, uint8_t dataVersion = 13) {
        CAssetFile file;
        WriteHeader(file, dataVersion);
        assetfile::WriteObjects(file.Chunk("OBJT"), dataVersion, objects);
        return LoadBoth(Build(file));
    }
};

using Object_LoadTest = ObjectTest;
using Object_TableTest = ObjectTest;
using CObject_EventTest = ObjectTest;
using CEvent_Test = ObjectTest;

TEST_F(Object_LoadTest, ReadsThePhysicsFieldsOfEachDataVersion) {
    struct Case {
        uint8_t version;
        bool physics; // the physics words are read at all
        bool late;    // friction, awake and kinematic are read
    };
    // Version 5 skips the physics words, version 8 reads them but not the late three, and 9 and 13
    // read everything. Each field set below is therefore checked against its default whenever it
    // goes unread.
    for (Case c : {Case{5, false, false}, Case{8, true, false}, Case{9, true, true}, Case{13, true, true}}) {
        SCOPED_TRACE(int(c.version));
        ObjectFields object = Named("crate");
        object.usesPhysics = true;
        object.sensor = true;
        object.shape = 2;
        object.density = 3.5f;
        object.collisionGroup = -4;
        object.angularDamping = 0.75f;
        object.friction = 0.9f;
        object.awake = false;
        object.kinematic = true;
        object.points = {{1, 2}, {3, 4}};
        object.depth = -7;
        AddEvent(object, 3, 0, 5); // the event lists follow the points
        // Finding the event below shows the reader stepped over exactly the physics words its
        // version holds.
        ASSERT_TRUE(Load({object}, c.version)) << Form_LastError();

        const CObject *loaded = Object_Data(0);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->Depth(), -7);
        const ObjectPhysics &physics = loaded->Physics();
        EXPECT_EQ(physics.usesPhysics, c.physics);
        EXPECT_EQ(physics.sensor, c.physics);
        EXPECT_EQ(physics.shape, c.physics ? 2 : 0);
        EXPECT_EQ(physics.density, c.physics ? 3.5f : 0.0f);
        EXPECT_EQ(physics.collisionGroup, c.physics ? -4 : 0);
        EXPECT_EQ(physics.angularDamping, c.physics ? 0.75f : 0.0f);
        // Unread late fields keep friction 0.2, awake true and kinematic false, as version 8
        // shows.
        EXPECT_EQ(physics.friction, c.late ? 0.9f : 0.2f);
        EXPECT_EQ(physics.awake, !c.late);
        EXPECT_EQ(physics.kinematic, c.late);
        // Points are stored flattened, so {1, 2}, {3, 4} becomes 1, 2, 3, 4.
        EXPECT_EQ(physics.points, c.physics ? std::vector<float>({1, 2, 3, 4}) : std::vector<float>());
        ASSERT_NE(loaded->GetEvent(3, 0), nullptr);
        EXPECT_EQ(loaded->GetEvent(3, 0)->CodeIndex(), -1); // a source build: no code index
    }
}

TEST_F(Object_LoadTest, KeepsEmptySlotsAndTheSpriteMarker) {
    struct Case {
        uint32_t word;
        int sprite;
        uint32_t marker;
    };
    const Case cases[] = {
        {0x80000003u, 3, 0x80000000u},          // bits 28 to 30 clear: bit 31 is a marker
        {0xffffffffu, -1, 0},                   // kept whole
        {0x90000003u, int32_t(0x90000003u), 0}, // bit 28 set: kept whole
        {7, 7, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        ObjectFields object = Named("thing");
        object.sprite = c.word;
        object.visible = false;
        object.solid = true;
        object.persistent = true;
        // The marker is a global that an earlier case may have set, so it is cleared before each
        // load.
        Object_SpriteMarker = 0;
        ASSERT_TRUE(Load({std::nullopt, object, std::nullopt})) << Form_LastError();
        // The count covers the trailing empty slot, so it is 3 though only index 1 holds an
        // object.
        EXPECT_EQ(Object_Count, 3);
        EXPECT_FALSE(Object_Exists(0));
        EXPECT_FALSE(Object_Exists(2));
        ASSERT_TRUE(Object_Exists(1));
        EXPECT_EQ(Object_Data(1)->SpriteIndex(), c.sprite);
        EXPECT_EQ(Object_SpriteMarker, c.marker);
        // visible was false, so only the solid and persistent bits are set.
        EXPECT_EQ(Object_Data(1)->Flags(), kObjectSolid | kObjectPersistent);
        EXPECT_EQ(Object_Add(), 3); // after the counted empty slot
    }
}

TEST_F(Object_LoadTest, EventArraysAreSparse) {
    ObjectFields object = Named("alarm_clock");
    AddEvent(object, 2, 0, 1);
    AddEvent(object, 2, 5, 2);
    AddEvent(object, 2, 5, 3); // a number seen twice loads the same event again
    UseNativeCode();
    ASSERT_TRUE(Load({object})) << Form_LastError();
    const CObject *loaded = Object_Data(0);
    // The count is one past the highest event number (5 + 1), not the number of events listed;
    // numbers in the gaps read back as null.
    EXPECT_EQ(loaded->EventCount(2), 6);
    EXPECT_EQ(loaded->EventCount(3), 0);
    for (int number = 1; number <= 4; ++number)
        EXPECT_EQ(loaded->GetEvent(2, number), nullptr) << number;
    EXPECT_EQ(loaded->GetEvent(2, 6), nullptr);
    EXPECT_EQ(loaded->GetEvent(2, 0)->CodeIndex(), 1);
    // The later record for number 5, with code index 3, is the one kept.
    EXPECT_EQ(loaded->GetEvent(2, 5)->CodeIndex(), 3);
    // Type 12 and a negative type give null, just as an event never listed does.
    EXPECT_EQ(loaded->GetEvent(12, 0), nullptr);
    EXPECT_EQ(loaded->GetEvent(-1, 0), nullptr);
}

TEST_F(Object_LoadTest, RefusesMalformedRecordsNamingTheObject) {
    struct Case {
        const char *what;
        Objects objects;
        const char *message;
    };
    // Thirteen type lists in one record are refused, and the message repeats the count.
    ObjectFields thirteenTypes = Named("greedy");
    thirteenTypes.events.resize(13);
    ObjectFields farParent = Named("orphan", 7);
    ObjectFields self = Named("ouroboros", 0);
    ObjectFields hugeNumber = Named("counter");
    // An event number with its top bit set is refused and printed unsigned, as 2147483648.
    AddEvent(hugeNumber, 7, 0x80000000u);
    // In the cycle, b names c and c names b. Only the message's common tail is checked, so either
    // object may be the one reported.
    const Case cases[] = {
        {"more event types than defined",
         {thirteenTypes},
         "object \"greedy\" (index 0) lists 13 event types"},
        {"parent past the list", {Named("a"), farParent}, "object \"orphan\" (index 1) names parent 7"},
        {"own parent", {self}, "object \"ouroboros\" (index 0) is its own ancestor"},
        {"parent cycle", {Named("a"), Named("b", 2), Named("c", 1)}, "is its own ancestor"},
        {"event number",
         {hugeNumber},
         "object \"counter\" (index 0) has an event of type 7 numbered 2147483648"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Load(c.objects));
        // Every refusal names the chunk as well as the object.
        EXPECT_THAT(Form_LastError(), HasSubstr("chunk OBJT"));
        EXPECT_THAT(Form_LastError(), HasSubstr(c.message));
    }
}

// Counts and offsets that leave the chunk, written over a well-formed record.
TEST_F(Object_LoadTest, RefusesCountsAndOffsetsOutsideTheChunk) {
    struct Case {
        const char *what;
        size_t at; // in the record
        uint32_t value;
        const char *message;
    };
    // Each value is written over one field of a valid record and counts or points far past the end
    // of the small OBJT chunk. The message names the field that was refused.
    const Case cases[] = {
        {"point count", 64, 0x10000000u, "physics points"},
        {"event type count", 96, 0xffffffffu, "event types"},
        {"event list offset", 100, 0x7ffffff0u, "lies outside its chunk"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ObjectFields object = Named("broken");
        // Two points give the record the layout the case offsets were measured on.
        object.points = {{1, 1}, {2, 2}};
        CAssetFile file;
        WriteHeader(file, 13);
        assetfile::CChunkWriter &chunk = file.Chunk("OBJT");
        assetfile::WriteObjects(chunk, 13, {object});
        chunk.At(8 + c.at).U32(c.value); // the record follows the list of one entry
        EXPECT_FALSE(LoadBoth(Build(file)));
        EXPECT_THAT(Form_LastError(), HasSubstr(c.message));
    }
}

TEST_F(Object_TableTest, AddNamesNewObjectsAndLookupsTakeTheHashOrder) {
    // Object_Init empties the table, so the first index added is 0; new objects are named
    // __newobject followed by their index.
    Object_Init();
    EXPECT_EQ(Object_Add(), 0);
    EXPECT_EQ(Object_Add(), 1);
    EXPECT_STREQ(Object_Name(0), "__newobject0");
    EXPECT_STREQ(Object_Name(1), "__newobject1");
    // An index past the table, or a negative one, gives the placeholder name instead of failing.
    EXPECT_STREQ(Object_Name(2), "<undefined>");
    EXPECT_STREQ(Object_Name(-1), "<undefined>");
    EXPECT_EQ(Object_Find("__newobject1"), 1);
    // Lookup by name is case-sensitive.
    EXPECT_EQ(Object_Find("__NewObject1"), -1);

    // Index 513 lies in bucket 1 and index 2 in bucket 2: the walk meets 513 first.
    while (Object_Count <= 513)
        Object_Add();
    Object_Data(2)->SetName("twin");
    Object_Data(513)->SetName("twin");
    // With two objects of one name, Find returns the first one met in bucket order, not the lowest
    // index.
    EXPECT_EQ(Object_Find("twin"), 513);

    EXPECT_TRUE(Object_Delete(513));
    EXPECT_FALSE(Object_Exists(513));
    // Once 513 is gone, the walk reaches index 2.
    EXPECT_EQ(Object_Find("twin"), 2);
    EXPECT_EQ(Object_Add(), 514); // indices are not reused
}

TEST_F(Object_TableTest, PrepareLogsEachObjectInHashOrder) {
    ASSERT_TRUE(Load({Named("wall"), std::nullopt, Named("door")}));
    ASSERT_TRUE(Object_Prepare());
    // The first line's count includes the empty slot, but only the two loaded objects get a line,
    // each tagged with its index.
    EXPECT_TRUE(log.HasInOrder({"Preparing 3 objects:\n", "\tObjects 0: wall\n", "\tObjects 2: door\n"}));
}

// base <- child <- grandchild, and a player whose collision events name base and child.
class CObject_ChainTest : public ObjectTest {
protected:
    // child names base (0) as its parent and grandchild names child (1); stranger, at index 4, has
    // no events. UseNativeCode() runs before Load so the code indices survive.
    void SetUp() override {
        ObjectTest::SetUp();
        UseNativeCode();
        ObjectFields base = Named("base");
        AddEvent(base, 3, 0, 1);
        ObjectFields player = Named("player");
        AddEvent(player, 4, 0, 2); // against base
        AddEvent(player, 4, 1, 3); // against child
        ASSERT_TRUE(Load({base, Named("child", 0), Named("grandchild", 1), player, Named("stranger")}))
            << Form_LastError();
    }
    // Maps a missing event to -1 so each lookup compares as one int.
    static int CodeOf(const CEvent *event) { return event != nullptr ? event->CodeIndex() : -1; }
};

TEST_F(CObject_ChainTest, InheritsEventsUpTheParentChain) {
    const CObject *grandchild = Object_Data(2);
    const CObject *owner = nullptr;
    // GetEvent looks only at the object's own table. The inherited lookups climb the parents and
    // report which object held the event.
    EXPECT_EQ(grandchild->GetEvent(3, 0), nullptr);
    EXPECT_TRUE(grandchild->HasEventInherited(3, 0));
    EXPECT_EQ(CodeOf(grandchild->GetEventInherited(3, 0, &owner)), 1);
    EXPECT_EQ(owner, Object_Data(0));
    EXPECT_FALSE(grandchild->HasEventInherited(3, 1));
    EXPECT_EQ(grandchild->GetEventInherited(3, 1), nullptr);

    EXPECT_TRUE(grandchild->HasAncestor(0));
    EXPECT_TRUE(grandchild->HasAncestor(1));
    EXPECT_FALSE(grandchild->HasAncestor(2));
    // An object is not its own ancestor, and a root has none.
    EXPECT_FALSE(Object_Data(0)->HasAncestor(0));
    EXPECT_EQ(grandchild->Parent(), Object_Data(1));
    EXPECT_EQ(Object_Data(0)->Parent(), nullptr);
}

// For collision events the number is another object's index. GetEventInherited also retries with
// that object's ancestors, nearest first, while owner stays the player, whose own event it is.
TEST_F(CObject_ChainTest, FindsCollisionsAgainstTheOtherObjectsAncestors) {
    const CObject *player = Object_Data(3);
    struct Case {
        int other;
        int code; // -1: none
        bool has; // HasEventInherited does not look at the other object's parents
    };
    const Case cases[] = {
        {0, 2, true},                   // against base itself
        {1, 3, true},                   // against child: its own event wins over base's
        {2, 3, false},                  // grandchild: through its nearest ancestor, child
        {4, -1, false}, {9, -1, false}, // no such object
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.other);
        const CObject *owner = nullptr;
        EXPECT_EQ(CodeOf(player->GetEventInherited(4, c.other, &owner)), c.code);
        EXPECT_EQ(player->HasEventInherited(4, c.other), c.has);
        if (c.code >= 0) {
            EXPECT_EQ(owner, player);
        }
    }
}

TEST_F(CObject_ChainTest, InstancesJoinTheAllListsOfEveryAncestor) {
    CObject *base = Object_Data(0), *child = Object_Data(1), *grandchild = Object_Data(2);
    CInstance *first = FakeInstance(1), *second = FakeInstance(2), *third = FakeInstance(3);
    // Adding an instance also puts it in the all-list of the object itself and of each ancestor.
    grandchild->AddInstance(first);
    child->AddInstance(second);
    grandchild->AddInstance(third);

    auto values = [](SLinkedList<CInstance> &list) {
        std::vector<CInstance *> out;
        for (auto *node = list.Head(); node != nullptr; node = node->next)
            out.push_back(node->value);
        return out;
    };
    EXPECT_THAT(values(grandchild->Instances()), ElementsAre(first, third));
    EXPECT_THAT(values(child->Instances()), ElementsAre(second));
    // child's all-list holds its own instance and its descendant's, in the order they were added
    // across both objects.
    EXPECT_THAT(values(child->AllInstances()), ElementsAre(first, second, third));
    EXPECT_THAT(values(base->AllInstances()), ElementsAre(first, second, third));
    // base holds no instance directly, though its all-list holds all three.
    EXPECT_TRUE(base->Instances().Count() == 0);

    // Removing takes the instance out of the object's own list and every ancestor's all-list,
    // keeping the rest in order.
    grandchild->RemoveInstance(first);
    EXPECT_THAT(values(grandchild->Instances()), ElementsAre(third));
    EXPECT_THAT(values(base->AllInstances()), ElementsAre(second, third));
    EXPECT_THAT(values(child->AllInstances()), ElementsAre(second, third));
    // Remove reports false for an instance no longer in the list.
    EXPECT_FALSE(grandchild->Instances().Remove(first));
}

TEST_F(CObject_ChainTest, ClimbsEndAtARunTimeCycle) {
    // Only a run-time change can close a cycle; the lookups must still end.
    Object_Data(0)->SetParentIndex(2);
    // Index and pointer are set by separate calls, so both are changed; the parents now form the
    // ring 0, 2, 1, 0.
    Object_Data(0)->SetParent(Object_Data(2));
    // Number 1 is absent all round the ring, so the climb finds nothing and must stop by itself.
    EXPECT_FALSE(Object_Data(2)->HasEventInherited(3, 1));
    EXPECT_FALSE(Object_Data(1)->HasAncestor(4));
    EXPECT_EQ(Object_Data(3)->GetEventInherited(4, 4), nullptr);
    Object_Data(2)->AddInstance(FakeInstance(1));
    Object_Data(2)->RemoveInstance(FakeInstance(1));
    // base's all-list ends empty, so the removal reached every list the add had reached.
    EXPECT_EQ(Object_Data(0)->AllInstances().Count(), 0);
}

TEST_F(CEvent_Test, ExecuteRunsTheNativeEntryWithTheRelativeFlagCleared) {
    UseNativeCode();
    ObjectFields wall = Named("wall");
    AddEvent(wall, 3, 0, 2);
    ASSERT_TRUE(Load({wall}));
    ASSERT_TRUE(Object_Prepare());
    // The flag is set before the call: the native entry sees 0, and the flag reads 1 again
    // afterwards.
    Action_Relative = 1;
    EXPECT_TRUE(Object_Data(0)->GetEvent(3, 0)->Execute(FakeInstance(1), FakeInstance(2)));
    EXPECT_EQ(Action_Relative, 1);
    ASSERT_EQ(Calls().size(), 1u);
    // The entry called is the event's code index, with self and other passed through unchanged.
    EXPECT_EQ(Calls()[0].entry, 2);
    EXPECT_EQ(Calls()[0].self, FakeInstance(1));
    EXPECT_EQ(Calls()[0].other, FakeInstance(2));
    EXPECT_EQ(Calls()[0].relative, 0);
}

TEST_F(CEvent_Test, SourceBuildsCompileUnderTheEventsNameAndFailFatally) {
    CPickyCompiler compiler;
    Code_SetCompiler(&compiler);
    Error_ShowErrors = 0;
    ObjectFields wall = Named("wall");
    // These events carry source text instead of a code index, so Object_Prepare compiles them.
    wall.events[3].push_back({0, {{0, "x = 1"}}});
    wall.events[7].push_back({4, {{0, "y = 2"}}});
    ObjectFields broken = Named("broken");
    broken.events[8].push_back({0, {{0, "bad code"}}});
    ASSERT_TRUE(Load({wall, broken}));
    EXPECT_STREQ(Object_Data(0)->GetEvent(3, 0)->GetText(), "x = 1");

    // Prepare fails once broken's code fails to compile, yet wall's events already have code
    // objects by then.
    EXPECT_FALSE(Object_Prepare());
    // A code name is Object, the object's name, a name for the event, then 0. Type 7 number 4 gets
    // Room_Start, so that name depends on the number as well as the type.
    EXPECT_STREQ(Object_Data(0)->GetEvent(3, 0)->GetCode()->Name(), "Object.wall.Step.0");
    EXPECT_STREQ(Object_Data(0)->GetEvent(7, 4)->GetCode()->Name(), "Object.wall.Room_Start.0");
    ASSERT_NE(LastErrorText, nullptr);
    EXPECT_THAT(LastErrorText, HasSubstr("COMPILATION ERROR in code action\n"));
    EXPECT_THAT(LastErrorText, HasSubstr("unexpected bad"));
    EXPECT_EQ(Run_NewRoom, kRoomErrorStop); // fatal
}

TEST_F(CEvent_Test, AnEmptyActionListGivesALoadedEventWithoutCode) {
    CAssetFile file;
    WriteHeader(file, 13);
    assetfile::CChunkWriter &chunk = file.Chunk("OBJT");
    // The record is written field by field instead of through WriteObjects, so its one event can
    // hold an empty action list.
    chunk.List({"o"}).Label("o").Str("quiet").U32(0xffffffffu).U32(1).U32(0).U32(0).U32(0).I32(-100).I32(-1);
    chunk.Zeros(48); // physics, no points
    // One type list holding one event, number 0, whose action list follows.
    chunk.List({"t0"}).Label("t0").List({"e0"}).Label("e0").U32(0);
    assetfile::WriteActionList(chunk, "actions", {}, 0);
    ASSERT_TRUE(LoadBoth(Build(file))) << Form_LastError();
    CEvent *event = Object_Data(0)->GetEvent(0, 0);
    ASSERT_NE(event, nullptr);
    // With no actions the event has no code, yet Prepare succeeds and Execute returns true even
    // with null instances.
    EXPECT_EQ(event->GetCode(), nullptr);
    EXPECT_TRUE(Object_Prepare());
    EXPECT_TRUE(event->Execute(nullptr, nullptr));
}

} // namespace
