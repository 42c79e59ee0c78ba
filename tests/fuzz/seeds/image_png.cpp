// Writes the seed corpus of fuzz_image_png: RGB, palette with transparency, interlaced grey.
#include "SeedFolder.h"
#include "graphics/ImageFixtures.h"

int main(int argc, char **argv) {
    SeedFolder seeds;
    if (!seeds.Open(argc, argv))
        return 2;
    PngLayout rgb;
    rgb.width = 2;
    rgb.height = 2;
    // Twelve bytes of pixel data, laid out as two rows of six bytes each.
    rgb.rows = Bytes(2 * 6, 0x7F);
    seeds.Add(Fixture_WritePNG(rgb));
    PngLayout palette;
    palette.colourType = 3; // palette
    // A single index byte, with one palette colour whose transparency entry is 128.
    palette.rows = {0};
    palette.rgb = {255, 0, 0};
    palette.transparency = {128};
    seeds.Add(Fixture_WritePNG(palette));
    PngLayout grey;
    grey.colourType = 0;
    grey.width = 3;
    grey.height = 3;
    grey.interlace = true;
    // Nine bytes for the 3 by 3 grey image, which is written interlaced.
    grey.rows = Bytes(9, 0x30);
    seeds.Add(Fixture_WritePNG(grey));
    return 0;
}
