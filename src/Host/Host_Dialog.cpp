// SDL message boxes for messages and the error dialog.
#include "Host/Host_Dialog.h"

#include "Host/Host_DialogWindow.h"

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

bool CHostDialogBackend::ShowQuestion(const char *caption, const char *text) {
    constexpr int kYes = 1;
    constexpr int kNo = 0;
    SDL_MessageBoxButtonData buttons[2] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kYes, "Yes"},
        {0, kNo, "No"},
    };
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.window = m_parent;
    box.title = caption;
    box.message = text;
    box.numbuttons = 2;
    box.buttons = buttons;
    int chosen = kYes;
    // A box that cannot be shown counts as Yes, the way a dialog that cannot be made answers OK;
    // closing the box some other way gives -1, which is no Yes.
    if (SDL_ShowMessageBox(&box, &chosen) != 0)
        return true;
    return chosen == kYes;
}

void CHostDialogBackend::ShowNote(const char *caption, const char *text) {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, m_parent) != 0)
        std::fprintf(stderr, "%s\n", text);
}

bool CHostDialogBackend::InputText(const char *caption, const char *prompt, std::string &text) {
    HostTextField field{&text, false};
    return Host_RunTextWindow(caption, prompt, &field, 1);
}

bool CHostDialogBackend::InputLogin(const char *caption, std::string &user, CSecretText &password) {
    // Room for the longest answer up front: the password never moves, so one wipe clears it.
    std::string secret;
    secret.reserve(kDialogTextSize + 1);
    secret.assign(password.Chars(), password.Length());
    HostTextField fields[2] = {{&user, false}, {&secret, true}};
    bool ok = Host_RunTextWindow(caption, "Username / Password", fields, 2);
    if (ok)
        password.Assign(secret.c_str());
    Dialog_Wipe(secret.data(), secret.size());
    return ok;
}

bool CHostDialogBackend::ChooseFile(const DialogFileRequest &request, std::string &path) {
    path = request.folder != nullptr && *request.folder != '\0' ? std::string(request.folder) + "/" : "";
    path += request.name != nullptr ? request.name : "";
    const char *title = request.title != nullptr && *request.title != '\0' ? request.title
                        : request.save                                     ? "Save"
                                                                           : "Open";
    HostTextField field{&path, false};
    return Host_RunTextWindow(title, request.filter, &field, 1) && !path.empty();
}
