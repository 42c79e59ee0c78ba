// The windowed dialog back end: SDL message boxes over the main window.
#pragma once

#include "Files/Base/Dialog.h"

struct SDL_Window;

class CHostDialogBackend : public IDialogBackend {
public:
    explicit CHostDialogBackend(SDL_Window *parent = nullptr) : m_parent(parent) {}
    void SetParent(SDL_Window *parent) { m_parent = parent; }

    void ShowMessage(const char *text) override;
    int ShowError(const char *text, bool ignoreAllowed) override;

private:
    SDL_Window *m_parent; // boxes are modal to it; its title is the message caption
};
