// HTTP transfers on libcurl: one blocking transfer per call, made on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Process-wide set-up, once, on the main thread before the first transfer. On failure the
// library's message goes to *error.
bool Host_Http_Open(std::string *error);

// The step at which a failed transfer stopped.
enum class HostHttpStep { None, Url, Connect, Send, Receive };

struct HostHttpRequest {
    const char *url = nullptr;     // "http://" or "https://"; the scheme decides TLS
    const char *agent = nullptr;   // the User-Agent line
    const char *method = "GET";    // a token, checked by the caller
    const char *headers = nullptr; // "Name: value" lines ended by CR LF, checked by the caller
    const void *body = nullptr;    // copied before the transfer starts
    size_t bodyLength = 0;
    bool hasBody = false;   // POST always sends one, even empty
    bool sendAccept = true; // false: no Accept line at all
    int maxRedirects = 0;
    int64_t maxResponse = 0; // body bytes; a larger response fails
    int connectTimeout = 0;  // seconds to connect; 0 is the library's own
    int stallTimeout = 0;    // seconds without a byte before the transfer fails; 0 never
};

// Sees the transfer as it runs, on the transfer's thread.
class IHostHttpReceiver {
public:
    virtual ~IHostHttpReceiver() = default;
    virtual bool Header(const char *line,
                        size_t length) = 0;         // each line with its CR LF, status lines too; false stops
    virtual bool Expect(int64_t contentLength) = 0; // before the first body byte; false stops
    virtual bool Body(const void *data, size_t length) = 0; // false stops the transfer
    virtual bool Cancelled() = 0;                           // polled while the transfer waits
};

struct HostHttpResult {
    HostHttpStep failed = HostHttpStep::None;
    int32_t status = 0; // the last response's status code; 0 when none came
    std::string error;  // the library's message when it failed
};

HostHttpResult Host_Http_Perform(const HostHttpRequest &request, IHostHttpReceiver &receiver);
