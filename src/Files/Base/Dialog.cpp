// The dialog back end in use, the scripted back end and the error dialog.
#include "Files/Base/Dialog.h"

#include <utility>

ErrorDialogRecord ErrorDialog;

namespace {

CScriptedDialogBackend g_scripted;
IDialogBackend *g_backend = &g_scripted;

} // namespace

void CScriptedDialogBackend::QueueErrorAnswer(int answer) {
    m_answers.push_back(answer);
}

void CScriptedDialogBackend::ShowMessage(const char *text) {
    Remember({false, text != nullptr ? text : "", false});
}

int CScriptedDialogBackend::ShowError(const char *text, bool ignoreAllowed) {
    Remember({true, text != nullptr ? text : "", ignoreAllowed});
    int answer = ignoreAllowed ? 0 : 1;
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    return answer;
}

void CScriptedDialogBackend::Reset() {
    m_answers.clear();
    m_history.clear();
}

void CScriptedDialogBackend::Remember(Shown shown) {
    if (m_history.size() >= kHistoryLimit)
        m_history.pop_front();
    m_history.push_back(std::move(shown));
}

void Dialog_SetBackend(IDialogBackend *backend) {
    g_backend = backend != nullptr ? backend : &g_scripted;
}

IDialogBackend &Dialog_Backend() {
    return *g_backend;
}

CScriptedDialogBackend &Dialog_ScriptedBackend() {
    return g_scripted;
}

int ErrorDialog_Show() {
    int answer = Dialog_Backend().ShowError(ErrorDialog.text.c_str(), ErrorDialog.ignoreAllowed != 0);
    // Without Ignore the only way out is Abort, whatever the back end answered.
    if (ErrorDialog.ignoreAllowed == 0)
        return 1;
    return answer == 1 ? 1 : 0;
}
