// Num Lock, synthetic keys and the waits, called as scripts call them.
#include "FunctionCall.h"

#include "Files/Code/VM_ExecServices.h"
#include "Files/Function/Function_Input.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Run/IO_Main.h"

#include <functional>
#include <utility>
#include <vector>

namespace {

using test::Call;

constexpr std::pair<const char *, int> kReplaced[] = {
    {"keyboard_get_numlock", 0}, {"keyboard_set_numlock", 1}, {"keyboard_key_press", 1},
    {"keyboard_key_release", 1}, {"keyboard_wait", 0},        {"mouse_wait", 0},
};

// The window pump: calls the given action when it has been run `after` times.
class FakePump : public IVMServices {
public:
    void ProcessMessages() override {
        if (++calls == after && action)
            action();
    }
    int calls = 0;
    int after = 0;
    std::function<void()> action;
};

class InputBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        int id;
        if (!Function_FindId("show_message", &id))
            Interaction_RegisterBuiltins();
        for (const auto &[name, count] : kReplaced) {
            ASSERT_TRUE(Function_FindId(name, &id)) << name;
            m_standIns.push_back(FunctionTable.entries[id].function);
        }
        Input_RegisterBuiltins();
        IO_Init(nullptr, nullptr);
        IO_Step();
        VM_SetServices(&pump);
    }
    // The other interaction tests expect the stand-ins.
    void TearDown() override {
        VM_SetServices(nullptr);
        IO_End();
        for (size_t i = 0; i < m_standIns.size(); ++i)
            Function_Replace(kReplaced[i].first, m_standIns[i]);
    }
    FakePump pump;

private:
    std::vector<BuiltinRoutine> m_standIns;
};

TEST_F(InputBuiltins, Input_RegisterBuiltins_ReplacesTheStandInsKeepingIdsAndCounts) {
    for (size_t i = 0; i < std::size(kReplaced); ++i) {
        int id = -1;
        ASSERT_TRUE(Function_FindId(kReplaced[i].first, &id));
        EXPECT_EQ(Function_GetArgCount(id), kReplaced[i].second) << kReplaced[i].first;
    }
    int press = -1, release = -1;
    Function_FindId("keyboard_key_press", &press);
    Function_FindId("keyboard_key_release", &release);
    EXPECT_NE(FunctionTable.entries[press].function, FunctionTable.entries[release].function);
}

TEST_F(InputBuiltins, KeyboardKeyPress_GoesToThisGamesInputState) {
    Call("keyboard_key_press", {64.6}); // rounds to 65
    Call("keyboard_key_press", {16});   // the generic Shift and its left side
    Call("keyboard_key_press", {256 + 66});
    Call("keyboard_key_press", {0});
    IO_Step();
    for (int key : {65, 16, 160, 66})
        EXPECT_TRUE(IO_Key_Pressed(key)) << key;
    EXPECT_FALSE(IO_Key_Down(161));
    EXPECT_FALSE(IO_Key_Down(0));

    Call("keyboard_key_release", {163}); // a side names its own generic code
    Call("keyboard_key_press", {65});    // already held: not pressed again
    IO_Step();
    EXPECT_TRUE(IO_Key_Released(17));
    EXPECT_TRUE(IO_Key_Released(163));
    EXPECT_FALSE(IO_Key_Pressed(65));
    EXPECT_TRUE(IO_Key_Down(65));
}

TEST_F(InputBuiltins, KeyboardSetNumlock_TogglesAndSendsTheKeyOnlyOnAChange) {
    Call("keyboard_set_numlock", {0});
    IO_Step();
    for (double wanted : {0.6, 1.0, 0.4}) {
        bool before = Call("keyboard_get_numlock").Real() == 1;
        Call("keyboard_set_numlock", {wanted});
        IO_Step();
        bool on = wanted >= 0.5;
        EXPECT_EQ(Call("keyboard_get_numlock").Real(), on ? 1 : 0) << wanted;
        EXPECT_EQ(IO_Key_Released(144), before != on) << wanted;
    }
}

TEST_F(InputBuiltins, Waits_EndAtTheNextKeyOrButtonBeforeTheStep) {
    Call("keyboard_key_press", {70}); // an earlier key does not end the wait
    IO_Step();
    pump.after = 3;
    pump.action = [] { IO_Win32_KeyDown(71, false); };
    Call("keyboard_wait");
    EXPECT_EQ(pump.calls, 3);
    EXPECT_EQ(IO_GetLastKey(), 0);
    IO_Step();
    EXPECT_EQ(IO_GetLastKey(), 71);

    IO_Win32_MouseDown(1);
    IO_Step();
    pump.calls = 0;
    pump.after = 2;
    pump.action = [] { IO_Win32_MouseDown(3); };
    Call("mouse_wait");
    EXPECT_EQ(pump.calls, 2);
    IO_Step();
    EXPECT_EQ(IO_Mouse_LastButton(0), 3);
}

} // namespace
