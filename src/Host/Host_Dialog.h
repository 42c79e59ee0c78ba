// The windowed dialog back end: SDL message boxes over the main window, and a small window of
// our own for text input, logins and file names.
#pragma once

#include "Files/Base/Dialog.h"

struct SDL_Window;

class CHostDialogBackend : public IDialogBackend {
public:
    explicit CHostDialogBackend(SDL_Window *parent = nullptr) : m_parent(parent) {}
    void SetParent(SDL_Window *parent) { m_parent = parent; }

    void ShowMessage(const char *text) override;
    int ShowError(const char *text, bool ignoreAllowed) override;
    bool ShowQuestion(const char *caption, const char *text) override;
    void ShowNote(const char *caption, const char *text) override;
    bool InputText(const char *caption, const char *prompt, std::string &text) override;
    bool InputLogin(const char *caption, std::string &user, CSecretText &password) override;
    bool ChooseFile(const DialogFileRequest &request, std::string &path) override;

private:
    SDL_Window *m_parent; // boxes are modal to it; its title is the message caption
};
