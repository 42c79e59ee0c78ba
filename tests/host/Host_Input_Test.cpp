// SDL key, text, mouse and wheel events as window messages with virtual keys.
#include "Host/Host_Input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct KeyCase {
    int scancode; // plain int: the out-of-range cases are not scancodes
    SDL_Keycode keycode;
    uint16_t mod;
    int key;
};

// Every entry is checked on its own: a slip in one line of the table shows here by name.
constexpr KeyCase kKeyCases[] = {
    // Letters: the layout's letter when there is one (a French A on the Q key), else the position.
    {SDL_SCANCODE_A, SDLK_a, 0, 'A'},
    {SDL_SCANCODE_M, SDLK_m, 0, 'M'},
    {SDL_SCANCODE_Z, SDLK_z, 0, 'Z'},
    {SDL_SCANCODE_Q, SDLK_a, 0, 'A'},
    {SDL_SCANCODE_Q, 0x0439 /* Cyrillic */, 0, 'Q'},
    // Digits by position, whatever the layout types on them.
    {SDL_SCANCODE_0, SDLK_0, 0, '0'},
    {SDL_SCANCODE_1, SDLK_1, 0, '1'},
    {SDL_SCANCODE_5, SDLK_5, 0, '5'},
    {SDL_SCANCODE_9, SDLK_9, 0, '9'},
    {SDL_SCANCODE_1, SDLK_AMPERSAND, 0, '1'},
    // Function keys.
    {SDL_SCANCODE_F1, SDLK_F1, 0, 112},
    {SDL_SCANCODE_F10, SDLK_F10, 0, 121},
    {SDL_SCANCODE_F12, SDLK_F12, 0, 123},
    {SDL_SCANCODE_F13, SDLK_F13, 0, 124},
    {SDL_SCANCODE_F24, SDLK_F24, 0, 135},
    // Arrows and the navigation block.
    {SDL_SCANCODE_LEFT, SDLK_LEFT, 0, 37},
    {SDL_SCANCODE_UP, SDLK_UP, 0, 38},
    {SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, 39},
    {SDL_SCANCODE_DOWN, SDLK_DOWN, 0, 40},
    {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, 33},
    {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, 34},
    {SDL_SCANCODE_END, SDLK_END, 0, 35},
    {SDL_SCANCODE_HOME, SDLK_HOME, 0, 36},
    {SDL_SCANCODE_INSERT, SDLK_INSERT, 0, 45},
    {SDL_SCANCODE_DELETE, SDLK_DELETE, 0, 46},
    // Keypad with Num Lock on: the numeric codes; off: the navigation keys. Operators either way.
    {SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NUM, 96},
    {SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NUM, 97},
    {SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NUM, 101},
    {SDL_SCANCODE_KP_9, SDLK_KP_9, KMOD_NUM, 105},
    {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, 110},
    {SDL_SCANCODE_KP_0, SDLK_KP_0, 0, 45},
    {SDL_SCANCODE_KP_1, SDLK_KP_1, 0, 35},
    {SDL_SCANCODE_KP_2, SDLK_KP_2, 0, 40},
    {SDL_SCANCODE_KP_3, SDLK_KP_3, 0, 34},
    {SDL_SCANCODE_KP_4, SDLK_KP_4, 0, 37},
    {SDL_SCANCODE_KP_5, SDLK_KP_5, 0, 12},
    {SDL_SCANCODE_KP_6, SDLK_KP_6, 0, 39},
    {SDL_SCANCODE_KP_7, SDLK_KP_7, 0, 36},
    {SDL_SCANCODE_KP_8, SDLK_KP_8, 0, 38},
    {SDL_SCANCODE_KP_9, SDLK_KP_9, 0, 33},
    {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, 46},
    {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, 0, 106},
    {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 0, 107},
    {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, 0, 109},
    {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, 0, 111},
    {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, 13},
    {SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, 0, 144},
    // Modifiers, left and right.
    {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0, 160},
    {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 0, 161},
    {SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0, 162},
    {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0, 163},
    {SDL_SCANCODE_LALT, SDLK_LALT, 0, 164},
    {SDL_SCANCODE_RALT, SDLK_RALT, 0, 165},
    {SDL_SCANCODE_LGUI, SDLK_LGUI, 0, 91},
    {SDL_SCANCODE_RGUI, SDLK_RGUI, 0, 92},
    // The rest of the main block, and punctuation by its US position.
    {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, 8},
    {SDL_SCANCODE_TAB, SDLK_TAB, 0, 9},
    {SDL_SCANCODE_RETURN, SDLK_RETURN, 0, 13},
    {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, 27},
    {SDL_SCANCODE_SPACE, SDLK_SPACE, 0, 32},
    {SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, 0, 20},
    {SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0, 19},
    {SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, 0, 44},
    {SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, 0, 145},
    {SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, 0, 93},
    {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, 0, 186},
    {SDL_SCANCODE_EQUALS, SDLK_EQUALS, 0, 187},
    {SDL_SCANCODE_COMMA, SDLK_COMMA, 0, 188},
    {SDL_SCANCODE_MINUS, SDLK_MINUS, 0, 189},
    {SDL_SCANCODE_PERIOD, SDLK_PERIOD, 0, 190},
    {SDL_SCANCODE_SLASH, SDLK_SLASH, 0, 191},
    {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 0, 192},
    {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, 0, 219},
    {SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, 0, 220},
    {SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, 0, 221},
    {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, 0, 222},
    {SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, 0, 226},
    // Keys without a code, and values outside the scancode range.
    {SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, 0, 0},
    {SDL_SCANCODE_KP_LEFTPAREN, SDLK_KP_LEFTPAREN, 0, 0},
    {-1, 0, 0, 0},
    {SDL_NUM_SCANCODES, 0, 0, 0},
};

TEST(HostInput, HostInput_VirtualKey_EachTableEntry) {
    for (const KeyCase &c : kKeyCases)
        EXPECT_EQ(HostInput_VirtualKey(c.scancode, c.keycode, c.mod), c.key)
            << "scancode " << c.scancode << " keycode " << c.keycode << " mod " << c.mod;
}

struct Sent {
    HostInputKind kind;
    int32_t value;
    bool repeat;
    bool operator==(const Sent &) const = default;
};

std::vector<Sent> Translate(const SDL_Event &event) {
    HostInputMessage out[kHostInputMaxMessages];
    int count = HostInput_Translate(event, out);
    std::vector<Sent> sent;
    for (int i = 0; i < count; ++i)
        sent.push_back({out[i].kind, out[i].value, out[i].repeat});
    return sent;
}

SDL_Event KeyEvent(uint32_t type, SDL_Scancode scancode, SDL_Keycode keycode, bool repeat = false) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = keycode;
    event.key.keysym.mod = KMOD_NUM;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}

SDL_Event TextEvent(const char *utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
    return event;
}

constexpr auto kDown = HostInputKind::KeyDown;
constexpr auto kUp = HostInputKind::KeyUp;
constexpr auto kChar = HostInputKind::Char;

TEST(HostInput, HostInput_Translate_Keys) {
    // Modifiers: the generic code first, then the side; a repeat marks both.
    EXPECT_EQ(Translate(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT)),
              (std::vector<Sent>{{kDown, 16, false}, {kDown, 160, false}}));
    EXPECT_EQ(Translate(KeyEvent(SDL_KEYUP, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT)),
              (std::vector<Sent>{{kUp, 16, false}, {kUp, 161, false}}));
    EXPECT_EQ(Translate(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, SDLK_RCTRL, true)),
              (std::vector<Sent>{{kDown, 17, true}, {kDown, 163, true}}));
    EXPECT_EQ(Translate(KeyEvent(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT)),
              (std::vector<Sent>{{kUp, 18, false}, {kUp, 164, false}}));
    // A plain key; the control keys also type their character, on repeats too, never on release.
    EXPECT_EQ(Translate(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a)),
              (std::vector<Sent>{{kDown, 'A', false}}));
    EXPECT_EQ(Translate(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, true)),
              (std::vector<Sent>{{kDown, 8, true}, {kChar, 8, false}}));
    EXPECT_EQ(Translate(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN)),
              (std::vector<Sent>{{kDown, 13, false}, {kChar, 13, false}}));
    EXPECT_EQ(Translate(KeyEvent(SDL_KEYUP, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)),
              (std::vector<Sent>{{kUp, 27, false}}));
    // A key without a code sends nothing.
    EXPECT_TRUE(Translate(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_LEFTPAREN, SDLK_KP_LEFTPAREN)).empty());
}

TEST(HostInput, HostInput_Translate_Text) {
    // UTF-16 units, one message each: a supplementary character is a surrogate pair.
    EXPECT_EQ(Translate(TextEvent("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")),
              (std::vector<Sent>{{kChar, 'a', false},
                                 {kChar, 0xE9, false},
                                 {kChar, 0x20AC, false},
                                 {kChar, 0xD83D, false},
                                 {kChar, 0xDE00, false}}));
    // Malformed bytes: one replacement each, and the text goes on after them.
    EXPECT_EQ(Translate(TextEvent("\xC3x\xFF\xE2\x82")), (std::vector<Sent>{{kChar, 0xFFFD, false},
                                                                            {kChar, 'x', false},
                                                                            {kChar, 0xFFFD, false},
                                                                            {kChar, 0xFFFD, false},
                                                                            {kChar, 0xFFFD, false}}));
    // A full event of 31 one-byte characters fits.
    std::string full(31, 'k');
    EXPECT_EQ(Translate(TextEvent(full.c_str())).size(), 31u);
}

TEST(HostInput, HostInput_Translate_Mouse) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = 70000; // the low 16 bits, as the window message carries them
    event.motion.y = -1;
    HostInputMessage out[kHostInputMaxMessages];
    ASSERT_EQ(HostInput_Translate(event, out), 1);
    EXPECT_EQ(out[0].kind, HostInputKind::MouseMove);
    EXPECT_EQ(out[0].x, 70000 - 65536);
    EXPECT_EQ(out[0].y, 65535);

    // Left, right, middle are 1, 2, 3; the side buttons have no message.
    const std::pair<uint8_t, int> buttons[] = {
        {SDL_BUTTON_LEFT, 1}, {SDL_BUTTON_RIGHT, 2}, {SDL_BUTTON_MIDDLE, 3}, {SDL_BUTTON_X1, 0}};
    for (auto [sdlButton, button] : buttons) {
        for (uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            event = SDL_Event{};
            event.type = type;
            event.button.button = sdlButton;
            std::vector<Sent> expected;
            if (button != 0)
                expected.push_back(
                    {type == SDL_MOUSEBUTTONDOWN ? HostInputKind::MouseDown : HostInputKind::MouseUp, button,
                     false});
            EXPECT_EQ(Translate(event), expected) << int(sdlButton);
        }
    }

    // The wheel: the sign of the vertical delta, turned back when the system flips it.
    struct WheelCase {
        int32_t y;
        uint32_t direction;
        std::vector<Sent> sent;
    };
    const WheelCase wheels[] = {
        {1, SDL_MOUSEWHEEL_NORMAL, {{HostInputKind::WheelUp, 0, false}}},
        {-3, SDL_MOUSEWHEEL_NORMAL, {{HostInputKind::WheelDown, 0, false}}},
        {2, SDL_MOUSEWHEEL_FLIPPED, {{HostInputKind::WheelDown, 0, false}}},
        {0, SDL_MOUSEWHEEL_NORMAL, {}},
    };
    for (const WheelCase &w : wheels) {
        event = SDL_Event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = w.y;
        event.wheel.direction = w.direction;
        EXPECT_EQ(Translate(event), w.sent) << w.y;
    }
}

} // namespace
