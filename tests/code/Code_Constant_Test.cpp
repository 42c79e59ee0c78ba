/*
 * Tests the constant table: the built-in names and their values, an option that drops the two
 * external-call constants, a platform hook that adds constants, resource finders that answer
 * before the table, redefinition, name checks and the definition of a game's own constants. SetUp
 * builds a fresh table with no platform hook and no resource finders. TearDown frees the table and
 * removes each hook, so no test sees the state of another.
 */
#include "Files/Code/Code_Constant.h"

#include "Files/Base/Dialog.h"
#include "Files/Code/Code_Main.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

class Code_Constant_Test : public ::testing::Test {
protected:
    // Resetting the scripted dialog backend first means History() holds only the dialogs raised by
    // this test; Init(false) keeps the external-call constants in the table.
    void SetUp() override {
        Dialog_ScriptedBackend().Reset();
        Code_Constant_Init(false);
    }
    void TearDown() override {
        // The loop clears the finder for every ConstantResource kind up to Count, so a finder set
        // by one test cannot answer names in the next.
        Code_Constant_Free();
        Code_Constant_SetPlatformHook(nullptr);
        for (int kind = 0; kind < static_cast<int>(ConstantResource::Count); ++kind)
            Code_Constant_SetResourceFinder(static_cast<ConstantResource>(kind), nullptr);
        Dialog_ScriptedBackend().Reset();
    }
    // The real a name stands for in code, or NaN when nothing answers.
    static double Find(const char *name) {
        // ScriptValue_Free runs whether or not the name was found, so a string value is released
        // before the real is returned. NaN never equals a number, so tests check a missing name
        // with isnan.
        ScriptValue value{};
        bool found = Code_Constant_Find(name, &value);
        double real = found ? value.real : std::nan("");
        ScriptValue_Free(&value);
        return real;
    }
};

// Each finder answers an index for a name it knows and -1 otherwise. "thing" is known to all three
// with different indices (object 2, sprite 5, room 9), so a test can tell which finder answered.
// The sprite finder also knows c_red, a colour constant's name.
int FindObject(const char *name) {
    return std::strcmp(name, "thing") == 0 ? 2 : -1;
}
int FindSprite(const char *name) {
    return std::strcmp(name, "c_red") == 0 || std::strcmp(name, "thing") == 0 ? 5 : -1;
}
int FindRoom(const char *name) {
    return std::strcmp(name, "thing") == 0 ? 9 : -1;
}
// Init calls this hook, so it adds one real constant to the table that Init builds.
void AddPlatformConstants() {
    Code_Constant_AddReal("os_linux", 6);
}

} // namespace

TEST_F(Code_Constant_Test, HoldsTheBuiltinsWithTheirValues) {
    // With no platform hook installed, the table holds exactly the built-ins.
    EXPECT_EQ(Code_Constant_Count(), kBuiltinConstantCount);
    struct Expected {
        const char *name;
        double value;
    };
    // Several pairs are spellings of one constant with a shared value, such as c_silver and
    // c_ltgray, bm_src_color and bm_src_colour, and vk_enter and vk_return.
    const Expected cases[] = {
        {"self", -1},
        {"noone", -4},
        {"local", -7},
        {"pr_trianglefan", 6},
        {"c_orange", 4235519},
        {"c_silver", 12632256},
        {"c_ltgray", 12632256},
        {"c_white", 16777215},
        {"bm_src_color", 3},
        {"bm_src_colour", 3},
        {"bm_src_alpha_sat", 11},
        {"se_equalizer", 64},
        {"fa_archive", 32},
        {"mb_any", -1},
        {"vk_enter", 13},
        {"vk_return", 13},
        {"vk_ralt", 165},
        {"vk_numpad9", 105},
        {"gp_face1", 32769},
        {"gp_axisrv", 32788},
        {"ev_step", 3},
        {"ev_alarm", 2},
        {"ev_user15", 25},
        {"ev_gui", 64},
        {"ty_string", 1},
        {"dll_stdcall", 1},
        {"cr_size_all", -22},
        {"pt_shape_snow", 13},
        {"ps_change_motion", 2},
        {"ef_snow", 11},
        {"display_portrait_flipped", 3},
        {"phy_joint_angle", 8},
        {"phy_debug_render_collision_pairs", 64},
        {"audio_new_system", 1},
        {"ov_achievements", 5},
        {"lb_disp_time_ms", 3},
    };
    for (const Expected &c : cases)
        EXPECT_EQ(Find(c.name), c.value) << c.name;
    EXPECT_TRUE(std::isnan(Find("C_RED"))) << "names are case-sensitive";
}

TEST_F(Code_Constant_Test, KeepsPiInSinglePrecision) {
    // pi is held as the float nearest to pi, widened to double: 3.1415927410125732 rather than the
    // double 3.141592653589793.
    EXPECT_EQ(Find("pi"), 3.1415927410125732);
    EXPECT_NE(Find("pi"), 3.141592653589793);
}

TEST_F(Code_Constant_Test, LeavesTheExternalCallConstantsOutWhenForbidden) {
    // Rebuilding the table with external calls forbidden leaves out dll_cdecl and dll_stdcall,
    // giving two fewer entries, while other type constants such as ty_string stay.
    Code_Constant_Init(true);
    EXPECT_EQ(Code_Constant_Count(), kBuiltinConstantCount - 2);
    EXPECT_EQ(Code_Constant_FindValue("dll_cdecl"), nullptr);
    EXPECT_EQ(Code_Constant_FindValue("dll_stdcall"), nullptr);
    EXPECT_NE(Code_Constant_FindValue("ty_string"), nullptr);
}

TEST_F(Code_Constant_Test, AppendsThePlatformConstantsLast) {
    // The hook must be set before Init, because Init is where the hook runs; the count then grows
    // by one.
    Code_Constant_SetPlatformHook(AddPlatformConstants);
    Code_Constant_Init(false);
    EXPECT_EQ(Code_Constant_Count(), kBuiltinConstantCount + 1);
    EXPECT_EQ(Find("os_linux"), 6);
}

TEST_F(Code_Constant_Test, LooksUpResourcesFirstInTheirOrder) {
    // Example of the order: with only the room finder, "thing" gives 9. Adding the sprite finder
    // gives 5, and adding the object finder gives 2. So objects are asked before sprites, sprites
    // before rooms, and all of them before the constant table.
    Code_Constant_SetResourceFinder(ConstantResource::Room, FindRoom);
    EXPECT_EQ(Find("thing"), 9);
    Code_Constant_SetResourceFinder(ConstantResource::Sprite, FindSprite);
    EXPECT_EQ(Find("thing"), 5);
    Code_Constant_SetResourceFinder(ConstantResource::Object, FindObject);
    EXPECT_EQ(Find("thing"), 2);
    EXPECT_EQ(Find("c_red"), 5) << "a sprite hides the colour";
}

TEST_F(Code_Constant_Test, LaterDefinitionsWin) {
    // Adding the same name twice leaves the second value as the one Find returns.
    Code_Constant_AddReal("speed_max", 1);
    Code_Constant_AddReal("speed_max", 2);
    EXPECT_EQ(Find("speed_max"), 2);
    ScriptValue text{};
    text.kind = kKindString;
    // The six bytes hold "hello" plus its terminator. The test frees its own value right after Add
    // and still expects Find to return the text.
    text.string = static_cast<char *>(MEM_ALLOC(6));
    std::memcpy(text.string, "hello", 6);
    Code_Constant_Add("greeting", text);
    ScriptValue_Free(&text);
    ScriptValue found{};
    ASSERT_TRUE(Code_Constant_Find("greeting", &found));
    EXPECT_STREQ(found.string, "hello");
    ScriptValue_Free(&found);
}

TEST_F(Code_Constant_Test, ChecksNames) {
    // A valid name is a letter or underscore followed by letters, digits or underscores. An empty
    // name, a leading digit, punctuation, a space or a non-ASCII letter is refused, and null gives
    // false.
    for (const char *name : {"a", "_", "A_b9", "__x"})
        EXPECT_TRUE(Code_Constant_IsValidName(name)) << name;
    for (const char *name : {"", "2fast", "a-b", "a b", "é"})
        EXPECT_FALSE(Code_Constant_IsValidName(name)) << name;
    EXPECT_FALSE(Code_Constant_IsValidName(nullptr));
}

TEST_F(Code_Constant_Test, DefinesTheGamesConstantsUntilAnInvalidName) {
    // Surrounding spaces, tabs, CR and LF are trimmed, so the name is stored as LEVELS with the
    // value 0.
    EXPECT_TRUE(Code_Constant_Define("  \tLEVELS\r\n"));
    EXPECT_EQ(Find("LEVELS"), 0);
    const char *names[] = {"first_ok", "2fast", "never_reached"};
    // Prepare defines names in order and stops at the first invalid one. first_ok is defined as 0.
    // 2fast raises exactly one dialog with the text shown. never_reached is never defined, and the
    // call returns false.
    EXPECT_FALSE(Code_Constant_Prepare(names, 3));
    EXPECT_EQ(Find("first_ok"), 0);
    EXPECT_TRUE(std::isnan(Find("never_reached")));
    const auto &shown = Dialog_ScriptedBackend().History();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.back().text, "Constant name 2fast  is not valid.");
    const char *good[] = {"one", "two"};
    // A list of only valid names gives true, and so does a null list with a count of 0.
    EXPECT_TRUE(Code_Constant_Prepare(good, 2));
    EXPECT_TRUE(Code_Constant_Prepare(nullptr, 0));
}

TEST_F(Code_Constant_Test, FreeLeavesNoBlocks) {
    // Freeing first makes the baseline the block count with no table. Init, Add and Free together
    // must then return to that count, and Count must read 0 afterwards.
    Code_Constant_Free();
    uint32_t blocks = MemoryManager::BlocksInUse();
    Code_Constant_Init(false);
    Code_Constant_AddReal("extra", 1);
    Code_Constant_Free();
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
    EXPECT_EQ(Code_Constant_Count(), 0);
}
