// Modal dialogs go through one back end: SDL message boxes in a windowed run (src/Host), a
// scripted one in tests and headless runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

class IDialogBackend {
public:
    virtual ~IDialogBackend() = default;
    virtual void ShowMessage(const char *text) = 0; // OK only; the window caption is the box caption
    virtual int ShowError(const char *text, bool ignoreAllowed) = 0; // 1 Abort, 0 Ignore
};

// Answers error dialogs from a queue of answers and remembers the last dialogs it was shown.
// With the queue empty it answers Ignore where allowed, else Abort, so headless runs never
// block and a non-fatal error does not end them.
class CScriptedDialogBackend : public IDialogBackend {
public:
    struct Shown {
        bool isError;
        std::string text;
        bool ignoreAllowed;
    };
    static constexpr size_t kHistoryLimit = 100; // older entries are dropped

    void QueueErrorAnswer(int answer);
    void ShowMessage(const char *text) override;
    int ShowError(const char *text, bool ignoreAllowed) override;
    const std::deque<Shown> &History() const { return m_history; }
    void Reset(); // forgets answers and history

private:
    void Remember(Shown shown);
    std::deque<int> m_answers;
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
