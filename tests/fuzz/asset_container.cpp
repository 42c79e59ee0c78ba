// Fuzzes the asset file walks: the bytes as a whole file, as header and options payloads inside
// a well-formed container, and as the sound and audio chunks of a file that turns audio on.
#include "Files/Base/Console.h"
#include "Files/Option/Options_Main.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Sound/Audio_Main.h"

#include "assetfile/Header.h"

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
    static const bool ready = (Console_SetQuiet(true), Sound_RegisterChunks(), true);
    (void)ready;

    // An exact copy, so reads past the end are caught by the sanitizer, not hidden by slack.
    Walk(std::vector<uint8_t>(data, data + size));

    // The bytes as the payloads of GEN8 and OPTN, so the field readers meet them directly.
    std::vector<uint8_t> file = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    PutChunk(file, "GEN8", data, size);
    PutChunk(file, "OPTN", data, size);
    PutChunk(file, "STRG", data, size);
    uint32_t length = uint32_t(file.size() - 8);
    std::memcpy(file.data() + 4, &length, 4);
    Walk(file);

    assetfile::CAssetFile audio;
    assetfile::OptionsFields options;
    options.words[OPTION_NEW_AUDIO] = 1;
    assetfile::WriteOptions(audio.Chunk("OPTN"), options);
    audio.Chunk("SOND").Bytes(data, size);
    audio.Chunk("AUDO").Bytes(data, size);
    Walk(audio.Build());
    Audio_ClearAssets();
    return 0;
}
