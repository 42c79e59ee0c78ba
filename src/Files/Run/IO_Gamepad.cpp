// Gamepad records and their per-step poll over the host's pads.
#include "Files/Run/IO_Gamepad.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Runner/Form_Header.h"
#include "Host/Host_Gamepad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// The records are owned here. Gamepad_Init fills one per host slot and Gamepad_Free empties the
// table.
std::vector<std::unique_ptr<CGamepad>> g_pads;
bool g_supported = false;
bool g_reported = false;
// The disconnected slot to probe on this poll. It is advanced before use, so the first poll after
// Gamepad_Init probes slot 1.
int g_roundRobin = 0;

constexpr uint64_t kOptionPollGamepads = 4;

void SetDescriptionFromCaps(CGamepad &pad, int slot) {
    static const char *const kSubTypes[] = {
        nullptr,
        "Xbox 360 Controller (XInput STANDARD GAMEPAD)",
        "Xbox 360 Controller (XInput WHEEL)",
        "Xbox 360 Controller (XInput ARCADE STICK)",
        "Xbox 360 Controller (XInput FLIGHT STICK)",
        "Xbox 360 Controller (XInput DANCE PAD)",
        "Xbox 360 Controller (XInput GUITAR)",
        nullptr,
        "Xbox 360 Controller (XInput DRUM KIT)",
    };
    // A subtype of 0 or below, past the table, or with a null entry leaves the description
    // unchanged.
    const int subType = HostGamepad_SubType(slot);
    if (subType > 0 && subType < static_cast<int>(std::size(kSubTypes)) && kSubTypes[subType] != nullptr)
        pad.SetDescription(kSubTypes[subType]);
}

void SetFromState(CGamepad &pad, int slot, const HostGamepadState &state) {
    float buttons[kGamepadButtons];
    // Bit i of the mask gives button i as 0 or 1.
    for (int i = 0; i < kGamepadButtons; ++i)
        buttons[i] = (state.buttons >> i) & 1 ? 1.0f : 0.0f;
    // Entries 10 and 11 are then overwritten by the triggers. A trigger of 128 gives 0.5.
    buttons[10] = static_cast<float>(state.leftTrigger) / 256.0f;
    buttons[11] = static_cast<float>(state.rightTrigger) / 256.0f;
    // Stick values are divided by 32768, so -32768 maps to -1.0.
    const float axes[kGamepadAxes] = {
        static_cast<float>(state.leftX) / 32768.0f,
        static_cast<float>(state.leftY) / 32768.0f,
        static_cast<float>(state.rightX) / 32768.0f,
        static_cast<float>(state.rightY) / 32768.0f,
    };
    pad.SetValues(buttons, axes);
    // A strength is truncated to 16 bits. SetVibration keeps it within 0 to 1, so 0.5 gives 32767.
    const auto motor = [](float strength) {
        return static_cast<uint16_t>(static_cast<uint32_t>(strength * 65535.0f));
    };
    // Vibration is sent on each poll of a pad that reports state, so a changed strength takes
    // effect on the next poll.
    HostGamepad_SetVibration(slot, motor(pad.VibrationLeft()), motor(pad.VibrationRight()));
}

} // namespace

// Every array is value-initialised to zero.
CGamepad::CGamepad(int buttonCount, int axisCount)
    : m_buttonCount(buttonCount), m_axisCount(axisCount),
      m_previousButtons(new float[static_cast<size_t>(buttonCount)]()),
      m_currentButtons(new float[static_cast<size_t>(buttonCount)]()),
      m_currentAxes(new float[static_cast<size_t>(axisCount)]()),
      m_previousAxes(new float[static_cast<size_t>(axisCount)]()) {
    DebugConsole.Output("GAMEPAD: %d axis values (last) at 0x%x\n", axisCount,
                        static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_previousAxes)));
}

CGamepad::~CGamepad() {
    delete[] m_previousButtons;
    delete[] m_currentButtons;
    delete[] m_currentAxes;
    delete[] m_previousAxes;
}

// Zeroing the previous values too means a button held at reconnection reads as pressed on the
// first poll.
void CGamepad::SetConnected(bool connected) {
    m_connected = connected;
    if (connected)
        return;
    std::fill_n(m_previousButtons, m_buttonCount, 0.0f);
    std::fill_n(m_currentButtons, m_buttonCount, 0.0f);
    std::fill_n(m_currentAxes, m_axisCount, 0.0f);
    std::fill_n(m_previousAxes, m_axisCount, 0.0f);
}

void CGamepad::SetDescription(const char *text) {
    if (text == nullptr)
        text = "";
    // Equal text within the buffer's 511 usable bytes leaves the buffer untouched.
    if (std::strncmp(m_description, text, sizeof m_description - 1) == 0)
        return;
    std::strncpy(m_description, text, sizeof m_description - 1);
    // strncpy does not terminate text of 511 bytes or more, so the last byte is set here.
    m_description[sizeof m_description - 1] = '\0';
}

void CGamepad::SetVibration(float left, float right) {
    // For example, -0.3 gives 0 and 1.7 gives 1.
    const auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    m_vibrationLeft = clamp01(left);
    m_vibrationRight = clamp01(right);
}

void CGamepad::SetValues(const float *buttons, const float *axes) {
    // Each poll shifts current into previous before taking the new values. ButtonPressed and
    // ButtonReleased compare these two sets.
    std::copy_n(m_currentButtons, m_buttonCount, m_previousButtons);
    std::copy_n(buttons, m_buttonCount, m_currentButtons);
    std::copy_n(m_currentAxes, m_axisCount, m_previousAxes);
    std::copy_n(axes, m_axisCount, m_currentAxes);
}

float CGamepad::AxisAsButton(int code, const float *axes) const {
    // The flag bits are masked off to get the axis index.
    const float v = axes[code & ~kGamepadCodeFlags];
    const float d = m_deadZone;
    // The negative side returns the magnitude. With v -0.8 and dead zone 0.2, the result is 0.8.
    if (code & kGamepadNegativeSide)
        return v < -d ? std::fabs(v) : 0.0f;
    return v > d ? v : 0.0f;
}

bool CGamepad::Read(int code, bool current, float &value) const {
    if (code < 0)
        return false;
    if (code & kGamepadAxisAsButton) {
        // A masked index at or past the axis count reads nothing.
        if ((code & ~kGamepadCodeFlags) >= m_axisCount)
            return false;
        value = AxisAsButton(code, current ? m_currentAxes : m_previousAxes);
        return true;
    }
    // A code with another flag bit but not kGamepadAxisAsButton lands past m_buttonCount unless
    // the count exceeds it, so it reads nothing.
    if (code >= m_buttonCount)
        return false;
    value = (current ? m_currentButtons : m_previousButtons)[code];
    return true;
}

bool CGamepad::ButtonDown(int code) const {
    float now = 0;
    return Read(code, true, now) && now >= m_threshold;
}

bool CGamepad::ButtonPressed(int code) const {
    float now = 0, before = 0;
    // A press is a crossing of the threshold. With threshold 0.5, previous 0.3 and now 0.7 count
    // as pressed; 0.7 on both polls does not.
    return Read(code, true, now) && Read(code, false, before) && now >= m_threshold && before < m_threshold;
}

bool CGamepad::ButtonReleased(int code) const {
    float now = 0, before = 0;
    return Read(code, true, now) && Read(code, false, before) && now < m_threshold && before >= m_threshold;
}

float CGamepad::ButtonValue(int code) const {
    float now = 0;
    return Read(code, true, now) ? now : 0.0f;
}

float CGamepad::AxisValue(int code) const {
    if (code < 0)
        return 0.0f;
    // A button read as an axis ignores the dead zone and the negate flag.
    if (code & kGamepadButtonAsAxis) {
        const int button = code & ~kGamepadCodeFlags;
        return button < m_buttonCount ? m_currentButtons[button] : 0.0f;
    }
    float sign = 1.0f;
    if (code & kGamepadNegate) {
        sign = -1.0f;
        code &= ~kGamepadNegate;
    }
    if (code >= m_axisCount)
        return 0.0f;
    const float v = m_currentAxes[code];
    const float d = m_deadZone;
    // A dead zone of 0 or less returns the raw value.
    if (d <= 0.0f)
        return v * sign;
    if (std::fabs(v) < d)
        return 0.0f;
    // The value is rescaled so it starts at 0 at the dead zone's edge. With dead zone 0.2, v 0.6
    // gives 0.4 / 0.8 = 0.5, v -0.6 gives -0.5, and the negate flag flips it back to 0.5.
    return ((std::fabs(v) - d) / (1.0f - d)) * (v >= 0.0f ? 1.0f : -1.0f) * sign;
}

void Gamepad_Init() {
    // Decided: the pad driver here is SDL's game-controller layer, started now; when it cannot
    // start, pads are "not supported" as a missing driver library would make them.
    g_supported = HostJoystick_Init();
    g_reported = false;
    g_roundRobin = 0;
    g_pads.clear();
    for (int i = 0; i < kHostGamepadSlots; ++i)
        g_pads.push_back(std::make_unique<CGamepad>(kGamepadButtons, kGamepadAxes));
    // Polls once at start-up, so the records hold state before the first step.
    Gamepad_Poll();
}

void Gamepad_Poll() {
    // The host update runs even when pad support or the polling option is off.
    HostJoystick_Update(); // the joysticks' state too
    if (!g_supported || (Form_Header.optionBits & kOptionPollGamepads) == 0)
        return;
    g_roundRobin = (g_roundRobin + 1) % kHostGamepadSlots;
    const int count = std::min<int>(static_cast<int>(g_pads.size()), kHostGamepadSlots);
    for (int slot = 0; slot < count; ++slot) {
        CGamepad *pad = g_pads[static_cast<size_t>(slot)].get();
        // Connected pads are read on every poll. A disconnected slot is probed only when the round
        // robin reaches it, once every kHostGamepadSlots polls.
        if (pad == nullptr || (!pad->Connected() && slot != g_roundRobin))
            continue;
        HostGamepadState state{};
        if (!HostGamepad_State(slot, state)) {
            // Only a pad that was connected has its description cleared when its state read fails.
            if (pad->Connected())
                pad->SetDescription("");
            pad->SetConnected(false);
            continue;
        }
        if (!pad->Connected()) {
            // The description is set from the host's capabilities once, when the pad first
            // connects.
            SetDescriptionFromCaps(*pad, slot);
            pad->SetConnected(true);
        }
        SetFromState(*pad, slot, state);
    }
}

void Gamepad_Free() {
    // Afterwards Gamepad_Count is 0 and Gamepad_Get returns null for every device.
    g_pads.clear();
    HostJoystick_Shutdown();
}

int Gamepad_Count() {
    return static_cast<int>(g_pads.size());
}

CGamepad *Gamepad_Get(int device) {
    if (device < 0 || device >= Gamepad_Count())
        return nullptr;
    return g_pads[static_cast<size_t>(device)].get();
}

bool Gamepad_Supported() {
    return g_supported;
}

void Gamepad_ReportMissing() {
    // Nothing is reported while support is present or after the first report.
    if (g_supported || g_reported)
        return;
    g_reported = true;
    Error_Runtime("xinput1_3.dll not found. Gamepad support disabled", false);
}

int Gamepad_MapButtonCode(int code) {
    static constexpr int kButtons[] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
    // Codes below 32768 pass through unchanged.
    if (code < 32768)
        return code;
    // 32769 is index 0, giving the table's first entry, 12. A code of 32768, or one past the
    // table, gives 0.
    const int index = code - 32769;
    return index >= 0 && index < static_cast<int>(std::size(kButtons)) ? kButtons[index] : 0;
}

int Gamepad_MapAxisCode(int code) {
    // Four codes map to axes 0 to 3, two of them with kGamepadNegate set. Other codes at 32768 or
    // above give 0.
    switch (code) {
    case 32785:
        return 0;
    case 32786:
        return 1 | kGamepadNegate;
    case 32787:
        return 2;
    case 32788:
        return 3 | kGamepadNegate;
    default:
        return code < 32768 ? code : 0;
    }
}
