/*
 * Checks how ErrorDialog_Show turns the installed back end's answer into its result and passes it
 * the text and the Ignore flag. Also checks that the scripted back end answers queued values
 * first, then a default, and keeps a bounded history.
 */
#include "Files/Base/Dialog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A back end that records the last error it was shown and always returns the answer it was built
// with.
class FixedAnswer : public IDialogBackend {
public:
    explicit FixedAnswer(int answer) : m_answer(answer) {}
    void ShowMessage(const char *) override {}
    int ShowError(const char *text, bool ignoreAllowed) override {
        lastText = text;
        lastIgnoreAllowed = ignoreAllowed;
        return m_answer;
    }
    std::string lastText;
    bool lastIgnoreAllowed = false;

private:
    int m_answer;
};

TEST(ErrorDialog_Show, AnswersFromTheBackEndInUse) {
    FixedAnswer ignore(0);
    Dialog_SetBackend(&ignore);
    ErrorDialog.text = "text of the error";
    ErrorDialog.ignoreAllowed = 1;
    EXPECT_EQ(ErrorDialog_Show(), 0);
    EXPECT_EQ(ignore.lastText, "text of the error");
    EXPECT_TRUE(ignore.lastIgnoreAllowed);

    // Without an Ignore button the dialog can only abort.
    ErrorDialog.ignoreAllowed = 0;
    // The back end still answers 0, yet the result is 1, so the Ignore flag also decides the
    // answer.
    EXPECT_EQ(ErrorDialog_Show(), 1);
    EXPECT_FALSE(ignore.lastIgnoreAllowed);

    FixedAnswer closed(-1); // a box closed some other way
    Dialog_SetBackend(&closed);
    ErrorDialog.ignoreAllowed = 1;
    // An answer of -1 maps to 0 while Ignore is allowed.
    EXPECT_EQ(ErrorDialog_Show(), 0);

    // Passing null goes back to the scripted back end.
    Dialog_SetBackend(nullptr);
    EXPECT_EQ(&Dialog_Backend(), &Dialog_ScriptedBackend());
}

TEST(CScriptedDialogBackend, AnswersInOrderThenByDefaultAndKeepsABoundedHistory) {
    CScriptedDialogBackend dialogs;
    dialogs.QueueErrorAnswer(1);
    dialogs.QueueErrorAnswer(0);
    EXPECT_EQ(dialogs.ShowError("a", true), 1);
    EXPECT_EQ(dialogs.ShowError("b", false), 0);
    // Once the queue is used up, the answer follows the Ignore flag: 0 with it and 1 without.
    EXPECT_EQ(dialogs.ShowError("c", true), 0);
    EXPECT_EQ(dialogs.ShowError("d", false), 1);
    dialogs.ShowMessage("note");
    ASSERT_EQ(dialogs.History().size(), 5u);
    EXPECT_FALSE(dialogs.History()[4].isError);
    EXPECT_EQ(dialogs.History()[4].text, "note");

    for (int i = 0; i < 250; ++i)
        dialogs.ShowMessage(std::to_string(i).c_str());
    EXPECT_EQ(dialogs.History().size(), CScriptedDialogBackend::kHistoryLimit);
    EXPECT_EQ(dialogs.History().back().text, "249");
}

} // namespace
