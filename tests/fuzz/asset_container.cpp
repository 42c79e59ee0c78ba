// Fuzzes the asset file walks: the bytes as a whole file, as the payloads of the header,
// options and resource chunks inside a well-formed container, and as the sound and audio chunks
// of a file that turns audio on and of one that leaves it off.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Options_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Form_Header.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Runner/Form_Textures.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Timeline/TimeLine_Main.h"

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

void RegisterReaders() {
    Object_RegisterChunk();
    TimeLine_RegisterChunk();
    Path_RegisterChunk();
    Room_RegisterChunk();
    Extension_RegisterChunk();
    Sound_RegisterChunks();
    Shader_RegisterChunk();
    Sprite_RegisterChunk();
}

// A container around the chunks put so far.
std::vector<uint8_t> &Sealed(std::vector<uint8_t> &file) {
    uint32_t length = uint32_t(file.size() - 8);
    std::memcpy(file.data() + 4, &length, 4);
    return file;
}

// Both passes, then the debug walk. A data version given here stands in for a header's.
void Walk(const std::vector<uint8_t> &file, int dataVersion = -1) {
    bool first = Code_Load(file.data(), file.size());
    if (dataVersion >= 0)
        Form_Header.dataVersion = uint8_t(dataVersion);
    if (first)
        Form_ProcessChunks(file.data(), file.size());
    Form_ProcessDebugChunks(file.data(), file.size());
    Room_Free();
    Object_Free();
    TimeLine_Init();
    Path_Free();
    Extension_Clear();
    Shader_FreeAll();
    Sprite_Clear();
    Form_FreeTextures();
    Form_Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = (Console_SetQuiet(true), RegisterReaders(), true);
    (void)ready;
    // An unknown name in VARI or FUNC fails the pass here instead of ending the process.
    Form_Hooks.exitProcess = [](int) {};
    Error_ShowErrors = 0;
    GameQuitting = 0;

    // An exact copy, so reads past the end are caught by the sanitizer, not hidden by slack.
    Walk(std::vector<uint8_t>(data, data + size));

    // The bytes as the payloads of GEN8, OPTN and STRG, so the field readers meet them directly.
    std::vector<uint8_t> file = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    PutChunk(file, "GEN8", data, size);
    PutChunk(file, "OPTN", data, size);
    PutChunk(file, "STRG", data, size);
    Walk(Sealed(file));

    // The bytes as one resource chunk each, so that one reader's refusal does not hide the next.
    // Record offsets count from the file's start (the payload begins at 16); the first byte picks
    // the data version that gates the object and room records.
    for (const char *tag : {"PATH", "TMLN", "OBJT", "ROOM", "EXTN", "SHDR", "SPRT", "TPAG"}) {
        std::vector<uint8_t> single = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
        PutChunk(single, tag, data, size);
        Walk(Sealed(single), size > 0 ? data[0] % 16 : 0);
    }

    // The bytes as the sound and audio chunks of a file whose options turn the audio system on,
    // then off (the legacy sound list reads them).
    for (int newAudio : {1, 0}) {
        assetfile::CAssetFile audio;
        assetfile::OptionsFields options;
        options.words[OPTION_NEW_AUDIO] = newAudio;
        assetfile::WriteOptions(audio.Chunk("OPTN"), options);
        audio.Chunk("SOND").Bytes(data, size);
        audio.Chunk("AUDO").Bytes(data, size);
        Walk(audio.Build());
        Sound_PrepareAll(); // without a device: table entries, no samples
        Audio_ClearAssets();
        Sound_Free();
    }
    return 0;
}
