/*
 * Checks CVariableList, the per-owner store that maps variable ids to ScriptValues in hashed
 * buckets. The tests cover reads of unset ids under Variable_UnsetIsError, ids colliding in one
 * bucket, and array elements addressed as row * kArrayRowStride + column with failures reported in
 * IndexFailure. They also cover TakeVar's move of a whole string, Create, Assign, Clear and Dump.
 * Tests free their own strings after SetVar, which keeps its own copy, so the fixture's block
 * check stays clean.
 */
#include "Variable_Fakes.h"

#include "Files/Code/Code_Main.h"
#include "Files/Variable/Variable_Main.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using CVariableList_Test = VariableTest;

TEST_F(CVariableList_Test, UnsetVariableReadsZeroOrTheMarkerWhenTheOptionAsksForErrors) {
    struct Case {
        uint8_t option;
        bool result;
        double real;
    };
    // With the option off a missing id reads as real 0 and succeeds; with it on the read fails and
    // yields kUnsetVariableMarker. Either way the string out held is replaced by a real with no
    // string.
    for (Case c : {Case{0, true, 0.0}, Case{1, false, kUnsetVariableMarker}}) {
        Variable_UnsetIsError = c.option;
        CVariableList list;
        ScriptValue out = ScriptValue_MakeString("held before");
        EXPECT_EQ(list.GetVar(100000, kWholeValue, &out), c.result);
        EXPECT_EQ(out.kind, kKindReal);
        EXPECT_EQ(out.string, nullptr);
        EXPECT_EQ(out.real, c.real);
    }
}

TEST_F(CVariableList_Test, IdsSharingABucketStayApart) {
    CVariableList list;
    ScriptValue five = ScriptValue_MakeReal(5);
    ScriptValue word = ScriptValue_MakeString("sixty-nine");
    // Ids 5, 69 and 133 all leave 5 when divided by 64, the rule that also puts 100000 in bucket
    // 32 in the save tests, so all three chain in one bucket.
    list.SetVar(5, kWholeValue, &five);
    list.SetVar(69, kWholeValue, &word);
    list.SetVar(133, kWholeValue, &five);
    EXPECT_EQ(list.Count(), 3);

    ScriptValue out;
    ASSERT_TRUE(list.GetVar(69, kWholeValue, &out));
    EXPECT_STREQ(out.string, "sixty-nine");
    ASSERT_TRUE(list.GetVar(5, kWholeValue, &out));
    EXPECT_EQ(ScriptValue_Kind(out), kKindReal);
    EXPECT_EQ(out.real, 5.0);

    // Saved and dumped order: bucket by bucket, newest first inside a bucket.
    std::vector<int> order;
    list.ForEach([&order](int id, const ScriptValue &) { order.push_back(id); });
    // 133 was stored last, so it leads its bucket.
    EXPECT_EQ(order, (std::vector<int>{133, 69, 5}));
    ScriptValue_Free(&word);
}

TEST_F(CVariableList_Test, ElementAccessGrowsArraysAndReportsRangeFailures) {
    CVariableList list;
    ScriptValue v = ScriptValue_MakeReal(7);
    // Writing row 1, column 2 of an unset variable makes it an array of 2 rows, which is why
    // reading row 5 below fails with rowCount 2.
    list.SetVar(100001, 1 * kArrayRowStride + 2, &v);

    ScriptValue out;
    ASSERT_TRUE(list.GetVar(100001, 1 * kArrayRowStride + 2, &out));
    EXPECT_EQ(out.real, 7.0);

    EXPECT_FALSE(list.GetVar(100001, 5 * kArrayRowStride, &out));
    EXPECT_EQ(IndexFailure.flag, 1);
    EXPECT_EQ(IndexFailure.row, 5);
    EXPECT_EQ(IndexFailure.rowCount, 2);

    // Every access starts with a clear failure record.
    ASSERT_TRUE(list.GetVar(100001, 1 * kArrayRowStride, &out));
    EXPECT_EQ(IndexFailure.flag, 0);
    // A write resets the failure record just as a read does.
    list.SetVar(100001, kArrayRowStride, &v);
    EXPECT_EQ(IndexFailure.flag, 0);
}

// A whole string moves in without a copy; an element, a real or an array is stored as SetVar
// stores it. Either way the handed-over value is real 0 afterwards.
TEST_F(CVariableList_Test, TakeVarMovesAWholeStringAndEmptiesTheValueGiven) {
    CVariableList list;
    ScriptValue old = ScriptValue_MakeString("replaced");
    list.SetVar(100002, kWholeValue, &old);
    ScriptValue_Free(&old);

    ScriptValue word = ScriptValue_MakeString("moved");
    // Kept so the check below can show the store holds this very block rather than a copy.
    const char *block = word.string;
    list.TakeVar(100002, kWholeValue, &word);
    EXPECT_EQ(word.kind, kKindReal);
    EXPECT_EQ(word.string, nullptr);
    ScriptValue out;
    ASSERT_TRUE(list.GetVar(100002, kWholeValue, &out));
    EXPECT_EQ(Text(out), "moved");
    ScriptValue_Free(&out);
    ScriptValue element = ScriptValue_MakeString("element");
    list.TakeVar(100003, 1, &element); // an element: copied, as SetVar does
    EXPECT_EQ(element.kind, kKindReal);
    ASSERT_TRUE(list.GetVar(100003, 1, &out));
    EXPECT_EQ(Text(out), "element");
    ScriptValue_Free(&out);

    // The block itself is what the store holds now.
    int32_t found = 0;
    // Counts entries whose string pointer is the block taken from word; exactly one means the
    // string was moved, not copied.
    list.ForEach([&](int id, const ScriptValue &value) { found += id == 100002 && value.string == block; });
    EXPECT_EQ(found, 1);
}

TEST_F(CVariableList_Test, CreateAddsZeroOnlyWhenMissing) {
    CVariableList list;
    ScriptValue v = ScriptValue_MakeReal(3);
    list.SetVar(100002, kWholeValue, &v);
    list.Create(100002);
    list.Create(100003);
    ScriptValue out;
    ASSERT_TRUE(list.GetVar(100002, kWholeValue, &out));
    EXPECT_EQ(out.real, 3.0);
    // Turning errors on proves 100003 now exists as a stored 0 rather than reading as unset.
    Variable_UnsetIsError = 1;
    ASSERT_TRUE(list.GetVar(100003, kWholeValue, &out));
    EXPECT_EQ(out.real, 0.0);
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(CVariableList_Test, AssignDeepCopiesAndKeepsAListAssignedToItself) {
    CVariableList source;
    ScriptValue v = ScriptValue_MakeReal(1);
    source.SetVar(100010, 0, &v);
    ScriptValue word = ScriptValue_MakeString("text");
    source.SetVar(100011, kWholeValue, &word);

    CVariableList copy;
    copy.SetVar(100099, kWholeValue, &v); // cleared by the assignment
    // Assign first empties the destination, so 100099 below reads as unset.
    copy.Assign(source);
    EXPECT_EQ(copy.Count(), 2);
    ScriptValue changed = ScriptValue_MakeReal(2);
    // Changing the copy leaves source at 1, showing the values were copied deeply.
    copy.SetVar(100010, 0, &changed);

    ScriptValue out;
    ASSERT_TRUE(source.GetVar(100010, 0, &out));
    EXPECT_EQ(out.real, 1.0);
    ASSERT_TRUE(copy.GetVar(100011, kWholeValue, &out));
    EXPECT_STREQ(out.string, "text");
    ScriptValue_Free(&out);
    ASSERT_TRUE(copy.GetVar(100099, kWholeValue, &out));
    EXPECT_EQ(out.real, 0.0);

    // Assigning a list to itself keeps both of its entries.
    source.Assign(source);
    EXPECT_EQ(source.Count(), 2);
    ScriptValue_Free(&word);
}

TEST_F(CVariableList_Test, ClearReleasesValuesAndNodesComeBackForReuse) {
    CVariableList list;
    for (int i = 0; i < 100; ++i) {
        ScriptValue word = ScriptValue_MakeString("a string that takes a block");
        list.SetVar(100000 + i, kWholeValue, &word);
        ScriptValue_Free(&word);
    }
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    ScriptValue out;
    // After Clear the id reads like any unset variable.
    EXPECT_TRUE(list.GetVar(100005, kWholeValue, &out));
    EXPECT_EQ(out.real, 0.0);
    // The blocks check of the fixture shows the strings were released.
}

TEST_F(CVariableList_Test, DumpWritesNameIdAndValueText) {
    int id = Variable_FindOrAddUser("score_text");
    CVariableList list;
    ScriptValue word = ScriptValue_MakeString("hi");
    list.SetVar(id, kWholeValue, &word);
    ScriptValue v = ScriptValue_MakeReal(2.5);
    // An element write on an unset id makes an array whose element 0 is 0, dumped as { 0,2.50 }.
    list.SetVar(10001, 1, &v);

    // Collects Dump's output by formatting each call into a 256-byte buffer, so a longer line
    // would be cut.
    struct Lines : tagIConsole {
        std::string text;
        void Output(const char *format, ...) override {
            char line[256];
            va_list args;
            va_start(args, format);
            std::vsnprintf(line, sizeof line, format, args);
            va_end(args);
            text += line;
        }
    } console;
    list.Dump(console);
    // Bucket order puts 10001 (10001 mod 64 = 17) before 100000 (bucket 32); 10001 lies in the
    // built-in range but is unregistered, hence the fallback name.
    EXPECT_EQ(console.text, "<unknown built-in variable>(10001) = { 0,2.50 }\nscore_text(100000) = hi\n");
    ScriptValue_Free(&word);
}

} // namespace
