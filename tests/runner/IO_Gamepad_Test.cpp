// Gamepad records: thresholds, dead zones and code flags on set values, and the poll over a
// virtual pad.
#include "Files/Base/Console.h"
#include "Files/Run/IO_Gamepad.h"
#include "Files/Run/IO_Main.h"
#include "Files/Runner/Form_Header.h"
#include "Host/Host_Gamepad.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Feeds one sample, with both arrays zero except at the listed indices. Pressed and released
// compare each sample with the one before it, so every call counts as one update.
void Set(CGamepad &pad, std::initializer_list<std::pair<int, float>> buttons,
         std::initializer_list<std::pair<int, float>> axes) {
    float b[kGamepadButtons] = {};
    float a[kGamepadAxes] = {};
    for (auto [i, v] : buttons)
        b[i] = v;
    for (auto [i, v] : axes)
        a[i] = v;
    pad.SetValues(b, a);
}

TEST(CGamepad, ButtonTestsUseTheThresholdAndTheLastTwoValues) {
    CGamepad pad(kGamepadButtons, kGamepadAxes);
    Set(pad, {{12, 1.0f}, {10, 0.5f}, {11, 0.49f}}, {});
    EXPECT_TRUE(pad.ButtonDown(12));
    EXPECT_TRUE(pad.ButtonPressed(12));
    EXPECT_TRUE(pad.ButtonDown(10)); // at the threshold counts
    // The default threshold lies between 0.49 and 0.5, so 0.49 is not down, but its value is still
    // reported.
    EXPECT_FALSE(pad.ButtonDown(11));
    EXPECT_FLOAT_EQ(pad.ButtonValue(11), 0.49f);
    // Codes on either side of the button range read as up, with value 0.
    for (int code : {-1, 16, 40000})
        EXPECT_FALSE(pad.ButtonDown(code) || pad.ButtonValue(code) != 0.0f) << code;

    // Second sample: 12 stays down, so it is not pressed again, and 10 falls from 0.5 to 0, so it
    // is released.
    Set(pad, {{12, 1.0f}}, {});
    EXPECT_TRUE(pad.ButtonDown(12));
    EXPECT_FALSE(pad.ButtonPressed(12));
    EXPECT_TRUE(pad.ButtonReleased(10));
    // All zero: 12 is released; 10 was already up in the last sample, so it is not released again.
    Set(pad, {}, {});
    EXPECT_TRUE(pad.ButtonReleased(12));
    EXPECT_FALSE(pad.ButtonReleased(10));

    // With 0.4 the same 0.49 counts, and since 11 was 0 in the sample before, it is pressed.
    pad.SetButtonThreshold(0.4f);
    Set(pad, {{11, 0.49f}}, {});
    EXPECT_TRUE(pad.ButtonPressed(11));
}

TEST(CGamepad, AxisValueAppliesDeadZoneSignAndFlags) {
    CGamepad pad(kGamepadButtons, kGamepadAxes);
    Set(pad, {{4, 1.0f}}, {{0, 0.1f}, {1, 0.6f}, {2, -0.6f}, {3, -1.0f}});
    EXPECT_FLOAT_EQ(pad.AxisValue(0), 0.1f); // no dead zone: as it is
    // Values inside the zone become 0 and the rest is rescaled to the range left: 0.6 gives (0.6 -
    // 0.2) / (1 - 0.2) = 0.5, and -1 stays -1 until kGamepadNegate flips it to 1.
    pad.SetAxisDeadZone(0.2f);
    const struct {
        int code;
        float expected;
    } cases[] = {
        {0, 0.0f},
        {1, 0.5f},
        {2, -0.5f},
        {1 | kGamepadNegate, -0.5f},
        {3 | kGamepadNegate, 1.0f},
        {4, 0.0f}, // beyond the axes
        {-5, 0.0f},
        {kGamepadButtonAsAxis | 4, 1.0f}, // a button read as an axis
        {kGamepadButtonAsAxis | 16, 0.0f},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(pad.AxisValue(c.code), c.expected, 1e-6) << c.code;

    // Axes read as buttons: one side each, past the dead zone.
    EXPECT_FLOAT_EQ(pad.ButtonValue(kGamepadAxisAsButton | 1), 0.6f);
    EXPECT_FLOAT_EQ(pad.ButtonValue(kGamepadAxisAsButton | kGamepadNegativeSide | 2), 0.6f);
    EXPECT_FLOAT_EQ(pad.ButtonValue(kGamepadAxisAsButton | 2), 0.0f);
    EXPECT_FLOAT_EQ(pad.ButtonValue(kGamepadAxisAsButton | 0), 0.0f);
    // kGamepadIgnoredFlag changes nothing.
    EXPECT_FLOAT_EQ(pad.ButtonValue(kGamepadAxisAsButton | kGamepadIgnoredFlag | 1), 0.6f);
    // Axis 3 at -1, read on its negative side, is pressed, as this is the first sample with it
    // set.
    EXPECT_TRUE(pad.ButtonPressed(kGamepadAxisAsButton | kGamepadNegativeSide | 3));
    EXPECT_FALSE(pad.ButtonDown(kGamepadAxisAsButton | 4));

    // Connecting and then disconnecting drops every axis and button value.
    pad.SetConnected(true);
    pad.SetConnected(false);
    for (int axis = 0; axis < kGamepadAxes; ++axis)
        EXPECT_EQ(pad.AxisValue(axis), 0.0f);
    EXPECT_EQ(pad.ButtonValue(4), 0.0f);
}

TEST(CGamepad, DescriptionAndVibrationLimits) {
    CGamepad pad(kGamepadButtons, kGamepadAxes);
    // A new record has an empty description; longer text is cut to kGamepadDescriptionSize - 1
    // characters, and vibration is clamped to the range 0 to 1.
    EXPECT_STREQ(pad.Description(), "");
    const std::string longText(600, 'x');
    pad.SetDescription(longText.c_str());
    EXPECT_EQ(std::string(pad.Description()), longText.substr(0, kGamepadDescriptionSize - 1));
    pad.SetVibration(-0.5f, 1.5f);
    EXPECT_EQ(pad.VibrationLeft(), 0.0f);
    EXPECT_EQ(pad.VibrationRight(), 1.0f);
}

TEST(Gamepad_Map, ButtonAndAxisCodes) {
    // Each pair is an input code and the button index it must map to: 32768 and 32785 give 0,
    // while 7 and 0x1001 pass through unchanged.
    const int buttons[][2] = {{32769, 12}, {32770, 13}, {32771, 14}, {32772, 15}, {32773, 8},
                              {32774, 9},  {32775, 10}, {32776, 11}, {32777, 5},  {32778, 4},
                              {32779, 6},  {32780, 7},  {32781, 0},  {32782, 1},  {32783, 2},
                              {32784, 3},  {32768, 0},  {32785, 0},  {7, 7},      {0x1001, 0x1001}};
    for (const auto &[code, button] : buttons)
        EXPECT_EQ(Gamepad_MapButtonCode(code), button) << code;
    // 32786 and 32788 come back with kGamepadNegate set; 32769 gives 0 and 3 passes through.
    const int axes[][2] = {
        {32785, 0}, {32786, 1 | kGamepadNegate}, {32787, 2}, {32788, 3 | kGamepadNegate}, {32769, 0}, {3, 3}};
    for (const auto &[code, axis] : axes)
        EXPECT_EQ(Gamepad_MapAxisCode(code), axis) << code;
}

class GamepadPoll : public ::testing::Test {
protected:
    void SetUp() override {
        Console_SetQuiet(true);
        // Sets every option bit so pad polling is on; the second test clears one bit, and TearDown
        // sets them all again for the next test.
        Form_Header.optionBits = ~uint64_t(0);
        Gamepad_Init();
        // The tests below need the virtual pad host.
        ASSERT_TRUE(Gamepad_Supported());
    }
    void TearDown() override {
        Gamepad_Free();
        Console_SetQuiet(false);
        Form_Header.optionBits = ~uint64_t(0);
    }
    // Polls until pad `device` answers; gives the number of polls, or 0 after eight.
    static int PollUntilConnected(int device) {
        for (int polls = 1; polls <= 8; ++polls) {
            Gamepad_Poll();
            if (Gamepad_Get(device)->Connected())
                return polls;
        }
        return 0;
    }
};

TEST_F(GamepadPoll, PadPluggedInIsFoundWithinFourStepsAndReadInPadLayout) {
    EXPECT_EQ(Gamepad_Count(), 4);
    for (int device = 0; device < 4; ++device)
        EXPECT_FALSE(Gamepad_Get(device)->Connected());
    // There are four records, 0 to 3, and any other index gives null.
    EXPECT_EQ(Gamepad_Get(4), nullptr);

    // A negative handle would mean the attach failed.
    const int handle = HostVirtual_Attach(true, 6, 15, 0, "Virtual Pad");
    ASSERT_GE(handle, 0);
    const int polls = PollUntilConnected(0);
    EXPECT_GE(polls, 1);
    EXPECT_LE(polls, 4);
    CGamepad &pad = *Gamepad_Get(0);
    // The description comes from the pad layout, not from the name given when attaching.
    EXPECT_STREQ(pad.Description(), "Xbox 360 Controller (XInput STANDARD GAMEPAD)");

    HostVirtual_SetButton(handle, 0, true);  // A
    HostVirtual_SetButton(handle, 13, true); // pad left
    HostVirtual_SetAxis(handle, 1, -32768);  // left stick fully up
    HostVirtual_SetAxis(handle, 4, 128);     // left trigger byte 128 (raw byte * 257 - 32768)
    Gamepad_Poll();
    EXPECT_TRUE(pad.ButtonPressed(Gamepad_MapButtonCode(32769)));
    EXPECT_TRUE(pad.ButtonDown(Gamepad_MapButtonCode(32783)));
    // The trigger byte of 128 is read as 0.5, which is down at the default threshold.
    EXPECT_FLOAT_EQ(pad.ButtonValue(Gamepad_MapButtonCode(32775)), 0.5f);
    EXPECT_TRUE(pad.ButtonDown(Gamepad_MapButtonCode(32775)));
    EXPECT_NEAR(pad.AxisValue(1), 1.0, 1e-4); // up is positive in the record
    // The mapped code carries kGamepadNegate, so the same axis reads -1.
    EXPECT_NEAR(pad.AxisValue(Gamepad_MapAxisCode(32786)), -1.0, 1e-4);

    pad.SetVibration(0.5f, 1.0f);
    // Vibration reaches the device on the next poll: 0.5 of 65535 truncates to 32767, and 1.0
    // gives 65535.
    Gamepad_Poll();
    uint16_t left = 0, right = 0;
    HostVirtual_Rumble(handle, left, right);
    EXPECT_EQ(left, 32767);
    EXPECT_EQ(right, 65535);

    HostVirtual_Detach(handle);
    // The poll after a detach marks the record disconnected and clears its description, axes and
    // buttons.
    Gamepad_Poll();
    EXPECT_FALSE(pad.Connected());
    EXPECT_STREQ(pad.Description(), "");
    EXPECT_EQ(pad.AxisValue(1), 0.0f);
    EXPECT_FALSE(pad.ButtonDown(12));
}

TEST_F(GamepadPoll, NothingWhenTheGameTurnsPadPollingOff) {
    // With the bit of value 4 cleared in optionBits, the pad stays unfound after eight polls.
    Form_Header.optionBits &= ~uint64_t(4);
    const int handle = HostVirtual_Attach(true, 6, 15, 0, "Virtual Pad");
    ASSERT_GE(handle, 0);
    EXPECT_EQ(PollUntilConnected(0), 0);
    HostVirtual_Detach(handle);
}

TEST_F(GamepadPoll, InputStepPollsPadsExceptDuringPlayback) {
    const std::string recording = (std::filesystem::temp_directory_path() / "gamepad_poll_test.rec").string();
    IOHooks hooks;
    // With this hook, IO_Step polls the pads itself.
    hooks.pollGamepads = Gamepad_Poll;
    IO_SetHooks(hooks);

    int handle = HostVirtual_Attach(true, 6, 15, 0, "Virtual Pad");
    ASSERT_GE(handle, 0);
    ASSERT_NE(PollUntilConnected(0), 0);
    HostVirtual_SetButton(handle, 1, true); // B
    IO_Init(recording.c_str(), nullptr);
    IO_Step();
    // While recording, the step polled the pad, so device button 1 shows as record button 13.
    EXPECT_TRUE(Gamepad_Get(0)->ButtonDown(13));
    IO_End(); // frees the records with the rest of the input state
    EXPECT_EQ(Gamepad_Count(), 0);
    EXPECT_EQ(Gamepad_Get(0), nullptr);

    // IO_End freed the records, so they are set up again before the playback run.
    Gamepad_Init();
    handle = HostVirtual_Attach(true, 6, 15, 0, "Virtual Pad");
    ASSERT_GE(handle, 0);
    ASSERT_NE(PollUntilConnected(0), 0);
    HostVirtual_SetButton(handle, 1, true);
    IO_Init(nullptr, recording.c_str());
    IO_Step();
    // During playback the step does not poll, so the held button stays up.
    EXPECT_FALSE(Gamepad_Get(0)->ButtonDown(13));
    IO_End();
    // Clears the hook so the steps of later tests poll nothing.
    IO_SetHooks({});
    std::filesystem::remove(recording);
}

} // namespace
