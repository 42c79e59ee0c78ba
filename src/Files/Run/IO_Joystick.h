// The two classic joysticks: positions as the joystick driver gives them, the keypad direction,
// and the step's joystick events.
#pragma once

#include <cstdint>

// Joystick 0 (the first) and 1 (the second); false when it does not answer.
struct JoystickPos {
    uint32_t x, y, z, r, u, v; // 0..65535, centre 32768
    uint32_t buttons;          // bit b for button b + 1
    uint32_t pov;              // hundredths of a degree; 65535 centred
};
bool Joystick_GetPos(int joystick, JoystickPos &pos);

// The numeric-keypad code of the stick's direction: 97 down-left .. 105 up-right, 101 centre
// or no joystick.
int Joystick_Direction(int joystick);

// The step's joystick stage: for joystick 0 then 1, the direction events (16..19, 31..34) and
// the events of buttons 1 to 8 held (21..28, 36..43), as Mouse events.
void Joystick_StepEvents();
