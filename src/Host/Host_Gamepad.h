// Joysticks and gamepads over SDL's joystick and game-controller layers, in the shapes the
// input code expects: joysticks as the classic joystick driver reports them (unsigned axes,
// a button mask, a point-of-view angle), gamepads as four numbered slots with the standard
// pad layout.
#pragma once

#include <cstdint>

// Starts SDL's joystick and game-controller support; false when it cannot (then every query
// answers "no device"). Repeated calls are cheap; Shutdown closes every device.
bool HostJoystick_Init();
bool HostJoystick_Available();
void HostJoystick_Shutdown();

// Takes in the devices' latest state and their arrivals and departures. The gamepad slots
// change only here.
void HostJoystick_Update();

// --- joysticks, by number (0 the first device, 1 the second) ---------------------------------

constexpr int kHostJoystickAxes = 6;        // X, Y, Z, R, U, V
constexpr uint32_t kHostPovCentred = 65535; // hundredths of a degree otherwise

struct HostJoystickCaps {
    char name[128]; // the product name, UTF-8, NUL-terminated
    int axes;       // at most 6
    int buttons;    // at most 32
    bool hasPov;
};

struct HostJoystickPos {
    uint32_t axis[kHostJoystickAxes]; // 0..65535, centre 32768; 32768 for axes the device lacks
    uint32_t buttons;                 // bit b for button b + 1
    uint32_t pov;                     // 0..35900 clockwise from up, or kHostPovCentred
};

// False when no such joystick is attached.
bool HostJoystick_Caps(int number, HostJoystickCaps &caps);
bool HostJoystick_Pos(int number, HostJoystickPos &pos);

// --- gamepads, by slot 0..3 ------------------------------------------------------------------

constexpr int kHostGamepadSlots = 4;

// Button bits in the standard pad order.
enum : uint16_t {
    kHostPadUp = 0x0001,
    kHostPadDown = 0x0002,
    kHostPadLeft = 0x0004,
    kHostPadRight = 0x0008,
    kHostPadStart = 0x0010,
    kHostPadBack = 0x0020,
    kHostPadLeftStick = 0x0040,
    kHostPadRightStick = 0x0080,
    kHostPadLeftShoulder = 0x0100,
    kHostPadRightShoulder = 0x0200,
    kHostPadA = 0x1000,
    kHostPadB = 0x2000,
    kHostPadX = 0x4000,
    kHostPadY = 0x8000,
};

struct HostGamepadState {
    uint16_t buttons;    // the bits above
    uint8_t leftTrigger; // 0..255
    uint8_t rightTrigger;
    int16_t leftX, leftY; // Y positive up
    int16_t rightX, rightY;
};

// The kind of pad, numbered as the pad driver's sub-types: 1 gamepad, 2 wheel, 3 arcade stick,
// 4 flight stick, 5 dance pad, 6 guitar, 8 drum kit; 0 unknown.
int HostGamepad_SubType(int slot);
// False when the slot holds no pad.
bool HostGamepad_State(int slot, HostGamepadState &state);
// Motor strengths 0..65535 (left the low-frequency motor); ignored by pads without rumble.
void HostGamepad_SetVibration(int slot, uint16_t left, uint16_t right);

// --- virtual devices, for running without hardware -------------------------------------------

// A software device as a pad or a plain joystick; gives its handle, or -1. A pad's buttons are
// numbered A, B, X, Y, back, guide, start, left stick, right stick, left shoulder, right
// shoulder, up, down, left, right; its axes left X, left Y (positive down), right X, right Y,
// left trigger, right trigger (-32768 released .. 32767 fully pulled).
int HostVirtual_Attach(bool gamepad, int axes, int buttons, int hats, const char *name);
void HostVirtual_Detach(int handle);
void HostVirtual_SetAxis(int handle, int axis, int16_t value);
void HostVirtual_SetButton(int handle, int button, bool down);
void HostVirtual_SetHat(int handle, int hat, uint8_t bits); // 1 up, 2 right, 4 down, 8 left
// The last rumble a virtual pad was sent (left, right).
void HostVirtual_Rumble(int handle, uint16_t &left, uint16_t &right);
