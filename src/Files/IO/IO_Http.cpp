// HTTP request records, the request list, the thread table, and the worker that makes a
// transfer through the host layer.
#include "Files/IO/IO_Http.h"

#include "Files/Base/Console.h"
#include "Files/Base/Thread.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Host/Host_Http.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr const char *kFormHeader = "Content-Type: application/x-www-form-urlencoded\r\n";
// Decided: the header lines of one response may take 256 KiB; more fails as a read failure.
constexpr size_t kMaxHeaderText = 256 * 1024;
// Decided: the platform's own defaults: 60 seconds to connect, and a transfer that receives
// nothing for 60 seconds fails, so that a silent server cannot hold a thread for ever.
constexpr int kConnectTimeout = 60;
constexpr int kStallTimeout = 60;

enum class RequestKind { Get, Post, Full };

// Newest first. Only the main thread changes it.
struct RequestList {
    HTTP_REQ_CONTEXT *head = nullptr;
    int32_t nextId = 0;
};
RequestList HttpRequestList;

void Unlink(HTTP_REQ_CONTEXT *request) {
    for (HTTP_REQ_CONTEXT **link = &HttpRequestList.head; *link != nullptr; link = &(*link)->next) {
        if (*link == request) {
            *link = request->next;
            request->next = nullptr;
            return;
        }
    }
}

const char *StepName(HostHttpStep step) {
    switch (step) {
    case HostHttpStep::Url:
        return "InternetCanonicalizeUrl";
    case HostHttpStep::Connect:
        return "InternetConnect";
    case HostHttpStep::Send:
        return "HttpSendRequest";
    default:
        return "InternetReadFile";
    }
}

// "operation: message\n", cut to the 512 bytes an error text may take.
std::string ErrorText(const char *operation, const std::string &message) {
    char text[512];
    std::snprintf(text, sizeof text, "%s: %s\n", operation, message.c_str());
    return text;
}

// A request that the host layer transfers: a GET or a form POST.
class HTTP_REQ_CONTEXT_HOST : public HTTP_REQ_CONTEXT {
public:
    // Decided: a body longer than the start buffer grows the buffer, so nothing is cut; the
    // callers refuse one whose length does not fit the buffer's size field.
    HTTP_REQ_CONTEXT_HOST(RequestKind kind, const char *url, const char *body, size_t bodyLength,
                          HttpCompletion completion, HttpCleanup cleanup, uintptr_t user)
        : HTTP_REQ_CONTEXT(url, std::max(kHttpBufferSize, static_cast<int32_t>(bodyLength)), completion,
                           cleanup, user),
          m_kind(kind), m_bodyLength(static_cast<int32_t>(bodyLength)) {
        if (bodyLength > 0)
            std::memcpy(buffer, body, bodyLength);
    }

    int32_t WaitingStatus() const {
        return m_kind == RequestKind::Post ? kHttpStatusWaitingPost : kHttpStatusWaiting;
    }
    void Transfer(); // worker thread
    // Main thread, once the worker has ended: logs what went wrong; false when no request went
    // out (no connection, nothing sent), which the script never hears of.
    bool Finish();

    std::atomic<bool> cancelled{false}; // set by the main thread to end the transfer early

protected:
    virtual void Describe(HostHttpRequest &request) const;
    int32_t BodyLength() const { return m_bodyLength; }

private:
    friend class Receiver;
    void Reserve(int64_t size); // exactly size bytes when it has fewer, keeping what was received

    RequestKind m_kind;
    int32_t m_bodyLength;
    int32_t m_count = 0;      // body bytes received so far
    std::string m_headerText; // the raw lines of the last response
    std::string m_errorText;  // "operation: message\n"; empty until a failure
    bool m_sent = true;       // false when connecting or sending failed
    std::string m_urlError;   // the same form, for a URL that could not be taken apart
};

// A request with its own method and header lines.
class HTTP_REQ_CONTEXT_FULL : public HTTP_REQ_CONTEXT_HOST {
public:
    HTTP_REQ_CONTEXT_FULL(const char *url, const char *method, const char *headers, const char *body,
                          size_t bodyLength, HttpCompletion completion, HttpCleanup cleanup, uintptr_t user)
        : HTTP_REQ_CONTEXT_HOST(RequestKind::Full, url, body, bodyLength, completion, cleanup, user),
          m_method(method), m_headers(headers != nullptr ? headers : "") {}

protected:
    void Describe(HostHttpRequest &request) const override;

private:
    std::string m_method;
    std::string m_headers;
};

// Feeds the transfer into its request, on the worker thread.
class Receiver : public IHostHttpReceiver {
public:
    explicit Receiver(HTTP_REQ_CONTEXT_HOST &request) : m_request(request) {}

    bool Header(const char *line, size_t length) override {
        std::string &text = m_request.m_headerText;
        // Every response (a redirect, an interim answer) starts its lines afresh.
        if (length >= 5 && std::memcmp(line, "HTTP/", 5) == 0)
            text.clear();
        if (length > kMaxHeaderText - text.size())
            return false;
        text.append(line, length);
        return true;
    }
    bool Expect(int64_t contentLength) override {
        if (contentLength > kHttpMaxResponse)
            return false;
        if (contentLength >= 0)
            m_request.Reserve(contentLength + 1); // the whole body and its NUL at once
        return true;
    }
    bool Body(const void *data, size_t length) override {
        int32_t &count = m_request.m_count;
        if (length > static_cast<size_t>(kHttpMaxResponse - count))
            return false;
        int64_t needed = count + static_cast<int64_t>(length) + 1;
        if (needed > m_request.bufferSize) {
            // Doubling keeps a body without a length from copying itself over and over.
            int64_t doubled = static_cast<int64_t>(m_request.bufferSize) * 2;
            m_request.Reserve(
                std::min(std::max(needed, doubled), static_cast<int64_t>(kHttpMaxResponse) + 1));
        }
        std::memcpy(m_request.buffer + count, data, length);
        count += static_cast<int32_t>(length);
        return true;
    }
    bool Cancelled() override { return m_request.cancelled.load(); }

private:
    HTTP_REQ_CONTEXT_HOST &m_request;
};

void HTTP_REQ_CONTEXT_HOST::Reserve(int64_t size) {
    if (size <= bufferSize)
        return;
    buffer = static_cast<uint8_t *>(MEM_REALLOC(buffer, static_cast<size_t>(size)));
    bufferSize = static_cast<int32_t>(size);
}

void HTTP_REQ_CONTEXT_HOST::Describe(HostHttpRequest &request) const {
    if (m_kind == RequestKind::Post) {
        request.method = "POST";
        request.headers = kFormHeader;
        request.hasBody = true;
    } else {
        request.method = "GET";
        request.sendAccept = false;
    }
}

void HTTP_REQ_CONTEXT_FULL::Describe(HostHttpRequest &request) const {
    request.method = m_method.c_str();
    request.headers = m_headers.c_str();
    // Methods that carry a body send one, even empty, so that its length goes out.
    request.hasBody = BodyLength() > 0 || (m_method != "GET" && m_method != "HEAD");
}

void HTTP_REQ_CONTEXT_HOST::Transfer() {
    HostHttpRequest request;
    request.url = url.c_str();
    request.agent = kHttpAgent;
    request.maxRedirects = kHttpMaxRedirects;
    request.maxResponse = kHttpMaxResponse;
    request.connectTimeout = kConnectTimeout;
    request.stallTimeout = kStallTimeout;
    request.body = buffer;
    request.bodyLength = static_cast<size_t>(m_bodyLength);
    Describe(request);
    bool post = m_kind == RequestKind::Full && std::strcmp(request.method, "POST") == 0;
    status.store(post ? kHttpStatusPostSent : kHttpStatusSent);

    Receiver receiver(*this);
    HostHttpResult result = Host_Http_Perform(request, receiver);
    httpStatus = result.status;
    if (result.failed != HostHttpStep::None) {
        HostHttpStep failed = result.failed;
        // A URL that cannot be taken apart is logged on its own; the connection it leaves fails.
        if (failed == HostHttpStep::Url) {
            m_urlError = ErrorText(StepName(failed), result.error);
            failed = HostHttpStep::Connect;
        }
        m_errorText = ErrorText(StepName(failed), result.error);
        m_sent = failed == HostHttpStep::Receive;
        m_count = 0; // a failed read keeps nothing
    }
    received = m_count;
    buffer[received] = 0;
}

bool HTTP_REQ_CONTEXT_HOST::Finish() {
    if (!m_urlError.empty())
        DebugConsole.Output("%s", m_urlError.c_str());
    if (!m_errorText.empty())
        DebugConsole.Output("HttpError:%s\n", m_errorText.c_str());
    if (!m_sent)
        return false;
    if (!m_headerText.empty())
        ParseHeaders(this, m_headerText.c_str());
    status.store(kHttpStatusComplete);
    return true;
}

uint32_t Worker(CThread *thread) {
    static_cast<HTTP_REQ_CONTEXT_HOST *>(thread->Argument())->Transfer();
    return 0; // how it went is in the request
}

struct ThreadEntry {
    std::unique_ptr<CThread> thread;
    HTTP_REQ_CONTEXT_HOST *request = nullptr;
};

// The running requests. Only the main thread changes it.
struct ThreadTable {
    ThreadEntry entries[kHttpMaxThreads];
    int count = 0;
};
ThreadTable HttpThreadTable;

void RemoveThread(int slot) {
    ThreadTable &table = HttpThreadTable;
    --table.count;
    if (slot != table.count)
        table.entries[slot] = std::move(table.entries[table.count]);
    table.entries[table.count] = ThreadEntry{};
}

// A request that failed before it went out: gone without an event. Decided: its clean-up
// callback still runs, so that what the caller tied to it is not lost.
void Discard(HTTP_REQ_CONTEXT *request) {
    Unlink(request);
    if (request->cleanup != nullptr)
        request->cleanup(request);
    delete request;
}

void StartThread(HTTP_REQ_CONTEXT_HOST *request) {
    request->status.store(kHttpStatusRunning);
    auto thread = std::make_unique<CThread>();
    if (!thread->Start(Worker, request)) {
        DebugConsole.Output("%s: %s\n", "Create Http Thread",
                            std::strerror(static_cast<int>(thread->LastError())));
        Discard(request);
        return;
    }
    HttpThreadTable.entries[HttpThreadTable.count++] = ThreadEntry{std::move(thread), request};
}

// Waiting requests only exist while every thread is busy, so a new one queues behind them.
void Launch(HTTP_REQ_CONTEXT_HOST *request) {
    if (HttpThreadTable.count >= kHttpMaxThreads)
        request->status.store(request->WaitingStatus());
    else
        StartThread(request);
}

HTTP_REQ_CONTEXT_HOST *OldestWaiting() {
    HTTP_REQ_CONTEXT_HOST *oldest = nullptr;
    for (HTTP_REQ_CONTEXT *r = HttpRequestList.head; r != nullptr; r = r->next) {
        int32_t status = r->status.load();
        if (status == kHttpStatusWaiting || status == kHttpStatusWaitingPost) {
            if (auto *host = dynamic_cast<HTTP_REQ_CONTEXT_HOST *>(r))
                oldest = host;
        }
    }
    return oldest;
}

// Every free thread takes a waiting request, oldest first.
void StartQueued() {
    while (HttpThreadTable.count < kHttpMaxThreads) {
        HTTP_REQ_CONTEXT_HOST *request = OldestWaiting();
        if (request == nullptr)
            return;
        StartThread(request);
    }
}

bool OpenSession() {
    std::string error;
    if (Host_Http_Open(&error))
        return true;
    DebugConsole.Output("%s: %s\n", "InternetOpen", error.c_str());
    return false;
}

// An HTTP token: what a method may be made of.
bool IsToken(const char *text) {
    if (*text == '\0')
        return false;
    for (const char *c = text; *c != '\0'; ++c) {
        if (!std::isalnum(static_cast<unsigned char>(*c)) && std::strchr("!#$%&'*+-.^_`|~", *c) == nullptr)
            return false;
    }
    return true;
}

// CR and LF only as the CR LF that ends a line.
bool IsHeaderText(const char *text) {
    for (const char *c = text; *c != '\0'; ++c) {
        if (*c == '\r' && c[1] == '\n')
            ++c;
        else if (*c == '\r' || *c == '\n')
            return false;
    }
    return true;
}

bool FitsBuffer(size_t bodyLength) {
    return bodyLength <= static_cast<size_t>(std::numeric_limits<int32_t>::max());
}

} // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char *url, int32_t bufferSize, HttpCompletion completion,
                                   HttpCleanup cleanup, uintptr_t user)
    : completion(completion), cleanup(cleanup), user(user), url(url != nullptr ? url : ""),
      id(HttpRequestList.nextId++), bufferSize(bufferSize) {
    buffer = static_cast<uint8_t *>(
        MemoryManager::Alloc(static_cast<size_t>(std::max(bufferSize, 0)), __FILE__, __LINE__, false));
    if (buffer != nullptr)
        std::memset(buffer, 0xFF, static_cast<size_t>(bufferSize));
    next = HttpRequestList.head;
    HttpRequestList.head = this;
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
    MemoryManager::Free(buffer);
    DS_Map_DestroyOwned(headerMap);
}

void HTTP_REQ_CONTEXT::ParseHeaders(HTTP_REQ_CONTEXT *request, const char *text) {
    DS_Map_DestroyOwned(request->headerMap);
    request->headerMap = DS_Map_Own(DS_Map_CreateAsync(0, nullptr));
    while (*text != '\0') {
        size_t length = std::strcspn(text, "\r\n");
        std::string line(text, length);
        size_t colon = line.find(": ");
        if (colon != std::string::npos) // the status line has none
            DS_Map_AddString(request->headerMap.index, line.substr(0, colon).c_str(),
                             line.c_str() + colon + 2);
        text += length;
        text += std::strspn(text, "\r\n");
    }
}

bool Http_Get(const char *url, HttpCompletion completion, HttpCleanup cleanup, uintptr_t user) {
    if (!OpenSession())
        return false;
    Launch(new HTTP_REQ_CONTEXT_HOST(RequestKind::Get, url, nullptr, 0, completion, cleanup, user));
    return true;
}

bool Http_Post(const char *url, const char *body, HttpCompletion completion, HttpCleanup cleanup,
               uintptr_t user) {
    size_t length = body != nullptr ? std::strlen(body) : 0;
    if (!FitsBuffer(length) || !OpenSession())
        return false;
    Launch(new HTTP_REQ_CONTEXT_HOST(RequestKind::Post, url, body, length, completion, cleanup, user));
    return true;
}

// Decided: no method (null or empty) is "GET". A method that is not an HTTP token, or header
// text with a stray CR or LF, could rewrite the request, so the request is refused.
bool Http_Request(const char *url, const char *method, const char *headers, const char *body,
                  size_t bodyLength, HttpCompletion completion, HttpCleanup cleanup, uintptr_t user) {
    if (method == nullptr || *method == '\0')
        method = "GET";
    if (!IsToken(method) || (headers != nullptr && !IsHeaderText(headers)) || !FitsBuffer(bodyLength) ||
        !OpenSession())
        return false;
    Launch(new HTTP_REQ_CONTEXT_FULL(url, method, headers, body, bodyLength, completion, cleanup, user));
    return true;
}

bool Http_AppendHeader(std::string &text, const char *name, const char *value) {
    if (std::strpbrk(name, "\r\n") != nullptr || std::strpbrk(value, "\r\n") != nullptr)
        return false;
    text.append(name).append(": ").append(value).append("\r\n");
    return true;
}

int Http_Poll() {
    ThreadTable &table = HttpThreadTable;
    int ended = 0;
    for (int i = 0; i < table.count; ++i) {
        ThreadEntry &entry = table.entries[i];
        if (entry.thread->IsRunning())
            continue;
        // The join makes all the worker wrote visible here. A request that never went out is
        // deleted with no event; one that failed while its answer came completes empty.
        entry.thread->Wait();
        HTTP_REQ_CONTEXT_HOST *request = entry.request;
        ++ended;
        RemoveThread(i); // the last entry moves into slot i and waits for the next poll
        if (!request->Finish())
            Discard(request);
    }
    StartQueued();
    return ended;
}

int Http_CompleteRequests(HttpDispatch dispatch, void *context) {
    int completed = 0;
    for (;;) {
        HTTP_REQ_CONTEXT *request = HttpRequestList.head;
        while (request != nullptr && !(request->inUse && request->status.load() == kHttpStatusComplete))
            request = request->next;
        if (request == nullptr)
            return completed;
        Unlink(request);
        int32_t map = -1;
        if (request->completion != nullptr) {
            int event = request->completion(request, request->user, &map);
            const DS_OwnedMap owned = DS_Map_Own(map);
            if (event >= 60 && dispatch != nullptr)
                dispatch(event, map, context);
            // A script may have destroyed the map and made one of its own in its place.
            const bool kept = DS_Map_GetOwned(owned) != nullptr;
            request->Delivered(kept ? map : -1);
            if (kept)
                DS_Map_DestroyOwned(owned);
        }
        if (request->cleanup != nullptr)
            request->cleanup(request);
        delete request;
        ++completed;
    }
}

void Http_Fail(HTTP_REQ_CONTEXT *request) {
    ThreadTable &table = HttpThreadTable;
    for (int i = 0; i < table.count; ++i) {
        if (table.entries[i].request == request) { // its worker must end before the record goes
            table.entries[i].request->cancelled.store(true);
            table.entries[i].thread->Wait();
            RemoveThread(i);
            break;
        }
    }
    Unlink(request);
    delete request;
}

int32_t Http_NextId() {
    return HttpRequestList.nextId;
}

HTTP_REQ_CONTEXT *Http_Find(int32_t id) {
    for (HTTP_REQ_CONTEXT *r = HttpRequestList.head; r != nullptr; r = r->next) {
        if (r->id == id)
            return r;
    }
    return nullptr;
}

int Http_RunningCount() {
    return HttpThreadTable.count;
}

void Http_Shutdown() {
    ThreadTable &table = HttpThreadTable;
    for (int i = 0; i < table.count; ++i)
        table.entries[i].request->cancelled.store(true);
    while (table.count > 0) {
        table.entries[0].thread->Wait();
        RemoveThread(0);
    }
    while (HttpRequestList.head != nullptr) {
        HTTP_REQ_CONTEXT *request = HttpRequestList.head;
        HttpRequestList.head = request->next;
        delete request;
    }
}
