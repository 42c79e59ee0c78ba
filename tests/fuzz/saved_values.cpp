// Fuzz target: the readers of saved values: one value (ScriptValue_ReadFromBuffer), an
// instance's variables (CVariableList::Load) and the globals (Variable_LoadGlobals).
#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_ValueBuffer.h"
#include "Files/Variable/Variable_Main.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void SetUp() {
    Console_SetQuiet(true);
    Variable_Init();
    // Names a saved list can match; the others are skipped with a warning.
    for (const char *name : {"a", "b", "score", "grid", "name"})
        Variable_FindOrAddUser(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = (SetUp(), true);
    (void)ready;
    if (size == 0 || size > (1u << 20))
        return 0;
    // The first byte picks the reader; the rest is the buffer.
    Buffer_Standard buffer(static_cast<int32_t>(size - 1 > 0 ? size - 1 : 1), kBufferFixed, 1);
    if (size > 1)
        std::memcpy(buffer.Data(), data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        ScriptValue value{};
        if (ScriptValue_ReadFromBuffer(&value, &buffer)) {
            // What was read writes again.
            Buffer_Standard out(16, kBufferGrow, 1);
            ScriptValue_WriteToBuffer(&value, &out);
        }
        ScriptValue_Free(&value);
        break;
    }
    case 1: {
        CVariableList list;
        list.Load(buffer);
        break;
    }
    default:
        Variable_LoadGlobals(buffer);
        Variable_Globals()->Clear();
        break;
    }
    return 0;
}
