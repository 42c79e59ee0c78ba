// The system clipboard's text over SDL.
#include "Host/Host_Clipboard.h"

#include <SDL.h>

namespace {

bool g_videoHeld = false;
// SDL cannot tell an empty text from none, while the clipboard we stand in for can: remember
// that our own last text was empty, for as long as the clipboard still reads empty.
bool g_emptyTextSet = false;

bool Video() {
    if (!g_videoHeld)
        g_videoHeld = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    return g_videoHeld;
}

std::string ReadText() {
    char *text = SDL_GetClipboardText(); // "" rather than null when there is none
    std::string copy = text != nullptr ? text : "";
    SDL_free(text);
    return copy;
}

} // namespace

bool HostClipboard_HasText() {
    if (!Video())
        return false;
    if (SDL_HasClipboardText())
        return true;
    return g_emptyTextSet && ReadText().empty();
}

std::string HostClipboard_GetText() {
    return Video() ? ReadText() : std::string();
}

void HostClipboard_SetText(const char *text) {
    if (!Video())
        return;
    text = text != nullptr ? text : "";
    if (SDL_SetClipboardText(text) == 0)
        g_emptyTextSet = text[0] == '\0';
}

void HostClipboard_Shutdown() {
    if (g_videoHeld)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_videoHeld = false;
    g_emptyTextSet = false;
}
