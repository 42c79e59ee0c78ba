// The font list and the FONT chunk.
#include "Files/Font/Font_Main.h"

#include "Files/Base/Console.h"
#include "Files/Font/Font_Class.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Runner/Form_Main.h"
#include "Host/Host_Font.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// Holds the loaded fonts in g_fonts, where a font's index is its id. The FONT chunk fills the list
// from the file and the add calls append named slots. Replace and delete change or empty a slot in
// place, so later ids never shift. g_codePage maps single bytes to UTF-16 for sprite fonts built
// from a first character. It starts as an identity table with bytes 0x80-0x9F taken from
// kWindows1252High, and each FONT chunk overwrites it with the table stored at its end.
struct FontSlot {
    std::unique_ptr<CFontVT> font;
    std::string name;
};
std::vector<FontSlot> g_fonts;

constexpr uint16_t kWindows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::array<uint16_t, 256> Windows1252() {
    std::array<uint16_t, 256> table{};
    // Bytes 0x80 to 0x9F come from the table; every other byte maps to itself.
    for (int i = 0; i < 256; i++)
        table[size_t(i)] = i >= 0x80 && i < 0xA0 ? kWindows1252High[i - 0x80] : uint16_t(i);
    return table;
}
std::array<uint16_t, 256> g_codePage = Windows1252();

int Append(std::unique_ptr<CFontVT> font) {
    const int index = int(g_fonts.size());
    // New fonts get a name built from their index; for example, index 3 gives __newfont3.
    g_fonts.push_back({std::move(font), "__newfont" + std::to_string(index)});
    return index;
}

bool InRange(int index) {
    return index >= 0 && size_t(index) < g_fonts.size();
}

// Frame i shows the character of byte first + i; the table ends at byte 255.
std::u16string TableCharacters(int sprite, int first) {
    std::u16string characters;
    const int frames = Font_SpriteHooks.frameCount ? Font_SpriteHooks.frameCount(sprite) : 0;
    for (int i = 0; i < frames; i++) {
        const int byte = first + i;
        // Stops at the first byte past 255, so a first of 250 with 10 frames yields 6 characters.
        if (byte < 0 || byte > 255)
            break;
        characters.push_back(char16_t(g_codePage[size_t(byte)]));
    }
    return characters;
}

std::u16string DirectCharacters(int sprite, int first) {
    std::u16string characters;
    const int frames = Font_SpriteHooks.frameCount ? Font_SpriteHooks.frameCount(sprite) : 0;
    for (int i = 0; i < frames; i++) {
        // The sum is taken in 64 bits so a first near the int maximum cannot overflow; characters
        // stop after 0xFFFF.
        const int64_t code = int64_t(first) + i;
        if (code < 0 || code > 0xFFFF)
            break;
        characters.push_back(char16_t(code));
    }
    return characters;
}

bool ReplaceWith(int index, std::unique_ptr<CFontVT> font) {
    if (!InRange(index))
        return false;
    // The slot keeps its name; only the font object changes, and the old font is destroyed here.
    g_fonts[size_t(index)].font = std::move(font);
    return true;
}

} // namespace

void Font_RegisterChunk() {
    Form_RegisterChunkReader(Form_Tag("FONT"), FormPass::Second, Font_Load);
    Form_RegisterChunkReset(Form_Tag("FONT"), Font_Init);
}

void Font_Init() {
    // A host font start-up error is only logged, and the list is still cleared.
    if (const int error = HostFont_Init(); error != 0)
        DebugConsole.Output("Error while initialising FreeType %d\n", error);
    g_fonts.clear();
    g_fonts.shrink_to_fit();
}

void Font_Load(const CFormView &file, const FormChunk &chunk) {
    // The chunk must hold at least 4 bytes ahead of the 512-byte table of 256 16-bit code units
    // read below.
    if (chunk.length < 4 + 512)
        throw CFormError(chunk.offset, "font chunk without its character table");
    const CFormView payload = file.Payload(chunk);
    const CFormList list(payload, chunk.offset);
    // Clearing first destroys any earlier fonts. A zero list entry leaves its slot empty, so the
    // fonts after it keep their file positions as ids.
    g_fonts.clear();
    g_fonts.resize(list.Count());
    for (uint32_t i = 0; i < list.Count(); i++) {
        const uint32_t at = list.Entry(i);
        if (at == 0)
            continue;
        auto font = std::make_unique<CFontVT>();
        // LoadFromChunk throws CFormError on a short file, which leaves the list partly filled and
        // the code page unchanged.
        font->LoadFromChunk(file, at);
        const char *name = file.String(file.U32(at));
        g_fonts[i] = {std::move(font), name ? name : ""};
    }
    // The table is the chunk's last 512 bytes; with offset 1000 and length 2000 it starts at 2488.
    const uint64_t table = uint64_t(chunk.offset) + chunk.length - 512;
    for (uint32_t i = 0; i < 256; i++)
        g_codePage[i] = payload.U16(table + 2 * i);
}

int Font_Count() {
    return int(g_fonts.size());
}

bool Font_Exists(int index) {
    return Font_Data(index) != nullptr;
}

CFontVT *Font_Data(int index) {
    return InRange(index) ? g_fonts[size_t(index)].font.get() : nullptr;
}

const char *Font_GetName(int index) {
    // Empty or out-of-range slots give the fixed name <undefined>.
    return Font_Exists(index) ? g_fonts[size_t(index)].name.c_str() : "<undefined>";
}

int Font_Find(const char *name) {
    if (!name)
        return -1;
    // Empty slots are skipped, so a deleted font's name is not found, and the first match wins.
    for (size_t i = 0; i < g_fonts.size(); i++)
        if (g_fonts[i].font && g_fonts[i].name == name)
            return int(i);
    return -1;
}

int Font_Add(const char *fileName, int size, bool bold, bool italic, int first, int last) {
    return Append(std::make_unique<CFontVT>(fileName, size, bold, italic, first, last));
}

// Maps the sprite's frames through the code page, whereas Font_ReplaceSprite uses plain code units
// counted from first.
int Font_AddSprite(int sprite, int first, bool proportional, int separation) {
    return Append(
        std::make_unique<CFontVT>(sprite, TableCharacters(sprite, first), proportional, separation));
}

int Font_AddSpriteExt(int sprite, const char *characters, bool proportional, int separation) {
    return Append(std::make_unique<CFontVT>(sprite, Text_ToUTF16(characters), proportional, separation));
}

bool Font_Replace(int index, const char *fileName, int size, bool bold, bool italic, int first, int last) {
    // Replacing needs only a valid index, so a deleted slot can be filled again.
    if (!InRange(index))
        return false;
    return ReplaceWith(index, std::make_unique<CFontVT>(fileName, size, bold, italic, first, last));
}

bool Font_ReplaceSprite(int index, int sprite, int first, bool proportional, int separation) {
    if (!InRange(index))
        return false;
    return ReplaceWith(
        index, std::make_unique<CFontVT>(sprite, DirectCharacters(sprite, first), proportional, separation));
}

bool Font_ReplaceSpriteExt(int index, int sprite, const char *characters, bool proportional, int separation) {
    if (!InRange(index))
        return false;
    return ReplaceWith(index,
                       std::make_unique<CFontVT>(sprite, Text_ToUTF16(characters), proportional, separation));
}

bool Font_Delete(int index) {
    if (!Font_Exists(index))
        return false;
    // The slot stays in the list, empty and nameless, so later fonts keep their ids.
    g_fonts[size_t(index)] = FontSlot();
    return true;
}

void Font_InitTextures() {
    for (FontSlot &slot : g_fonts)
        if (slot.font)
            slot.font->InitTexture();
}

void Font_FreeTextures() {
    for (FontSlot &slot : g_fonts)
        if (slot.font)
            slot.font->FreeTexture();
}

void Font_Finalise() {
    Font_FreeTextures();
    Font_Init();
}

uint16_t Font_CodePoint(uint8_t byte) {
    // Every byte value has an entry, so the lookup cannot go out of range.
    return g_codePage[byte];
}
