// The step's joystick stage and the keypad direction, over virtual sticks.
#include "RoomFixture.h"

#include "Files/Run/Event_Dispatch.h"
#include "Files/Run/IO_Joystick.h"
#include "Host/Host_Gamepad.h"

namespace {

// A room fixture that shuts down the host sticks and frees the object lists after each test.
class JoystickTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        UseNativeCode();
    }
    void TearDown() override {
        HostJoystick_Shutdown();
        ObjectLists_Free();
        RoomTest::TearDown();
    }
};

using Joystick_StepEventsTest = JoystickTest;

} // namespace

TEST_F(Joystick_StepEventsTest, DirectionsThenButtonsForEachStick) {
    auto watcher = NamedObject("watcher");
    // The watcher gets a mouse-type event for each of these numbers.
    for (uint32_t number : {16u, 17u, 18u, 19u, 21u, 22u, 28u, 29u, 31u, 32u, 36u})
        AddEvent(watcher, kEventMouse, number);
    ASSERT_TRUE(Load({watcher}, {assetfile::RoomFields()})) << Form_LastError();
    ASSERT_TRUE(Object_Prepare());
    ObjectLists_Rebuild();
    Enter(0);
    Run_Room->AddInstance(0, 0, 0);

    Calls().clear();
    Joystick_StepEvents(); // no sticks: nothing
    EXPECT_TRUE(Calls().empty());

    const int first = HostVirtual_Attach(false, 2, 10, 0, "First");
    const int second = HostVirtual_Attach(false, 2, 2, 0, "Second");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    HostJoystick_Update();
    HostVirtual_SetAxis(first, 0, -32768); // left
    HostVirtual_SetAxis(first, 1, 32767);  // down
    HostVirtual_SetButton(first, 0, true);
    HostVirtual_SetButton(first, 7, true);
    HostVirtual_SetButton(first, 8, true); // button 9 has no event
    HostVirtual_SetAxis(second, 0, 32767); // right
    HostVirtual_SetButton(second, 0, true);
    HostJoystick_Update();

    Joystick_StepEvents();
    std::vector<int> numbers;
    for (const NativeCall &call : Calls()) {
        EXPECT_EQ(call.type, kEventMouse);
        numbers.push_back(call.number);
    }
    // The first stick's four events come before the second stick's two, and each stick's
    // directions come before its buttons; button 9 raises nothing.
    EXPECT_EQ(numbers, (std::vector<int>{16, 19, 21, 28, 32, 36}));
    // Left and down on the first stick and right on the second give these direction codes.
    EXPECT_EQ(Joystick_Direction(0), 97);
    EXPECT_EQ(Joystick_Direction(1), 102);
}
