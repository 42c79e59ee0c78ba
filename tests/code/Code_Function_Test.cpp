/*
 * Exercises two global registries: the builtin function table, which Function_Add appends to and
 * which Function_FindId, Function_GetArgCount and Function_Replace read or repoint, and the
 * builtin variable table that Variable_RegisterBuiltin fills. Function_FindId asks the script and
 * extension lookups installed by Function_SetLookups before it searches the table, and the id it
 * returns encodes where the name was found. Both the table and the lookups are global, so TearDown
 * empties the table and clears the lookups to keep one test's entries out of the next.
 */
#include "Files/Base/Dialog.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Only the difference between the two function pointers matters here, so an entry's function shows
// which one was stored.
void BuiltinA(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    result.real = 1;
}
void BuiltinB(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    result.real = 2;
}

class FunctionTableTest : public ::testing::Test {
protected:
    void TearDown() override {
        Function_Shutdown();
        Function_SetLookups({});
    }
};

using Function_Add_Test = FunctionTableTest;

// 500 adds fill the first allocation exactly. The 501st doubles it to 1000, and the loop
// afterwards shows that the growth carried every earlier entry over.
TEST_F(Function_Add_Test, The501stGrowsTheTableTo1000AndKeepsTheFirst500) {
    // Each field varies with i, so a misplaced copy would show: i = 8 stores BuiltinB with
    // argument count 0, and i = 13 stores BuiltinA with 5.
    for (int i = 0; i < 500; ++i)
        Function_Add(("f" + std::to_string(i)).c_str(), i % 2 ? BuiltinA : BuiltinB, i % 7 - 1);
    EXPECT_EQ(FunctionTable.capacity, 500);
    Function_Add("f500", BuiltinA, 3);
    EXPECT_EQ(FunctionTable.capacity, 1000);
    EXPECT_EQ(FunctionTable.count, 501);
    for (int i = 0; i < 500; ++i) {
        const FunctionEntry &entry = FunctionTable.entries[i];
        EXPECT_EQ(std::string(entry.name), "f" + std::to_string(i));
        EXPECT_EQ(entry.function, i % 2 ? BuiltinA : BuiltinB);
        EXPECT_EQ(entry.argCount, i % 7 - 1);
    }
    Function_Shutdown();
    EXPECT_EQ(FunctionTable.entries, nullptr);
    EXPECT_EQ(FunctionTable.count, 0);
}

// The stored name keeps 63 characters, so a 100-character name loses everything after its 63rd.
TEST_F(Function_Add_Test, CutsANameTooLongForItsField) {
    std::string name(100, 'n');
    Function_Add(name.c_str(), BuiltinA, 0);
    EXPECT_EQ(std::strlen(FunctionTable.entries[0].name), 63u);
}

using Function_FindId_Test = FunctionTableTest;

// Script ids come back offset by 100000 and extension ids by 500000, so script 4 gives 100004 and
// extension 9 gives 500009. A table hit returns its index, which is 2 for the third name added. A
// script match wins over an extension match, and an extension match wins over the table.
TEST_F(Function_FindId_Test, ScriptsShadowExtensionsWhichShadowBuiltins) {
    Function_Add("shared", BuiltinA, 1);
    Function_Add("ext_and_builtin", BuiltinA, 1);
    Function_Add("builtin_only", BuiltinA, 1);
    FunctionLookups lookups;
    lookups.findScript = [](const char *name) { return std::strcmp(name, "shared") == 0 ? 4 : -1; };
    lookups.findExtension = [](const char *name) {
        return std::strcmp(name, "shared") == 0 || std::strcmp(name, "ext_and_builtin") == 0 ? 9 : -1;
    };
    Function_SetLookups(lookups);

    struct Case {
        const char *name;
        bool found;
        int id;
    } cases[] = {
        {"shared", true, 100004},  {"ext_and_builtin", true, 500009},
        {"builtin_only", true, 2}, {"Builtin_only", false, -1}, // case-sensitive
        {"", false, -1},           {nullptr, false, -1},
    };
    for (const Case &c : cases) {
        // Starting from 12345 shows that a failed lookup writes -1 rather than leaving the
        // caller's value alone.
        int id = 12345;
        EXPECT_EQ(Function_FindId(c.name, &id), c.found) << (c.name ? c.name : "null");
        EXPECT_EQ(id, c.id) << (c.name ? c.name : "null");
    }
}

// Of two entries with the same name, the earlier one at index 0 is found. Only the 63-character
// prefix of the long name matches, at index 3. After Shutdown no name is found, and the next
// Function_Add starts the indices from 0 again.
TEST_F(Function_FindId_Test, ANameAddedTwiceIsTheFirstAndShutdownForgetsEveryName) {
    Function_Add("twice", BuiltinA, 1);
    Function_Add("other", BuiltinA, 1);
    Function_Add("twice", BuiltinB, 2);
    Function_Add(std::string(100, 'n').c_str(), BuiltinA, 0); // stored cut, so never found whole
    int id = -1;
    EXPECT_TRUE(Function_FindId("twice", &id));
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(Function_FindId(std::string(100, 'n').c_str(), &id));
    EXPECT_TRUE(Function_FindId(std::string(63, 'n').c_str(), &id));
    EXPECT_EQ(id, 3);
    Function_Shutdown();
    EXPECT_FALSE(Function_FindId("twice", &id));
    Function_Add("other", BuiltinA, 1);
    EXPECT_TRUE(Function_FindId("other", &id));
    EXPECT_EQ(id, 0);
}

using Function_GetArgCount_Test = FunctionTableTest;

// Ids below the table's count give that entry's argument count. -100 marks an id the table does
// not hold, such as 2 (equal to the count) or -1. Ids from 100000 to 499999 give -1. From 500000
// up, the id minus 500000 goes to the extensionArgCount lookup, so 500003 asks about 3, and with
// no lookup installed the answer is -100.
TEST_F(Function_GetArgCount_Test, AnswersForBuiltinsScriptsAndExtensions) {
    Function_Add("two", BuiltinA, 2);
    Function_Add("any", BuiltinA, -1);
    EXPECT_EQ(Function_GetArgCount(0), 2);
    EXPECT_EQ(Function_GetArgCount(1), -1);
    EXPECT_EQ(Function_GetArgCount(2), -100); // the builtin count itself
    EXPECT_EQ(Function_GetArgCount(-1), -100);
    EXPECT_EQ(Function_GetArgCount(100000), -1);
    EXPECT_EQ(Function_GetArgCount(499999), -1);
    EXPECT_EQ(Function_GetArgCount(500003), -100); // no extension table yet

    FunctionLookups lookups;
    lookups.extensionArgCount = [](int id) { return id == 3 ? 5 : -100; };
    Function_SetLookups(lookups);
    EXPECT_EQ(Function_GetArgCount(500003), 5);
    EXPECT_EQ(Function_GetArgCount(500004), -100);
}

using Function_Replace_Test = FunctionTableTest;

// Only the function pointer of the first entry whose whole name equals the argument changes. The
// duplicate and the argument count stay as they were, and the prefix "ds_grid_ge" matches nothing.
TEST_F(Function_Replace_Test, RepointsTheFirstExactMatchOnly) {
    Function_Add("ds_grid_get", BuiltinA, 3);
    Function_Add("ds_grid_get", BuiltinA, 3);
    Function_Replace("ds_grid_get", BuiltinB);
    Function_Replace("ds_grid_ge", BuiltinB);
    EXPECT_EQ(FunctionTable.entries[0].function, BuiltinB);
    EXPECT_EQ(FunctionTable.entries[1].function, BuiltinA);
    EXPECT_EQ(FunctionTable.entries[0].argCount, 3);
}

// A getter and a setter for registering builtin variables. Passing nullptr as the setter registers
// the variable with settable 0.
bool GetX(CInstance *, int, ScriptValue &out) {
    out.real = 1;
    return true;
}
bool SetX(CInstance *, int, const ScriptValue &) {
    return true;
}

// This test uses no fixture, so it records the block count itself. The scripted dialog backend
// keeps shown messages in History for checking. The table takes 500 variables, and the 501st is
// refused with exactly one message and cannot be found afterwards.
TEST(Variable_RegisterBuiltin, The501stIsRefusedWithOneMessage) {
    CScriptedDialogBackend &dialogs = Dialog_ScriptedBackend();
    dialogs.Reset();
    uint32_t blocks = MemoryManager::BlocksInUse();
    Variable_RegisterBuiltin("x", GetX, SetX);
    Variable_RegisterBuiltin("id", GetX, nullptr);
    for (int i = 2; i < 500; ++i)
        Variable_RegisterBuiltin(("v" + std::to_string(i)).c_str(), GetX, nullptr);
    EXPECT_TRUE(dialogs.History().empty());

    Variable_RegisterBuiltin("one_too_many", GetX, SetX);
    EXPECT_EQ(Variable_BuiltinCount(), 500);
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History()[0].text, "INTERNAL ERROR: Adding too many variables");
    EXPECT_EQ(Variable_FindBuiltin("one_too_many"), -1);

    EXPECT_EQ(Variable_FindBuiltin("id"), 1);
    EXPECT_EQ(Variable_FindBuiltin("ID"), -1);
    EXPECT_EQ(Variable_BuiltinEntry(0)->settable, 1);
    EXPECT_EQ(Variable_BuiltinEntry(1)->settable, 0);
    EXPECT_EQ(Variable_BuiltinEntry(500), nullptr);
    EXPECT_STREQ(Variable_GetBuiltinName(499), "v499");
    EXPECT_STREQ(Variable_GetBuiltinName(500), "<unknown built-in variable>");
    EXPECT_STREQ(Variable_GetBuiltinName(-1), "<unknown built-in variable>");

    Variable_FreeBuiltins();
    EXPECT_EQ(Variable_BuiltinCount(), 0);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
    dialogs.Reset();
}

} // namespace
