// The dialogs of the interaction family: the modal input and question dialogs, the dialog
// procedures they share with the asynchronous dialogs, and the asynchronous requests, which
// ride on the HTTP request list so that the step's asynchronous stage completes them.
#pragma once

#include "Files/IO/IO_Http.h"

#include <cstdint>
#include <optional>
#include <string>

constexpr int kDialogEvent = 63; // the asynchronous "Dialog" event

enum class DialogKind : int32_t { Input = 0, Question = 1, Message = 2, Login = 3 };

// One asynchronous dialog: pending from its builtin until its answer has been delivered.
struct DIALOG_REQ_CONTEXT : public HTTP_REQ_CONTEXT {
    DIALOG_REQ_CONTEXT(DialogKind kind, const char *caption, const char *text, const char *proposed);
    // Off the pending list when still on it; a login's texts are wiped before they are freed.
    ~DIALOG_REQ_CONTEXT() override;
    void Delivered(int32_t map) override;

    DIALOG_REQ_CONTEXT *nextPending = nullptr; // toward older requests
    std::optional<std::string> caption;        // a login: the proposed user name
    std::optional<std::string> text;           // a login: the proposed password, wiped once shown
    std::optional<std::string> proposed;       // input only
    DialogKind kind;
};

// Modal dialogs under the dialog caption; each leaves full screen first.
bool InputQuery_Show(const char *caption, const char *prompt, const char *proposed, std::string &out);
bool Dialog_Question(const char *caption, const char *question);

// Each makes a request, puts it at the head of the pending list and, when it is the only one
// pending, opens its dialog at once. Result: the request's id.
int32_t DialogRequest_QueueInput(const char *caption, const char *prompt, const char *proposed);
int32_t DialogRequest_QueueQuestion(const char *caption, const char *question);
int32_t DialogRequest_QueueMessage(const char *caption, const char *message);
int32_t DialogRequest_QueueLogin(const char *user, const char *password);
void DialogRequest_ShowOldest();                        // opens the oldest pending request's dialog
void DialogRequest_Remove(DIALOG_REQ_CONTEXT *request); // off the pending list, then the next opens
// The request with that id (still in the request list) is done with this answer.
void DialogRequest_Finish(int32_t id, int32_t status, const char *text);
void DialogRequest_FinishLogin(int32_t id, int32_t nameLength, const char *text, size_t size);
int DialogRequest_PendingCount();
