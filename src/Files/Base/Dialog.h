// Modal dialogs go through one back end: SDL message boxes and a small SDL window in a windowed
// run (src/Host), a scripted one in tests and headless runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

constexpr size_t kDialogTextSize = 8194; // bytes of UTF-8 a dialog's text may hold

// A password on its way from a dialog to a script: one fixed block, wiped whenever it is
// cleared, reassigned or destroyed, so that no copy outlives the answer.
class CSecretText {
public:
    CSecretText() = default;
    ~CSecretText() { Clear(); }
    CSecretText(const CSecretText &) = delete;
    CSecretText &operator=(const CSecretText &) = delete;

    void Assign(const char *text); // cut to kDialogTextSize bytes, never inside a character
    void Clear();
    const char *Chars() const { return m_bytes; }
    size_t Length() const { return m_length; }

private:
    char m_bytes[kDialogTextSize + 1] = {};
    size_t m_length = 0;
};

void Dialog_Wipe(void *data, size_t size); // a wipe the compiler cannot drop
// The longest prefix of text that fits limit bytes without cutting a UTF-8 character.
size_t Dialog_FitText(const char *text, size_t limit);

struct DialogFileRequest {
    bool save = false;
    const char *filter = ""; // "description|pattern|..." pairs
    const char *name = "";   // the proposed file name
    const char *folder = ""; // may be empty
    const char *title = "";  // may be empty
};

// Every method but the first two has an answer for a back end that cannot show the dialog: a
// dialog that cannot be made behaves as if OK had been pressed on what it proposed.
class IDialogBackend {
public:
    virtual ~IDialogBackend() = default;
    virtual void ShowMessage(const char *text) = 0; // OK only; the window caption is the box caption
    virtual int ShowError(const char *text, bool ignoreAllowed) = 0; // 1 Abort, 0 Ignore
    // Yes (true) or No.
    virtual bool ShowQuestion(const char *caption, const char *text);
    // A message with OK under a caption of its own.
    virtual void ShowNote(const char *caption, const char *text);
    // text holds the proposed answer and receives the entered one; false after Cancel.
    virtual bool InputText(const char *caption, const char *prompt, std::string &text);
    // user and password hold the proposed ones and receive the entered ones; false after Cancel.
    virtual bool InputLogin(const char *caption, std::string &user, CSecretText &password);
    // The chosen path; false when nothing was chosen (and without a way to ask).
    virtual bool ChooseFile(const DialogFileRequest &request, std::string &path);
};

// One answer for the scripted back end. A text left empty keeps what the dialog proposed.
struct DialogReply {
    bool ok = true; // OK or Yes
    std::optional<std::string> text;
    std::optional<std::string> user;
    std::optional<std::string> password;
};

// Answers dialogs from queues of answers and remembers the last dialogs it was shown. With the
// error queue empty it answers Ignore where allowed, else Abort, so headless runs never block
// and a non-fatal error does not end them; with the reply queue empty every other dialog is
// answered OK (Yes) on what it proposed, and a file dialog is cancelled.
class CScriptedDialogBackend : public IDialogBackend {
public:
    enum class Kind { Message, Error, Question, Note, Input, Login, File };
    struct Shown {
        bool isError;
        std::string text; // the message, question or prompt
        bool ignoreAllowed;
        Kind kind = Kind::Message;
        std::string caption;
        std::string proposed; // the proposed text or user name; never a password
    };
    static constexpr size_t kHistoryLimit = 100; // older entries are dropped

    void QueueErrorAnswer(int answer);
    void QueueReply(DialogReply reply); // for questions, notes, input, logins and file dialogs
    void ShowMessage(const char *text) override;
    int ShowError(const char *text, bool ignoreAllowed) override;
    bool ShowQuestion(const char *caption, const char *text) override;
    void ShowNote(const char *caption, const char *text) override;
    bool InputText(const char *caption, const char *prompt, std::string &text) override;
    bool InputLogin(const char *caption, std::string &user, CSecretText &password) override;
    bool ChooseFile(const DialogFileRequest &request, std::string &path) override;
    const std::deque<Shown> &History() const { return m_history; }
    void Reset(); // forgets answers and history

private:
    void Remember(Shown shown);
    DialogReply NextReply(bool fileDialog);
    std::deque<int> m_answers;
    std::deque<DialogReply> m_replies;
    std::deque<Shown> m_history;
};

void Dialog_SetBackend(IDialogBackend *backend); // null restores the scripted default
IDialogBackend &Dialog_Backend();
CScriptedDialogBackend &Dialog_ScriptedBackend(); // the default back end

// The error dialog's record, filled by error reporting before it calls ErrorDialog_Show.
struct ErrorDialogRecord {
    std::string text;
    uint8_t ignoreAllowed = 0;
};
extern ErrorDialogRecord ErrorDialog;

int ErrorDialog_Show(); // 1 when Abort was chosen, 0 for Ignore
