// The gamepad builtins, with and without a virtual pad.
#include "FunctionCall.h"

#include "Files/Function/Function_Gamepad.h"
#include "Files/Run/IO_Gamepad.h"
#include "Files/Runner/Form_Header.h"
#include "Host/Host_Gamepad.h"

namespace {

using test::Call;
using test::ErrorWatch;
using test::ExpectNumbers;

class GamepadBuiltins : public ::testing::Test {
protected:
    // Every bit of the header's option word is set before the builtins are used. The builtins are
    // registered only on the first run, detected by looking up one of their names; later runs
    // re-initialise the state that TearDown's Gamepad_Free released.
    void SetUp() override {
        Console_SetQuiet(true);
        Form_Header.optionBits = ~uint64_t(0);
        int id;
        if (!Function_FindId("gamepad_is_supported", &id))
            Gamepad_RegisterBuiltins();
        else
            Gamepad_Init();
    }
    void TearDown() override {
        Gamepad_Free();
        Console_SetQuiet(false);
    }
    // Attaches a pad and polls until slot 0 has it.
    int AttachPad() {
        // The virtual pad shows up in slot 0 only after polling, so the loop polls at most four
        // times, and the expectation below fails the test if the slot is still empty.
        const int handle = HostVirtual_Attach(true, 6, 15, 0, "Virtual Pad");
        for (int poll = 0; poll < 4 && !Gamepad_Get(0)->Connected(); ++poll)
            Gamepad_Poll();
        EXPECT_TRUE(Gamepad_Get(0)->Connected());
        return handle;
    }
};

TEST_F(GamepadBuiltins, WithoutPadsEveryTestGivesNothing) {
    ErrorWatch errors;
    // With nothing attached the device count is still 4 and every query on a slot answers 0,
    // except that slot 0 keeps the default button threshold of 0.5. Slots outside 0..3, such as 4
    // or -1, answer 0 for connection and for threshold alike.
    ExpectNumbers({{"gamepad_is_supported", {}, 1},
                   {"gamepad_get_device_count", {}, 4},
                   {"gamepad_is_connected", {0}, 0},
                   {"gamepad_button_count", {0}, 0},
                   {"gamepad_axis_count", {3}, 0},
                   {"gamepad_button_check", {0, 32769}, 0},
                   {"gamepad_button_check_pressed", {1, 4}, 0},
                   {"gamepad_button_check_released", {2, 32784}, 0},
                   {"gamepad_button_value", {3, 32775}, 0},
                   {"gamepad_axis_value", {0, 32785}, 0},
                   {"gamepad_get_button_threshold", {0}, 0.5},
                   {"gamepad_get_axis_deadzone", {0}, 0},
                   {"gamepad_is_connected", {4}, 0},
                   {"gamepad_get_button_threshold", {-1}, 0}});
    EXPECT_EQ(Call("gamepad_get_description", {0}).Text(), "");
    EXPECT_FALSE(errors.Any());
}

TEST_F(GamepadBuiltins, SettersCheckTheirRangeAndTheDevice) {
    ErrorWatch errors;
    // 0.25 and 1.0 are accepted; the 1.5 and -0.1 below are refused with a non-fatal report and
    // leave these stored values as they were.
    Call("gamepad_set_button_threshold", {1, 0.25});
    Call("gamepad_set_axis_deadzone", {1, 1.0});
    EXPECT_FALSE(errors.Any());
    ExpectNumbers({{"gamepad_get_button_threshold", {1}, 0.25}, {"gamepad_get_axis_deadzone", {1}, 1.0}});

    Call("gamepad_set_button_threshold", {1, 1.5});
    EXPECT_TRUE(errors.Reported("Button threshold is outside the accepted range"));
    EXPECT_FALSE(errors.Fatal());
    errors.Clear();
    Call("gamepad_set_axis_deadzone", {1, -0.1});
    EXPECT_TRUE(errors.Reported("Axis dead zone is outside the accepted range"));
    ExpectNumbers({{"gamepad_get_button_threshold", {1}, 0.25}, {"gamepad_get_axis_deadzone", {1}, 1.0}});

    errors.Clear();
    Call("gamepad_set_button_threshold", {9, 0.3}); // no such device: nothing changes, no report
    Call("gamepad_set_vibration", {9, 1, 1});
    EXPECT_FALSE(errors.Any());
}

TEST_F(GamepadBuiltins, FewerArgumentsThanListedReportAndGiveZero) {
    ErrorWatch errors;
    int id = -1;
    ASSERT_TRUE(Function_FindId("gamepad_axis_value", &id));
    ScriptValue result = ScriptValue_MakeReal(7);
    ScriptValue args[1] = {ScriptValue_MakeReal(0)};
    // The builtin is called directly with one argument where two are listed, bypassing Call; the
    // result starts at 7 so the test can see it overwritten with 0.
    FunctionTable.entries[id].function(result, nullptr, nullptr, 1, args);
    EXPECT_EQ(result.real, 0);
    EXPECT_TRUE(errors.Reported("Wrong number of arguments to function or script."));
    EXPECT_FALSE(errors.Fatal());
}

TEST_F(GamepadBuiltins, PadButtonsTriggersSticksAndVibration) {
    const int handle = AttachPad();
    ASSERT_GE(handle, 0);
    EXPECT_EQ(Call("gamepad_get_description", {0}).Text(), "Xbox 360 Controller (XInput STANDARD GAMEPAD)");
    ExpectNumbers({{"gamepad_is_connected", {0}, 1},
                   {"gamepad_button_count", {0}, 16},
                   {"gamepad_axis_count", {0}, 4}});

    // The host-side values reach the builtins only on the next Gamepad_Poll.
    HostVirtual_SetButton(handle, 3, true); // Y
    HostVirtual_SetAxis(handle, 4, 128);    // left trigger at byte 128
    HostVirtual_SetAxis(handle, 1, -32768); // left stick fully up
    HostVirtual_SetAxis(handle, 2, 19661);  // right stick X at 0.6
    Gamepad_Poll();
    // The trigger at byte 128 reads as 0.5 and, at the default threshold of 0.5, also counts as
    // held; slot 1 stays empty because only one pad is attached.
    ExpectNumbers({{"gamepad_button_check", {0, 32772}, 1},
                   {"gamepad_button_check_pressed", {0, 15}, 1},
                   {"gamepad_button_check", {0, 32769}, 0},
                   {"gamepad_button_value", {0, 32775}, 0.5},
                   {"gamepad_button_check", {0, 32775}, 1},
                   {"gamepad_is_connected", {1}, 0}});
    EXPECT_NEAR(Call("gamepad_axis_value", {0, 32786}).Real(), -1.0, 1e-4);
    EXPECT_NEAR(Call("gamepad_axis_value", {0, 1}).Real(), 1.0, 1e-4);
    Call("gamepad_set_axis_deadzone", {0, 0.2});
    // The expected 0.5 matches the reading rescaled past the dead zone: (0.6 − 0.2) / (1 − 0.2) =
    // 0.5.
    EXPECT_NEAR(Call("gamepad_axis_value", {0, 32787}).Real(), 0.5, 1e-3);

    HostVirtual_SetButton(handle, 3, false);
    // The rumble read back after the poll shows 2.0 clamped to the full 65535 and 0.25 scaled to
    // 16383, the fraction of 0.25 × 65535 dropped.
    Call("gamepad_set_vibration", {0, 2.0, 0.25});
    Gamepad_Poll();
    // The button let go before the poll now reads as not held and as released on that poll.
    ExpectNumbers(
        {{"gamepad_button_check", {0, 32772}, 0}, {"gamepad_button_check_released", {0, 32772}, 1}});
    uint16_t left = 0, right = 0;
    HostVirtual_Rumble(handle, left, right);
    EXPECT_EQ(left, 65535);
    EXPECT_EQ(right, 16383);
}

} // namespace
