/*
 * Checks routing of variable reads and writes through the IVariableInstances interface installed
 * with Variable_SetInstances. FakeInstances plays the runner: it owns FakeInstance objects and
 * keeps the room, per-object, new-instance and second arrays as vectors of pointers. The fixture
 * builds seven instances whose hp is their creation number. A target is kTargetAll, an object
 * index or an instance id. Reads take the first live instance found, and writes visit every live
 * one. Further tests cover built-ins routed to registered getters and setters, instances carrying
 * slots instead of a list, and Variable_FloatRound.
 */
#include "Variable_Fakes.h"

#include "Files/Variable/Variable_BuiltinTable.h"
#include "Files/Variable/Variable_Instances.h"
#include "Files/Variable/Variable_Main.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A test instance: the routines only ever see it as an opaque CInstance pointer.
struct FakeInstance {
    // Assigned by Make from 100000 upward, in creation order.
    int id = 0;
    int object = 0;
    // Read back through IsDestroyed and IsDeactivated, which decide which instances the routing
    // skips.
    bool destroyed = false;
    bool deactivated = false;
    CVariableList variables;
    // Four slots, used only while the world's slotsInstead is set; the destructor frees them
    // because slot writes can leave arrays in them.
    std::vector<ScriptValue> slots = std::vector<ScriptValue>(4);

    ~FakeInstance() {
        for (ScriptValue &slot : slots)
            ScriptValue_Free(&slot);
    }
};

CInstance *AsInstance(FakeInstance *fake) {
    return reinterpret_cast<CInstance *>(fake);
}
FakeInstance *AsFake(CInstance *instance) {
    return reinterpret_cast<FakeInstance *>(instance);
}

// The runner's lists, in the shape the routing walks them.
class FakeInstances : public IVariableInstances {
public:
    // Owns every instance; the other vectors hold borrowed pointers into it.
    std::vector<std::unique_ptr<FakeInstance>> all;
    std::vector<FakeInstance *> room, newInstances, second;
    // Indexed by object number 0 to 2; at() throws for any other index.
    std::vector<std::vector<FakeInstance *>> objects = std::vector<std::vector<FakeInstance *>>(3);
    bool slotsInstead = false; // instances carry slots and no variable list

    // Ids follow position in all, so the fixture's instances run from 100000 (dead) to 100006
    // (secondTwo).
    FakeInstance *Make(int object, std::initializer_list<std::vector<FakeInstance *> *> lists) {
        all.push_back(std::make_unique<FakeInstance>());
        all.back()->id = 100000 + int(all.size()) - 1;
        all.back()->object = object;
        for (auto *list : lists)
            list->push_back(all.back().get());
        return all.back().get();
    }

    CInstance *Find(int id) override {
        for (auto &fake : all)
            if (fake->id == id)
                return AsInstance(fake.get());
        return nullptr;
    }
    // Any list other than Object, NewInstances or Second walks the room. A visitor returning false
    // ends the walk, which is how a read stops at its first match.
    void Walk(InstanceList list, int objectIndex, InstanceVisitor visit, void *context) override {
        const std::vector<FakeInstance *> *walked = &room;
        if (list == InstanceList::Object)
            walked = &objects.at(size_t(objectIndex));
        else if (list == InstanceList::NewInstances)
            walked = &newInstances;
        else if (list == InstanceList::Second)
            walked = &second;
        for (FakeInstance *fake : *walked)
            if (!visit(AsInstance(fake), context))
                return;
    }
    bool IsDestroyed(CInstance *i) override { return AsFake(i)->destroyed; }
    bool IsDeactivated(CInstance *i) override { return AsFake(i)->deactivated; }
    int ObjectIndex(CInstance *i) override { return AsFake(i)->object; }
    // In slot mode each instance has no list and exposes its four slots; otherwise it has a list
    // and zero slots.
    CVariableList *Variables(CInstance *i) override { return slotsInstead ? nullptr : &AsFake(i)->variables; }
    ScriptValue *Slots(CInstance *i, int &count) override {
        count = slotsInstead ? int(AsFake(i)->slots.size()) : 0;
        return slotsInstead ? AsFake(i)->slots.data() : nullptr;
    }
};

constexpr int kHp = 100000;

// Reads straight from the fake's own list, bypassing the routing; -999 marks a missing value.
double Hp(FakeInstance *fake) {
    ScriptValue out;
    return fake->variables.GetVar(kHp, kWholeValue, &out) ? out.real : -999.0;
}

class Variable_Target_Test : public VariableTest {
protected:
    // Declared before the instance pointers so its vectors exist when their initializers call
    // Make, as members initialize in declaration order.
    FakeInstances world;
    // Object 1: a destroyed one, a deactivated one, then two live ones in the room.
    FakeInstance *dead = world.Make(1, {&world.room, &world.objects[1]});
    FakeInstance *asleep = world.Make(1, {&world.room, &world.objects[1]});
    FakeInstance *first = world.Make(1, {&world.room, &world.objects[1]});
    FakeInstance *second = world.Make(1, {&world.room, &world.objects[1]});
    // Object 2 has nothing in its own list: one new instance of object 0 and one of object 2,
    // and one of object 2 in the second array.
    FakeInstance *newOther = world.Make(0, {&world.newInstances});
    FakeInstance *newTwo = world.Make(2, {&world.newInstances});
    FakeInstance *secondTwo = world.Make(2, {&world.second});

    void SetUp() override {
        VariableTest::SetUp();
        dead->destroyed = true;
        asleep->deactivated = true;
        // hp follows creation order: dead 1, asleep 2, first 3, second 4, newOther 5, newTwo 6,
        // secondTwo 7.
        int n = 0;
        for (auto &fake : world.all) {
            ScriptValue v = ScriptValue_MakeReal(++n);
            fake->variables.SetVar(kHp, kWholeValue, &v);
        }
        Variable_SetInstances(&world);
    }
    void TearDown() override {
        // The world is uninstalled before its instances are destroyed, so the routing keeps no
        // pointer to them.
        Variable_SetInstances(nullptr);
        world.all.clear();
        VariableTest::TearDown();
    }
};

TEST_F(Variable_Target_Test, GetReadsTheFirstLiveInstanceOfATarget) {
    struct Case {
        int target;
        bool result;
        double hp;
    };
    // Target 2's own object list is empty, so the search moves to new instances, skips newOther of
    // object 0 and finds newTwo. Failed reads leave out at -1.
    const Case cases[] = {
        {kTargetAll, true, 3}, // skips the destroyed and the deactivated
        {1, true, 3},          // object list first
        {2, true, 6},          // then that object's new instances, not object 0's
        {100001, true, 2},     // an id reaches a deactivated instance
        {100000, false, -1},   // but not a destroyed one
        {100077, false, -1},   // nor a missing one
        {-1, false, -1},       // self, other and the rest are the interpreter's
        {-2, false, -1},       {-4, false, -1},
    };
    for (const Case &c : cases) {
        ScriptValue out = ScriptValue_MakeReal(-1);
        EXPECT_EQ(Variable_GetByTarget(c.target, kHp, kWholeValue, &out), c.result) << c.target;
        EXPECT_EQ(out.real, c.hp) << c.target;
    }
    world.newInstances.clear();
    ScriptValue out;
    ASSERT_TRUE(Variable_GetByTarget(2, kHp, kWholeValue, &out));
    EXPECT_EQ(out.real, 7.0); // last, the second array
    // With all three lists empty of object 2, the read fails.
    world.second.clear();
    EXPECT_FALSE(Variable_GetByTarget(2, kHp, kWholeValue, &out));
}

TEST_F(Variable_Target_Test, SetWritesEveryLiveInstanceATargetNames) {
    ScriptValue v = ScriptValue_MakeReal(50);
    EXPECT_TRUE(Variable_SetByTarget(kTargetAll, kHp, kWholeValue, &v));
    EXPECT_EQ(Hp(dead), 1.0);
    EXPECT_EQ(Hp(asleep), 2.0);
    EXPECT_EQ(Hp(first), 50.0);
    EXPECT_EQ(Hp(second), 50.0);
    EXPECT_EQ(Hp(newTwo), 6.0);

    ScriptValue w = ScriptValue_MakeReal(60);
    EXPECT_TRUE(Variable_SetByTarget(2, kHp, kWholeValue, &w));
    EXPECT_EQ(Hp(newTwo), 60.0);
    EXPECT_EQ(Hp(newOther), 5.0);
    EXPECT_EQ(Hp(secondTwo), 7.0); // the second array is only read

    EXPECT_TRUE(Variable_SetByTarget(100000, kHp, kWholeValue, &w)); // destroyed: skipped, success
    EXPECT_EQ(Hp(dead), 1.0);
    EXPECT_TRUE(Variable_SetByTarget(100001, kHp, kWholeValue, &w));
    EXPECT_EQ(Hp(asleep), 60.0);
    EXPECT_FALSE(Variable_SetByTarget(-1, kHp, kWholeValue, &w));
}

bool ReadOnly(CInstance *, int, ScriptValue &out) {
    // Getter for both test built-ins; it ignores instance and index and yields 42.
    out.real = 42;
    return true;
}
std::vector<std::pair<CInstance *, int>> g_setterCalls;
// Records each call, then accepts only even element indexes.
bool RefuseOdd(CInstance *self, int index, const ScriptValue &) {
    g_setterCalls.push_back({self, index});
    return index % 2 == 0;
}

TEST_F(Variable_Target_Test, BuiltInVariablesGoThroughTheTableAndReportTheLastWrite) {
    // Registered first and second, these are built-in ids 0 and 1.
    Variable_RegisterBuiltin("fixed", ReadOnly, nullptr);
    Variable_RegisterBuiltin("picky", ReadOnly, RefuseOdd);
    g_setterCalls.clear();
    ScriptValue v = ScriptValue_MakeReal(1);

    ScriptValue out;
    ASSERT_TRUE(Variable_GetByTarget(100002, 0, kWholeValue, &out));
    EXPECT_EQ(out.real, 42.0);
    EXPECT_FALSE(Variable_SetByTarget(kTargetAll, 0, kWholeValue, &v)); // not settable
    // Object 1 has two live instances, so each write calls the setter twice. Index 3 is refused
    // both times and index 4 accepted, four calls in all, and the result follows the last call.
    EXPECT_FALSE(Variable_SetByTarget(1, 1, 3, &v));
    EXPECT_TRUE(Variable_SetByTarget(1, 1, 4, &v));
    ASSERT_EQ(g_setterCalls.size(), 4u);
    EXPECT_EQ(g_setterCalls[0], std::make_pair(AsInstance(first), 3));
    EXPECT_EQ(g_setterCalls[1], std::make_pair(AsInstance(second), 3));

    EXPECT_FALSE(Variable_GetValue(AsInstance(first), 2, kWholeValue, &out)); // no such built-in
    // A negative id fails as well.
    EXPECT_FALSE(Variable_SetValue(AsInstance(first), -5, kWholeValue, &v));
    world.objects[1].clear();
    EXPECT_TRUE(Variable_SetByTarget(1, 1, 3, &v)); // nothing written
}

// A handed-over value ends real 0 on every road: into the instance's list, to a built-in's
// setter, and to an instance without a list.
TEST_F(Variable_Target_Test, TakeValueStoresAndEmptiesTheValueGiven) {
    ScriptValue word = ScriptValue_MakeString("taken");
    EXPECT_TRUE(Variable_TakeValue(AsInstance(first), kHp, kWholeValue, &word));
    EXPECT_EQ(word.kind, kKindReal);
    ScriptValue out;
    ASSERT_TRUE(Variable_GetValue(AsInstance(first), kHp, kWholeValue, &out));
    EXPECT_EQ(Text(out), "taken");
    ScriptValue_Free(&out);

    Variable_RegisterBuiltin("fixed", ReadOnly, nullptr);
    ScriptValue refused = ScriptValue_MakeString("refused");
    EXPECT_FALSE(Variable_TakeValue(AsInstance(first), 0, kWholeValue, &refused)); // not settable
    EXPECT_EQ(refused.kind, kKindReal);

    world.slotsInstead = true;
    ScriptValue dropped = ScriptValue_MakeString("dropped");
    // With no list to hold it, the value is still taken and the call succeeds.
    EXPECT_TRUE(Variable_TakeValue(AsInstance(first), kHp, kWholeValue, &dropped));
    EXPECT_EQ(dropped.kind, kKindReal);
}

TEST_F(Variable_Target_Test, InstancesWithoutAListReadLikeUnsetVariables) {
    world.slotsInstead = true;
    ScriptValue v = ScriptValue_MakeReal(9);
    // The write reports success though nothing is stored, so the read below finds the variable
    // unset.
    EXPECT_TRUE(Variable_SetValue(AsInstance(first), kHp, kWholeValue, &v));
    ScriptValue out = ScriptValue_MakeReal(-1);
    EXPECT_TRUE(Variable_GetValue(AsInstance(first), kHp, kWholeValue, &out));
    EXPECT_EQ(out.real, 0.0);
    Variable_UnsetIsError = 1;
    EXPECT_FALSE(Variable_GetValue(AsInstance(first), kHp, kWholeValue, &out));
    EXPECT_EQ(out.real, kUnsetVariableMarker);
}

TEST_F(Variable_Target_Test, SlotsFollowTheSameTargetsAndStayInsideTheArray) {
    world.slotsInstead = true;
    ScriptValue v = ScriptValue_MakeReal(5);
    // Slot 2 of each live room instance; asleep, being deactivated, keeps 0.
    EXPECT_TRUE(Variable_SetSlotByTarget(kTargetAll, 2, kWholeValue, &v));
    EXPECT_EQ(first->slots[2].real, 5.0);
    EXPECT_EQ(second->slots[2].real, 5.0);
    EXPECT_EQ(asleep->slots[2].real, 0.0);

    ScriptValue w = ScriptValue_MakeReal(6);
    // Target 2 resolves to newTwo, and writing row 1, column 1 turns its slot 1 into an array.
    EXPECT_TRUE(Variable_SetSlotByTarget(2, 1, kArrayRowStride + 1, &w));
    EXPECT_EQ(Text(newTwo->slots[1]), "{ 0,6 }");
    EXPECT_TRUE(Variable_SetSlotByTarget(100077, 1, kWholeValue, &w)); // nothing found: still true
    EXPECT_TRUE(Variable_SetSlotByTarget(1, 4, kWholeValue, &w));      // past the slots: nothing written
    EXPECT_FALSE(Variable_SetSlotByTarget(-2, 1, kWholeValue, &w));

    ScriptValue out;
    ASSERT_TRUE(Variable_GetSlotByTarget(1, 2, kWholeValue, &out));
    EXPECT_EQ(out.real, 5.0);
    ASSERT_TRUE(Variable_GetSlotOfObject(2, 1, kArrayRowStride + 1, &out));
    EXPECT_EQ(out.real, 6.0);
    // Id 100003 is second, which got 5 from the kTargetAll write.
    ASSERT_TRUE(Variable_GetSlotOfInstanceId(100003, 2, kWholeValue, &out));
    EXPECT_EQ(out.real, 5.0);
    EXPECT_FALSE(Variable_GetSlotByTarget(2, 1, 5 * kArrayRowStride, &out)); // element out of range
    EXPECT_EQ(IndexFailure.flag, 1);
    // A negative slot index fails, as do a destroyed instance's id and target -1.
    EXPECT_FALSE(Variable_GetSlotByTarget(1, -1, kWholeValue, &out));
    EXPECT_FALSE(Variable_GetSlotOfInstanceId(100000, 2, kWholeValue, &out));
    EXPECT_FALSE(Variable_GetSlotByTarget(-1, 2, kWholeValue, &out));
}

TEST(Variable_FloatRound, RoundsTowardMinusInfinity) {
    struct Case {
        float value;
        int32_t whole;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Results floor toward minus infinity. 16777216 survives exactly, while 3e9, past the int32
    // range, and NaN both give INT32_MIN.
    for (Case c : {Case{2.7f, 2}, Case{2.0f, 2}, Case{-0.5f, -1}, Case{-2.0f, -2}, Case{-2.3f, -3},
                   Case{16777216.0f, 16777216}, Case{3e9f, INT32_MIN}, Case{nan, INT32_MIN}})
        EXPECT_EQ(Variable_FloatRound(c.value), c.whole) << c.value;
}

} // namespace
