// Keyboard, text, mouse and wheel events of the window, turned into the virtual-key codes
// and window messages the input state and the window expect.
#pragma once

#include <cstdint>

union SDL_Event;

enum class HostInputKind : uint8_t {
    KeyDown,
    KeyUp,
    Char,
    MouseMove,
    MouseDown,
    MouseUp,
    WheelUp,
    WheelDown
};

struct HostInputMessage {
    HostInputKind kind;
    bool repeat;   // KeyDown: an auto-repeat
    int32_t value; // the virtual key, the UTF-16 unit, or the button 1 (left), 2 (right), 3 (middle)
    uint16_t x, y; // MouseMove: client pixels, low 16 bits as the window message has them
};

// The most messages one event gives: a text event of 31 bytes is up to 31 characters. A modifier
// key gives the generic code and then the side's; Backspace, Tab, Return and Escape also type
// their control character, as the platform's message loop does.
constexpr int kHostInputMaxMessages = 32;

// The virtual key of an SDL key (scancode, keycode, modifier state); 0 for keys without one.
// Letters follow the layout (the keycode) where it gives a Latin letter, every other key its
// position; the keypad gives the navigation keys while Num Lock is off.
int HostInput_VirtualKey(int scancode, int32_t keycode, uint16_t modifiers);

// The messages of one event into out; gives how many (0 for events that are not input).
int HostInput_Translate(const SDL_Event &event, HostInputMessage (&out)[kHostInputMaxMessages]);

// Num Lock of the keyboard as this program sees it. Setting it changes only this program's view.
bool HostInput_NumLock();
void HostInput_SetNumLock(bool on);
