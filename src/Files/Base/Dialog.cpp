// The dialog back end in use, the scripted back end, the error dialog and secret text.
#include "Files/Base/Dialog.h"

#include <cstring>
#include <string.h>
#include <utility>

// Error reporting fills this record and ErrorDialog_Show reads it. It is global, so only one error
// dialog's text and Ignore setting exist at a time.
ErrorDialogRecord ErrorDialog;

namespace {

// This is the default back end. It is defined before g_backend, whose starting value is its
// address, and Dialog_SetBackend(nullptr) points back here.
CScriptedDialogBackend g_scripted;

// Text maps a null pointer to "" so that the std::string members built in Entry are never built
// from null.
const char *Text(const char *text) {
    return text != nullptr ? text : "";
}

// Entry builds one history record and sets isError from kind alone. A login passes the user name
// as proposed, so no password ever reaches the history.
CScriptedDialogBackend::Shown Entry(CScriptedDialogBackend::Kind kind, const char *text,
                                    bool ignoreAllowed = false, const char *caption = "",
                                    const std::string &proposed = {}) {
    using Kind = CScriptedDialogBackend::Kind;
    return {kind == Kind::Error, Text(text), ignoreAllowed, kind, Text(caption), proposed};
}
IDialogBackend *g_backend = &g_scripted;

} // namespace

// explicit_bzero keeps the zeroing from being removed as a dead store before the memory is freed.
// A null pointer or zero size does nothing.
void Dialog_Wipe(void *data, size_t size) {
    if (data != nullptr && size > 0)
        explicit_bzero(data, size);
}

// text[cut] is the first byte left out. It exists because length > limit. Example: bytes
// 'a','b',0xC3,0xA9 with limit 3 give cut 3. Byte 0xA9 is a continuation byte, so cut drops to 2,
// and 0xC3 is not, so the function returns 2.
size_t Dialog_FitText(const char *text, size_t limit) {
    if (text == nullptr)
        return 0;
    size_t length = std::strlen(text);
    if (length <= limit)
        return length;
    // Back off continuation bytes so that the cut falls between characters.
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

// Clear first wipes the old secret. The block has one byte more than kDialogTextSize, so the
// terminator always fits. A null text gives an empty string.
void CSecretText::Assign(const char *text) {
    Clear();
    m_length = Dialog_FitText(text, kDialogTextSize);
    if (m_length > 0)
        std::memcpy(m_bytes, text, m_length);
    m_bytes[m_length] = 0;
}

// The whole block is wiped, not just m_length bytes, so nothing from a longer earlier secret
// survives.
void CSecretText::Clear() {
    Dialog_Wipe(m_bytes, sizeof m_bytes);
    m_length = 0;
}

// These defaults answer as if OK had been pressed. Question gets Yes, input and login leave the
// proposed values unchanged and return true, and ChooseFile returns false because no path can be
// proposed.
bool IDialogBackend::ShowQuestion(const char *, const char *) {
    return true;
}

void IDialogBackend::ShowNote(const char *, const char *) {}

bool IDialogBackend::InputText(const char *, const char *, std::string &) {
    return true;
}

bool IDialogBackend::InputLogin(const char *, std::string &, CSecretText &) {
    return true;
}

bool IDialogBackend::ChooseFile(const DialogFileRequest &, std::string &) {
    return false;
}

// ShowError consumes these answers first-in first-out, one per error shown.
void CScriptedDialogBackend::QueueErrorAnswer(int answer) {
    m_answers.push_back(answer);
}

// Questions, notes, input, logins and file dialogs all take replies from this single queue in the
// order they are shown. Tests must queue replies in that order, and a note uses one too.
void CScriptedDialogBackend::QueueReply(DialogReply reply) {
    m_replies.push_back(std::move(reply));
}

// With the queue empty, the reply is OK with every optional value empty, except for a file dialog,
// which is cancelled.
DialogReply CScriptedDialogBackend::NextReply(bool fileDialog) {
    if (m_replies.empty()) {
        DialogReply reply;
        reply.ok = !fileDialog;
        return reply;
    }
    DialogReply reply = std::move(m_replies.front());
    m_replies.pop_front();
    return reply;
}

// A message consumes no reply, so it leaves the reply queue in step.
void CScriptedDialogBackend::ShowMessage(const char *text) {
    Remember(Entry(Kind::Message, text));
}

int CScriptedDialogBackend::ShowError(const char *text, bool ignoreAllowed) {
    Remember(Entry(Kind::Error, text, ignoreAllowed));
    // Ignore (0) where allowed, otherwise Abort (1). A queued answer replaces this exactly as
    // queued, and ErrorDialog_Show forces Abort when Ignore was not allowed.
    int answer = ignoreAllowed ? 0 : 1;
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    return answer;
}

bool CScriptedDialogBackend::ShowQuestion(const char *caption, const char *text) {
    Remember(Entry(Kind::Question, text, false, caption));
    return NextReply(false).ok;
}

void CScriptedDialogBackend::ShowNote(const char *caption, const char *text) {
    Remember(Entry(Kind::Note, text, false, caption));
    // The reply is consumed and discarded so that later dialogs still get the replies queued for
    // them.
    NextReply(false);
}

bool CScriptedDialogBackend::InputText(const char *caption, const char *prompt, std::string &text) {
    // The proposed text is recorded before the reply may overwrite it.
    Remember(Entry(Kind::Input, prompt, false, caption, text));
    DialogReply reply = NextReply(false);
    if (reply.ok && reply.text)
        text = *reply.text;
    return reply.ok;
}

bool CScriptedDialogBackend::InputLogin(const char *caption, std::string &user, CSecretText &password) {
    Remember(Entry(Kind::Login, "", false, caption, user));
    DialogReply reply = NextReply(false);
    if (reply.ok && reply.user)
        user = *reply.user;
    if (reply.ok && reply.password)
        password.Assign(reply.password->c_str());
    // The password copy in the reply's string is zeroed before the string is freed, whether or not
    // OK was chosen.
    if (reply.password)
        Dialog_Wipe(reply.password->data(), reply.password->size());
    return reply.ok;
}

bool CScriptedDialogBackend::ChooseFile(const DialogFileRequest &request, std::string &path) {
    // The history stores the title as text, the filter as caption and the proposed name as
    // proposed.
    Remember(Entry(Kind::File, request.title, false, request.filter, Text(request.name)));
    DialogReply reply = NextReply(true);
    if (!reply.ok)
        return false;
    // A reply without text takes the proposed name.
    path = reply.text.value_or(request.name != nullptr ? request.name : "");
    return true;
}

// Reset does not change which back end Dialog_Backend returns.
void CScriptedDialogBackend::Reset() {
    m_answers.clear();
    m_replies.clear();
    m_history.clear();
}

// The history is capped at kHistoryLimit. When a 101st entry arrives, the oldest is dropped first.
void CScriptedDialogBackend::Remember(Shown shown) {
    if (m_history.size() >= kHistoryLimit)
        m_history.pop_front();
    m_history.push_back(std::move(shown));
}

void Dialog_SetBackend(IDialogBackend *backend) {
    // g_backend is never null, so Dialog_Backend dereferences it without a check.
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
    // Any answer other than 1 counts as Ignore. For example, an answer of 2 with Ignore allowed
    // returns 0.
    return answer == 1 ? 1 : 0;
}
