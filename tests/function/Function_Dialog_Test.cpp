// The asynchronous dialogs: one on screen at a time in call order, their answers delivered as
// the dialog event with their maps, and the login's answer taken apart safely.
#include "DialogFixture.h"

#include "Files/Function/Function_Dialog.h"

#include <string>
#include <vector>

namespace {

using Kind = CScriptedDialogBackend::Kind;
using test::Call;

// Id turns a builtin's numeric result into the request id it hands out; 0 means nothing was
// opened.
class AsyncDialog : public dialogtest::DialogTest {
protected:
    int32_t Id(const char *name, const std::vector<test::Arg> &args) {
        return static_cast<int32_t>(Call(name, args).Real());
    }
};

TEST_F(AsyncDialog, ShowsOneDialogAtATimeInCallOrder) {
    int32_t a = Id("show_message_async", {"first"});
    int32_t b = Id("show_message_async", {2.5});
    int32_t c = Id("show_message_async", {"third#line"});
    // Ids are handed out consecutively, starting from the first call.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, b + 1);
    ASSERT_EQ(dialogs().History().size(), 1u); // the others wait for the first to be delivered
    // All three count as pending, including the one on screen.
    EXPECT_EQ(DialogRequest_PendingCount(), 3);

    // CompleteRequests answers each dialog in turn, and each answer lets the next dialog open, so
    // all three answers arrive in one call.
    EXPECT_EQ(CompleteRequests(), 3);
    ASSERT_EQ(events.size(), 3u);
    // A number is shown with two decimals, and a '#' in the text becomes a carriage return before
    // the back end sees it.
    const char *shown[] = {"first", "2.50", "third\rline"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].number, kDialogEvent);
        EXPECT_EQ(events[i].Real("id"), a + i);
        EXPECT_EQ(events[i].Real("status"), 1);
        // A message event carries only its id and its status.
        EXPECT_EQ(events[i].values.size(), 2u);
        EXPECT_EQ(dialogs().History()[i].kind, Kind::Note);
        EXPECT_EQ(dialogs().History()[i].text, shown[i]);
    }
    EXPECT_EQ(DialogRequest_PendingCount(), 0);
    // Each dialog that opens clears pending input and leaves fullscreen once.
    EXPECT_EQ(services.clearedInput, 3);
    EXPECT_EQ(services.leftFullscreen, 3);
}

TEST_F(AsyncDialog, InputAndQuestionAnswersCarryResultValueAndStatus) {
    DialogReply typed;
    typed.text = "12abc";
    DialogReply cancel;
    cancel.ok = false;
    struct Case {
        const char *name;
        std::vector<test::Arg> args;
        DialogReply reply;
        const char *result;
        double value;
        double status;
    };
    // The value is the leading number of the typed text (12 from "12abc"). The integer prompt
    // proposes 7.6 as "8". A cancel gives an empty result with value and status 0.
    const Case cases[] = {
        {"get_string_async", {"Name?", "Bob"}, typed, "12abc", 12, 1},
        {"get_integer_async", {"How many?", 7.6}, DialogReply{}, "8", 8, 1},
        {"get_string_async", {"Name?", "Bob"}, cancel, "", 0, 0},
        {"show_question_async", {"Sure?"}, DialogReply{}, "1", 1, 1},
        {"show_question_async", {"Sure?"}, cancel, "", 0, 0},
    };
    for (const Case &c : cases) {
        events.clear();
        // The reply is queued before the call because the dialog opens at once and takes the next
        // queued reply. A default-constructed reply accepts what was proposed.
        dialogs().QueueReply(c.reply);
        int32_t id = Id(c.name, c.args);
        ASSERT_EQ(CompleteRequests(), 1) << c.name;
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].Real("id"), id);
        EXPECT_EQ(events[0].Text("result"), c.result) << c.name;
        EXPECT_EQ(events[0].Real("value"), c.value) << c.name;
        EXPECT_EQ(events[0].Real("status"), c.status) << c.name;
    }
    // The proposed answer of an asynchronous input is a whole number.
    EXPECT_EQ(dialogs().History()[1].proposed, "8");
    // An empty default opens nothing and answers 0.
    EXPECT_EQ(Id("get_string_async", {"p", ""}), 0);
    // The empty default queued no request, so there is nothing to complete.
    EXPECT_EQ(CompleteRequests(), 0);
}

TEST_F(AsyncDialog, LoginAnswersSplitNameAndPasswordWithoutReadingPastTheAnswer) {
    DialogReply named;
    named.user = "abc";
    named.password = "s3cret#x";
    DialogReply nameless;
    nameless.user = "";
    nameless.password = "only";
    DialogReply cancel;
    cancel.ok = false;
    struct Case {
        DialogReply reply;
        const char *user;
        const char *password;
        double status;
    };
    // A password containing '#' must come back whole. An empty name gives status 0 even with a
    // password, and a cancel empties both fields.
    const Case cases[] = {
        {named, "abc", "s3cret#x", 4},
        {nameless, "", "only", 0},
        {cancel, "", "", 0},
        {DialogReply{}, "proposed", "pw", 9}, // OK on what was proposed
    };
    for (const Case &c : cases) {
        events.clear();
        // Resetting the back end each round leaves History holding only this case's one dialog.
        dialogs().Reset();
        dialogs().QueueReply(c.reply);
        int32_t id = Id("get_login_async", {"proposed", "pw"});
        ASSERT_EQ(DialogRequest_PendingCount(), 1);
        ASSERT_EQ(CompleteRequests(), 1);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].Real("id"), id);
        EXPECT_EQ(events[0].Text("username"), c.user) << c.user;
        EXPECT_EQ(events[0].Text("password"), c.password) << c.user;
        EXPECT_EQ(events[0].Real("status"), c.status) << c.user;
        // What the back end was shown holds the proposed name, never the password.
        ASSERT_EQ(dialogs().History().size(), 1u);
        EXPECT_EQ(dialogs().History()[0].kind, Kind::Login);
        EXPECT_EQ(dialogs().History()[0].proposed, "proposed");
        // The text shown must not contain the proposed password "pw".
        EXPECT_EQ(dialogs().History()[0].text.find("pw"), std::string::npos);
    }
    // Anything but two strings opens nothing.
    int cleared = services.clearedInput;
    EXPECT_EQ(Id("get_login_async", {"user", 1}), 0);
    // The refused call still clears input once.
    EXPECT_EQ(services.clearedInput, cleared + 1);
    EXPECT_EQ(CompleteRequests(), 0);
}

TEST_F(AsyncDialog, AFinishForAnUnknownIdIsIgnoredAndDroppedRequestsLeaveTheQueue) {
    // A finish for an id that was never handed out must produce no event.
    DialogRequest_Finish(12345, 1, "x");
    DialogRequest_FinishLogin(12345, 1, "a#b", 3);
    EXPECT_EQ(CompleteRequests(), 0);

    Id("show_message_async", {"a"});
    Id("show_message_async", {"b"});
    Http_Shutdown(); // deletes both records
    EXPECT_EQ(DialogRequest_PendingCount(), 0);
    // Reset clears the back end's history, so the next check counts only the new dialog.
    dialogs().Reset();
    Id("show_message_async", {"c"}); // nothing pending: opens at once
    EXPECT_EQ(dialogs().History().size(), 1u);
    EXPECT_EQ(CompleteRequests(), 1);
}

TEST_F(AsyncDialog, AModalDialogWhileOneIsPendingAnswersOnlyItself) {
    DialogReply held;
    held.text = "for the request";
    DialogReply modal;
    modal.text = "for the modal";
    // The first queued reply goes to the asynchronous dialog, which opens at once because nothing
    // is pending. The second reply goes to the modal call.
    dialogs().QueueReply(held);
    int32_t id = Id("get_string_async", {"p", "d"});
    dialogs().QueueReply(modal);
    EXPECT_EQ(Call("get_string", {"p", "d"}).Text(), "for the modal");
    // The pending request still gets its own answer, untouched by the modal one.
    ASSERT_EQ(CompleteRequests(), 1);
    EXPECT_EQ(events[0].Real("id"), id);
    EXPECT_EQ(events[0].Text("result"), "for the request");
}

} // namespace
