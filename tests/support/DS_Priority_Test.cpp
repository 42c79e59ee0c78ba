/*
 * Tests the priority-queue builtins through the DSTest fixture. SetUp creates one queue, and each
 * test adds value and priority pairs to it by name. The tests then check the extremes, lookups by
 * value, deletions, copies and the stored order of the values. Every find and delete on an empty
 * queue answers the real 0.
 */
#include "DS_TestSupport.h"

namespace {

class DS_Priority : public DSTest {
protected:
    int queue = -1;

    void SetUp() override {
        DSTest::SetUp();
        // Index truncates the returned real to the queue's index, which every call below passes as
        // its first argument.
        queue = Index("ds_priority_create");
    }

    // Values in their stored order, as text.
    std::string Values() {
        // Reads the table directly, not through a builtin, so the test sees the stored order that
        // deletions leave behind; reals print as their integer part.
        const CDS_Priority *q = DS_GetPriorityTable().Get(queue);
        std::string out;
        for (int i = 0; i < q->Size(); ++i) {
            const ScriptValue &v = q->Values()[i];
            out += (i > 0 ? " " : "") +
                   (v.kind == kKindString ? std::string(v.string) : std::to_string(int(v.real)));
        }
        return out;
    }
};

TEST_F(DS_Priority, DeleteMinTakesTheEarliestOfEqualsAndMovesTheLastIn) {
    Call("ds_priority_add", {queue, "a", 5});
    Call("ds_priority_add", {queue, "b", 1});
    Call("ds_priority_add", {queue, "c", 1});
    EXPECT_EQ(Text("ds_priority_find_min", {queue}), "b");
    EXPECT_EQ(Text("ds_priority_delete_min", {queue}), "b");
    // Stored order was a b c; deleting b moved the last value, c, into its slot.
    EXPECT_EQ(Values(), "a c");
    EXPECT_EQ(Text("ds_priority_delete_min", {queue}), "c");
    EXPECT_EQ(Text("ds_priority_delete_max", {queue}), "a");
    for (const char *name : {"ds_priority_find_min", "ds_priority_find_max", "ds_priority_delete_min",
                             "ds_priority_delete_max"}) {
        Val empty = Call(name, {queue});
        // Each empty find or delete returns the real 0, and the errors check below shows none of
        // them reported anything.
        EXPECT_TRUE(empty.IsReal() && empty.Real() == 0) << name;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(DS_Priority, ExtremesCompareWholeKinds) {
    Call("ds_priority_add", {queue, 1, "text"}); // a string priority sorts after every real
    Call("ds_priority_add", {queue, 2, 100});
    Call("ds_priority_add", {queue, 3, 100.000000001}); // equal within the precision: the earlier wins
    Call("ds_priority_add", {queue, 4, -3});
    // Value 1 is the maximum because its string priority sorts above every real; value 4, at -3,
    // is the minimum.
    EXPECT_EQ(Real("ds_priority_find_max", {queue}), 1);
    EXPECT_EQ(Real("ds_priority_find_min", {queue}), 4);
    Call("ds_priority_delete_max", {queue});
    // With 1 gone, 2 and 3 tie within the precision, and 2 was added first.
    EXPECT_EQ(Real("ds_priority_find_max", {queue}), 2);
}

TEST_F(DS_Priority, FindsChangesAndDeletesByValue) {
    Call("ds_priority_add", {queue, "x", 1});
    Call("ds_priority_add", {queue, "y", 2});
    Call("ds_priority_add", {queue, "z", 3});
    EXPECT_EQ(Real("ds_priority_find_priority", {queue, "y"}), 2);
    Val absent = Call("ds_priority_find_priority", {queue, "w"});
    EXPECT_TRUE(absent.IsReal() && absent.Real() == 0);
    Call("ds_priority_change_priority", {queue, "y", "top"});
    // A string priority outranks the reals 1 and 3, so y becomes the maximum.
    EXPECT_EQ(Text("ds_priority_find_max", {queue}), "y");
    Call("ds_priority_delete_value", {queue, "x"});
    // Deleting x, the first stored value, moves the last value, z, into its slot.
    EXPECT_EQ(Values(), "z y");
    Call("ds_priority_delete_value", {queue, "w"});
    // Deleting an absent value changes nothing, so the size stays 2.
    EXPECT_EQ(Real("ds_priority_size", {queue}), 2);
}

TEST_F(DS_Priority, GrowsBothArraysAndCopiesDeeply) {
    for (int i = 0; i < 40; ++i)
        Call("ds_priority_add", {queue, "v", i});
    int copy = Index("ds_priority_create");
    Call("ds_priority_copy", {copy, queue});
    Call("ds_priority_clear", {queue});
    EXPECT_EQ(Real("ds_priority_empty", {queue}), 1);
    EXPECT_EQ(Real("ds_priority_size", {copy}), 40);
    // All forty values are "v"; the answer 0 is the priority of the first one added.
    EXPECT_EQ(Real("ds_priority_find_priority", {copy, "v"}), 0);
    // Copying a queue onto itself keeps all forty entries.
    Call("ds_priority_copy", {copy, copy});
    EXPECT_EQ(Real("ds_priority_size", {copy}), 40);
}

} // namespace
