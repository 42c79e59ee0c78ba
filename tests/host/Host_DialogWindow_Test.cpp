// The text window of the dialog back end, fed with synthetic SDL events under the offscreen
// video driver.
#include "Host/Host_Dialog.h"
#include "Host/Host_Window.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

void Type(const char *text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The copy stops one byte short of the event's buffer, so the zeroed event keeps the text
    // terminated.
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    SDL_PushEvent(&event);
}

void Press(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

class HostDialogWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        window = CHostWindow::Create("main", 64, 64, WindowFlags::Hidden, error);
        if (!window)
            GTEST_SKIP() << error;
        // Events left over from creating the window are dropped, so the dialog reads only what the
        // test pushes.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    std::unique_ptr<CHostWindow> window;
    CHostDialogBackend dialogs;
};

TEST_F(HostDialogWindow, LoginTakesTypingBackspaceAndTabThenReturn) {
    // All events are queued before InputLogin runs, which then consumes them in order: "ab" and é
    // are typed into the user field, backspace removes é, Tab moves to the password, "pw" is
    // typed, and Return accepts; the typing is appended to "u" and "x".
    Type("ab");
    Type("\xC3\xA9");
    Press(SDLK_BACKSPACE); // the whole two-byte character
    Press(SDLK_TAB);
    Type("pw");
    Press(SDLK_RETURN);
    std::string user = "u";
    CSecretText password;
    password.Assign("x");
    ASSERT_TRUE(dialogs.InputLogin("Login", user, password));
    EXPECT_EQ(user, "uab");
    EXPECT_STREQ(password.Chars(), "xpw");
}

TEST_F(HostDialogWindow, EscapeCancelsAndQuitIsPassedOn) {
    Type("typed");
    Press(SDLK_ESCAPE);
    std::string text = "proposed";
    // Escape ends the dialog with false even though text was typed first.
    EXPECT_FALSE(dialogs.InputText("Caption", "Prompt", text));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // A quit also ends the dialog with false, but the event is left in the queue.
    EXPECT_FALSE(dialogs.InputText("Caption", "Prompt", text));
    EXPECT_TRUE(SDL_HasEvent(SDL_QUIT)); // the game's to act on
    SDL_FlushEvent(SDL_QUIT);
}

} // namespace
