// Fuzzes the font readers. The first byte picks one: 0 the rest as the FONT chunk of a file
// (after a texture page list), then every glyph looked up and a text measured and wrapped with
// each font; 1 the rest as a TrueType file added at run time.
#include "Files/Base/Console.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Runner/Form_Main.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

void PutU32(std::vector<uint8_t> &out, uint32_t value) {
    for (int i = 0; i < 4; i++)
        out.push_back(uint8_t(value >> (8 * i)));
}

// FORM, then FONT with the bytes: the payload starts at file offset 16, as the seeds assume.
std::vector<uint8_t> Container(const uint8_t *data, size_t size) {
    std::vector<uint8_t> file = {'F', 'O', 'R', 'M'};
    PutU32(file, uint32_t(size + 8));
    file.insert(file.end(), {'F', 'O', 'N', 'T'});
    PutU32(file, uint32_t(size));
    file.insert(file.end(), data, data + size);
    return file;
}

void Exercise() {
    for (int i = 0; i < Font_Count(); i++) {
        CFontVT *font = Font_Data(i);
        if (!font)
            continue;
        for (const FontGlyph &g : std::vector<FontGlyph>(font->Glyphs()))
            font->FindGlyph(g.character);
        Draw_SetFont(i);
        Text_StringWidth("Hello world, fonts#wrap these words", 40);
        Text_StringHeight("a b c d e f", -1, 10);
        font->TextWidth(u"\u20ACabc");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string folder = [] {
        Console_SetQuiet(true);
        Font_RegisterChunk();
        std::string f = std::filesystem::temp_directory_path() / ("font_fuzz_" + std::to_string(getpid()));
        std::filesystem::create_directories(f);
        LoadSave_SetBundleDirectory(f.c_str());
        return f;
    }();
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0) {
        const std::vector<uint8_t> file = Container(data + 1, size - 1);
        if (Code_Load(file.data(), file.size()) && Form_ProcessChunks(file.data(), file.size()))
            Exercise();
        Form_Release();
    } else {
        {
            std::ofstream out(folder + "/fuzz.ttf", std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char *>(data + 1), std::streamsize(size - 1));
        }
        Font_Add("fuzz.ttf", 1 + data[0] % 40, false, false, 32, 127);
        Exercise();
    }
    Text_Finalise();
    Font_Init();
    return 0;
}
