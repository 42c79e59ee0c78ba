/*
 * Tests saving variable lists and globals into buffers and loading them back, and the
 * CBufferVariableStream reads and writes beneath them. Values are matched by name on load: each
 * round trip shuts down and reinitialises the variable registry between save and load, so ids
 * differ. Names missing after reinitialisation produce a warning in debugLines, and short or full
 * buffers make load and save report failure.
 */
#include "Files/Buffer/Buffer_VariableStream.h"

#include "Files/Buffer/Buffer_Main.h"
#include "Files/Variable/Variable_Main.h"
#include "variable/Variable_Fakes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using CVariableList_SaveToBuffer = VariableTest;

TEST_F(CVariableList_SaveToBuffer, RoundTripMatchesByName) {
    CVariableList saved;
    // Registers the name, stores the value at the given index and releases the temporary.
    auto set = [&saved](const char *name, int index, ScriptValue value) {
        saved.SetVar(Variable_FindOrAddUser(name), index, &value);
        ScriptValue_Free(&value);
    };
    set("title", kWholeValue, ScriptValue_MakeString("hello"));
    set("hp", kWholeValue, ScriptValue_MakeReal(-2.25));
    set("row", 2, ScriptValue_MakeReal(7));
    set("row", kArrayRowStride, ScriptValue_MakeString("b"));
    int oldRow = Variable_FindUser("row");

    Buffer_Standard buffer(16, kBufferGrow, 4);
    ASSERT_TRUE(saved.Save(buffer));
    // The position after saving marks where a complete load must stop.
    int32_t end = buffer.Position();

    // The ids change between runs; the names hold.
    Variable_Shutdown();
    Variable_Init();
    // "row" is registered first this time, so its id differs from the saved one and only the name
    // can match it.
    int row = Variable_FindOrAddUser("row");
    int hp = Variable_FindOrAddUser("hp");
    int title = Variable_FindOrAddUser("title");
    ASSERT_NE(row, oldRow);

    buffer.Seek(kSeekStart, 0);
    CVariableList loaded;
    ASSERT_TRUE(loaded.Load(buffer));
    EXPECT_EQ(buffer.Position(), end);
    EXPECT_EQ(loaded.Count(), 3);
    ScriptValue out{};
    ASSERT_TRUE(loaded.GetVar(title, kWholeValue, &out));
    EXPECT_EQ(Text(out), "hello");
    ASSERT_TRUE(loaded.GetVar(hp, kWholeValue, &out));
    EXPECT_EQ(out.real, -2.25);
    ASSERT_TRUE(loaded.GetVar(row, kWholeValue, &out));
    EXPECT_EQ(Text(out), "{ 0,0,7b }");
    ScriptValue_Free(&out);
    // A clean round trip writes no warning.
    EXPECT_TRUE(debugLines.empty());
}

TEST_F(CVariableList_SaveToBuffer, UnknownNamesWarnAndShortDataFails) {
    int kept = Variable_FindOrAddUser("kept");
    int gone = Variable_FindOrAddUser("gone");
    CVariableList saved;
    ScriptValue one = ScriptValue_MakeReal(1);
    saved.SetVar(kept, kWholeValue, &one);
    saved.SetVar(gone, kWholeValue, &one);
    Buffer_Standard buffer(1, kBufferGrow, 1);
    ASSERT_TRUE(saved.Save(buffer));
    int32_t end = buffer.Position();

    // After reinitialising only "kept" is registered, so "gone" has no id to load into.
    Variable_Shutdown();
    Variable_Init();
    kept = Variable_FindOrAddUser("kept");
    buffer.Seek(kSeekStart, 0);
    CVariableList loaded;
    ASSERT_TRUE(loaded.Load(buffer));
    EXPECT_EQ(debugLines, "WARNING: Load game failed to find variable \"gone\"\n");
    EXPECT_EQ(loaded.Count(), 1);

    // The same data less its last byte must make the load fail.
    Buffer_Standard cut(end - 1, kBufferFixed, 1);
    std::memcpy(cut.Data(), buffer.Data(), static_cast<size_t>(end - 1));
    EXPECT_FALSE(loaded.Load(cut));
}

TEST_F(CVariableList_SaveToBuffer, FullBufferReportsTheFailedWrite) {
    CVariableList list;
    ScriptValue one = ScriptValue_MakeReal(1);
    list.SetVar(Variable_FindOrAddUser("x"), kWholeValue, &one);
    // Eight fixed bytes are not enough for the list, so Save reports the failed write.
    Buffer_Standard small(8, kBufferFixed, 1);
    EXPECT_FALSE(list.Save(small));
}

using Variable_SaveGlobalsToBuffer = VariableTest;

TEST_F(Variable_SaveGlobalsToBuffer, RoundTripKeepsGlobalsAndFlags) {
    int lives = Variable_FindOrAddUser("lives");
    Variable_DeclareGlobal(lives);
    ScriptValue three = ScriptValue_MakeReal(3);
    Variable_SetGlobal(lives, kWholeValue, &three);

    Buffer_Standard buffer(1, kBufferGrow, 1);
    ASSERT_TRUE(Variable_SaveGlobals(buffer));
    // Reinitialising drops the global flag, which the load must then restore along with the value.
    Variable_Init();
    EXPECT_FALSE(Variable_IsGlobalVar(lives));
    buffer.Seek(kSeekStart, 0);
    ASSERT_TRUE(Variable_LoadGlobals(buffer));
    EXPECT_TRUE(Variable_IsGlobalVar(lives));
    ScriptValue out{};
    ASSERT_TRUE(Variable_GetGlobal(lives, kWholeValue, &out));
    EXPECT_EQ(out.real, 3.0);
}

TEST(CBufferVariableStream, ReadsFailOnceTheDataRunsOut) {
    // Six bytes fit the int and the null-string marker; the second int overflows and sets
    // WriteFailed.
    Buffer_Standard buffer(6, kBufferFixed, 1);
    CBufferVariableStream stream(buffer);
    stream.WriteInt32(-7);
    stream.WriteString(nullptr);
    EXPECT_FALSE(stream.WriteFailed());
    stream.WriteInt32(1);
    EXPECT_TRUE(stream.WriteFailed());

    buffer.Seek(kSeekStart, 0);
    int32_t number = 0;
    // Starting from a non-null pointer proves that ReadString itself sets the result to null.
    char *text = reinterpret_cast<char *>(1);
    ASSERT_TRUE(stream.ReadInt32(number));
    EXPECT_EQ(number, -7);
    ASSERT_TRUE(stream.ReadString(text));
    EXPECT_EQ(text, nullptr) << "the marker reads as null";
    // The buffer holds nothing more, so both reads fail.
    EXPECT_FALSE(stream.ReadInt32(number));
    EXPECT_FALSE(stream.ReadString(text));
}

} // namespace
