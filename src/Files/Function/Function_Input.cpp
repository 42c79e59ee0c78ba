// Num Lock, synthetic keys and the waits over the host keyboard and the input state.
#include "Files/Function/Function_Input.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_ExecServices.h"
#include "Files/Run/IO_Main.h"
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

constexpr BuiltinRow kBuiltins[] = {
    {"keyboard_get_numlock", F_KeyboardGetNumlock, 0},
    {"keyboard_set_numlock", F_KeyboardSetNumlock, 1},
    {"keyboard_key_press", F_KeyboardKeyPress, 1},
    {"keyboard_key_release", F_KeyboardKeyRelease, 1},
    {"keyboard_wait", F_KeyboardWait, 0},
    {"mouse_wait", F_MouseWait, 0},
};
static_assert(std::size(kBuiltins) == 6);

} // namespace

void Input_RegisterBuiltins() {
    for (const BuiltinRow &row : kBuiltins)
        Function_Replace(row.name, row.routine);
}
