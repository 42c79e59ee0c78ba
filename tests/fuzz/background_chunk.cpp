// Fuzzes the BGND reader: the bytes as a whole asset file, and as the payload of a BGND chunk
// that follows a TPAG chunk of the same bytes, so entries and page records meet the input.
#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Runner/Form_Textures.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void PutChunk(std::vector<uint8_t> &out, const char *tag, const uint8_t *data, size_t size) {
    out.insert(out.end(), tag, tag + 4);
    for (int i = 0; i < 4; i++)
        out.push_back(uint8_t(size >> (8 * i)));
    out.insert(out.end(), data, data + size);
}

void Walk(std::vector<uint8_t> &file) {
    const uint32_t length = uint32_t(file.size() - 8);
    std::memcpy(file.data() + 4, &length, 4);
    if (Code_Load(file.data(), file.size()))
        Form_ProcessChunks(file.data(), file.size());
    // What the drawing and the room loader read of each background.
    for (int32_t i = 0; i < Background_Count(); i++)
        if (const CBackground *background = Background_Data(i)) {
            (void)background->GetWidth();
            if (const TexturePageEntry *entry = background->GetEntry())
                (void)entry->texture;
            (void)Background_GetName(i);
        }
    Background_Clear();
    Form_FreeTextures();
    Form_Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = (Console_SetQuiet(true), Background_RegisterChunk(), true);
    (void)ready;
    std::vector<uint8_t> whole(data, data + size);
    if (whole.size() > 8)
        Walk(whole);

    std::vector<uint8_t> file = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    PutChunk(file, "TPAG", data, size);
    PutChunk(file, "BGND", data, size);
    Walk(file);
    return 0;
}
