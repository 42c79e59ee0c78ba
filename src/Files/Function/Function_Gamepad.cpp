// The gamepad builtins.
#include "Files/Function/Function_Gamepad.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Run/IO_Gamepad.h"
#include "Platform/RealConvert.h"

#include <iterator>

namespace {

// Every builtin that goes through Pad shares this message. Only too few arguments raise it; extra
// arguments are accepted without a word.
constexpr char kWrongCount[] = "Wrong number of arguments to function or script.";

// Any value that is not a real, a string included, reads as 0.0. A string pad index therefore
// names pad 0, and a string threshold becomes 0.0, which the range checks accept.
double RealOf(const ScriptValue &value) {
    return ScriptValue_Kind(value) == kKindReal ? value.real : 0.0;
}

// The pad the first argument names, after the count check; null (result 0) when either fails.
CGamepad *Pad(ScriptValue &result, int argc, const ScriptValue *args, int wanted) {
    // The result is set before any check, so a failed count, a failed lookup and every setter that
    // finishes all leave script with the real 0.
    ScriptValue_SetReal(result, 0);
    if (argc < wanted) {
        Error_Runtime(kWrongCount, false);
        return nullptr;
    }
    // The index is rounded to an int32 before the lookup. When Gamepad_Get finds no record, the
    // caller keeps the 0 set above.
    return Gamepad_Get(Real_RoundInt32(RealOf(args[0])));
}

void F_IsSupported(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, Gamepad_Supported() ? 1 : 0);
}

void F_GetDeviceCount(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, Gamepad_Count());
}

// A pad record that is not connected and a failed lookup both give 0, so script cannot tell the
// two apart.
void F_IsConnected(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (CGamepad *pad = Pad(result, argc, args, 1))
        ScriptValue_SetReal(result, pad->Connected() ? 1 : 0);
}

void F_GetDescription(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (CGamepad *pad = Pad(result, argc, args, 1))
        ScriptValue_SetString(result, pad->Description());
}

void F_GetButtonThreshold(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (CGamepad *pad = Pad(result, argc, args, 1))
        ScriptValue_SetReal(result, pad->ButtonThreshold());
}

// The bounds are inclusive and tested on the double before it is narrowed to float. For example,
// 1.0 is stored, while 1.0001 raises the error and leaves the threshold unchanged.
void F_SetButtonThreshold(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (CGamepad *pad = Pad(result, argc, args, 2)) {
        const double value = RealOf(args[1]);
        if (value >= 0.0 && value <= 1.0)
            pad->SetButtonThreshold(static_cast<float>(value));
        else
            Error_Runtime("Button threshold is outside the accepted range", false);
    }
}

void F_GetAxisDeadzone(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (CGamepad *pad = Pad(result, argc, args, 1))
        ScriptValue_SetReal(result, pad->AxisDeadZone());
}

void F_SetAxisDeadzone(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (CGamepad *pad = Pad(result, argc, args, 2)) {
        const double value = RealOf(args[1]);
        if (value >= 0.0 && value <= 1.0)
            pad->SetAxisDeadZone(static_cast<float>(value));
        else
            Error_Runtime("Axis dead zone is outside the accepted range", false);
    }
}

// Counts are reported only for a connected pad; a disconnected pad gives 0 whatever its record
// holds.
void F_ButtonCount(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (CGamepad *pad = Pad(result, argc, args, 1))
        ScriptValue_SetReal(result, pad->Connected() ? pad->ButtonCount() : 0);
}

void F_AxisCount(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (CGamepad *pad = Pad(result, argc, args, 1))
        ScriptValue_SetReal(result, pad->Connected() ? pad->AxisCount() : 0);
}

using ButtonTest = bool (CGamepad::*)(int) const;

// One body serves the three check builtins. kBuiltins instantiates it with ButtonDown,
// ButtonPressed and ButtonReleased, and the member pointer picks the test, whose answer becomes 1
// or 0.
template <ButtonTest Test>
void F_ButtonCheck(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // This runs before the argument check, so it runs even on a call that then fails with too few
    // arguments.
    Gamepad_ReportMissing();
    // The script's button code is rounded, then translated by Gamepad_MapButtonCode before the
    // test. Unlike the count builtins, this makes no connected check.
    if (CGamepad *pad = Pad(result, argc, args, 2))
        ScriptValue_SetReal(result,
                            (pad->*Test)(Gamepad_MapButtonCode(Real_RoundInt32(RealOf(args[1])))) ? 1 : 0);
}

void F_ButtonValue(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    Gamepad_ReportMissing();
    if (CGamepad *pad = Pad(result, argc, args, 2))
        ScriptValue_SetReal(result,
                            pad->ButtonValue(Gamepad_MapButtonCode(Real_RoundInt32(RealOf(args[1])))));
}

// Axis codes go through their own mapping, Gamepad_MapAxisCode, not through the button mapping.
void F_AxisValue(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    Gamepad_ReportMissing();
    if (CGamepad *pad = Pad(result, argc, args, 2))
        ScriptValue_SetReal(result, pad->AxisValue(Gamepad_MapAxisCode(Real_RoundInt32(RealOf(args[1])))));
}

// Both strengths are narrowed to float with no range check, unlike the threshold and the dead
// zone.
void F_SetVibration(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    Gamepad_ReportMissing();
    if (CGamepad *pad = Pad(result, argc, args, 3))
        pad->SetVibration(static_cast<float>(RealOf(args[1])), static_cast<float>(RealOf(args[2])));
}

// The third column equals the count each builtin passes to Pad, for example 3 for
// gamepad_set_vibration. The two builtins that need no pad have 0.
constexpr BuiltinRow kBuiltins[] = {
    {"gamepad_is_supported", F_IsSupported, 0},
    {"gamepad_get_device_count", F_GetDeviceCount, 0},
    {"gamepad_is_connected", F_IsConnected, 1},
    {"gamepad_get_description", F_GetDescription, 1},
    {"gamepad_get_button_threshold", F_GetButtonThreshold, 1},
    {"gamepad_set_button_threshold", F_SetButtonThreshold, 2},
    {"gamepad_get_axis_deadzone", F_GetAxisDeadzone, 1},
    {"gamepad_set_axis_deadzone", F_SetAxisDeadzone, 2},
    {"gamepad_button_count", F_ButtonCount, 1},
    {"gamepad_button_check", F_ButtonCheck<&CGamepad::ButtonDown>, 2},
    {"gamepad_button_check_pressed", F_ButtonCheck<&CGamepad::ButtonPressed>, 2},
    {"gamepad_button_check_released", F_ButtonCheck<&CGamepad::ButtonReleased>, 2},
    {"gamepad_button_value", F_ButtonValue, 2},
    {"gamepad_axis_count", F_AxisCount, 1},
    {"gamepad_axis_value", F_AxisValue, 2},
    {"gamepad_set_vibration", F_SetVibration, 3},
};
static_assert(std::size(kBuiltins) == 16);

} // namespace

void Gamepad_RegisterBuiltins() {
    Function_AddTable(kBuiltins);
    Gamepad_Init();
}
