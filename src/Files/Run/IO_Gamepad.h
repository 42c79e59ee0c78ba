// Gamepads: four records filled once per step from the host's pads, with the button threshold,
// the axis dead zone and vibration that the gamepad builtins read and set.
#pragma once

#include <cstdint>

// Code flags: on a button code, 0x1000 reads an axis as a button (0x2000 its negative side);
// on an axis code, 0x1000 reads a button as an axis and 0x8000 negates.
constexpr int kGamepadAxisAsButton = 0x1000;
constexpr int kGamepadNegativeSide = 0x2000;
constexpr int kGamepadIgnoredFlag = 0x4000;
constexpr int kGamepadButtonAsAxis = 0x1000;
constexpr int kGamepadNegate = 0x8000;
constexpr int kGamepadCodeFlags = 0xF000;

constexpr int kGamepadButtons = 16;
constexpr int kGamepadAxes = 4;
constexpr int kGamepadDescriptionSize = 512;

class CGamepad {
public:
    CGamepad(int buttonCount, int axisCount);
    ~CGamepad();
    CGamepad(const CGamepad &) = delete;
    CGamepad &operator=(const CGamepad &) = delete;

    bool Connected() const { return m_connected; }
    void SetConnected(bool connected); // false clears every value
    int ButtonCount() const { return m_buttonCount; }
    int AxisCount() const { return m_axisCount; }
    const char *Description() const { return m_description; }
    void SetDescription(const char *text);

    float ButtonThreshold() const { return m_threshold; }
    void SetButtonThreshold(float value) { m_threshold = value; }
    float AxisDeadZone() const { return m_deadZone; }
    void SetAxisDeadZone(float value) { m_deadZone = value; }
    float VibrationLeft() const { return m_vibrationLeft; }
    float VibrationRight() const { return m_vibrationRight; }
    void SetVibration(float left, float right);

    // The current values become the previous ones.
    void SetValues(const float *buttons, const float *axes);

    // Button codes are mapped ones (Gamepad_MapButtonCode); axis codes likewise.
    bool ButtonDown(int code) const;
    bool ButtonPressed(int code) const;
    bool ButtonReleased(int code) const;
    float ButtonValue(int code) const;
    float AxisValue(int code) const;

private:
    float AxisAsButton(int code, const float *axes) const;
    // The code's value in the current or previous arrays; false for codes out of range.
    bool Read(int code, bool current, float &value) const;

    bool m_connected = false;
    int m_buttonCount, m_axisCount;
    float *m_previousButtons, *m_currentButtons;
    float *m_currentAxes, *m_previousAxes;
    float m_threshold = 0.5f;
    float m_deadZone = 0.0f;
    float m_vibrationLeft = 0.0f, m_vibrationRight = 0.0f;
    char m_description[kGamepadDescriptionSize] = {};
};

// The table: four records after Gamepad_Init, none after Gamepad_Free.
void Gamepad_Init();
// Once per step, from the input step (not during playback): takes in the devices' state, the
// joysticks' included, then fills the records.
void Gamepad_Poll();
void Gamepad_Free(); // also closes the host's joysticks
int Gamepad_Count();
CGamepad *Gamepad_Get(int device); // null outside the table
bool Gamepad_Supported();          // the host's pad support started
// The one-time report when pad support is missing; nothing when it is there.
void Gamepad_ReportMissing();

int Gamepad_MapButtonCode(int code);
int Gamepad_MapAxisCode(int code);
