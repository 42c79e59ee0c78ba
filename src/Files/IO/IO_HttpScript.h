// What http_get, http_post_string and http_request do: the url check, the id they answer and
// the result map that their requests complete with.
#pragma once

#include <cstddef>
#include <cstdint>

class IBuffer;

constexpr int kHttpEvent = 62; // the asynchronous "HTTP" event

bool HttpScript_IsValidUrl(const char *url); // "http://" or "https://", in lower case

// Each answers the id of the request it started, or -1 when the url was refused or nothing was
// started. The request completes with the event kHttpEvent and a map of "id", "url", "result"
// (the body as text), "http_status", "response_headers" and "status" (-1 when no byte came).
int32_t HttpScript_Get(const char *url);
int32_t HttpScript_PostString(const char *url, const char *body);
// The entries of the ds_map headerMap become header lines in its iteration order (strings as
// they are, reals in their text form); a missing map gives none. A name or value that holds CR
// or LF refuses the request.
int32_t HttpScript_Request(const char *url, const char *method, int32_t headerMap, const char *body,
                           size_t bodyLength);
// The same request without a body, whose answer goes into a buffer: at completion the bytes
// received are copied into the buffer at its position then, and "result" is that position as
// a real, or -1 when the buffer has been deleted meanwhile.
int32_t HttpScript_RequestToBuffer(const char *url, const char *method, int32_t headerMap, IBuffer *buffer);
