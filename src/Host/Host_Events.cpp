// Draining SDL's event queue.
#include "Host/Host_Events.h"

#include <SDL.h>

namespace {

// Null until HostEvents_SetWindowHandler is called; WindowEvent then returns at once, so focus
// changes and Alt+Enter reach no window handler.
void (*g_onWindow)(HostWindowEvent event) = nullptr;
// Receives each polled SDL_Event as a const void pointer, so callers of the header need not
// include SDL; a true answer ends that event's handling.
bool (*g_filter)(const void *event) = nullptr;

// Reports the window's own state changes to the handler, before the same event goes on to input
// translation, so Alt+Enter is seen both here and as input.
void WindowEvent(const SDL_Event &event) {
    if (g_onWindow == nullptr)
        return;
    if (event.type == SDL_WINDOWEVENT) {
        // Only gaining and losing keyboard focus are reported; other window events, such as
        // resizing, pass through here without a call.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            g_onWindow(HostWindowEvent::FocusGained);
        else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            g_onWindow(HostWindowEvent::FocusLost);
    } else if (event.type == SDL_KEYDOWN && event.key.repeat == 0 && (event.key.keysym.mod & KMOD_ALT) != 0 &&
               (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)) {
        // The repeat check means holding Alt+Enter reports it once, not again for each
        // auto-repeat; either Alt key sets KMOD_ALT, and the keypad Enter counts like Return.
        g_onWindow(HostWindowEvent::AltEnter);
    }
}

} // namespace

// Replaces any earlier filter, so only one filter is active at a time.
void HostEvents_SetFilter(bool (*filter)(const void *sdlEvent)) {
    g_filter = filter;
}

void HostEvents_SetWindowHandler(void (*onWindow)(HostWindowEvent event)) {
    g_onWindow = onWindow;
}

// Reads the queue until it is empty, without blocking, so a frame's call handles everything that
// arrived since the last one.
bool HostEvents_Pump(void (*onInput)(const HostInputMessage &message)) {
    // Without the video subsystem SDL has no event source to poll, so true means the program is
    // not asked to quit.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return true; // no window yet, so nothing can have been sent
    bool quit = false;
    SDL_Event event;
    // Refilled for each event; the messages are handed on before the next event overwrites them.
    HostInputMessage messages[kHostInputMaxMessages];
    while (SDL_PollEvent(&event) != 0) {
        // A filtered event skips the quit check below, so a filter that takes a close event also
        // keeps it from ending the program.
        if (g_filter != nullptr && g_filter(&event))
            continue;
        // With a second window open the system sends no quit when the game's window is closed.
        if (event.type == SDL_QUIT ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            // The close check reads no window id, so a close request from any window counts;
            // draining goes on, and input that follows in the queue is still handed on.
            quit = true;
            // Quit and close events are neither reported to the window handler nor translated into
            // input.
            continue;
        }
        WindowEvent(event);
        // Input messages are built even without onInput, so the translation runs the same either
        // way.
        int count = HostInput_Translate(event, messages);
        if (onInput != nullptr)
            for (int i = 0; i < count; ++i)
                onInput(messages[i]);
    }
    return !quit;
}

// SDL reads the video-driver hint when video starts, so this must come before that; the text
// window checks for this driver's name and draws nothing under it.
void HostVideo_UseOffscreen() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
}
