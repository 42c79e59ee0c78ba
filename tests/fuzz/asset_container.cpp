// Fuzzes the asset file walks: the bytes as a whole file, and as header and options payloads
// inside a well-formed container.
#include "Files/Base/Console.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Runner/Form_Main.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void PutU32(std::vector<uint8_t> &out, uint32_t value) {
    for (int i = 0; i < 4; i++)
        out.push_back(uint8_t(value >> (8 * i)));
}

void PutChunk(std::vector<uint8_t> &out, const char *tag, const uint8_t *data, size_t size) {
    out.insert(out.end(), tag, tag + 4);
    PutU32(out, uint32_t(size));
    out.insert(out.end(), data, data + size);
}

void Walk(const std::vector<uint8_t> &file) {
    if (Code_Load(file.data(), file.size()))
        Form_ProcessChunks(file.data(), file.size());
    Form_ProcessDebugChunks(file.data(), file.size());
    Form_Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = (Console_SetQuiet(true), Extension_RegisterChunk(), true);
    (void)ready;

    // An exact copy, so reads past the end are caught by the sanitizer, not hidden by slack.
    Walk(std::vector<uint8_t>(data, data + size));

    // The bytes as the payloads of GEN8, OPTN and EXTN, so the field readers meet them directly.
    std::vector<uint8_t> file = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    PutChunk(file, "GEN8", data, size);
    PutChunk(file, "OPTN", data, size);
    PutChunk(file, "STRG", data, size);
    PutChunk(file, "EXTN", data, size);
    uint32_t length = uint32_t(file.size() - 8);
    std::memcpy(file.data() + 4, &length, 4);
    Walk(file);
    return 0;
}
