// with on both roads (the bytecode's pushenv/popenv and the tree interpreter) and for native code
// (VM_WithBegin/Next/End), over the test room of the compile fixture.
#include "Code_CompileTestSupport.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/VM_ExecWith.h"
#include "Files/Code/VM_Format.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CodeWithTest : public CodeCompileTest {
protected:
    // Compiles for the road and runs; errors land in Errors().
    void RunOn(bool useVM, const char *text) {
        Code_UseVM = useVM ? 1 : 0;
        std::unique_ptr<CCode> code = Compile(text);
        ASSERT_TRUE(code);
        ScriptValue result = RunEither(*code);
        ScriptValue_Free(&result);
    }
    // The order each room instance was visited in (its "visit" variable, 0 when not visited).
    static std::vector<double> Visits() {
        std::vector<double> visits;
        for (CInstance *instance : Room())
            visits.push_back(RealOf(instance, "visit"));
        return visits;
    }
};

constexpr const char *kNumberVisits = "global.k = 0; with (all) { global.k += 1; visit = global.k; }";

// The bytecode runs two instances first to last and three or more from the last to the first;
// the tree interpreter walks the list from its first to its last.
TEST_F(CodeWithTest, AllVisitsTheRoomInEachRoadsOrder) {
    struct Case {
        int instances;
        bool useVM;
        std::vector<double> visits;
    } cases[] = {
        {1, true, {1}},  {2, true, {1, 2}},  {3, true, {3, 2, 1}},  {4, true, {4, 3, 2, 1}},
        {1, false, {1}}, {2, false, {1, 2}}, {3, false, {1, 2, 3}}, {4, false, {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.instances) + (c.useVM ? " bytecode" : " tree"));
        TearDown();
        SetUp();
        for (int i = 0; i < c.instances; ++i)
            AddInstance(2);
        RunOn(c.useVM, kNumberVisits);
        EXPECT_EQ(Visits(), c.visits);
        EXPECT_TRUE(Errors().empty());
    }
}

// Deleted and deactivated instances are never visited; an object target takes its instances
// (and, in bytecode, the matching new instances after them); an id takes one instance.
TEST_F(CodeWithTest, ChoosesTheTargetsEligibleInstances) {
    for (const bool useVM : {true, false}) {
        SCOPED_TRACE(useVM ? "bytecode" : "tree");
        TearDown();
        SetUp();
        CInstance *a = AddInstance(2);
        CInstance *deleted = AddInstance(2);
        CInstance *b = AddInstance(3);
        CInstance *deactivated = AddInstance(2);
        CInstance *c = AddInstance(2);
        CInstance *made = AddInstance(2, false);
        SetFlags(deleted, true, false);
        SetFlags(deactivated, false, true);
        const std::string text = "with (2) hits += 1; with (" + std::to_string(InstanceId(b)) +
                                 ") hits += 10; with (all) hits += 100; with (noone) hits += 1000; "
                                 "with (7) hits += 1000; with (-9) hits += 1000; with (123456) hits += 1000;";
        RunOn(useVM, text.c_str());
        EXPECT_TRUE(Errors().empty());
        EXPECT_EQ(RealOf(a, "hits"), 101);
        EXPECT_EQ(RealOf(c, "hits"), 101);
        EXPECT_EQ(RealOf(b, "hits"), 110);
        EXPECT_EQ(RealOf(deleted, "hits"), 0);
        EXPECT_EQ(RealOf(deactivated, "hits"), 0);
        EXPECT_EQ(RealOf(made, "hits"), useVM ? 1 : 0);
        EXPECT_EQ(SelfReal("hits"), 0);
    }
}

// Inside with (self) other is self; with (other) swaps the two; both come back afterwards, also
// when nothing ran.
TEST_F(CodeWithTest, SelfAndOtherInsideAndAfter) {
    for (const bool useVM : {true, false}) {
        SCOPED_TRACE(useVM ? "bytecode" : "tree");
        TearDown();
        SetUp();
        RunOn(useVM, "tag = \"s\"; other.tag = \"o\"; with (self) seen = tag + other.tag; "
                     "with (other) seen = tag + other.tag; with (noone) tag = \"x\"; "
                     "with (other) with (other) inner = tag + other.tag; after = tag + other.tag;");
        EXPECT_TRUE(Errors().empty());
        EXPECT_EQ(SelfText("seen"), "ss");
        EXPECT_EQ(SelfText("inner"), "so");
        EXPECT_EQ(SelfText("after"), "so");
    }
}

// Leaving a with over three instances early (break, exit, return, an error) frees its list and
// gives self and other back; a second with afterwards runs as usual.
TEST_F(CodeWithTest, LeavingEarlyFreesTheListAndRestoresSelf) {
    const char *programs[] = {
        "with (all) { global.k += 1; if (global.k == 2) break; } mark = 1;",
        "with (all) { global.k += 1; if (global.k == 2) exit; }",
        "with (all) { global.k += 1; if (global.k == 2) return 3; }",
        "with (all) { with (all) { global.k += 1; if (global.k == 2) break; } break; } mark = 1;",
        ("repeat (2) with (all) { switch (global.k) { case 9: continue; default: global.k += 1; } "
         "if (global.k == 2) break; }"),
        "with (all) { global.k += 1; var a; a[0] = 1; if (global.k == 2) b = a[5]; }",
    };
    for (const bool useVM : {true, false}) {
        for (const char *text : programs) {
            SCOPED_TRACE(std::string(useVM ? "bytecode: " : "tree: ") + text);
            TearDown();
            SetUp();
            for (int i = 0; i < 3; ++i)
                AddInstance(2);
            RunOn(useVM, "global.k = 0;");
            std::unique_ptr<CCode> code = Compile(text);
            ASSERT_TRUE(code);
            const uint32_t blocks = MemoryManager::BlocksInUse();
            ScriptValue result = RunEither(*code);
            ScriptValue_Free(&result);
            MemoryManager::Free(Code_ErrorText);
            Code_ErrorText = nullptr;
            EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
            RunOn(useVM, "global.k = 0; with (all) global.k += 1; whoami = 1;");
            EXPECT_EQ(SelfReal("whoami"), 1);
        }
    }
}

TEST_F(CodeWithTest, GlobalAndLocalAreRefused) {
    const struct {
        bool useVM;
        const char *text;
        const char *message;
    } cases[] = {
        {true, "with (global) a = 1;", "Cannot use global in with statement"},
        {true, "with (-7) a = 1;", "Cannot use local in with statement"},
        {false, "with (global) a = 1;", "Cannot use global in with statement."},
        {false, "with (-7) a = 1;", "Cannot use local in with statement."},
        {false, "with (\"a\") a = 1;", "Object id expected"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TearDown();
        SetUp();
        RunOn(c.useVM, c.text);
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_NE(Errors()[0].find(c.message), std::string::npos) << Errors()[0];
        EXPECT_EQ(SelfReal("a"), 0);
    }
}

// Native code runs every list from the last instance to the first.
TEST_F(CodeWithTest, NativeIteratorRunsFromTheLastAndGivesBackSelfAndOther) {
    std::vector<CInstance *> room;
    for (int i = 0; i < 3; ++i)
        room.push_back(AddInstance(2));
    CInstance *made = AddInstance(2, false); // a new instance: found after the object's own
    const uint32_t blocks = MemoryManager::BlocksInUse();
    struct Case {
        int target;
        int count;
        std::vector<CInstance *> order;
    } cases[] = {
        {VMTarget_All, 3, {room[2], room[1], room[0]}},
        {2, 4, {made, room[2], room[1], room[0]}},
        {VMTarget_Noone, -1, {}},
        {VMTarget_Global, -1, {}},
        {VMTarget_Local, -1, {}},
        {VMTarget_Self, 1, {self}},
        {VMTarget_Other, 1, {other}},
        {InstanceId(room[1]), 1, {room[1]}},
        {5, 0, {}},
        {-9, 0, {}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.target);
        CInstance *s = self;
        CInstance *o = other;
        WithIterator it;
        const int count = VM_WithBegin(&it, &s, &o, c.target);
        EXPECT_EQ(count, c.count);
        std::vector<CInstance *> order;
        if (count > 0) {
            EXPECT_EQ(o, self); // for other too: the two are swapped
            do
                order.push_back(s);
            while (VM_WithNext(&it, &s));
        }
        EXPECT_EQ(order, c.order);
        VM_WithEnd(&it, &s, &o);
        EXPECT_EQ(s, self);
        EXPECT_EQ(o, other);
        EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
    }
}

} // namespace
