// HTTP transfers on libcurl, one easy handle per transfer.
#include "Host/Host_Http.h"

#include "Host/Host_Library.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <strings.h>

namespace {

// libcurl is opened at the first transfer rather than linked: with it come some thirty libraries
// (TLS, Kerberos, LDAP, SSH...) that every start would load, and most games never ask for HTTP.
struct CurlApi {
    // Filled by Curl() from the loaded library. loaded is true only when all nine symbols were
    // found; Host_Http_Open checks it before anything calls through these pointers.
    CURLcode (*global_init)(long) = nullptr;
    CURL *(*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL *, CURLoption, ...) = nullptr;
    CURLcode (*easy_perform)(CURL *) = nullptr;
    CURLcode (*easy_getinfo)(CURL *, CURLINFO, ...) = nullptr;
    void (*easy_cleanup)(CURL *) = nullptr;
    const char *(*easy_strerror)(CURLcode) = nullptr;
    curl_slist *(*slist_append)(curl_slist *, const char *) = nullptr;
    void (*slist_free_all)(curl_slist *) = nullptr;
    bool loaded = false;
};

// The && chain in Curl() stops at the first missing symbol, leaving the rest null.
template <typename F> bool Find(HostLibrary *library, const char *name, F &function) {
    function = reinterpret_cast<F>(Host_FindProcedure(library, name));
    return function != nullptr;
}

// Opened once, on whichever thread asks first, and kept for the process's life.
const CurlApi &Curl() {
    // A function-local static is initialised once even with concurrent callers. A failed load is
    // not retried, and the library handle is never closed.
    static const CurlApi api = [] {
        CurlApi a;
        HostLibrary *library = Host_OpenLibrary("libcurl.so.4");
        a.loaded = library != nullptr && Find(library, "curl_global_init", a.global_init) &&
                   Find(library, "curl_easy_init", a.easy_init) &&
                   Find(library, "curl_easy_setopt", a.easy_setopt) &&
                   Find(library, "curl_easy_perform", a.easy_perform) &&
                   Find(library, "curl_easy_getinfo", a.easy_getinfo) &&
                   Find(library, "curl_easy_cleanup", a.easy_cleanup) &&
                   Find(library, "curl_easy_strerror", a.easy_strerror) &&
                   Find(library, "curl_slist_append", a.slist_append) &&
                   Find(library, "curl_slist_free_all", a.slist_free_all);
        return a;
    }();
    return api;
}

// These call through the loaded table, so they rely on Host_Http_Open having succeeded; Perform
// builds them only after it has. unique_ptr never calls them with null.
struct EasyDeleter {
    void operator()(CURL *curl) const { Curl().easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist *list) const { Curl().slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// Shared by all three callbacks through libcurl's user pointer. It lives on Perform's stack for
// the whole of easy_perform. bodyStarted makes Expect run only once.
struct Transfer {
    CURL *curl;
    IHostHttpReceiver *receiver;
    bool bodyStarted = false;
};

// Returning a count other than size * count makes libcurl abort the transfer, so a receiver
// answering false stops it.
size_t OnHeader(char *data, size_t size, size_t count, void *user) {
    auto *t = static_cast<Transfer *>(user);
    return t->receiver->Header(data, size * count) ? size * count : 0;
}

// Expect runs on the first body chunk with the announced length, or -1 when none is known. A
// response with no body never calls it.
size_t OnBody(char *data, size_t size, size_t count, void *user) {
    auto *t = static_cast<Transfer *>(user);
    if (!t->bodyStarted) {
        t->bodyStarted = true;
        curl_off_t length = -1;
        Curl().easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (!t->receiver->Expect(length))
            return 0;
    }
    return t->receiver->Body(data, size * count) ? size * count : 0;
}

// A nonzero return aborts the transfer, so Cancelled is checked each time libcurl reports
// progress.
int OnProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer *>(user)->receiver->Cancelled() ? 1 : 0;
}

// Matches the name case-insensitively at the start of a line and only when a colon follows at
// once, so "Expected:" does not match "Expect". Lines are split at CR LF, and a null list gives
// false.
bool HasHeader(const char *lines, const char *name) {
    size_t n = std::strlen(name);
    for (const char *line = lines; line != nullptr && *line != '\0';) {
        if (strncasecmp(line, name, n) == 0 && line[n] == ':')
            return true;
        line = std::strstr(line, "\r\n");
        if (line != nullptr)
            line += 2;
    }
    return false;
}

bool Append(HeaderList &list, const char *line) {
    // On the first call this returns a new head, which the list must take over; later calls return
    // the same head. On failure the existing list is left intact and still owned.
    curl_slist *grown = Curl().slist_append(list.get(), line);
    if (grown == nullptr)
        return false;
    if (list == nullptr) // later lines go onto the head the first one made
        list.reset(grown);
    return true;
}

// The caller's lines, then empty lines that keep libcurl from adding what the caller did not ask
// for ("Name:" with nothing after it removes libcurl's own line).
bool BuildHeaders(const HostHttpRequest &request, HeaderList &list) {
    // Each CR LF-separated line is copied into a NUL-terminated string for libcurl; empty segments
    // are skipped.
    for (const char *line = request.headers; line != nullptr && *line != '\0';) {
        const char *end = std::strstr(line, "\r\n");
        size_t length = end != nullptr ? static_cast<size_t>(end - line) : std::strlen(line);
        if (length > 0 && !Append(list, std::string(line, length).c_str()))
            return false;
        line = end != nullptr ? end + 2 : line + length;
    }
    // An empty "Expect:" stops libcurl from sending its own 100-continue line with bodies.
    // "Accept:" removes libcurl's default Accept. "Content-Type:" removes the form content type
    // libcurl adds for posted data.
    if (!HasHeader(request.headers, "Expect") && !Append(list, "Expect:"))
        return false;
    if (!request.sendAccept && !HasHeader(request.headers, "Accept") && !Append(list, "Accept:"))
        return false;
    if (request.hasBody && !HasHeader(request.headers, "Content-Type") && !Append(list, "Content-Type:"))
        return false;
    return true;
}

void SetMethod(CURL *curl, const HostHttpRequest &request) {
    // A custom method string would stick through redirects, so GET and POST use the library's own.
    bool get = std::strcmp(request.method, "GET") == 0;
    bool post = std::strcmp(request.method, "POST") == 0;
    if (std::strcmp(request.method, "HEAD") == 0)
        Curl().easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else if (!post && !(get && !request.hasBody))
        Curl().easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method);
    if (request.hasBody) {
        // The size is set before COPYPOSTFIELDS so libcurl copies exactly bodyLength bytes, zeros
        // included. A zero-length body passes "" so an empty body is still sent.
        Curl().easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.bodyLength));
        Curl().easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, request.bodyLength > 0 ? request.body : "");
    }
}

// Any status code means a response had begun, so the failure counts as Receive. Otherwise URL
// errors map to Url; resolve, connect, timeout and TLS errors map to Connect; everything else maps
// to Send.
HostHttpStep FailedStep(CURLcode code, long status) {
    if (status != 0)
        return HostHttpStep::Receive;
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return HostHttpStep::Url;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return HostHttpStep::Connect;
    default:
        return HostHttpStep::Send;
    }
}

} // namespace

bool Host_Http_Open(std::string *error) {
    const CurlApi &curl = Curl();
    if (!curl.loaded) {
        if (error != nullptr)
            *error = "libcurl.so.4 cannot be loaded";
        return false;
    }
    // The static runs global_init once and reuses its result on every later call, so a failure is
    // not retried.
    static CURLcode code = curl.global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK && error != nullptr)
        *error = curl.easy_strerror(code);
    return code == CURLE_OK;
}

HostHttpResult Host_Http_Perform(const HostHttpRequest &request, IHostHttpReceiver &receiver) {
    HostHttpResult result;
    if (!Host_Http_Open(&result.error)) {
        result.failed = HostHttpStep::Connect;
        return result;
    }
    Easy easy(Curl().easy_init());
    HeaderList headers;
    // A null handle or a failed header append is reported as running out of memory.
    if (easy == nullptr || !BuildHeaders(request, headers)) {
        result.failed = HostHttpStep::Connect;
        result.error = "out of memory";
        return result;
    }
    CURL *curl = easy.get();
    Transfer transfer{curl, &receiver};
    // libcurl fills this buffer on failure; starting it empty shows whether it wrote anything.
    char message[CURL_ERROR_SIZE] = "";

    Curl().easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    Curl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L); // worker threads must not take signals
    Curl().easy_setopt(curl, CURLOPT_URL, request.url);
    // Both the first request and any redirects are limited to http and https.
    Curl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    Curl().easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
    Curl().easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl treats 0 as no size limit.
    Curl().easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxResponse));
    Curl().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connectTimeout));
    // The transfer fails if it averages under 1 byte per second over stallTimeout seconds.
    if (request.stallTimeout > 0) {
        Curl().easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        Curl().easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stallTimeout));
    }
    Curl().easy_setopt(curl, CURLOPT_USERAGENT, request.agent);
    // A null list leaves libcurl's defaults. The list stays alive until Perform returns, which is
    // after easy_perform finishes.
    Curl().easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    SetMethod(curl, request);
    Curl().easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    Curl().easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    Curl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    Curl().easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    Curl().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    Curl().easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // Without this, libcurl never calls the progress callback, and Cancelled would never be
    // polled.
    Curl().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    CURLcode code = Curl().easy_perform(curl);
    long status = 0;
    // Read even on failure; it stays 0 if no response came.
    Curl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    result.status = static_cast<int32_t>(status);
    if (code != CURLE_OK) {
        result.failed = FailedStep(code, status);
        // The error buffer's more specific message is preferred over the generic text for the
        // code.
        result.error = message[0] != '\0' ? message : Curl().easy_strerror(code);
    }
    return result;
}
