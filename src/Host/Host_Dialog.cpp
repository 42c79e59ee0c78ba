// SDL message boxes for messages and the error dialog.
#include "Host/Host_Dialog.h"

#include <SDL.h>

#include <cstdio>

namespace {

constexpr int kAbort = 1;
constexpr int kIgnore = 0;

// Lets the window settle (a key still held, a pending repaint) before the box takes focus.
void SettleWindow() {
    for (int i = 0; i < 2; ++i) {
        SDL_Delay(100);
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
            SDL_PumpEvents();
    }
}

} // namespace

void CHostDialogBackend::ShowMessage(const char *text) {
    const char *caption = m_parent != nullptr ? SDL_GetWindowTitle(m_parent) : "";
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, m_parent) != 0)
        std::fprintf(stderr, "%s\n", text);
}

int CHostDialogBackend::ShowError(const char *text, bool ignoreAllowed) {
    SettleWindow();
    SDL_MessageBoxButtonData buttons[2] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kAbort, "Abort"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIgnore, "Ignore"},
    };
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_ERROR;
    box.window = m_parent;
    box.title = "Code Error...";
    box.message = text;
    box.numbuttons = ignoreAllowed ? 2 : 1;
    box.buttons = buttons;
    int chosen = kAbort;
    // Decided here: a box that cannot be shown counts as Ignore where that is allowed; the
    // error is in the error log either way.
    if (SDL_ShowMessageBox(&box, &chosen) != 0)
        return ignoreAllowed ? kIgnore : kAbort;
    return chosen == kAbort ? kAbort : kIgnore;
}
