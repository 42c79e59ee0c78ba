// Joysticks over the host's devices.
#include "Files/Run/IO_Joystick.h"

#include "Files/Run/Event_Dispatch.h"
#include "Host/Host_Gamepad.h"

namespace {

constexpr uint32_t kLow = 20000;
constexpr uint32_t kHigh = 44000;

} // namespace

bool Joystick_GetPos(int joystick, JoystickPos &pos) {
    HostJoystickPos host{};
    if (!HostJoystick_Pos(joystick, host))
        return false;
    pos = {host.axis[0], host.axis[1], host.axis[2], host.axis[3],
           host.axis[4], host.axis[5], host.buttons, host.pov};
    return true;
}

int Joystick_Direction(int joystick) {
    JoystickPos pos{};
    if (!Joystick_GetPos(joystick, pos))
        return 101;
    const int row = pos.y < kLow ? 6 : (pos.y > kHigh ? 0 : 3);
    const int column = pos.x < kLow ? 97 : (pos.x > kHigh ? 99 : 98);
    return column + row;
}

void Joystick_StepEvents() {
    for (int joystick = 0; joystick < 2; ++joystick) {
        JoystickPos pos{};
        if (!Joystick_GetPos(joystick, pos))
            continue;
        const int base = joystick == 0 ? 16 : 31;
        if (pos.x < kLow)
            Event_DispatchMouse(base);
        if (pos.x > kHigh)
            Event_DispatchMouse(base + 1);
        if (pos.y < kLow)
            Event_DispatchMouse(base + 2);
        if (pos.y > kHigh)
            Event_DispatchMouse(base + 3);
        for (int button = 1; button <= 8; ++button)
            if (pos.buttons & (uint32_t(1) << (button - 1)))
                Event_DispatchMouse(base + 4 + button);
    }
}
