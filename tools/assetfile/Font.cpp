// Font, texture page and texture writers, and the glyph sheet rasteriser.
#include "assetfile/Font.h"

#include "Host/Host_Font.h"

#include <cstring>

namespace assetfile {

// Indices 0x80 to 0x9F take their code from the high array (index 0x80 uses high[0]). Every other
// byte maps to itself, so 0x41 gives 0x41.
std::array<uint16_t, 256> Windows1252Table() {
    static constexpr uint16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                          0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::array<uint16_t, 256> table{};
    for (int i = 0; i < 256; i++)
        table[size_t(i)] = i >= 0x80 && i < 0xA0 ? high[i - 0x80] : uint16_t(i);
    return table;
}

CChunkWriter &WriteFonts(CChunkWriter &chunk, const std::vector<std::optional<FontFields>> &fonts,
                         const std::array<uint16_t, 256> &table) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < fonts.size(); ++i)
        labels.push_back(fonts[i] ? "font." + std::to_string(i) : "");
    chunk.List(labels);
    for (size_t i = 0; i < fonts.size(); ++i) {
        if (!fonts[i])
            continue;
        const FontFields &font = *fonts[i];
        chunk.Label(labels[i])
            .Str(font.name)
            .Str(font.faceName)
            .I32(font.size)
            .U32(font.bold)
            .U32(font.italic);
        // The sheet is written as a reference to a label that the texture page writer must define.
        // An empty label stands for none.
        chunk.U16(font.first).U8(font.characterSet).U8(font.antialias).I32(font.last).Ref(font.sheet);
        chunk.F32(font.xscale).F32(font.yscale).U32(uint32_t(font.glyphs.size()));
        // All glyph offsets are written as references first. Their records follow, labelled
        // "font.N.glyph.G", so each offset resolves forward.
        for (size_t g = 0; g < font.glyphs.size(); ++g)
            chunk.Ref(labels[i] + ".glyph." + std::to_string(g));
        for (size_t g = 0; g < font.glyphs.size(); ++g) {
            const FontGlyphFields &glyph = font.glyphs[g];
            chunk.Label(labels[i] + ".glyph." + std::to_string(g))
                .U16(glyph.character)
                .I16(glyph.x)
                .I16(glyph.y);
            // The trailing U16(0) pads the glyph record to an even 16 bytes.
            chunk.I16(glyph.width).I16(glyph.height).I16(glyph.shift).I16(glyph.offset).U16(0);
        }
    }
    // Written after every font record, so the 256 codes fill the chunk's last 512 bytes.
    for (uint16_t code : table)
        chunk.U16(code);
    return chunk;
}

bool RasteriseFont(const std::vector<uint8_t> &ttf, int size, int first, int last, int width, int height,
                   bool monochrome, FontSheet &out) {
    // Any nonzero status from the font host, at init, open, sizing or charmap selection, ends the
    // call with false.
    if (HostFont_Init() != 0)
        return false;
    int error = 0;
    std::unique_ptr<CHostFace> face = CHostFace::Open(ttf.data(), ttf.size(), error);
    if (!face || face->SetCharSize(size * 64) != 0 || face->SelectUnicode() != 0)
        return false;
    // Rounds a 26.6 fixed-point value up to whole pixels: 640 gives 10 and 641 gives 11.
    auto ceil26 = [](int64_t v) { return int((v + 63) >> 6); };
    const HostSizeMetrics metrics = face->SizeMetrics();
    // The sheet is reset before drawing. On a later false return, out keeps whatever glyphs and
    // texels were drawn up to that point.
    out = FontSheet();
    out.width = width;
    out.height = height;
    out.alpha.assign(size_t(width) * size_t(height), 0);
    out.lineHeight = ceil26(metrics.height);
    int x = 0, y = 0;
    for (int c = first; c <= last; c++) {
        if (face->LoadGlyph(face->CharIndex(uint32_t(c))) != 0)
            return false;
        const HostGlyphMetrics m = face->GlyphMetrics();
        const int advance = ceil26(m.advance);
        // A cell that would cross the right edge starts a new row. With width 64, x 60 and advance
        // 8, x becomes 0 and y grows by lineHeight + 1.
        if (x + advance > width) {
            x = 0;
            y += out.lineHeight + 1;
        }
        // The row does not fit below the sheet's bottom, so the sheet is too small.
        if (y + out.lineHeight > height)
            return false;
        // left is the horizontal bearing floored to pixels. top is the distance from the ascender
        // down to the glyph's top, rounded up.
        const int left = int(m.bearingX >> 6), top = ceil26(int64_t(metrics.ascender) - m.bearingY);
        HostGlyphBitmap bitmap;
        if (face->RenderGlyph(bitmap) == 0 && bitmap.buffer)
            for (int row = 0; row < bitmap.rows; row++)
                for (int column = 0; column < bitmap.width; column++) {
                    const int px = x + left + column, py = y + top + row;
                    // Texels outside the glyph's own cell are dropped, so overhangs never bleed
                    // into a neighbour's cell.
                    if (px < x || px >= x + advance || py < y || py >= y + out.lineHeight)
                        continue;
                    uint8_t a = bitmap.buffer[row * bitmap.pitch + column];
                    // Monochrome sheets threshold coverage at 128, giving only 0 or 255.
                    if (monochrome)
                        a = a >= 128 ? 255 : 0;
                    out.alpha[size_t(py) * size_t(width) + size_t(px)] = a;
                }
        // The glyph box is its whole cell: width and shift are both the advance, height is the
        // line height, and offset is 0.
        out.glyphs.push_back({uint16_t(c), int16_t(x), int16_t(y), int16_t(advance), int16_t(out.lineHeight),
                              int16_t(advance), 0});
        x += advance + 1; // a clear texel between cells keeps filtered edges clean
    }
    return true;
}

} // namespace assetfile
