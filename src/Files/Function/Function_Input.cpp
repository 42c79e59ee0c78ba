// The keyboard, mouse and joystick builtins over the host's keyboard and joysticks and the
// input state.
#include "Files/Function/Function_Input.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_ExecServices.h"
#include "Files/Run/IO_Joystick.h"
#include "Files/Run/IO_Main.h"
#include "Host/Host_Gamepad.h"
#include "Host/Host_Input.h"
#include "Platform/RealConvert.h"

#include <iterator>

namespace {

constexpr int kKeyNumLock = 144;
constexpr uint64_t kWaitPollMicroseconds = 50000;

// A modifier key as the window delivers it: the generic code, then a side. The generic codes
// stand for the left side.
struct KeySplit {
    int generic, side;
};
KeySplit SplitKey(int key) {
    switch (key) {
    case 16:
        return {16, 160};
    case 17:
        return {17, 162};
    case 18:
        return {18, 164};
    case 160:
    case 161:
        return {16, key};
    case 162:
    case 163:
        return {17, key};
    case 164:
    case 165:
        return {18, key};
    default:
        return {0, key};
    }
}

// Decided: a synthetic key goes to this game's own input state only, as if its window had the
// message; other programs never see it. The key is one byte, as the platform call takes it;
// key 0 is nothing. No character is typed.
void SyntheticKey(double argument, bool down) {
    const int key = Real_RoundInt32(argument) & 0xFF;
    if (key == 0)
        return;
    const KeySplit split = SplitKey(key);
    for (int k : {split.generic, split.side}) {
        if (k == 0)
            continue;
        if (down)
            IO_Win32_KeyDown(k, false);
        else
            IO_Win32_KeyUp(k);
    }
}

void F_KeyboardGetNumlock(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, HostInput_NumLock() ? 1 : 0);
}

void F_KeyboardSetNumlock(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const bool wanted = args[0].real >= 0.5;
    if (wanted != HostInput_NumLock()) {
        HostInput_SetNumLock(wanted);
        SyntheticKey(kKeyNumLock, true);
        SyntheticKey(kKeyNumLock, false);
    }
    ScriptValue_SetReal(result, 0);
}

void F_KeyboardKeyPress(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    SyntheticKey(args[0].real, true);
    ScriptValue_SetReal(result, 0);
}

void F_KeyboardKeyRelease(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    SyntheticKey(args[0].real, false);
    ScriptValue_SetReal(result, 0);
}

// The waits watch the pending state, so the next key or button ends them before the step that
// would show it.
template <typename Arrived> void WaitFor(Arrived arrived) {
    VM_Services().ProcessMessages();
    while (!arrived()) {
        IO_Wait(kWaitPollMicroseconds);
        VM_Services().ProcessMessages();
    }
}

void F_KeyboardWait(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    IO_SetLastKey(0);
    WaitFor([] { return IO_PendingState().lastKey != 0; });
}

void F_MouseWait(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    IO_Mouse_ClearLastButton();
    WaitFor([] { return IO_PendingState().lastButton != 0; });
}

// Decided: the asynchronous key test reads the key as the window last reported it (the
// pending state), which is what the program can know of the keyboard right now.
void F_KeyboardCheckDirect(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int key = Real_RoundInt32(args[0].real);
    ScriptValue_SetReal(result, key >= 0 && key < kIOKeyCount && IO_PendingState().held[key] != 0 ? 1 : 0);
}

using ButtonTest = bool (*)(int button, int device);

// Button -1: any of 1 to 3; 0: none of them; 1 to 3: that one; anything else: 0.
template <ButtonTest Test>
void F_MouseCheckButton(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int button = Real_RoundInt32(args[0].real);
    bool set = false;
    if (button == -1 || button == 0) {
        const bool any = Test(1, 0) || Test(2, 0) || Test(3, 0);
        set = button == -1 ? any : !any;
    } else if (button >= 1 && button <= 3) {
        set = Test(button, 0);
    }
    ScriptValue_SetReal(result, set ? 1 : 0);
}

// Argument 2 is the second joystick; anything else the first.
int JoystickOf(const ScriptValue &argument) {
    return Real_RoundInt32(argument.real) == 2 ? 1 : 0;
}

void F_JoystickExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    JoystickPos pos{};
    ScriptValue_SetReal(result, Joystick_GetPos(JoystickOf(args[0]), pos) ? 1 : 0);
}

void F_JoystickName(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    HostJoystickCaps caps{};
    ScriptValue_SetString(result, HostJoystick_Caps(JoystickOf(args[0]), caps) ? caps.name : "");
}

template <typename Read> void AnswerCaps(ScriptValue &result, const ScriptValue &argument, Read read) {
    HostJoystickCaps caps{};
    ScriptValue_SetReal(result, HostJoystick_Caps(JoystickOf(argument), caps) ? read(caps) : 0);
}

void F_JoystickAxes(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    AnswerCaps(result, args[0], [](const HostJoystickCaps &caps) { return caps.axes; });
}

void F_JoystickButtons(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    AnswerCaps(result, args[0], [](const HostJoystickCaps &caps) { return caps.buttons; });
}

// Answers whether the device has a point of view itself, not whether it has any optional
// capability (a stick with a throttle but no hat has none).
void F_JoystickHasPov(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    AnswerCaps(result, args[0], [](const HostJoystickCaps &caps) { return caps.hasPov ? 1 : 0; });
}

void F_JoystickCheckButton(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int button = Real_RoundInt32(args[1].real);
    JoystickPos pos{};
    const bool down = button >= 1 && button <= 32 && Joystick_GetPos(JoystickOf(args[0]), pos) &&
                      (pos.buttons & (uint32_t(1) << (button - 1))) != 0;
    ScriptValue_SetReal(result, down ? 1 : 0);
}

template <uint32_t JoystickPos::*Axis>
void F_JoystickAxis(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    JoystickPos pos{};
    ScriptValue_SetReal(result, Joystick_GetPos(JoystickOf(args[0]), pos) ? pos.*Axis / 32767.0 - 1.0 : 0.0);
}

void F_JoystickPov(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    JoystickPos pos{};
    double angle = -1;
    if (Joystick_GetPos(JoystickOf(args[0]), pos) && pos.pov / 100.0 <= 360.0)
        angle = pos.pov / 100.0;
    ScriptValue_SetReal(result, angle);
}

void F_JoystickDirection(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, Joystick_Direction(JoystickOf(args[0])));
}

constexpr BuiltinRow kBuiltins[] = {
    {"keyboard_get_numlock", F_KeyboardGetNumlock, 0},
    {"keyboard_set_numlock", F_KeyboardSetNumlock, 1},
    {"keyboard_key_press", F_KeyboardKeyPress, 1},
    {"keyboard_key_release", F_KeyboardKeyRelease, 1},
    {"keyboard_check_direct", F_KeyboardCheckDirect, 1},
    {"keyboard_wait", F_KeyboardWait, 0},
    {"mouse_check_button", F_MouseCheckButton<IO_Mouse_Down>, 1},
    {"mouse_check_button_pressed", F_MouseCheckButton<IO_Mouse_Pressed>, 1},
    {"mouse_check_button_released", F_MouseCheckButton<IO_Mouse_Released>, 1},
    {"mouse_wait", F_MouseWait, 0},
    {"joystick_exists", F_JoystickExists, 1},
    {"joystick_name", F_JoystickName, 1},
    {"joystick_axes", F_JoystickAxes, 1},
    {"joystick_buttons", F_JoystickButtons, 1},
    {"joystick_has_pov", F_JoystickHasPov, 1},
    {"joystick_check_button", F_JoystickCheckButton, 2},
    {"joystick_xpos", F_JoystickAxis<&JoystickPos::x>, 1},
    {"joystick_ypos", F_JoystickAxis<&JoystickPos::y>, 1},
    {"joystick_zpos", F_JoystickAxis<&JoystickPos::z>, 1},
    {"joystick_rpos", F_JoystickAxis<&JoystickPos::r>, 1},
    {"joystick_upos", F_JoystickAxis<&JoystickPos::u>, 1},
    {"joystick_vpos", F_JoystickAxis<&JoystickPos::v>, 1},
    {"joystick_pov", F_JoystickPov, 1},
    {"joystick_direction", F_JoystickDirection, 1},
};
static_assert(std::size(kBuiltins) == 24);

} // namespace

// The interaction family registered these rows with their ids and counts; only the routines
// change here.
void Input_RegisterBuiltins() {
    for (const BuiltinRow &row : kBuiltins)
        Function_Replace(row.name, row.routine);
}
