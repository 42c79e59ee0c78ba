// Writers for fonts (FONT), texture page entries (TPAG) and texture images (TXTR), and a glyph
// sheet rasterised from a TrueType file for font fixtures.
#pragma once

#include "assetfile/AssetWriter.h"
#include "assetfile/Texture.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace assetfile {

struct FontGlyphFields {
    uint16_t character = 0;
    int16_t x = 0, y = 0, width = 0, height = 0; // on the sheet, from the entry's source position
    int16_t shift = 0, offset = 0;
};

struct FontFields {
    std::optional<std::string> name;
    std::optional<std::string> faceName = "DejaVu Sans";
    int32_t size = 12;
    uint32_t bold = 0, italic = 0;
    uint16_t first = 32;
    uint8_t characterSet = 0; // 0 keeps the default
    uint8_t antialias = 0;    // level + 1; 0 keeps the default
    int32_t last = 127;
    std::string sheet; // label of the texture page entry, "" for none
    float xscale = 1.0f, yscale = 1.0f;
    std::vector<FontGlyphFields> glyphs; // ascending by character
};

// Windows-1252 with its five undefined bytes mapped to themselves.
std::array<uint16_t, 256> Windows1252Table();

// The list of entries, then the 256-entry character table as the chunk's last 512 bytes.
CChunkWriter &WriteFonts(CChunkWriter &chunk, const std::vector<std::optional<FontFields>> &fonts,
                         const std::array<uint16_t, 256> &table = Windows1252Table());

// Glyphs first to last of a TrueType file rendered at size pixels into cells of advance x line
// height, packed in rows from the top left one texel apart; each glyph's box is its cell, shift its advance
// and offset 0. False when the face cannot be read or the sheet is too small.
struct FontSheet {
    int width = 0, height = 0;
    std::vector<uint8_t> alpha; // width x height
    std::vector<FontGlyphFields> glyphs;
    int lineHeight = 0;
};
bool RasteriseFont(const std::vector<uint8_t> &ttf, int size, int first, int last, int width, int height,
                   bool monochrome, FontSheet &out);

} // namespace assetfile
