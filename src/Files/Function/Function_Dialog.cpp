// The modal dialogs, the dialog procedures and the asynchronous dialog requests.
#include "Files/Function/Function_Dialog.h"

#include "Files/Base/Console.h"
#include "Files/Base/Dialog.h"
#include "Files/Code/Code_ErrorServices.h"
#include "Files/Code/VM_ExecServices.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Support/DS_Map.h"
#include "Platform/CLocale.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace {

// Newest first; only the main thread touches it.
DIALOG_REQ_CONTEXT *g_pending = nullptr;

// Decided: an entered text longer than the dialog's 8194 bytes is cut there, between two
// characters, the way the proposed text is.
std::string Fit(const char *text) {
    return std::string(text != nullptr ? text : "", Dialog_FitText(text, kDialogTextSize));
}

void WipeString(std::string &text) {
    Dialog_Wipe(text.data(), text.size());
    text.clear();
}

void WipeString(std::optional<std::string> &text) {
    if (text)
        WipeString(*text);
    text.reset();
}

const char *Chars(const std::optional<std::string> &text) {
    return text ? text->c_str() : nullptr;
}

// The result data as the request's own block: the bytes and a terminator.
void SetResult(HTTP_REQ_CONTEXT *request, const char *text, size_t size) {
    uint8_t *block = static_cast<uint8_t *>(MemoryManager::Alloc(size + 1, __FILE__, __LINE__, false));
    if (size > 0)
        std::memcpy(block, text, size);
    block[size] = 0;
    if (request->buffer != nullptr)
        Dialog_Wipe(request->buffer, static_cast<size_t>(request->bufferSize));
    MemoryManager::Free(request->buffer);
    request->buffer = block;
}

// The dialog procedures. A modal dialog passes no id: it never answers an asynchronous request,
// even while one is on screen (decided), so each request is answered by its own dialog.
constexpr int32_t kNoRequest = -1;

bool RunInput(const char *caption, const char *prompt, const char *proposed, int32_t id,
              std::string &entered) {
    std::string text = Fit(proposed);
    bool ok =
        Dialog_Backend().InputText(caption != nullptr ? caption : "", prompt != nullptr ? prompt : "", text);
    entered = ok ? Fit(text.c_str()) : std::string();
    if (id != kNoRequest)
        DialogRequest_Finish(id, ok ? 1 : 0, entered.c_str());
    return ok;
}

bool RunQuestion(const char *caption, const char *question, int32_t id) {
    bool yes =
        Dialog_Backend().ShowQuestion(caption != nullptr ? caption : "", question != nullptr ? question : "");
    DebugConsole.Output(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
    if (id != kNoRequest)
        DialogRequest_Finish(id, yes ? 1 : 0, yes ? "1" : "");
    return yes;
}

void RunMessage(const char *caption, const char *message, int32_t id) {
    Dialog_Backend().ShowNote(caption != nullptr ? caption : "", message != nullptr ? message : "");
    DialogRequest_Finish(id, 1, "OK");
}

// The answer travels as the user name, "#" and the password; every copy is wiped after use.
void RunLogin(const char *user, const char *password, int32_t id) {
    std::string name = Fit(user);
    CSecretText secret;
    secret.Assign(password);
    bool ok = Dialog_Backend().InputLogin("Login", name, secret);
    if (!ok) {
        secret.Clear();
        DialogRequest_FinishLogin(id, 0, "", 0);
        return;
    }
    name = Fit(name.c_str());
    std::string answer;
    answer.reserve(name.size() + 1 + secret.Length());
    answer.append(name).append(1, '#').append(secret.Chars(), secret.Length());
    secret.Clear();
    DialogRequest_FinishLogin(id, static_cast<int32_t>(name.size()), answer.c_str(), answer.size());
    WipeString(answer);
}

DIALOG_REQ_CONTEXT *Oldest() {
    DIALOG_REQ_CONTEXT *oldest = g_pending;
    while (oldest != nullptr && oldest->nextPending != nullptr)
        oldest = oldest->nextPending;
    return oldest;
}

void Unpend(DIALOG_REQ_CONTEXT *request) {
    for (DIALOG_REQ_CONTEXT **link = &g_pending; *link != nullptr; link = &(*link)->nextPending) {
        if ((*link)->id == request->id) {
            *link = (*link)->nextPending;
            request->nextPending = nullptr;
            return;
        }
    }
}

// The answer text, whole: data and size of the result, terminated.
std::string ResultText(const HTTP_REQ_CONTEXT *request) {
    if (request->buffer == nullptr)
        return {};
    return std::string(reinterpret_cast<const char *>(request->buffer));
}

int CompleteInput(HTTP_REQ_CONTEXT *request, uintptr_t, int32_t *map) {
    std::string result = ResultText(request);
    *map = DS_Map_CreateAsync({
        {"id", static_cast<double>(request->id), nullptr},
        {"result", 0, result.c_str()},
        {"value", CLocale_StrToD(result.c_str()), nullptr},
        {"status", static_cast<double>(request->httpStatus), nullptr},
    });
    DialogRequest_Remove(static_cast<DIALOG_REQ_CONTEXT *>(request));
    return kDialogEvent;
}

int CompleteMessage(HTTP_REQ_CONTEXT *request, uintptr_t, int32_t *map) {
    *map = DS_Map_CreateAsync({
        {"id", static_cast<double>(request->id), nullptr},
        {"status", static_cast<double>(request->httpStatus), nullptr},
    });
    DialogRequest_Remove(static_cast<DIALOG_REQ_CONTEXT *>(request));
    return kDialogEvent;
}

// The user name is the first `received` bytes; the password follows the byte after them when
// the answer reaches that far. A cancelled login's answer is one terminator, so both are empty
// and nothing past the answer is read.
int CompleteLogin(HTTP_REQ_CONTEXT *request, uintptr_t, int32_t *map) {
    const char *data = reinterpret_cast<const char *>(request->buffer);
    size_t size = data != nullptr ? static_cast<size_t>(request->bufferSize) : 0; // with the terminator
    size_t nameLength =
        std::min(static_cast<size_t>(std::max(request->received, 0)), size > 0 ? size - 1 : 0);
    std::string user(data != nullptr ? data : "", nameLength);
    const char *password = nameLength + 1 < size ? data + nameLength + 1 : "";
    *map = DS_Map_CreateAsync({
        {"id", static_cast<double>(request->id), nullptr},
        {"username", 0, user.c_str()},
        {"password", 0, password},
        {"status", static_cast<double>(request->httpStatus), nullptr},
    });
    DialogRequest_Remove(static_cast<DIALOG_REQ_CONTEXT *>(request));
    return kDialogEvent;
}

HttpCompletion CompletionOf(DialogKind kind) {
    switch (kind) {
    case DialogKind::Message:
        return CompleteMessage;
    case DialogKind::Login:
        return CompleteLogin;
    default:
        return CompleteInput;
    }
}

int32_t Queue(DIALOG_REQ_CONTEXT *request) {
    request->nextPending = g_pending;
    g_pending = request;
    int32_t id = request->id;
    if (request->nextPending == nullptr)
        DialogRequest_ShowOldest();
    return id;
}

} // namespace

DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(DialogKind kind, const char *caption, const char *text,
                                       const char *proposed)
    : HTTP_REQ_CONTEXT(nullptr, 0, CompletionOf(kind), nullptr, 0), kind(kind) {
    if (caption != nullptr)
        this->caption = caption;
    if (text != nullptr)
        this->text = text;
    if (proposed != nullptr)
        this->proposed = proposed;
    httpStatus = 0;
}

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT() {
    Unpend(this);
    WipeString(text);
    if (kind == DialogKind::Login && buffer != nullptr)
        Dialog_Wipe(buffer, static_cast<size_t>(bufferSize));
}

// The map's copy of the password goes with the map; it is wiped first.
void DIALOG_REQ_CONTEXT::Delivered(int32_t map) {
    if (kind != DialogKind::Login)
        return;
    CDS_Map *answer = DS_GetMapTable().Get(map);
    ScriptValue key{};
    key.kind = kKindString;
    key.string = const_cast<char *>("password");
    DS_MapEntry *entry = answer != nullptr ? answer->Find(key) : nullptr;
    if (entry != nullptr && ScriptValue_Kind(entry->value) == kKindString && entry->value.string != nullptr)
        Dialog_Wipe(entry->value.string, std::strlen(entry->value.string));
}

bool InputQuery_Show(const char *caption, const char *prompt, const char *proposed, std::string &out) {
    Error_Services().LeaveFullscreen();
    std::string entered;
    if (!RunInput(caption, prompt, proposed, kNoRequest, entered))
        return false;
    out = std::move(entered);
    return true;
}

bool Dialog_Question(const char *caption, const char *question) {
    Error_Services().LeaveFullscreen();
    return RunQuestion(caption, question, kNoRequest);
}

int32_t DialogRequest_QueueInput(const char *caption, const char *prompt, const char *proposed) {
    return Queue(new DIALOG_REQ_CONTEXT(DialogKind::Input, caption, prompt, proposed));
}

int32_t DialogRequest_QueueQuestion(const char *caption, const char *question) {
    return Queue(new DIALOG_REQ_CONTEXT(DialogKind::Question, caption, question, nullptr));
}

int32_t DialogRequest_QueueMessage(const char *caption, const char *message) {
    return Queue(new DIALOG_REQ_CONTEXT(DialogKind::Message, caption, message, nullptr));
}

int32_t DialogRequest_QueueLogin(const char *user, const char *password) {
    return Queue(new DIALOG_REQ_CONTEXT(DialogKind::Login, user, password, nullptr));
}

// In this port a dialog is answered before it returns, so the request is done at once; the
// answer still waits for the asynchronous stage, and the next dialog opens only after it.
void DialogRequest_ShowOldest() {
    DIALOG_REQ_CONTEXT *request = Oldest();
    if (request == nullptr)
        return;
    int32_t id = request->id;
    switch (request->kind) {
    case DialogKind::Input: {
        std::string entered;
        RunInput(Chars(request->caption), Chars(request->text), Chars(request->proposed), id, entered);
        break;
    }
    case DialogKind::Question:
        VM_Services().ProcessMessages();
        RunQuestion(Chars(request->caption), Chars(request->text), id);
        break;
    case DialogKind::Message:
        RunMessage(Chars(request->caption), Chars(request->text), id);
        break;
    case DialogKind::Login:
        RunLogin(Chars(request->caption), Chars(request->text), id);
        WipeString(request->text); // the proposed password is not needed again
        break;
    }
}

void DialogRequest_Remove(DIALOG_REQ_CONTEXT *request) {
    if (request != nullptr)
        Unpend(request);
    DialogRequest_ShowOldest();
}

void DialogRequest_Finish(int32_t id, int32_t status, const char *text) {
    HTTP_REQ_CONTEXT *request = Http_Find(id);
    if (request == nullptr || dynamic_cast<DIALOG_REQ_CONTEXT *>(request) == nullptr)
        return;
    size_t size = std::strlen(text != nullptr ? text : "") + 1;
    SetResult(request, text != nullptr ? text : "", size - 1);
    request->httpStatus = status;
    request->bufferSize = static_cast<int32_t>(size);
    request->received = static_cast<int32_t>(size);
    request->status.store(kHttpStatusComplete);
}

// The name's length is the answer's length; a name that is there ends at a terminator in place
// of the "#", and the status counts that terminator.
void DialogRequest_FinishLogin(int32_t id, int32_t nameLength, const char *text, size_t size) {
    HTTP_REQ_CONTEXT *request = Http_Find(id);
    if (request == nullptr || dynamic_cast<DIALOG_REQ_CONTEXT *>(request) == nullptr)
        return;
    SetResult(request, text != nullptr ? text : "", text != nullptr ? size : 0);
    request->httpStatus = nameLength;
    request->bufferSize = static_cast<int32_t>((text != nullptr ? size : 0) + 1);
    request->received = nameLength;
    if (nameLength != 0 && static_cast<size_t>(nameLength) < size) {
        request->buffer[nameLength] = 0;
        request->httpStatus = nameLength + 1;
    }
    request->status.store(kHttpStatusComplete);
}

int DialogRequest_PendingCount() {
    int count = 0;
    for (DIALOG_REQ_CONTEXT *r = g_pending; r != nullptr; r = r->nextPending)
        ++count;
    return count;
}
