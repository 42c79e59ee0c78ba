// Asynchronous HTTP requests: the request records, the list that holds them until their
// completion runs on the main thread, and the worker threads (at most eight) that make them.
#pragma once

#include "Files/Support/DS_Map.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

struct HTTP_REQ_CONTEXT;

// Main thread, when the request completes: returns the asynchronous event to raise (60 or more
// raises one) and may put the index of the event's ds_map into *map, which is destroyed after it.
using HttpCompletion = int (*)(HTTP_REQ_CONTEXT *request, uintptr_t user, int32_t *map);
using HttpCleanup = void (*)(HTTP_REQ_CONTEXT *request); // just before the record is deleted

constexpr int32_t kHttpStatusRunning = 1;     // made, or its thread is starting
constexpr int32_t kHttpStatusSent = 5;        // GET, form POST, or a full request of another method
constexpr int32_t kHttpStatusPostSent = 6;    // a full request whose method is "POST"
constexpr int32_t kHttpStatusComplete = 7;    // ready for the completion pass
constexpr int32_t kHttpStatusWaitingPost = 8; // a form POST waiting for a thread
constexpr int32_t kHttpStatusWaiting = 9;     // a GET or full request waiting for a thread

constexpr int kHttpMaxThreads = 8;
constexpr int32_t kHttpBufferSize = 131072; // every request starts with this much room
constexpr const char *kHttpAgent = "Vantrelle HTTP";
// Decided: a response body may grow the buffer up to 64 MiB; a larger one fails as a read failure.
constexpr int32_t kHttpMaxResponse = 64 * 1024 * 1024;
constexpr int kHttpMaxRedirects = 10; // redirects go to http and https only

// One record in the request list. Other asynchronous operations derive their own records from
// it, so that one completion pass serves them all; they set the status to complete themselves.
struct HTTP_REQ_CONTEXT {
    // Links the record at the head of the list with the next id. The buffer is filled with 0xFF.
    HTTP_REQ_CONTEXT(const char *url, int32_t bufferSize, HttpCompletion completion, HttpCleanup cleanup,
                     uintptr_t user);
    virtual ~HTTP_REQ_CONTEXT(); // frees the buffer and destroys the header map when it has one
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT &) = delete;
    HTTP_REQ_CONTEXT &operator=(const HTTP_REQ_CONTEXT &) = delete;

    // Main thread: a new ds_map of the "Name: value" lines of text, kept in headerMap.
    static void ParseHeaders(HTTP_REQ_CONTEXT *request, const char *text);
    // Main thread: the event has been performed and its map is about to be destroyed (-1: a
    // script destroyed it already).
    virtual void Delivered(int32_t /*map*/) {}

    HTTP_REQ_CONTEXT *next = nullptr;                // toward older records
    bool inUse = true;                               // the completion pass only looks at records in use
    std::atomic<int32_t> status{kHttpStatusRunning}; // a worker sets it while the main thread walks the list
    HttpCompletion completion;                       // may be null
    HttpCleanup cleanup;                             // may be null
    uintptr_t user;                                  // handed to the completion
    std::string url;
    int32_t id;
    int32_t httpStatus = 200; // then the server's code; 0 when no answer came
    // The ds_map of response headers (index -1 for none), known by its serial: a map a script
    // made in its place is not the record's.
    DS_OwnedMap headerMap;
    uint8_t *buffer; // MemoryManager block: the body going out, then the body coming back
    int32_t bufferSize;
    int32_t received = 0; // response body length; a NUL follows it
};

// Start a request, or queue it while eight run: false when it was not made (no session, a bad
// method or header line). A worker thread fills the record; the main thread completes it.
bool Http_Get(const char *url, HttpCompletion completion, HttpCleanup cleanup, uintptr_t user);
// The body goes out as a form ("application/x-www-form-urlencoded").
bool Http_Post(const char *url, const char *body, HttpCompletion completion, HttpCleanup cleanup,
               uintptr_t user);
// headers: "Name: value" lines, each ended by CR LF; no other CR or LF may appear.
bool Http_Request(const char *url, const char *method, const char *headers, const char *body,
                  size_t bodyLength, HttpCompletion completion, HttpCleanup cleanup, uintptr_t user);
// Appends one "Name: value" line; false (text unchanged) when either holds CR or LF.
bool Http_AppendHeader(std::string &text, const char *name, const char *value);

// The asynchronous stage of each step calls these two in order, on the main thread.
// Http_Poll: requests whose threads ended become complete (the error text of a failed one is
// logged; one that never went out, as when the connection was refused, is deleted and raises
// no event), and waiting requests take the freed threads, oldest first. An entry moved into a
// freed slot of the thread table is looked at by the next poll. Returns how many ended.
int Http_Poll();
// Every complete record, from the list head: unlinked, its completion called, the event handed
// to dispatch with its map (which is destroyed afterwards), the record deleted. Returns the count.
using HttpDispatch = void (*)(int event, int32_t map, void *context);
int Http_CompleteRequests(HttpDispatch dispatch, void *context);

void Http_Fail(HTTP_REQ_CONTEXT *request); // unlinks and deletes the record, no event
int32_t Http_NextId();                     // the id the next record takes
HTTP_REQ_CONTEXT *Http_Find(int32_t id);   // a record still in the list, else null
int Http_RunningCount();                   // requests on worker threads
void Http_Shutdown(); // stops the transfers, waits for their threads and deletes every record
