// Small image files built in memory for the decoder tests, and a log collector.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct PngLayout {
    uint32_t width = 1;
    uint32_t height = 1;
    int colourType = 2; // PNG_COLOR_TYPE_RGB
    int bitDepth = 8;
    bool interlace = false;
    Bytes rows;               // raw rows in the file's own layout, height x row bytes
    std::vector<uint8_t> rgb; // palette entries, 3 bytes each
    Bytes transparency;       // palette alphas, or one 16-bit key per channel for grey and RGB
};
Bytes Fixture_WritePNG(const PngLayout &image);

// Rewrites IHDR's width and height and, unless told otherwise, its CRC.
Bytes Fixture_PatchPNGSize(Bytes png, uint32_t width, uint32_t height, bool fixCrc = true);

// components 1 (grey) or 3 (RGB); samples are width x height x components.
Bytes Fixture_WriteJPEG(int width, int height, int components, const Bytes &samples, bool progressive);

struct GifLayout {
    int screenWidth = 1;
    int screenHeight = 1;
    std::vector<uint8_t> globalRgb; // 3 bytes an entry; empty means no global colour map
    int left = 0;
    int top = 0;
    int width = 1;
    int height = 1;
    bool interlace = false;
    std::vector<uint8_t> localRgb; // empty means no local colour map
    int transparent = -1;          // a graphics control block when 0 or more
    int controlSize = 4;           // its byte count: flags, delay (2), index, then zeros
    Bytes indices;                 // width x height, top row first
};
Bytes Fixture_WriteGIF(const GifLayout &image);

// 1, 4 or 8 bits with a palette (4 bytes an entry, blue, green, red, 0), or 24 or 32 bits.
// rows: top row first, unpadded; the file is written bottom-up and padded unless topDown.
Bytes Fixture_WriteBMP(int width, int height, int bits, const Bytes &rows, const Bytes &palette = {},
                       bool topDown = false);

// Collects every console line while it lives and keeps them off standard output.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::string &Text() const { return m_text; }
    bool Contains(const std::string &line) const { return m_text.find(line) != std::string::npos; }

private:
    std::string m_text;
};
