/*
 * Checks the global variable store and the user name table inside the VariableTest fixture, whose
 * teardown shuts the module down. Declaring a global sets one flag per user id and creates the
 * global's entry. The flag array starts at 10000 and grows as needed. Variable_Init drops globals
 * and flags but keeps names. The name tests pin the id ranges: built-ins from 0 in registration
 * order, user names from 100000, and the fallback texts GetName gives outside both tables.
 */
#include "Variable_Fakes.h"

#include "Files/Variable/Variable_BuiltinTable.h"
#include "Files/Variable/Variable_Main.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Variable_DeclareGlobal_Test = VariableTest;

// The flag count grows to a whole thousand: offset 25000 from the first user id needs 25001 flags,
// so the array becomes 26000, and the neighbours on both sides stay unset.
TEST_F(Variable_DeclareGlobal_Test, GrowsTheFlagsInThousandsAndMarksOnlyThatId) {
    EXPECT_EQ(Variable_GlobalFlagCount(), 10000);
    int id = kFirstUserVariableId + 25000;
    Variable_DeclareGlobal(id);
    EXPECT_EQ(Variable_GlobalFlagCount(), 26000);
    EXPECT_TRUE(Variable_IsGlobalVar(id));
    EXPECT_FALSE(Variable_IsGlobalVar(id - 1));
    EXPECT_FALSE(Variable_IsGlobalVar(id + 1));
    EXPECT_FALSE(Variable_IsGlobalVar(kFirstUserVariableId + 26000)); // beyond the flags

    // The global exists as the real 0 even while unset variables are errors.
    Variable_UnsetIsError = 1;
    ScriptValue out;
    // Declaring created the entry as real 0, so this read succeeds instead of hitting the
    // unset-variable error, and the list holds exactly that one value.
    EXPECT_TRUE(Variable_GetGlobal(id, kWholeValue, &out));
    EXPECT_EQ(out.real, 0.0);
    EXPECT_EQ(Variable_Globals()->Count(), 1);
}

TEST_F(Variable_DeclareGlobal_Test, IgnoresIdsBelowTheUserRange) {
    // Every id here is at most 99999, below the user range, so none creates an entry or grows the
    // flags.
    for (int id : {-1, 0, 9999, 10000, 99999})
        Variable_DeclareGlobal(id);
    EXPECT_EQ(Variable_Globals()->Count(), 0);
    EXPECT_FALSE(Variable_IsGlobalVar(99999));
    EXPECT_EQ(Variable_GlobalFlagCount(), 10000);
}

TEST_F(Variable_DeclareGlobal_Test, InitStartsOverWithEmptyGlobalsAndClearedFlags) {
    int id = Variable_FindOrAddUser("g");
    Variable_DeclareGlobal(id);
    ScriptValue word = ScriptValue_MakeString("kept until init");
    Variable_SetGlobal(id, kWholeValue, &word);
    ScriptValue_Free(&word);
    // Growing the flags first makes the reset back to 10000 observable.
    Variable_DeclareGlobal(kFirstUserVariableId + 20000);

    Variable_Init();
    EXPECT_EQ(Variable_Globals()->Count(), 0);
    EXPECT_EQ(Variable_GlobalFlagCount(), 10000);
    EXPECT_FALSE(Variable_IsGlobalVar(id));
    EXPECT_EQ(Variable_FindUser("g"), id); // names outlive a new game
}

using Variable_Names_Test = VariableTest;

bool NoGetter(CInstance *, int, ScriptValue &) {
    return true;
}

// A null name is stored as the empty string, so FindUser("") finds the first such entry, 100002,
// while another null add still appends 100003. With 4 names before the loop, "v599" lands at
// 100000 + 4 + 599.
TEST_F(Variable_Names_Test, UserNamesGetIdsFromOneHundredThousandCaseSensitively) {
    EXPECT_EQ(Variable_FindUser("speed"), -1);
    EXPECT_EQ(Variable_FindOrAddUser("speed"), 100000);
    EXPECT_EQ(Variable_FindOrAddUser("Speed"), 100001);
    EXPECT_EQ(Variable_FindOrAddUser("speed"), 100000);
    EXPECT_EQ(Variable_FindUser("Speed"), 100001);
    EXPECT_EQ(Variable_FindOrAddUser(nullptr), 100002);
    EXPECT_EQ(Variable_FindUser(""), 100002);
    EXPECT_EQ(Variable_FindOrAddUser(nullptr), 100003); // every null name appends its own entry
    EXPECT_STREQ(Variable_GetName(100003), "");
    EXPECT_EQ(Variable_UserNameCount(), 4);
    for (int i = 0; i < 600; ++i) // past any first capacity
        Variable_FindOrAddUser(("v" + std::to_string(i)).c_str());
    EXPECT_EQ(Variable_FindUser("v599"), 100603);
    EXPECT_STREQ(Variable_GetName(100603), "v599");
}

TEST_F(Variable_Names_Test, FindByNamePrefersBuiltInVariables) {
    // Built-ins number from 0 in registration order, so "y" is 1; "hp" is no built-in and is added
    // just once, as the first user name.
    Variable_RegisterBuiltin("x", NoGetter, nullptr);
    Variable_RegisterBuiltin("y", NoGetter, nullptr);
    EXPECT_EQ(Variable_FindByName("y"), 1);
    EXPECT_EQ(Variable_FindByName("hp"), 100000);
    EXPECT_EQ(Variable_FindByName("hp"), 100000);
    EXPECT_EQ(Variable_UserNameCount(), 1);
}

TEST_F(Variable_Names_Test, GetNameCoversEveryIdRange) {
    for (int i = 0; i < kMaxBuiltinVariables; ++i)
        Variable_RegisterBuiltin(("builtin" + std::to_string(i)).c_str(), NoGetter, nullptr);
    Variable_FindOrAddUser("mine");
    struct Case {
        int id;
        const char *name;
    };
    // Registered built-ins fill ids 0 to 499. Other ids below the user range, negative ones
    // included, get the built-in fallback text, and a user id past the last name gets the plain
    // one.
    for (Case c : {Case{0, "builtin0"}, Case{499, "builtin499"}, Case{500, "<unknown built-in variable>"},
                   Case{99999, "<unknown built-in variable>"}, Case{-7, "<unknown built-in variable>"},
                   Case{100000, "mine"}, Case{100001, "<unknown variable>"}})
        EXPECT_STREQ(Variable_GetName(c.id), c.name) << c.id;
}

TEST_F(Variable_Names_Test, ShutdownFreesBothNameTables) {
    Variable_RegisterBuiltin("x", NoGetter, nullptr);
    Variable_FindOrAddUser("mine");
    Variable_Shutdown();
    EXPECT_EQ(Variable_BuiltinCount(), 0);
    EXPECT_EQ(Variable_UserNameCount(), 0);
    EXPECT_EQ(Variable_Globals(), nullptr);
    EXPECT_EQ(Variable_GlobalFlagCount(), 0);
    Variable_Init(); // the fixture shuts down once more
}

} // namespace
