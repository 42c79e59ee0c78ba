// The text window: a field per line, drawn as boxes with one mark per character until fonts
// can draw the text itself.
#include "Host/Host_DialogWindow.h"

#include "Files/Base/Dialog.h"

#include <SDL.h>

#include <memory>
#include <string>

namespace {

constexpr int kWidth = 480;
constexpr int kFieldHeight = 28;
constexpr int kMargin = 16;
constexpr int kMarkWidth = 6;

struct WindowDeleter {
    void operator()(SDL_Window *w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer *r) const { SDL_DestroyRenderer(r); }
};

// Removes the last UTF-8 character.
void EraseLast(std::string &text) {
    if (text.empty())
        return;
    size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    Dialog_Wipe(text.data() + end, text.size() - end);
    text.resize(end);
}

size_t CharacterCount(const std::string &text) {
    size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

void Draw(SDL_Renderer *renderer, const HostTextField *fields, int count, int focus) {
    SDL_SetRenderDrawColor(renderer, 240, 240, 240, 255);
    SDL_RenderClear(renderer);
    for (int i = 0; i < count; ++i) {
        SDL_Rect box{kMargin, kMargin + i * (kFieldHeight + kMargin), kWidth - 2 * kMargin, kFieldHeight};
        SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
        SDL_RenderFillRect(renderer, &box);
        Uint8 edge = i == focus ? 0 : 160;
        SDL_SetRenderDrawColor(renderer, edge, edge, i == focus ? 200 : edge, 255);
        SDL_RenderDrawRect(renderer, &box);
        SDL_SetRenderDrawColor(renderer, 40, 40, 40, 255);
        size_t marks = CharacterCount(*fields[i].text);
        int room = (box.w - 8) / (kMarkWidth + 2);
        for (size_t m = 0; m < marks && static_cast<int>(m) < room; ++m) {
            int height = fields[i].secret ? kMarkWidth : kFieldHeight - 12;
            SDL_Rect mark{box.x + 4 + static_cast<int>(m) * (kMarkWidth + 2),
                          box.y + (kFieldHeight - height) / 2, kMarkWidth, height};
            SDL_RenderFillRect(renderer, &mark);
        }
    }
    SDL_RenderPresent(renderer);
}

} // namespace

bool Host_RunTextWindow(const char *title, const char *prompt, HostTextField *fields, int count) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return true;
    std::string caption = title != nullptr ? title : "";
    if (prompt != nullptr && *prompt != '\0')
        caption += caption.empty() ? prompt : std::string(" - ") + prompt;
    int height = kMargin + count * (kFieldHeight + kMargin);
    std::unique_ptr<SDL_Window, WindowDeleter> window(SDL_CreateWindow(
        caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, height, SDL_WINDOW_SHOWN));
    if (!window)
        return true;
    // A few boxes need no GL context of their own beside the game's.
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(
        SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer)
        renderer.reset(SDL_CreateRenderer(window.get(), -1, 0));
    if (!renderer)
        return true;
    Uint32 windowId = SDL_GetWindowID(window.get());
    // Events of no window (synthetic ones) count as this window's.
    auto ForThis = [windowId](Uint32 id) { return id == windowId || id == 0; };
    SDL_StartTextInput();
    // Headless runs have nobody to show the window to (and presenting to the offscreen driver's
    // surface leaks inside the driver), so it is only drawn on a real display.
    const char *driver = SDL_GetCurrentVideoDriver();
    bool visible = driver == nullptr || std::string(driver) != "offscreen";
    int focus = 0;
    int answer = -1;   // 1 OK, 0 Cancel
    bool quit = false; // the game's to act on, after the dialog
    while (answer < 0) {
        if (visible)
            Draw(renderer.get(), fields, count, focus);
        SDL_Event event;
        if (SDL_WaitEvent(&event) == 0)
            break;
        std::string &text = *fields[focus].text;
        switch (event.type) {
        case SDL_QUIT:
            answer = 0;
            quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (ForThis(event.window.windowID) && event.window.event == SDL_WINDOWEVENT_CLOSE)
                answer = 0;
            break;
        case SDL_TEXTINPUT:
            if (ForThis(event.text.windowID)) {
                size_t room = kDialogTextSize - text.size();
                size_t length = Dialog_FitText(event.text.text, room);
                text.append(event.text.text, length);
                Dialog_Wipe(event.text.text, sizeof event.text.text);
            }
            break;
        case SDL_KEYDOWN:
            if (!ForThis(event.key.windowID))
                break;
            if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)
                answer = 1;
            else if (event.key.keysym.sym == SDLK_ESCAPE)
                answer = 0;
            else if (event.key.keysym.sym == SDLK_BACKSPACE)
                EraseLast(text);
            else if (event.key.keysym.sym == SDLK_TAB)
                focus = (focus + 1) % count;
            break;
        default:
            break;
        }
    }
    SDL_StopTextInput();
    // Destroying a window drops the events queued for it; the quit goes in after that.
    renderer.reset();
    window.reset();
    if (quit) {
        SDL_Event event{};
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
    }
    return answer == 1;
}
