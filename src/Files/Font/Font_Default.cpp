// The built-in debug font, used when no valid font is set.
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_DefaultData.h"
#include "Files/Graphics/Graphics_Texture.h"

#include <algorithm>

// Builds the debug font from the data tables. Each box becomes a glyph whose advance equals its
// width, and the line height is the tallest box. The one-bit image is expanded to one alpha byte
// per pixel, leftmost pixel in the high bit, and becomes the font's own texture. m_ownSheet and an
// entry covering the whole texture make Sheet return m_sheet, so drawing takes the padded sheet
// path.
std::unique_ptr<CFontVT> CFontVT::MakeDefault() {
    auto font = std::make_unique<CFontVT>();
    CFontVT &f = *font;
    f.Reset();
    f.m_faceName = "debug";
    f.m_size = 10;
    f.m_first = kDefaultFontFirst;
    f.m_last = kDefaultFontFirst + kDefaultFontGlyphs;
    f.m_glyphs.resize(kDefaultFontGlyphs);
    for (int i = 0; i < kDefaultFontGlyphs; i++) {
        FontGlyph &g = f.m_glyphs[size_t(i)];
        const uint8_t *box = kDefaultFontBoxes[i];
        g.character = uint16_t(kDefaultFontFirst + i);
        g.x = box[0];
        g.y = box[1];
        g.width = box[2];
        g.height = box[3];
        g.shift = box[2];
        g.offset = 0;
        f.m_lineHeight = std::max<int>(f.m_lineHeight, g.height);
    }
    std::vector<uint8_t> alpha(size_t(kDefaultFontWidth) * kDefaultFontHeight);
    for (size_t i = 0; i < alpha.size(); i++)
        alpha[i] = (kDefaultFontBits[i / 8] & (0x80 >> (i % 8))) ? 255 : 0;
    // The texture is the font's own; its sheet entry covers all of it.
    f.m_ownTexture = Texture_CreateFromAlpha(kDefaultFontWidth, kDefaultFontHeight, alpha.data());
    f.m_sheetWidth = kDefaultFontWidth;
    f.m_sheetHeight = kDefaultFontHeight;
    f.m_ownSheet = true;
    f.m_sheet = TexturePageEntry{0,
                                 0,
                                 kDefaultFontWidth,
                                 kDefaultFontHeight,
                                 0,
                                 0,
                                 kDefaultFontWidth,
                                 kDefaultFontHeight,
                                 kDefaultFontWidth,
                                 kDefaultFontHeight,
                                 0,
                                 f.m_ownTexture,
                                 true};
    return font;
}
