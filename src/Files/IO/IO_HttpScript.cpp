// The script side of HTTP requests: url checks, ids, header maps and the result map.
#include "Files/IO/IO_HttpScript.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/IO/IO_Http.h"
#include "Files/Support/DS_Map.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <string>

namespace {

// "result" is the text when there is one, else the real.
int CompleteWith(HTTP_REQ_CONTEXT *request, double real, const char *text, int32_t *map) {
    *map = DS_Map_CreateAsync({
        {"id", static_cast<double>(request->id), nullptr},
        {"url", 0.0, request->url.c_str()},
        {"result", real, text},
        {"http_status", static_cast<double>(request->httpStatus), nullptr},
        {"response_headers", static_cast<double>(request->headerMap.index), nullptr},
        {"status", request->received > 0 ? 0.0 : -1.0, nullptr},
    });
    return kHttpEvent;
}

int CompleteWithText(HTTP_REQ_CONTEXT *request, uintptr_t, int32_t *map) {
    // The buffer always holds a NUL after the received bytes.
    const char *text = request->received > 0 ? reinterpret_cast<const char *>(request->buffer) : "";
    return CompleteWith(request, 0.0, text, map);
}

// The user word is the buffer's address handle, not the buffer: a script may delete the
// buffer while the request runs, and the handle then finds nothing.
int CompleteIntoBuffer(HTTP_REQ_CONTEXT *request, uintptr_t user, int32_t *map) {
    IBuffer *buffer = Buffer_FromAddressHandle(static_cast<uint32_t>(user));
    if (buffer == nullptr)
        return CompleteWith(request, -1.0, nullptr, map);
    if (request->received > 0)
        buffer->CopyFromMemory(request->buffer, request->received, 0, -1, buffer->Position());
    return CompleteWith(request, static_cast<double>(buffer->Position()), nullptr, map);
}

// Decided: a key or value that is neither a string nor a real (an array) leaves its entry out.
bool AsText(const ScriptValue &v, std::string &out) {
    if (ScriptValue_Kind(v) == kKindString) {
        out = ScriptValue_Chars(v);
        return true;
    }
    if (ScriptValue_Kind(v) != kKindReal)
        return false;
    ScriptValue plain; // without the marks of a nested structure, which would print nothing
    plain.real = v.real;
    out = ScriptValue_Text(plain);
    return true;
}

bool HeaderText(int32_t mapIndex, std::string &text) {
    const CDS_Map *map = DS_GetMapTable().Get(mapIndex);
    if (map == nullptr)
        return true;
    for (const ScriptValue *key = map->FindFirst(); key != nullptr; key = map->FindNext(*key)) {
        std::string name;
        std::string value;
        if (!AsText(*key, name) || !AsText(map->Find(*key)->value, value))
            continue;
        if (!Http_AppendHeader(text, name.c_str(), value.c_str())) {
            DebugConsole.Output("HttpError:%s\n", "a header name or value holds CR or LF");
            return false;
        }
    }
    return true;
}

// The id is the one the request takes; a request that was not made answers -1.
int32_t Started(int32_t id, bool started) {
    return started ? id : -1;
}

} // namespace

bool HttpScript_IsValidUrl(const char *url) {
    return url != nullptr && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

int32_t HttpScript_Get(const char *url) {
    if (!HttpScript_IsValidUrl(url))
        return -1;
    int32_t id = Http_NextId();
    return Started(id, Http_Get(url, CompleteWithText, nullptr, 0));
}

int32_t HttpScript_PostString(const char *url, const char *body) {
    if (!HttpScript_IsValidUrl(url))
        return -1;
    int32_t id = Http_NextId();
    return Started(id, Http_Post(url, body, CompleteWithText, nullptr, 0));
}

int32_t HttpScript_Request(const char *url, const char *method, int32_t headerMap, const char *body,
                           size_t bodyLength) {
    std::string headers;
    if (!HttpScript_IsValidUrl(url) || !HeaderText(headerMap, headers))
        return -1;
    int32_t id = Http_NextId();
    return Started(
        id, Http_Request(url, method, headers.c_str(), body, bodyLength, CompleteWithText, nullptr, 0));
}

int32_t HttpScript_RequestToBuffer(const char *url, const char *method, int32_t headerMap, IBuffer *buffer) {
    std::string headers;
    if (buffer == nullptr || !HttpScript_IsValidUrl(url) || !HeaderText(headerMap, headers))
        return -1;
    int32_t id = Http_NextId();
    return Started(id, Http_Request(url, method, headers.c_str(), nullptr, 0, CompleteIntoBuffer, nullptr,
                                    Buffer_GetAddressHandle(buffer)));
}
