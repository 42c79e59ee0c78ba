// Joysticks and pads through SDL's virtual devices, headless.
#include "Host/Host_Gamepad.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class HostGamepadTest : public ::testing::Test {
protected:
    // Each test starts from a fresh init and ends with a shutdown, so slots and handles do not
    // carry over between tests.
    void SetUp() override { ASSERT_TRUE(HostJoystick_Init()); }
    void TearDown() override { HostJoystick_Shutdown(); }
};

TEST_F(HostGamepadTest, VirtualPadFillsLowestSlotInPadLayout) {
    // A pad with six axes, fifteen buttons and no hat.
    const int handle = HostVirtual_Attach(true, 6, 15, 0, "Test Pad");
    ASSERT_GE(handle, 0);
    // The first update picks up the new device before any values are set.
    HostJoystick_Update();
    HostVirtual_SetButton(handle, 0, true);  // A
    HostVirtual_SetButton(handle, 11, true); // up
    // Raw Y -32768 reads back as leftY 32767: the pad's Y is inverted and clamped to the 16-bit
    // range.
    HostVirtual_SetAxis(handle, 1, -32768);  // left stick fully up
    HostVirtual_SetAxis(handle, 0, 32767);
    // Trigger axes map from the signed range onto 0..255: 0 gives about 128, and 32767 gives 255.
    HostVirtual_SetAxis(handle, 4, 0); // left trigger half
    HostVirtual_SetAxis(handle, 5, 32767);
    HostJoystick_Update();

    HostGamepadState state{};
    ASSERT_TRUE(HostGamepad_State(0, state));
    // Only one pad is attached, so slot 1 is empty.
    EXPECT_FALSE(HostGamepad_State(1, state));
    EXPECT_EQ(state.buttons, kHostPadA | kHostPadUp);
    EXPECT_EQ(state.leftY, 32767);
    EXPECT_EQ(state.leftX, 32767);
    EXPECT_NEAR(state.leftTrigger, 128, 1);
    EXPECT_EQ(state.rightTrigger, 255);
    EXPECT_EQ(HostGamepad_SubType(0), 1);

    HostGamepad_SetVibration(0, 65535, 1000);
    uint16_t left = 0, right = 0;
    // Rumble reads back the motor values last sent to the virtual device.
    HostVirtual_Rumble(handle, left, right);
    EXPECT_EQ(left, 65535);
    EXPECT_EQ(right, 1000);

    HostVirtual_Detach(handle);
    HostJoystick_Update();
    EXPECT_FALSE(HostGamepad_State(0, state));
}

TEST_F(HostGamepadTest, JoystickReportsUnsignedAxesButtonsAndPov) {
    HostJoystickPos pos{};
    EXPECT_FALSE(HostJoystick_Pos(0, pos));
    // A plain stick with three axes, four buttons and one hat.
    const int handle = HostVirtual_Attach(false, 3, 4, 1, "Stick");
    ASSERT_GE(handle, 0);
    HostVirtual_SetAxis(handle, 0, -32768);
    HostVirtual_SetAxis(handle, 1, 32767);
    HostVirtual_SetButton(handle, 2, true);
    HostVirtual_SetHat(handle, 0, 2 | 4); // right and down
    HostJoystick_Update();

    HostJoystickCaps caps{};
    ASSERT_TRUE(HostJoystick_Caps(0, caps));
    EXPECT_STREQ(caps.name, "Stick");
    EXPECT_EQ(caps.axes, 3);
    EXPECT_EQ(caps.buttons, 4);
    EXPECT_TRUE(caps.hasPov);
    ASSERT_TRUE(HostJoystick_Pos(0, pos));
    // Axes are shifted to unsigned by adding 32768 (-32768 gives 0, 32767 gives 65535); axis 3
    // does not exist and reads as the centre, 32768.
    EXPECT_EQ(pos.axis[0], 0u);
    EXPECT_EQ(pos.axis[1], 65535u);
    EXPECT_EQ(pos.axis[3], 32768u);
    // Button 2 sets bit 2, giving 4.
    EXPECT_EQ(pos.buttons, 4u);
    // Right and down is the diagonal at 135 degrees, given in hundredths of a degree.
    EXPECT_EQ(pos.pov, 13500u);
    EXPECT_FALSE(HostJoystick_Pos(1, pos));

    HostVirtual_SetHat(handle, 0, 0);
    HostJoystick_Update();
    ASSERT_TRUE(HostJoystick_Pos(0, pos));
    // Once the hat is released it reports the centred marker rather than an angle.
    EXPECT_EQ(pos.pov, kHostPovCentred);
    // A plain joystick is no pad.
    HostGamepadState state{};
    EXPECT_FALSE(HostGamepad_State(0, state));
}

} // namespace
