// SDL events through the translation into the step's input state.
#include "Files/Run/IO_Main.h"
#include "Files/Run/IO_Window.h"
#include "Host/Host_Input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Each test starts with plain input set up and one step taken, then feeds SDL events in as the
// window would.
class IOWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        IO_Init(nullptr, nullptr);
        IO_Step();
    }
    void TearDown() override { IO_End(); }

    // Translates one event into at most kHostInputMaxMessages messages and hands each one to
    // IO_Window_Message, in order.
    static void Send(const SDL_Event &event) {
        HostInputMessage out[kHostInputMaxMessages];
        int count = HostInput_Translate(event, out);
        for (int i = 0; i < count; ++i)
            IO_Window_Message(out[i]);
    }
    static void Key(uint32_t type, SDL_Scancode scancode, SDL_Keycode keycode, bool repeat = false) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = keycode;
        event.key.repeat = repeat ? 1 : 0;
        Send(event);
    }
    static void Text(const char *utf8) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        // SDL_strlcpy cuts the text to the size of the event's field.
        SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
        Send(event);
    }
};

TEST_F(IOWindowTest, IO_Window_Message_ModifierKeysBothCodes) {
    Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);
    IO_Step();
    // The left key sets both the shared code 16 and its own 160, but not 161, and the last key is
    // the side code.
    EXPECT_TRUE(IO_Key_Pressed(16));
    EXPECT_TRUE(IO_Key_Pressed(160));
    EXPECT_FALSE(IO_Key_Pressed(161));
    EXPECT_EQ(IO_GetLastKey(), 160);

    // Auto-repeats while held set nothing new.
    Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true);
    IO_Step();
    // 16 is not pressed again.
    EXPECT_FALSE(IO_Key_Pressed(16));
    EXPECT_TRUE(IO_Key_Down(160));

    Key(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT);
    Key(SDL_KEYUP, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT);
    IO_Step();
    // Down and up within one step on the right side: 16 is released along with 161, while 160 is
    // still down.
    EXPECT_TRUE(IO_Key_Released(16));
    EXPECT_TRUE(IO_Key_Released(161));
    EXPECT_TRUE(IO_Key_Down(160));
}

TEST_F(IOWindowTest, IO_Window_Message_TypedText) {
    // Text events add in order, and the backspace key removes the '!'.
    Text("h\xC3\xA9");
    Text("y!");
    Key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN); // control characters add nothing
    IO_Step();
    EXPECT_EQ(std::string(IO_GetString()), "h\xC3\xA9y");
    // Return adds no text but still becomes the last character, 13.
    EXPECT_EQ(IO_GetLastChar(), 13);
    EXPECT_TRUE(IO_Key_Pressed(8));
}

TEST_F(IOWindowTest, IO_Window_Message_Mouse) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = 120;
    event.motion.y = 45;
    Send(event);
    event = SDL_Event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    // The right button is button 2, and a wheel y of -1 counts as wheel down.
    event.button.button = SDL_BUTTON_RIGHT;
    Send(event);
    event = SDL_Event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = -1;
    Send(event);
    IO_Step();
    EXPECT_EQ(IO_Current().mouseX, 120);
    EXPECT_EQ(IO_Current().mouseY, 45);
    EXPECT_TRUE(IO_Mouse_Pressed(2, 0));
    EXPECT_EQ(IO_Mouse_Button(0), 2);
    EXPECT_TRUE(IO_Wheel_Down(0));
    EXPECT_FALSE(IO_Wheel_Up(0));
}

// Focus reaches the program by the window's own path (HostEvents_SetWindowHandler), never as
// input.
TEST_F(IOWindowTest, HostInput_Translate_FocusIsNoInput) {
    for (SDL_WindowEventID id : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = static_cast<Uint8>(id);
        HostInputMessage messages[kHostInputMaxMessages];
        // Neither focus event yields any message.
        EXPECT_EQ(HostInput_Translate(event, messages), 0);
    }
}

} // namespace
