#include "Files/Buffer/Buffer_VariableStream.h"

#include "Files/Buffer/Buffer_Main.h"
#include "Files/Variable/Variable_Main.h"
#include "variable/Variable_Fakes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using CVariableList_SaveToBuffer = VariableTest;

TEST_F(CVariableList_SaveToBuffer, RoundTripMatchesByName) {
    int name = Variable_FindOrAddUser("name");
    int speed = Variable_FindOrAddUser("speed");
    int grid = Variable_FindOrAddUser("grid");
    CVariableList saved;
    ScriptValue word = String("hello");
    saved.SetVar(name, kWholeValue, &word);
    ScriptValue_Free(&word);
    ScriptValue real = Real(4.5);
    saved.SetVar(speed, kWholeValue, &real);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) {
            ScriptValue item = Real(row * 10 + column);
            saved.SetVar(grid, row * kArrayRowStride + column, &item);
        }

    Buffer_Standard buffer(16, kBufferGrow, 1);
    ASSERT_TRUE(saved.Save(buffer));
    int32_t end = buffer.Position();

    // The ids change between runs; the names hold.
    Variable_Shutdown();
    Variable_Init();
    Variable_FindOrAddUser("unrelated");
    int newGrid = Variable_FindOrAddUser("grid");
    int newName = Variable_FindOrAddUser("name");
    int newSpeed = Variable_FindOrAddUser("speed");
    ASSERT_NE(newGrid, grid);

    buffer.Seek(kSeekStart, 0);
    CVariableList loaded;
    ASSERT_TRUE(loaded.Load(buffer));
    EXPECT_EQ(buffer.Position(), end);
    EXPECT_EQ(loaded.Count(), 3);
    ScriptValue out{};
    ASSERT_TRUE(loaded.GetVar(newName, kWholeValue, &out));
    EXPECT_STREQ(out.string, "hello");
    ASSERT_TRUE(loaded.GetVar(newSpeed, kWholeValue, &out));
    EXPECT_EQ(out.real, 4.5);
    ASSERT_TRUE(loaded.GetVar(newGrid, kWholeValue, &out));
    EXPECT_EQ(Text(out), "{ 0,1,210,11,12 }");
    ScriptValue_Free(&out);
    EXPECT_TRUE(debugLines.empty());
}

TEST_F(CVariableList_SaveToBuffer, UnknownNamesWarnAndShortDataFails) {
    int kept = Variable_FindOrAddUser("kept");
    int gone = Variable_FindOrAddUser("gone");
    CVariableList saved;
    ScriptValue one = Real(1);
    saved.SetVar(kept, kWholeValue, &one);
    saved.SetVar(gone, kWholeValue, &one);
    Buffer_Standard buffer(1, kBufferGrow, 1);
    ASSERT_TRUE(saved.Save(buffer));
    int32_t end = buffer.Position();

    Variable_Shutdown();
    Variable_Init();
    kept = Variable_FindOrAddUser("kept");
    buffer.Seek(kSeekStart, 0);
    CVariableList loaded;
    ASSERT_TRUE(loaded.Load(buffer));
    EXPECT_EQ(debugLines, "WARNING: Load game failed to find variable \"gone\"\n");
    EXPECT_EQ(loaded.Count(), 1);

    Buffer_Standard cut(end - 1, kBufferFixed, 1);
    std::memcpy(cut.Data(), buffer.Data(), static_cast<size_t>(end - 1));
    EXPECT_FALSE(loaded.Load(cut));
}

TEST_F(CVariableList_SaveToBuffer, FullBufferReportsTheFailedWrite) {
    CVariableList list;
    ScriptValue one = Real(1);
    list.SetVar(Variable_FindOrAddUser("x"), kWholeValue, &one);
    Buffer_Standard small(8, kBufferFixed, 1);
    EXPECT_FALSE(list.Save(small));
}

using Variable_SaveGlobalsToBuffer = VariableTest;

TEST_F(Variable_SaveGlobalsToBuffer, RoundTripKeepsGlobalsAndFlags) {
    int lives = Variable_FindOrAddUser("lives");
    Variable_DeclareGlobal(lives);
    ScriptValue three = Real(3);
    Variable_SetGlobal(lives, kWholeValue, &three);

    Buffer_Standard buffer(1, kBufferGrow, 1);
    ASSERT_TRUE(Variable_SaveGlobals(buffer));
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
    Buffer_Standard buffer(6, kBufferFixed, 1);
    CBufferVariableStream stream(buffer);
    stream.WriteInt32(-7);
    stream.WriteString(nullptr);
    EXPECT_FALSE(stream.WriteFailed());
    stream.WriteInt32(1);
    EXPECT_TRUE(stream.WriteFailed());

    buffer.Seek(kSeekStart, 0);
    int32_t number = 0;
    char *text = reinterpret_cast<char *>(1);
    ASSERT_TRUE(stream.ReadInt32(number));
    EXPECT_EQ(number, -7);
    ASSERT_TRUE(stream.ReadString(text));
    EXPECT_EQ(text, nullptr) << "the marker reads as null";
    EXPECT_FALSE(stream.ReadInt32(number));
    EXPECT_FALSE(stream.ReadString(text));
}

} // namespace
