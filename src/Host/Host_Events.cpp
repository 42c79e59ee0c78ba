// Draining SDL's event queue.
#include "Host/Host_Events.h"

#include <SDL.h>

bool HostEvents_Pump(void (*onInput)(const HostInputMessage &message)) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return true; // no window yet, so nothing can have been sent
    bool quit = false;
    SDL_Event event;
    HostInputMessage messages[kHostInputMaxMessages];
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) {
            quit = true;
            continue;
        }
        int count = HostInput_Translate(event, messages);
        if (onInput != nullptr)
            for (int i = 0; i < count; ++i)
                onInput(messages[i]);
    }
    return !quit;
}

void HostVideo_UseOffscreen() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
}
