// Writes the seed corpus of fuzz_font_data: FONT chunks from the asset writer (selector 0) and
// small TrueType files from the installed DejaVu faces (selector 1).
#include "SeedFolder.h"
#include "assetfile/Font.h"

#include <fstream>
#include <iterator>

namespace {

// The chunk's payload as the target places it (at file offset 16).
std::vector<uint8_t> FontPayload(const std::vector<std::optional<assetfile::FontFields>> &fonts) {
    assetfile::CAssetFile file;
    assetfile::WriteFonts(file.Chunk("FONT"), fonts);
    std::vector<uint8_t> bytes = file.Build();
    bytes.erase(bytes.begin(), bytes.begin() + 16);
    bytes.insert(bytes.begin(), 0);
    return bytes;
}

assetfile::FontFields Sample(const std::string &chars, int16_t width) {
    assetfile::FontFields font;
    font.name = std::nullopt; // strings live outside the chunk
    font.faceName = std::nullopt;
    int16_t x = 0;
    for (char c : chars) {
        font.glyphs.push_back({uint16_t(uint8_t(c)), x, 0, width, 12, width, 0});
        x = int16_t(x + width + 1);
    }
    return font;
}

} // namespace

int main(int argc, char **argv) {
    SeedFolder seeds;
    if (!seeds.Open(argc, argv))
        return 2;
    seeds.Add(FontPayload({}));
    seeds.Add(FontPayload({Sample(" abcdefghijklmnopqrstuvwxyz", 7)}));
    seeds.Add(FontPayload({std::nullopt, Sample(" #.0123456789", 5), Sample("ABC", 9)}));
    assetfile::FontFields flags = Sample("xy", 3);
    flags.characterSet = 1;
    flags.antialias = 3;
    flags.first = 0xFFFF;
    flags.xscale = -2.0f;
    seeds.Add(FontPayload({flags}));
    for (const char *name : {"DejaVuSansMono.ttf", "DejaVuSerif.ttf"}) {
        std::ifstream in(std::string("/usr/share/fonts/truetype/dejavu/") + name, std::ios::binary);
        std::vector<uint8_t> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (ttf.empty())
            continue;
        ttf.insert(ttf.begin(), 11); // size 12
        seeds.Add(ttf);
    }
    return 0;
}
