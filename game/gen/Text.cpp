// Text through FreeType: each glyph's coverage blended into the canvas.
#include "Text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>

namespace gen {

// Both handles start null so that the destructor releases only what the constructor managed to
// create.
struct CFace::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// The two calls are chained with ||, so the face is opened only after the library has started, and
// either failure throws.
CFace::CFace(const std::string &file) : m(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&m->library) != 0 || FT_New_Face(m->library, file.c_str(), 0, &m->face) != 0)
        throw std::runtime_error("cannot read the font " + file);
}

CFace::~CFace() {
    if (m->face)
        FT_Done_Face(m->face);
    if (m->library)
        FT_Done_FreeType(m->library);
}

// Sets the pixel size on the face, which the next glyph load also uses. It then sums the glyphs'
// horizontal advances, dividing each by 64 because FreeType gives them in 26.6 fixed point. The
// text is read byte by byte, and bytes whose glyph fails to load add nothing.
float CFace::Width(const std::string &text, int pixels) const {
    FT_Set_Pixel_Sizes(m->face, 0, FT_UInt(pixels));
    float width = 0;
    for (unsigned char c : text)
        if (FT_Load_Char(m->face, c, FT_LOAD_DEFAULT) == 0)
            width += float(m->face->glyph->advance.x) / 64.0f;
    return width;
}

void CFace::DrawCentred(CCanvas &canvas, const std::string &text, int pixels, float cx, float baseline,
                        Colour colour) const {
    // Width comes first because it also sets the pixel size that the rendering loads below rely
    // on. For example, a width of 100 centred at cx 200 starts the pen at 150.
    float pen = cx - Width(text, pixels) / 2;
    for (unsigned char c : text) {
        if (FT_Load_Char(m->face, c, FT_LOAD_RENDER) != 0)
            continue;
        FT_GlyphSlot g = m->face->glyph;
        // The bitmap's top offset is subtracted because canvas y grows downward from the baseline.
        int left = int(pen) + g->bitmap_left, top = int(baseline) - g->bitmap_top;
        for (unsigned y = 0; y < g->bitmap.rows; ++y)
            for (unsigned x = 0; x < g->bitmap.width; ++x) {
                // Rows are stepped by pitch, which can be larger than the bitmap width.
                uint8_t v = g->bitmap.buffer[int(y) * g->bitmap.pitch + int(x)];
                if (v)
                    canvas.Blend(left + int(x), top + int(y), colour, v / 255.0f);
            }
        pen += float(g->advance.x) / 64.0f;
    }
}

void CFace::DrawOutlined(CCanvas &canvas, const std::string &text, int pixels, float cx, float baseline,
                         Colour fill, Colour outline, int border) const {
    // Draws a copy at every nonzero offset inside a disc of radius border, each copy at 35% alpha,
    // so overlapping copies build up. A border of 1 gives 4 copies and 0 gives none. The fill is
    // drawn last so it sits on top.
    for (int dy = -border; dy <= border; ++dy)
        for (int dx = -border; dx <= border; ++dx)
            if (dx * dx + dy * dy <= border * border && (dx || dy))
                DrawCentred(canvas, text, pixels, cx + float(dx), baseline + float(dy),
                            WithAlpha(outline, 0.35f));
    DrawCentred(canvas, text, pixels, cx, baseline, fill);
}

} // namespace gen
