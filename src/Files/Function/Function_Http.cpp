// The http_* builtins: what each takes from its arguments and hands to the script side of the
// request layer, which checks the url, numbers the request and builds the result map.
#include "Files/Function/Function_Http.h"
#include "Files/Function/Function_File_Builtins.h"

#include "Files/Buffer/Buffer_Main.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/IO/IO_HttpScript.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <cstring>

namespace {

// Decided: a header map given as anything but a real names no map, so no header goes out.
int32_t HeaderMap(const ScriptValue &v) {
    return ScriptValue_Kind(v) == kKindReal ? Real_RoundInt32(v.real) : -1;
}

// Decided: the body of a buffer is what the script wrote, from the start up to the position,
// ending early at a NUL byte: the request layer took its body as text, so a string written
// with its terminator goes out without it, as it always did.
size_t BufferBodyLength(const IBuffer &buffer) {
    size_t limit = static_cast<size_t>(std::clamp(buffer.Position(), 0, buffer.Size()));
    const void *nul = limit > 0 ? std::memchr(buffer.Data(), 0, limit) : nullptr;
    return nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t *>(nul) - buffer.Data()) : limit;
}

} // namespace

void F_HttpGet(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, HttpScript_Get(ScriptValue_Chars(args[0])));
}

void F_HttpPostString(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result,
                        HttpScript_PostString(ScriptValue_Chars(args[0]), ScriptValue_Chars(args[1])));
}

// http_request(url, method, header_map, body). A real body names a buffer: one with its
// position past 0 is sent; one at position 0 receives the answer instead.
void F_HttpRequest(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const char *url = ScriptValue_Chars(args[0]);
    const char *method = ScriptValue_Chars(args[1]);
    int32_t headers = HeaderMap(args[2]);
    const ScriptValue &body = args[3];
    int32_t id = -1;
    if (ScriptValue_Kind(body) == kKindString) {
        const char *text = ScriptValue_Chars(body);
        id = HttpScript_Request(url, method, headers, text, std::strlen(text));
    } else if (ScriptValue_Kind(body) == kKindReal) {
        // Decided: a real that names no buffer starts nothing and answers -1.
        if (IBuffer *buffer = Buffer_Get(Real_RoundInt32(body.real))) {
            if (buffer->Position() != 0)
                id = HttpScript_Request(url, method, headers, reinterpret_cast<const char *>(buffer->Data()),
                                        BufferBodyLength(*buffer));
            else
                id = HttpScript_RequestToBuffer(url, method, headers, buffer);
        }
    }
    // Any other body (an array) starts nothing and answers -1, not an id that no event follows.
    ScriptValue_SetReal(result, id);
}
