// Num Lock, synthetic keys and the waits, called as scripts call them.
#include "FunctionCall.h"

#include "Files/Code/VM_ExecServices.h"
#include "Files/Function/Function_Input.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Run/IO_Main.h"
#include "Host/Host_Gamepad.h"

#include <functional>
#include <utility>
#include <vector>

namespace {

using test::Call;

// Each builtin that Input_RegisterBuiltins replaces, with the argument count it must keep.
// TearDown restores the saved routines by index, so this order must match the order they were
// saved in.
constexpr std::pair<const char *, int> kReplaced[] = {
    {"keyboard_get_numlock", 0},
    {"keyboard_set_numlock", 1},
    {"keyboard_key_press", 1},
    {"keyboard_key_release", 1},
    {"keyboard_check_direct", 1},
    {"keyboard_wait", 0},
    {"mouse_check_button", 1},
    {"mouse_check_button_pressed", 1},
    {"mouse_check_button_released", 1},
    {"mouse_wait", 0},
    {"joystick_exists", 1},
    {"joystick_name", 1},
    {"joystick_axes", 1},
    {"joystick_buttons", 1},
    {"joystick_has_pov", 1},
    {"joystick_check_button", 2},
    {"joystick_xpos", 1},
    {"joystick_ypos", 1},
    {"joystick_zpos", 1},
    {"joystick_rpos", 1},
    {"joystick_upos", 1},
    {"joystick_vpos", 1},
    {"joystick_pov", 1},
    {"joystick_direction", 1},
};

// The window pump: calls the given action when it has been run `after` times.
class FakePump : public IVMServices {
public:
    // Counts every pump. The action runs once, on the call where the count reaches after, and
    // never while after stays 0.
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
        // IO is started and stepped once so each test begins from a settled step, and the waits
        // pump messages through FakePump.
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
    // Replacement keeps every id found by name and its argument count, and press and release must
    // end up as different routines.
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
    // Nothing shows until IO_Step. Pressing 16 also presses 160 but not 161, 256 + 66 reaches key
    // 66, and 0 presses nothing.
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
    // After the step, 163 and its generic 17 read as released, and 65, held since the last step,
    // reads as down but not pressed.
    IO_Step();
    EXPECT_TRUE(IO_Key_Released(17));
    EXPECT_TRUE(IO_Key_Released(163));
    EXPECT_FALSE(IO_Key_Pressed(65));
    EXPECT_TRUE(IO_Key_Down(65));
}

TEST_F(InputBuiltins, KeyboardSetNumlock_TogglesAndSendsTheKeyOnlyOnAChange) {
    // Num Lock starts off. A value of 0.5 or more means on: 0.6 turns it on and sends the key, 1.0
    // changes nothing, and 0.4 turns it off and sends it again. Key 144 reads as released only on
    // a step after a change.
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
    // The pump sends key 71 on its third call and keyboard_wait returns right then; the key
    // becomes the last key only at the next IO_Step.
    pump.after = 3;
    pump.action = [] { IO_Win32_KeyDown(71, false); };
    Call("keyboard_wait");
    EXPECT_EQ(pump.calls, 3);
    EXPECT_EQ(IO_GetLastKey(), 0);
    IO_Step();
    EXPECT_EQ(IO_GetLastKey(), 71);

    // Button 1 is held before the wait and does not end it; button 3 pressed on the second pump
    // call does, and reads as device 0's last button after the step.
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

TEST_F(InputBuiltins, MouseCheckButton_ReadsDeviceZeroOfTheStep) {
    // -1 reads 1 whenever a button is down and 0 reads 1 when none is. A button pressed since the
    // step is not seen until the next one; after it, 1.6 rounds to 2, and 4 reads 0.
    test::ExpectNumbers({{"mouse_check_button", {-1}, 0}, {"mouse_check_button", {0}, 1}});
    IO_Win32_MouseDown(2);
    test::ExpectNumbers({{"mouse_check_button", {2}, 0}}); // not before the step
    IO_Step();
    test::ExpectNumbers({{"mouse_check_button", {-1}, 1},
                         {"mouse_check_button", {0}, 0},
                         {"mouse_check_button", {2}, 1},
                         {"mouse_check_button", {1.6}, 1},
                         {"mouse_check_button", {4}, 0},
                         {"mouse_check_button_pressed", {2}, 1},
                         {"mouse_check_button_released", {-1}, 0}});
    // After the release and a step, 2 reads as released and no longer held, and 0 never reads as
    // released.
    IO_Win32_MouseUp(2);
    IO_Step();
    test::ExpectNumbers({{"mouse_check_button", {2}, 0},
                         {"mouse_check_button_pressed", {-1}, 0},
                         {"mouse_check_button_released", {2}, 1},
                         {"mouse_check_button_released", {0}, 0}});
}

TEST_F(InputBuiltins, KeyboardCheckDirect_SeesTheKeyBeforeTheStep) {
    // keyboard_check_direct sees the key as soon as it goes down, with no IO_Step; codes outside
    // the key range, such as 300 and -1, read 0.
    IO_Win32_KeyDown(65, false);
    test::ExpectNumbers({{"keyboard_check_direct", {65}, 1},
                         {"keyboard_check_direct", {66}, 0},
                         {"keyboard_check_direct", {300}, 0},
                         {"keyboard_check_direct", {-1}, 0}});
    IO_Win32_KeyUp(65);
    test::ExpectNumbers({{"keyboard_check_direct", {65}, 0}});
}

TEST_F(InputBuiltins, Joysticks_WithoutDevicesAnswerNothing) {
    // With no devices, pov reads -1 and direction 101, and every other query reads 0 or an empty
    // name.
    test::ExpectNumbers({{"joystick_exists", {1}, 0},
                         {"joystick_exists", {2}, 0},
                         {"joystick_axes", {1}, 0},
                         {"joystick_buttons", {1}, 0},
                         {"joystick_has_pov", {1}, 0},
                         {"joystick_check_button", {1, 1}, 0},
                         {"joystick_xpos", {1}, 0},
                         {"joystick_vpos", {2}, 0},
                         {"joystick_pov", {1}, -1},
                         {"joystick_direction", {1}, 101}});
    EXPECT_EQ(Call("joystick_name", {1}).Text(), "");
}

TEST_F(InputBuiltins, Joysticks_ReadTheFirstAndSecondDevice) {
    // Both sticks, and every value set on them, are seen only after HostJoystick_Update.
    const int first = HostVirtual_Attach(false, 6, 10, 1, "First Stick");
    const int second = HostVirtual_Attach(false, 2, 2, 0, "Second Stick");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    HostJoystick_Update();
    HostVirtual_SetAxis(first, 0, -32768);
    HostVirtual_SetAxis(first, 1, -32768);
    HostVirtual_SetAxis(first, 5, 32767);
    HostVirtual_SetButton(first, 0, true);
    HostVirtual_SetButton(first, 9, true);
    HostVirtual_SetHat(first, 0, 8); // left
    HostVirtual_SetAxis(second, 0, 32767);
    HostJoystick_Update();

    EXPECT_EQ(Call("joystick_name", {1}).Text(), "First Stick");
    EXPECT_EQ(Call("joystick_name", {2}).Text(), "Second Stick");
    EXPECT_EQ(Call("joystick_name", {7}).Text(), "First Stick"); // anything but 2 is the first
    // Buttons are numbered from 1, so the set buttons 0 and 9 read at 1 and 10, while 0 and 33
    // read 0. Each position is (raw + 32768) / 32767 − 1: -32768 gives -1, 0 gives 32768/32767 −
    // 1, and 32767 gives 65535/32767 − 1.
    test::ExpectNumbers({{"joystick_exists", {1}, 1},
                         {"joystick_exists", {2}, 1},
                         {"joystick_axes", {1}, 6},
                         {"joystick_buttons", {1}, 10},
                         {"joystick_buttons", {2}, 2},
                         {"joystick_has_pov", {1}, 1},
                         {"joystick_has_pov", {2}, 0},
                         {"joystick_check_button", {1, 1}, 1},
                         {"joystick_check_button", {1, 10}, 1},
                         {"joystick_check_button", {1, 2}, 0},
                         {"joystick_check_button", {1, 0}, 0},
                         {"joystick_check_button", {1, 33}, 0},
                         {"joystick_xpos", {1}, -1},
                         {"joystick_ypos", {1}, -1},
                         {"joystick_zpos", {1}, 32768 / 32767.0 - 1},
                         {"joystick_vpos", {1}, 65535 / 32767.0 - 1},
                         {"joystick_xpos", {2}, 65535 / 32767.0 - 1},
                         {"joystick_pov", {1}, 270},
                         {"joystick_pov", {2}, -1},
                         {"joystick_direction", {1}, 103},   // up-left
                         {"joystick_direction", {2}, 102}}); // right
    HostVirtual_SetHat(first, 0, 0);
    HostVirtual_SetAxis(first, 0, 0);
    HostVirtual_SetAxis(first, 1, 32767);
    HostJoystick_Update();
    test::ExpectNumbers({{"joystick_pov", {1}, -1}, {"joystick_direction", {1}, 98}});
    // Detaching alone, without an update, removes the second stick: exists reads 0 and direction
    // falls back to 101.
    HostVirtual_Detach(second);
    test::ExpectNumbers({{"joystick_exists", {2}, 0}, {"joystick_direction", {2}, 101}});
}

} // namespace
