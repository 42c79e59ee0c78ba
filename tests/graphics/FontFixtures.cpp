// Font fixtures.
#include "FontFixtures.h"

#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Runner/Form_Textures.h"
#include "OffscreenDevice.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

// Texture table that Fixture_LoadFonts hands to the loader only while the chunks are processed; it
// has static storage, so the texture pages made through it outlive each load.
TableTextures g_textures;

} // namespace

assetfile::FontFields Fixture_BlockFont(const std::string &chars, const std::string &narrow) {
    assetfile::FontFields font;
    font.name = "fntBlock";
    font.sheet = assetfile::TexturePageLabel(0);
    // Glyphs are laid out in character order, not in the order given, so the same set of
    // characters always gives the same sheet positions.
    std::string sorted = chars;
    std::sort(sorted.begin(), sorted.end());
    int16_t x = 0, y = 0;
    for (char c : sorted) {
        const int16_t w = narrow.find(c) != std::string::npos ? 3 : 7;
        // Wraps to a new row 13 pixels down (12 high plus a 1-pixel gap) when the glyph would pass
        // x 128; e.g. "AB" with narrow "B" puts A at x 0 (7 wide) and B at x 8 (3 wide).
        if (x + w > 128)
            x = 0, y = int16_t(y + 13);
        // The char goes through uint8_t first, so bytes above 127 become codes 128 to 255 rather
        // than sign-extended values; the width is given twice, as width and as shift.
        font.glyphs.push_back({uint16_t(uint8_t(c)), x, y, w, 12, w, 0});
        x = int16_t(x + w + 1);
    }
    return font;
}

bool Fixture_LoadFonts(const std::vector<std::optional<assetfile::FontFields>> &fonts, int sheetWidth,
                       int sheetHeight, const std::vector<uint8_t> &image) {
    assetfile::CAssetFile file;
    assetfile::TexturePageFields page;
    page.sourceWidth = page.targetWidth = page.boundingWidth = int16_t(sheetWidth);
    page.sourceHeight = page.targetHeight = page.boundingHeight = int16_t(sheetHeight);
    assetfile::WriteFonts(file.Chunk("FONT"), fonts);
    assetfile::WriteTexturePages(file.Chunk("TPAG"), {page});
    if (!image.empty())
        assetfile::WriteTextures(file.Chunk("TXTR"), {image});
    // The loaders keep pointing into this buffer, so the previous load is released before the
    // buffer is overwritten, and the buffer must outlive the call.
    static std::vector<uint8_t> bytes; // the loaded file is used in place
    Form_Release();
    bytes = file.Build();
    Font_RegisterChunk();
    Form_SetTextures(&g_textures);
    // The second pass runs only when the first succeeds; the texture table is set just for these
    // passes and cleared afterwards.
    const bool loaded =
        Code_Load(bytes.data(), bytes.size()) && Form_ProcessChunks(bytes.data(), bytes.size());
    Form_SetTextures(nullptr);
    return loaded;
}

std::string Fixture_DejaVuPath(const char *file) {
    const std::string path = std::string("/usr/share/fonts/truetype/dejavu/") + file;
    return std::ifstream(path).good() ? path : "";
}

std::vector<uint8_t> Fixture_ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses make this a vector built from two iterators rather than a function
    // declaration; a missing file gives an empty vector.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Fixture_ResetFonts() {
    // Text state is finalised before the fonts, and the textures are freed before the loaded file
    // is released.
    Text_Finalise();
    Font_Finalise();
    Form_FreeTextures();
    Form_Release();
}
