// SDL input events as window messages with virtual-key codes.
#include "Host/Host_Input.h"

#include <SDL.h>

#include <array>

namespace {

// One row of kKeys: an SDL scancode and the virtual key it gives, which must fit in 0..255.
struct KeyPair {
    SDL_Scancode scancode;
    uint8_t key;
};

// Keys by position. Letters and digits come first so the layout can override the letters.
constexpr KeyPair kKeys[] = {
    {SDL_SCANCODE_A, 'A'},
    {SDL_SCANCODE_B, 'B'},
    {SDL_SCANCODE_C, 'C'},
    {SDL_SCANCODE_D, 'D'},
    {SDL_SCANCODE_E, 'E'},
    {SDL_SCANCODE_F, 'F'},
    {SDL_SCANCODE_G, 'G'},
    {SDL_SCANCODE_H, 'H'},
    {SDL_SCANCODE_I, 'I'},
    {SDL_SCANCODE_J, 'J'},
    {SDL_SCANCODE_K, 'K'},
    {SDL_SCANCODE_L, 'L'},
    {SDL_SCANCODE_M, 'M'},
    {SDL_SCANCODE_N, 'N'},
    {SDL_SCANCODE_O, 'O'},
    {SDL_SCANCODE_P, 'P'},
    {SDL_SCANCODE_Q, 'Q'},
    {SDL_SCANCODE_R, 'R'},
    {SDL_SCANCODE_S, 'S'},
    {SDL_SCANCODE_T, 'T'},
    {SDL_SCANCODE_U, 'U'},
    {SDL_SCANCODE_V, 'V'},
    {SDL_SCANCODE_W, 'W'},
    {SDL_SCANCODE_X, 'X'},
    {SDL_SCANCODE_Y, 'Y'},
    {SDL_SCANCODE_Z, 'Z'},
    {SDL_SCANCODE_1, '1'},
    {SDL_SCANCODE_2, '2'},
    {SDL_SCANCODE_3, '3'},
    {SDL_SCANCODE_4, '4'},
    {SDL_SCANCODE_5, '5'},
    {SDL_SCANCODE_6, '6'},
    {SDL_SCANCODE_7, '7'},
    {SDL_SCANCODE_8, '8'},
    {SDL_SCANCODE_9, '9'},
    {SDL_SCANCODE_0, '0'},
    {SDL_SCANCODE_BACKSPACE, 8},
    {SDL_SCANCODE_TAB, 9},
    {SDL_SCANCODE_CLEAR, 12},
    {SDL_SCANCODE_RETURN, 13},
    {SDL_SCANCODE_RETURN2, 13},
    {SDL_SCANCODE_KP_ENTER, 13},
    {SDL_SCANCODE_PAUSE, 19},
    {SDL_SCANCODE_CAPSLOCK, 20},
    {SDL_SCANCODE_ESCAPE, 27},
    {SDL_SCANCODE_SPACE, 32},
    {SDL_SCANCODE_PAGEUP, 33},
    {SDL_SCANCODE_PAGEDOWN, 34},
    {SDL_SCANCODE_END, 35},
    {SDL_SCANCODE_HOME, 36},
    {SDL_SCANCODE_LEFT, 37},
    {SDL_SCANCODE_UP, 38},
    {SDL_SCANCODE_RIGHT, 39},
    {SDL_SCANCODE_DOWN, 40},
    {SDL_SCANCODE_SELECT, 41},
    {SDL_SCANCODE_EXECUTE, 43},
    {SDL_SCANCODE_PRINTSCREEN, 44},
    {SDL_SCANCODE_INSERT, 45},
    {SDL_SCANCODE_DELETE, 46},
    {SDL_SCANCODE_HELP, 47},
    {SDL_SCANCODE_LGUI, 91},
    {SDL_SCANCODE_RGUI, 92},
    {SDL_SCANCODE_APPLICATION, 93},
    {SDL_SCANCODE_SLEEP, 95},
    {SDL_SCANCODE_KP_0, 96},
    {SDL_SCANCODE_KP_1, 97},
    {SDL_SCANCODE_KP_2, 98},
    {SDL_SCANCODE_KP_3, 99},
    {SDL_SCANCODE_KP_4, 100},
    {SDL_SCANCODE_KP_5, 101},
    {SDL_SCANCODE_KP_6, 102},
    {SDL_SCANCODE_KP_7, 103},
    {SDL_SCANCODE_KP_8, 104},
    {SDL_SCANCODE_KP_9, 105},
    {SDL_SCANCODE_KP_MULTIPLY, 106},
    {SDL_SCANCODE_KP_PLUS, 107},
    {SDL_SCANCODE_SEPARATOR, 108},
    {SDL_SCANCODE_KP_MINUS, 109},
    {SDL_SCANCODE_KP_PERIOD, 110},
    {SDL_SCANCODE_KP_DECIMAL, 110},
    {SDL_SCANCODE_KP_DIVIDE, 111},
    {SDL_SCANCODE_F1, 112},
    {SDL_SCANCODE_F2, 113},
    {SDL_SCANCODE_F3, 114},
    {SDL_SCANCODE_F4, 115},
    {SDL_SCANCODE_F5, 116},
    {SDL_SCANCODE_F6, 117},
    {SDL_SCANCODE_F7, 118},
    {SDL_SCANCODE_F8, 119},
    {SDL_SCANCODE_F9, 120},
    {SDL_SCANCODE_F10, 121},
    {SDL_SCANCODE_F11, 122},
    {SDL_SCANCODE_F12, 123},
    {SDL_SCANCODE_F13, 124},
    {SDL_SCANCODE_F14, 125},
    {SDL_SCANCODE_F15, 126},
    {SDL_SCANCODE_F16, 127},
    {SDL_SCANCODE_F17, 128},
    {SDL_SCANCODE_F18, 129},
    {SDL_SCANCODE_F19, 130},
    {SDL_SCANCODE_F20, 131},
    {SDL_SCANCODE_F21, 132},
    {SDL_SCANCODE_F22, 133},
    {SDL_SCANCODE_F23, 134},
    {SDL_SCANCODE_F24, 135},
    {SDL_SCANCODE_NUMLOCKCLEAR, 144},
    {SDL_SCANCODE_SCROLLLOCK, 145},
    {SDL_SCANCODE_LSHIFT, 160},
    {SDL_SCANCODE_RSHIFT, 161},
    {SDL_SCANCODE_LCTRL, 162},
    {SDL_SCANCODE_RCTRL, 163},
    {SDL_SCANCODE_LALT, 164},
    {SDL_SCANCODE_RALT, 165},
    {SDL_SCANCODE_AC_BACK, 166},
    {SDL_SCANCODE_AC_FORWARD, 167},
    {SDL_SCANCODE_AC_REFRESH, 168},
    {SDL_SCANCODE_AC_STOP, 169},
    {SDL_SCANCODE_AC_SEARCH, 170},
    {SDL_SCANCODE_AC_BOOKMARKS, 171},
    {SDL_SCANCODE_AC_HOME, 172},
    {SDL_SCANCODE_MUTE, 173},
    {SDL_SCANCODE_VOLUMEDOWN, 174},
    {SDL_SCANCODE_VOLUMEUP, 175},
    {SDL_SCANCODE_AUDIONEXT, 176},
    {SDL_SCANCODE_AUDIOPREV, 177},
    {SDL_SCANCODE_AUDIOSTOP, 178},
    {SDL_SCANCODE_AUDIOPLAY, 179},
    {SDL_SCANCODE_MAIL, 180},
    {SDL_SCANCODE_MEDIASELECT, 181},
    {SDL_SCANCODE_APP1, 182},
    {SDL_SCANCODE_APP2, 183},
    {SDL_SCANCODE_SEMICOLON, 186},
    {SDL_SCANCODE_EQUALS, 187},
    {SDL_SCANCODE_COMMA, 188},
    {SDL_SCANCODE_MINUS, 189},
    {SDL_SCANCODE_PERIOD, 190},
    {SDL_SCANCODE_SLASH, 191},
    {SDL_SCANCODE_GRAVE, 192},
    {SDL_SCANCODE_LEFTBRACKET, 219},
    {SDL_SCANCODE_BACKSLASH, 220},
    {SDL_SCANCODE_RIGHTBRACKET, 221},
    {SDL_SCANCODE_APOSTROPHE, 222},
    {SDL_SCANCODE_NONUSBACKSLASH, 226},
};

// Builds, at compile time, an array indexed by scancode. Scancodes absent from kKeys stay 0, which
// means no virtual key, and HostInput_Translate then drops the event. A scancode listed twice
// would take its later row.
constexpr std::array<uint8_t, SDL_NUM_SCANCODES> MakeKeyTable() {
    std::array<uint8_t, SDL_NUM_SCANCODES> table{};
    for (const KeyPair &pair : kKeys)
        table[pair.scancode] = pair.key;
    return table;
}
constexpr std::array<uint8_t, SDL_NUM_SCANCODES> kKeyTable = MakeKeyTable();

// With Num Lock off the keypad digits and point are the navigation keys.
int KeypadWithoutNumLock(int scancode) {
    // Non-keypad scancodes give 0, so the caller falls back to kKeyTable. The results reuse the
    // codes the table gives the navigation keys, e.g. KP_8 gives 38 like UP.
    switch (scancode) {
    case SDL_SCANCODE_KP_0:
        return 45;
    case SDL_SCANCODE_KP_1:
        return 35;
    case SDL_SCANCODE_KP_2:
        return 40;
    case SDL_SCANCODE_KP_3:
        return 34;
    case SDL_SCANCODE_KP_4:
        return 37;
    case SDL_SCANCODE_KP_5:
        return 12;
    case SDL_SCANCODE_KP_6:
        return 39;
    case SDL_SCANCODE_KP_7:
        return 36;
    case SDL_SCANCODE_KP_8:
        return 38;
    case SDL_SCANCODE_KP_9:
        return 33;
    case SDL_SCANCODE_KP_PERIOD:
    case SDL_SCANCODE_KP_DECIMAL:
        return 46;
    default:
        return 0;
    }
}

// The generic code sent before a side's modifier key, 0 for other keys.
int GenericModifier(int key) {
    // The inputs are the codes kKeyTable gives left and right Shift, Ctrl and Alt. Right Ctrl
    // gives 163, so HostInput_Translate sends 17 and then 163.
    switch (key) {
    case 160:
    case 161:
        return 16;
    case 162:
    case 163:
        return 17;
    case 164:
    case 165:
        return 18;
    default:
        return 0;
    }
}

// The character a key types through the message loop, besides text input.
int ControlCharacter(int key) {
    // Only 8, 9, 13 and 27, the codes kKeyTable gives Backspace, Tab, Return and Escape, pass
    // through; every other key gives 0 and no Char message.
    return key == 8 || key == 9 || key == 13 || key == 27 ? key : 0;
}

// Decodes one UTF-8 sequence at text, moving it on; malformed bytes give U+FFFD one at a time.
uint32_t NextCodePoint(const unsigned char *&text) {
    unsigned char lead = *text++;
    // Bytes below 0x80 are returned as they are, advancing text by one.
    if (lead < 0x80)
        return lead;
    // The lead byte fixes the continuation count: 0xC2..0xDF one, 0xE0..0xEF two, 0xF0..0xF4
    // three. Bytes 0x80..0xC1 give -1, and 0xF5 and above are refused on the next line.
    int extra = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
    if (extra < 0 || lead >= 0xF5)
        return 0xFFFD;
    // 0x3F >> extra keeps the lead's payload bits. For C3 A9 the lead gives 0xC3 & 0x1F = 3, then
    // (3 << 6) | 0x29 = 0xE9.
    uint32_t code = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        // A NUL terminator is not a continuation byte, so a sequence cut short by the string's end
        // stops here. Only the lead has been consumed, so the next call resumes at the offending
        // byte.
        if ((text[i] & 0xC0) != 0x80)
            return 0xFFFD;
        code = (code << 6) | (text[i] & 0x3F);
    }
    // kLeast[extra] is the smallest code point that needs that many continuation bytes. Overlong
    // forms such as E0 80 80, which decodes to 0, are refused, as are values above U+10FFFF and
    // surrogates.
    static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
        return 0xFFFD;
    text += extra;
    return code;
}

// Maps SDL's left, right and middle buttons to 1, 2 and 3. Any other button gives 0 and no
// message.
int ButtonOf(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 1;
    case SDL_BUTTON_RIGHT:
        return 2;
    case SDL_BUTTON_MIDDLE:
        return 3;
    default:
        return 0;
    }
}

HostInputMessage Message(HostInputKind kind, int32_t value = 0, bool repeat = false) {
    return HostInputMessage{kind, repeat, value, 0, 0};
}

} // namespace

// Letter keycodes are checked before the scancode, so the layout wins over the key's position:
// SDL_SCANCODE_A with keycode 'q' gives 'Q'. No other keycode is consulted.
int HostInput_VirtualKey(int scancode, int32_t keycode, uint16_t modifiers) {
    if (keycode >= 'a' && keycode <= 'z')
        return keycode - 'a' + 'A';
    // Negative or too large scancodes have no virtual key.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return 0;
    // With Num Lock off the keypad digits and point override their table entries, so KP_8 gives 38
    // instead of 104.
    if ((modifiers & KMOD_NUM) == 0) {
        if (int key = KeypadWithoutNumLock(scancode))
            return key;
    }
    return kKeyTable[static_cast<size_t>(scancode)];
}

// Fills out from index 0 and returns the count. A key event writes at most three messages, a text
// event stops at kHostInputMaxMessages, and other events write at most one.
int HostInput_Translate(const SDL_Event &event, HostInputMessage (&out)[kHostInputMaxMessages]) {
    int count = 0;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_Keysym &sym = event.key.keysym;
        int key = HostInput_VirtualKey(sym.scancode, sym.sym, sym.mod);
        // Keys without a virtual key produce no messages, on key-up as well as key-down.
        if (key == 0)
            break;
        bool down = event.type == SDL_KEYDOWN;
        HostInputKind kind = down ? HostInputKind::KeyDown : HostInputKind::KeyUp;
        bool repeat = down && event.key.repeat != 0;
        // The generic code goes first, with the same kind and repeat flag. Left Shift down gives
        // KeyDown 16, then KeyDown 160.
        if (int generic = GenericModifier(key))
            out[count++] = Message(kind, generic, repeat);
        out[count++] = Message(kind, key, repeat);
        // The Char follows the key-down, carries the key code as its character and is never marked
        // as a repeat.
        if (down && ControlCharacter(key) != 0)
            out[count++] = Message(HostInputKind::Char, key);
        break;
    }
    case SDL_TEXTINPUT: {
        const auto *text = reinterpret_cast<const unsigned char *>(event.text.text);
        // Stops at the NUL terminator or when out is full, dropping the remaining characters.
        while (*text != 0 && count < kHostInputMaxMessages) {
            uint32_t code = NextCodePoint(text);
            if (code >= 0x10000) { // a surrogate pair, as the platform's character messages give it
                // A pair is never split: with one slot left the loop ends rather than write a lone
                // high surrogate.
                if (count + 2 > kHostInputMaxMessages)
                    break;
                // U+1F600 leaves 0xF600 after the subtraction, giving 0xD800 + 0x3D = 0xD83D and
                // 0xDC00 + 0x200 = 0xDE00.
                code -= 0x10000;
                out[count++] = Message(HostInputKind::Char, static_cast<int32_t>(0xD800 + (code >> 10)));
                out[count++] = Message(HostInputKind::Char, static_cast<int32_t>(0xDC00 + (code & 0x3FF)));
            } else {
                out[count++] = Message(HostInputKind::Char, static_cast<int32_t>(code));
            }
        }
        break;
    }
    case SDL_MOUSEMOTION: {
        HostInputMessage move = Message(HostInputKind::MouseMove);
        // The casts keep the low 16 bits, so -1 becomes 65535.
        move.x = static_cast<uint16_t>(event.motion.x);
        move.y = static_cast<uint16_t>(event.motion.y);
        out[count++] = move;
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (int button = ButtonOf(event.button.button))
            out[count++] =
                Message(event.type == SDL_MOUSEBUTTONDOWN ? HostInputKind::MouseDown : HostInputKind::MouseUp,
                        button);
        break;
    case SDL_MOUSEWHEEL: {
        // Undoing a flipped direction makes a positive delta always mean WheelUp. Only the sign
        // counts: one message per event, and a y of 0 gives none.
        int32_t delta = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (delta > 0)
            out[count++] = Message(HostInputKind::WheelUp);
        else if (delta < 0)
            out[count++] = Message(HostInputKind::WheelDown);
        break;
    }
    default:
        break;
    }
    return count;
}

bool HostInput_NumLock() {
    return (SDL_GetModState() & KMOD_NUM) != 0;
}

void HostInput_SetNumLock(bool on) {
    // Only the Num Lock bit changes; the other modifiers are written back as read.
    SDL_Keymod mod = SDL_GetModState();
    SDL_SetModState(static_cast<SDL_Keymod>(on ? (mod | KMOD_NUM) : (mod & ~KMOD_NUM)));
}
