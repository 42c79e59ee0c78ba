// The window's input messages into the pending input state.
#include "Files/Run/IO_Window.h"

#include "Files/Run/IO_Main.h"
#include "Host/Host_Input.h"

// Dispatches on the message kind alone, and each case reads only the fields it needs: value and
// repeat for keys, x and y for movement, value for buttons. A kind with no case here passes
// through the switch with no effect.
void IO_Window_Message(const HostInputMessage &message) {
    switch (message.kind) {
    case HostInputKind::KeyDown:
        IO_Win32_KeyDown(message.value, message.repeat);
        break;
    case HostInputKind::KeyUp:
        IO_Win32_KeyUp(message.value);
        break;
    case HostInputKind::Char:
        // A character message carries its code in value, and the handler takes it as an unsigned
        // 32-bit code.
        IO_Win32_Char(static_cast<uint32_t>(message.value));
        break;
    case HostInputKind::MouseMove:
        IO_Win32_MouseMove(message.x, message.y);
        break;
    case HostInputKind::MouseDown:
        IO_Win32_MouseDown(message.value);
        break;
    case HostInputKind::MouseUp:
        IO_Win32_MouseUp(message.value);
        break;
    case HostInputKind::WheelUp:
        IO_Win32_WheelUp();
        break;
    case HostInputKind::WheelDown:
        IO_Win32_WheelDown();
        break;
    }
}
