/*
 * Checks saving and loading of variable lists and global state through RecordingStream, which
 * records each written int, name and value as an item and plays them back to a load.
 * CVariableList::Save writes a count, then a name and value per entry in bucket order. Load
 * empties the list and maps each name back to a user id without adding names. It warns through
 * debugLines on names it can't map and returns false when the data ends early.
 * Variable_SaveGlobals writes the globals list, then the flag count and one item per flag.
 */
#include "Variable_Fakes.h"

#include "Files/Code/Code_Main.h"
#include "Files/Variable/Variable_Main.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using CVariableList_Save_Test = VariableTest;

TEST_F(CVariableList_Save_Test, WritesTheCountThenNameAndValueInBucketOrder) {
    int a = Variable_FindOrAddUser("a"); // 100000, bucket 32
    int b = Variable_FindOrAddUser("b"); // 100001, bucket 33
    CVariableList list;
    ScriptValue two = ScriptValue_MakeReal(2);
    // b is set before a, yet a is saved first because bucket 32 precedes bucket 33.
    list.SetVar(b, kWholeValue, &two);
    ScriptValue one = ScriptValue_MakeReal(1);
    list.SetVar(a, kWholeValue, &one);

    RecordingStream stream;
    list.Save(stream);
    // Five items: the count 2, then a name and a value for each of the two entries.
    ASSERT_EQ(stream.items.size(), 5u);
    EXPECT_EQ(stream.items[0].kind, RecordingStream::Item::Int);
    EXPECT_EQ(stream.items[0].number, 2);
    EXPECT_EQ(stream.items[1].name, "a");
    EXPECT_EQ(stream.items[2].value.real, 1.0);
    EXPECT_EQ(stream.items[3].name, "b");
    EXPECT_EQ(stream.items[4].value.real, 2.0);
}

TEST_F(CVariableList_Save_Test, RoundTripRestoresStringRealAndArrayByName) {
    int name = Variable_FindOrAddUser("name");
    int speed = Variable_FindOrAddUser("speed");
    int grid = Variable_FindOrAddUser("grid");
    CVariableList saved;
    ScriptValue word = ScriptValue_MakeString("hello");
    saved.SetVar(name, kWholeValue, &word);
    ScriptValue real = ScriptValue_MakeReal(4.5);
    saved.SetVar(speed, kWholeValue, &real);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) {
            ScriptValue item = ScriptValue_MakeReal(row * 10 + column);
            saved.SetVar(grid, row * kArrayRowStride + column, &item);
        }
    RecordingStream stream;
    saved.Save(stream);

    CVariableList loaded;
    ScriptValue stale = ScriptValue_MakeReal(99);
    // The stale entry shows Load replaces the contents: three entries come back, not four.
    loaded.SetVar(Variable_FindOrAddUser("stale"), kWholeValue, &stale);
    ASSERT_TRUE(loaded.Load(stream));
    EXPECT_EQ(loaded.Count(), 3);

    ScriptValue out;
    ASSERT_TRUE(loaded.GetVar(name, kWholeValue, &out));
    EXPECT_STREQ(out.string, "hello");
    ASSERT_TRUE(loaded.GetVar(speed, kWholeValue, &out));
    EXPECT_EQ(out.real, 4.5);
    ASSERT_TRUE(loaded.GetVar(grid, kWholeValue, &out));
    // The expected text is Text's rendering of rows {0,1,2} and {10,11,12}.
    EXPECT_EQ(Text(out), "{ 0,1,210,11,12 }");
    ASSERT_TRUE(loaded.GetVar(grid, 1 * kArrayRowStride + 2, &out));
    EXPECT_EQ(out.real, 12.0);
    // No warnings, since every saved name was found.
    EXPECT_TRUE(debugLines.empty());
    ScriptValue_Free(&word);
}

TEST_F(CVariableList_Save_Test, LoadWarnsOnceForAnUnknownNameAndKeepsTheRest) {
    int kept = Variable_FindOrAddUser("kept");
    RecordingStream stream;
    // A hand-built stream of three entries: an unknown name, a known one, and the null-string
    // marker.
    stream.WriteInt32(3);
    stream.WriteString("gone");
    ScriptValue lost = ScriptValue_MakeString("thrown away");
    stream.WriteValue(lost);
    stream.WriteString("kept");
    ScriptValue value = ScriptValue_MakeReal(8);
    stream.WriteValue(value);
    stream.WriteString(nullptr); // the null-string marker names no variable either
    stream.WriteValue(value);

    CVariableList list;
    ASSERT_TRUE(list.Load(stream));
    // The value after an unmapped name is still read and dropped, which keeps the stream aligned
    // for the next name.
    EXPECT_EQ(debugLines, "WARNING: Load game failed to find variable \"gone\"\n"
                          "WARNING: Load game failed to find variable \"\"\n");
    EXPECT_EQ(list.Count(), 1);
    ScriptValue out;
    ASSERT_TRUE(list.GetVar(kept, kWholeValue, &out));
    EXPECT_EQ(out.real, 8.0);
    EXPECT_EQ(Variable_FindUser("gone"), -1); // loading adds no names
    ScriptValue_Free(&lost);
}

TEST_F(CVariableList_Save_Test, TruncatedOrRepeatedEntriesNeitherCrashNorDuplicate) {
    int x = Variable_FindOrAddUser("x");
    RecordingStream stream;
    stream.WriteInt32(0x7FFFFFFF); // far more entries than the data holds
    stream.WriteString("x");
    ScriptValue first = ScriptValue_MakeReal(1);
    stream.WriteValue(first);
    stream.WriteString("x");
    ScriptValue second = ScriptValue_MakeReal(2);
    stream.WriteValue(second);

    CVariableList list;
    // Load reads both pairs and then runs out of data. It returns false but keeps what it read,
    // and the repeated x leaves 2.
    EXPECT_FALSE(list.Load(stream));
    EXPECT_EQ(list.Count(), 1);
    ScriptValue out;
    ASSERT_TRUE(list.GetVar(x, kWholeValue, &out));
    EXPECT_EQ(out.real, 2.0);

    RecordingStream empty;
    // An empty stream fails on the count itself, and the list is left empty.
    EXPECT_FALSE(list.Load(empty));
    EXPECT_EQ(list.Count(), 0);
}

using Variable_SaveGlobals_Test = VariableTest;

TEST_F(Variable_SaveGlobals_Test, RoundTripKeepsGlobalsAndDeclarationFlags) {
    int lives = Variable_FindOrAddUser("lives");
    Variable_DeclareGlobal(lives);
    ScriptValue three = ScriptValue_MakeReal(3);
    Variable_SetGlobal(lives, kWholeValue, &three);
    Variable_DeclareGlobal(kFirstUserVariableId + 10500);

    RecordingStream stream;
    Variable_SaveGlobals(stream);
    // The count of globals, two name-value pairs, the flag count, then 11000 flags: offset 10500
    // needs 10501 flags, rounded up to the next thousand.
    EXPECT_EQ(stream.items.size(), 1u + 2u * 2u + 1u + 11000u); // declaring made the second global

    // Init clears flags and globals, so the load alone must restore them.
    Variable_Init();
    EXPECT_FALSE(Variable_IsGlobalVar(lives));
    ASSERT_TRUE(Variable_LoadGlobals(stream));
    EXPECT_EQ(Variable_GlobalFlagCount(), 11000);
    EXPECT_TRUE(Variable_IsGlobalVar(lives));
    EXPECT_TRUE(Variable_IsGlobalVar(kFirstUserVariableId + 10500));
    EXPECT_FALSE(Variable_IsGlobalVar(kFirstUserVariableId + 1));
    ScriptValue out;
    ASSERT_TRUE(Variable_GetGlobal(lives, kWholeValue, &out));
    EXPECT_EQ(out.real, 3.0);
}

TEST_F(Variable_SaveGlobals_Test, LoadTakesTheSavedFlagCountAndKeepsFlagsOfBadData) {
    struct Case {
        std::vector<int32_t> flags; // after an empty variable list: count, then the flags
        bool result;
        int flagCount;
        bool firstSet;
    };
    // Each case starts from a fresh Init with the first user id declared. A valid count replaces
    // the flags with the saved words, and any nonzero word counts as set (5 marks id + 1). A
    // negative count, or one the data can't supply, fails the load and leaves the 10000 flags as
    // they were.
    const Case cases[] = {
        {{2, 0, 5}, true, 2, false},
        {{0}, true, 0, false},
        {{-1}, false, 10000, true},
        {{0x7FFFFFFF, 1, 1}, false, 10000, true},
    };
    for (const Case &c : cases) {
        Variable_Init();
        Variable_DeclareGlobal(kFirstUserVariableId);
        RecordingStream stream;
        stream.WriteInt32(0);
        for (int32_t word : c.flags)
            stream.WriteInt32(word);
        EXPECT_EQ(Variable_LoadGlobals(stream), c.result);
        EXPECT_EQ(Variable_GlobalFlagCount(), c.flagCount);
        EXPECT_EQ(Variable_IsGlobalVar(kFirstUserVariableId), c.firstSet);
        EXPECT_EQ(Variable_IsGlobalVar(kFirstUserVariableId + 1), c.flagCount == 2);
    }
}

} // namespace
