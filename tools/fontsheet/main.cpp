// Writes the source of the built-in debug font: characters 32 to 136 of a monospaced TrueType
// face at 10 pixels, one bit a pixel on a 256 x 128 sheet, and the glyph boxes.
//   fontsheet /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf > src/Files/Font/Font_DefaultData.cpp
#include "assetfile/Font.h"

#include <cstdio>
#include <fstream>
#include <iterator>

int main(int argc, char **argv) {
    // Exit code 2 means wrong usage, and 1 means a font that cannot be read or rasterised.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fontsheet FONT.ttf\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    // Reads the whole file. A missing or unreadable file gives an empty vector, which is reported
    // below as a rasterising failure.
    const std::vector<uint8_t> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    assetfile::FontSheet sheet;
    if (ttf.empty() || !assetfile::RasteriseFont(ttf, 10, 32, 136, 256, 128, true, sheet)) {
        std::fprintf(stderr, "fontsheet: cannot rasterise %s\n", argv[1]);
        return 1;
    }
    std::printf(
        "// The built-in debug font: written by tools/fontsheet from DejaVu Sans Mono at 10 pixels.\n");
    std::printf("#include \"Files/Font/Font_DefaultData.h\"\n\n");
    std::printf("const uint8_t kDefaultFontBits[kDefaultFontWidth * kDefaultFontHeight / 8] = {");
    // Packs eight alpha values into each byte, most significant bit first, with any non-zero alpha
    // counted as set. Alpha is read in steps of 8, so its size must be a multiple of 8.
    for (size_t i = 0; i < sheet.alpha.size(); i += 8) {
        uint8_t bits = 0;
        for (size_t b = 0; b < 8; b++)
            bits = uint8_t(bits | (sheet.alpha[i + b] ? 0x80 >> b : 0));
        // Starts a new line every 128 alpha values, which is every 16 bytes printed.
        std::printf("%s0x%02X,", i % 128 == 0 ? "\n    " : " ", bits);
    }
    std::printf("\n};\n\nconst uint8_t kDefaultFontBoxes[kDefaultFontGlyphs][4] = {");
    for (size_t g = 0; g < sheet.glyphs.size(); g++) {
        const assetfile::FontGlyphFields &glyph = sheet.glyphs[g];
        // Prints six glyph boxes a line, each as x, y, width, height.
        std::printf("%s{%d, %d, %d, %d},", g % 6 == 0 ? "\n    " : " ", glyph.x, glyph.y, glyph.width,
                    glyph.height);
    }
    std::printf("\n};\n");
    return 0;
}
