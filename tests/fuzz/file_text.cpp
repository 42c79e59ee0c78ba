// Fuzz target: the text-file readers (file_text_*) over a file's bytes as scripts read them.
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_File.h"
#include "Platform/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

ScriptValue Call(const char *name, ScriptValue *args, int argc) {
    ScriptValue result;
    int id = -1;
    if (Function_FindId(name, &id))
        FunctionTable.entries[id].function(result, nullptr, nullptr, argc, args);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool registered = [] {
        File_RegisterBuiltins();
        return true;
    }();
    (void)registered;
    if (size == 0)
        return 0;
    // The first byte's bits pick the readers in turn; the rest is the file.
    uint8_t plan = data[0];
    ScriptValue text;
    ScriptValue_SetString(text, reinterpret_cast<const char *>(data) + 1, size - 1);
    ScriptValue handle = Call("file_text_open_from_string", &text, 1);
    static const char *const kReaders[] = {"file_text_read_string", "file_text_readln", "file_text_read_real",
                                           "file_text_eoln"};
    for (int step = 0; step < 4096; step++) {
        ScriptValue eof = Call("file_text_eof", &handle, 1);
        if (eof.real != 0)
            break;
        ScriptValue r = Call(kReaders[(plan >> ((step % 4) * 2)) & 3], &handle, 1);
        ScriptValue_Free(&r);
    }
    Call("file_text_close", &handle, 1);
    ScriptValue_Free(&text);
    return 0;
}
