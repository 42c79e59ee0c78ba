// Fuzzes the shader list reader: the bytes as a whole asset file, and as the SHDR payload of a
// container. No device is made, so every record is read and kept as not compiled; the lookups
// a script makes then run over what was kept.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Runner/Form_Main.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void PutU32(std::vector<uint8_t> &out, uint32_t value) {
    for (int i = 0; i < 4; i++)
        out.push_back(uint8_t(value >> (8 * i)));
}

void Walk(const std::vector<uint8_t> &file) {
    if (Code_Load(file.data(), file.size()))
        Form_ProcessChunks(file.data(), file.size());
    for (int i = 0; i < Shader_Count(); i++)
        if (const ShaderSlot *slot = Shader_Get(i)) {
            Shader_GetUniform(slot, slot->name.c_str());
            Shader_GetSamplerIndex(slot, "vt_BaseTexture");
        }
    Shader_Choose(Shader_Get(0));
    Shader_FreeAll();
    Form_Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = (Console_SetQuiet(true), Shader_RegisterChunk(), true);
    (void)ready;
    Form_Hooks.exitProcess = [](int) {};
    Error_ShowErrors = 0;
    GameQuitting = 0;

    // An exact copy, so reads past the end are caught by the sanitizer, not hidden by slack.
    Walk(std::vector<uint8_t>(data, data + size));

    // The payload starts at offset 16, where the records' offsets count from the file's start.
    std::vector<uint8_t> file = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'S', 'H', 'D', 'R'};
    PutU32(file, uint32_t(size));
    file.insert(file.end(), data, data + size);
    uint32_t length = uint32_t(file.size() - 8);
    std::memcpy(file.data() + 4, &length, 4);
    Walk(file);
    return 0;
}
