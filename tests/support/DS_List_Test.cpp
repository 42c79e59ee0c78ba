/*
 * Exercises the script-level list builtins through the DSTest fixture: each test creates lists
 * with name-based calls, fills them, applies a builtin and checks its result, the list as text,
 * its capacity, or raw items read from DS_GetListTable. Contents and Fill turn a list into
 * comparable text and append values in order. Several tests check that ignored calls report
 * nothing, using the errors the fixture collects. Others check that marked items make clear and
 * destroy free the structures they name, through nested levels, cycles and very deep chains.
 */
#include "DS_TestSupport.h"

#include "Files/Base/Random.h"

#include <algorithm>

namespace {

// Each test gets one fresh list in list, created only after DSTest::SetUp has run.
class DS_List : public DSTest {
protected:
    int list = -1;

    void SetUp() override {
        DSTest::SetUp();
        list = Index("ds_list_create");
    }

    // The list as text: reals as whole numbers, strings quoted.
    std::string Contents(int index) {
        // Reads the size first, then each item by position; reals are cut to whole numbers by
        // int(), so 2.9 would print as 2, and an empty list gives the empty string.
        std::string out;
        int size = static_cast<int>(Real("ds_list_size", {index}));
        for (int i = 0; i < size; ++i) {
            Val v = Call("ds_list_find_value", {index, i});
            out += (i > 0 ? " " : "") + (v.IsString() ? "'" + v.Text() + "'" : std::to_string(int(v.Real())));
        }
        return out;
    }

    // Appends in the order given, so Fill(l, {1, 2, 3}) gives the text "1 2 3".
    void Fill(int index, const std::vector<Val> &items) {
        for (const Val &v : items)
            Call("ds_list_add", {index, v});
    }
};

TEST_F(DS_List, FindIndexComparesWithinThePrecision) {
    // 0.10000001 lies within the comparison precision of 0.1, while 0.1001 below does not, so the
    // precision sits between those two gaps.
    Fill(list, {0.10000001});
    EXPECT_EQ(Real("ds_list_find_index", {list, 0.1}), 0);
    int other = Index("ds_list_create");
    Fill(other, {0.1001});
    EXPECT_EQ(Real("ds_list_find_index", {other, 0.1}), -1);
    // other now holds 0.1001 'b' 'a' 'b', so the first 'b' is at position 1: the search gives the
    // earliest match.
    Fill(other, {"b", "a", "b"});
    EXPECT_EQ(Real("ds_list_find_index", {other, "b"}), 1);
    EXPECT_EQ(Real("ds_list_find_index", {other, "c"}), -1);
}

// Positions outside the allowed range do nothing and report nothing.
TEST_F(DS_List, PositionalWritesFollowTheirRanges) {
    // Each case starts from a fresh 1 2 3 and writes 9 at position. Insert accepts 0 to 3, where 3
    // appends; replace and delete accept only 0 to 2; set accepts any position from 0 up and pads
    // with zeros, so set at 5 gives 1 2 3 0 0 9. The position 1.5 lands on 2.
    struct Case {
        const char *builtin;
        double position;
        const char *after;
    } cases[] = {
        {"ds_list_insert", 0, "9 1 2 3"},   {"ds_list_insert", 3, "1 2 3 9"},
        {"ds_list_insert", 1.5, "1 2 9 3"}, {"ds_list_insert", 4, "1 2 3"},
        {"ds_list_insert", -1, "1 2 3"},    {"ds_list_replace", 2, "1 2 9"},
        {"ds_list_replace", 3, "1 2 3"},    {"ds_list_replace", -1, "1 2 3"},
        {"ds_list_set", 1, "1 9 3"},        {"ds_list_set", 3, "1 2 3 9"},
        {"ds_list_set", 5, "1 2 3 0 0 9"},  {"ds_list_set", -1, "1 2 3"},
        {"ds_list_delete", 0, "2 3"},       {"ds_list_delete", 2, "1 2"},
        {"ds_list_delete", 3, "1 2 3"},     {"ds_list_delete", -1, "1 2 3"},
    };
    for (const Case &c : cases) {
        int l = Index("ds_list_create");
        Fill(l, {1, 2, 3});
        // Delete takes no value; every other builtin takes the 9 to write.
        if (std::string(c.builtin) == "ds_list_delete")
            Call(c.builtin, {l, c.position});
        else
            Call(c.builtin, {l, c.position, 9});
        EXPECT_EQ(Contents(l), c.after) << c.builtin << " at " << c.position;
        Call("ds_list_destroy", {l});
    }
    // Ignored positions must not have reported anything either.
    EXPECT_TRUE(errors.empty());
}

TEST_F(DS_List, SetPreGivesTheNewValueAndSetPostTheOld) {
    Fill(list, {"old"});
    // set_pre gives the value just written, set_post the value it replaced.
    EXPECT_EQ(Text("ds_list_set_pre", {list, 0, "new"}), "new");
    EXPECT_EQ(Text("ds_list_set_post", {list, 0, "newer"}), "new");
    EXPECT_EQ(Real("ds_list_set_post", {list, 3, "far"}), 0); // past the end: the old item was nothing
    // A negative position writes nothing and still gives real 0, not a string.
    Val negative = Call("ds_list_set_pre", {list, -1, "x"});
    EXPECT_TRUE(negative.IsReal() && negative.Real() == 0);
    EXPECT_EQ(Contents(list), "'newer' 0 0 'far'");
}

TEST_F(DS_List, GrowsByAnEighthButAtLeast16) {
    // l is taken once and read after every add, so the table entry itself must stay at one address
    // while its storage grows.
    const CDS_List *l = DS_GetListTable().Get(list);
    std::vector<int> capacities;
    for (int i = 0; i < 300; ++i) {
        Call("ds_list_add", {list, i});
        if (capacities.empty() || capacities.back() != l->Capacity())
            capacities.push_back(l->Capacity());
    }
    // Capacity grows by the larger of 16 and capacity / 8 rounded down: steps of 16 up to 144,
    // then 144 + 18 = 162, 162 + 20 = 182, 182 + 22 = 204, and so on to 325 after 300 adds.
    std::vector<int> expected = {16, 32, 48, 64, 80, 96, 112, 128, 144, 162, 182, 204, 229, 257, 289, 325};
    EXPECT_EQ(capacities, expected);
    // Position 400 needs 401 items, and 401 + 16 = 417.
    Call("ds_list_set", {list, 400, 1});
    EXPECT_EQ(l->Capacity(), 417); // a set past the end makes room for 16 more
}

TEST_F(DS_List, SortsByTheValueComparison) {
    // Reals sort before strings ascending and after them descending; an empty list sorts to
    // nothing.
    struct Case {
        std::vector<Val> items;
        bool ascending;
        const char *sorted;
    } cases[] = {
        {{2, "s", 1}, true, "1 2 's'"},
        {{2, "s", 1}, false, "'s' 2 1"},
        {{"b", "a", "c", "a"}, true, "'a' 'a' 'b' 'c'"},
        {{3, 1, 2, 5, 4}, false, "5 4 3 2 1"},
        {{}, true, ""},
    };
    for (const Case &c : cases) {
        int l = Index("ds_list_create");
        Fill(l, c.items);
        Call("ds_list_sort", {l, c.ascending ? 1.0 : 0.0});
        EXPECT_EQ(Contents(l), c.sorted);
        Call("ds_list_destroy", {l});
    }
}

// Items equal within the precision keep their order ascending and swap it descending.
TEST_F(DS_List, SortKeepsEqualItemsInOrderOnlyAscending) {
    // 1.0 and 1.000000001 compare equal. The argument 0.5 counts as ascending and 0.49 as
    // descending, so the first sort keeps the two in fill order after 0.5 and the second reverses
    // them.
    Fill(list, {1.0, 1.000000001, 0.5});
    Call("ds_list_sort", {list, 0.5});
    // items is taken once and read again after the second sort, so both sorts must work in the
    // same storage.
    const ScriptValue *items = DS_GetListTable().Get(list)->Items();
    EXPECT_EQ(items[0].real, 0.5);
    EXPECT_EQ(items[1].real, 1.0);
    EXPECT_EQ(items[2].real, 1.000000001);
    Call("ds_list_sort", {list, 0.49});
    EXPECT_EQ(items[0].real, 1.000000001);
    EXPECT_EQ(items[1].real, 1.0);
    EXPECT_EQ(items[2].real, 0.5);
}

TEST_F(DS_List, ShuffleMakesEightSwapsPerItemFromTheGenerator) {
    Fill(list, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Reseeding with 77 replays the generator: the expected order comes from 80 swaps, eight for
    // each of the ten items, each between positions a and b drawn in that order from
    // Random_Int(10).
    Random_SetSeed(77);
    Call("ds_list_shuffle", {list});
    std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    Random_SetSeed(77);
    for (int i = 0; i < 80; ++i) {
        int a = Random_Int(10);
        int b = Random_Int(10);
        std::swap(expected[static_cast<size_t>(a)], expected[static_cast<size_t>(b)]);
    }
    const ScriptValue *items = DS_GetListTable().Get(list)->Items();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(items[i].real, expected[static_cast<size_t>(i)]);
}

TEST_F(DS_List, CopyIsDeepAndCopyOntoItselfChangesNothing) {
    Fill(list, {"a", 2});
    int copy = Index("ds_list_create");
    // copy starts as 7 7 7, so ds_list_copy must replace the destination, not append to it;
    // changing the source afterwards shows the copy holds its own items.
    Fill(copy, {7, 7, 7});
    Call("ds_list_copy", {copy, list});
    Call("ds_list_replace", {list, 0, "changed"});
    EXPECT_EQ(Contents(copy), "'a' 2");
    Call("ds_list_copy", {copy, copy});
    EXPECT_EQ(Contents(copy), "'a' 2");
}

TEST_F(DS_List, MarkGivesTheItemBackAndIgnoresBadPositions) {
    Fill(list, {4});
    // Marking gives back the item, here 4; position 1 is past the end, so nothing is marked and
    // real 0 comes back.
    EXPECT_EQ(Real("ds_list_mark_as_map", {list, 0}), 4);
    Val none = Call("ds_list_mark_as_list", {list, 1});
    EXPECT_TRUE(none.IsReal() && none.Real() == 0);
    EXPECT_EQ(DS_ValueMark(DS_GetListTable().Get(list)->Items()[0]), kDSMarkMap);
    // A marked value is no plain real: searches pass it by.
    EXPECT_EQ(Real("ds_list_find_index", {list, 4}), -1);
}

TEST_F(DS_List, ClearDestroysTheStructuresItsItemsMark) {
    int map = Index("ds_map_create");
    int inner = Index("ds_list_create");
    int kept = Index("ds_list_create");
    // Only map and inner get marked; kept is a plain real and 'text' names nothing, so clear must
    // leave kept alive. In ds_exists, this test passes kind 1 for a map and 2 for a list.
    Fill(list, {map, inner, kept, "text"});
    Call("ds_list_mark_as_map", {list, 0});
    Call("ds_list_mark_as_list", {list, 1});
    Call("ds_list_clear", {list});
    EXPECT_EQ(Real("ds_exists", {map, 1}), 0);
    EXPECT_EQ(Real("ds_exists", {inner, 2}), 0);
    EXPECT_EQ(Real("ds_exists", {kept, 2}), 1);
    EXPECT_EQ(Real("ds_list_size", {list}), 0);
    // The cleared list itself still exists, now empty.
    EXPECT_EQ(Real("ds_exists", {list, 2}), 1);
}

TEST_F(DS_List, DestroyFollowsMarksThroughEveryLevel) {
    int a = Index("ds_list_create");
    int b = Index("ds_map_create");
    int c = Index("ds_list_create");
    // The chain list, then a (marked list), then b (marked map), then c (added with
    // ds_map_add_list) spans both structure kinds, and destroying the top must reach c.
    Fill(list, {a});
    Call("ds_list_mark_as_list", {list, 0});
    Call("ds_list_add", {a, b});
    Call("ds_list_mark_as_map", {a, 0});
    Call("ds_map_add_list", {b, "inner", c});
    Call("ds_list_destroy", {list});
    for (auto [index, kind] : std::vector<std::pair<int, int>>{{list, 2}, {a, 2}, {b, 1}, {c, 2}})
        EXPECT_EQ(Real("ds_exists", {index, kind}), 0) << index << " of kind " << kind;
    EXPECT_TRUE(errors.empty());
}

// Cycles end at the emptied slot instead of freeing anything twice.
TEST_F(DS_List, SelfNestingNeverFreesTwice) {
    // The only item of list is its own index, marked, so destroying it reaches list again.
    Fill(list, {list});
    Call("ds_list_mark_as_list", {list, 0});
    Call("ds_list_destroy", {list});
    EXPECT_EQ(Real("ds_exists", {list, 2}), 0);

    int looped = Index("ds_list_create");
    Fill(looped, {looped, "x"});
    Call("ds_list_mark_as_list", {looped, 0});
    Call("ds_list_clear", {looped}); // the list names itself, so clearing it destroys it
    EXPECT_EQ(Real("ds_exists", {looped, 2}), 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(DS_List, ADeepChainIsDestroyedWithoutRecursion) {
    int first = list;
    int previous = first;
    // 100000 lists each hold the next one marked, so a destroy that recursed once per level would
    // need 100000 nested calls.
    for (int i = 0; i < 100000; ++i) {
        int next = Index("ds_list_create");
        Fill(previous, {next});
        Call("ds_list_mark_as_list", {previous, 0});
        previous = next;
    }
    Call("ds_list_destroy", {first});
    EXPECT_EQ(Real("ds_exists", {previous, 2}), 0);
    // Once the whole chain is gone, the next create gets index 0 again.
    EXPECT_EQ(Index("ds_list_create"), 0);
}

} // namespace
