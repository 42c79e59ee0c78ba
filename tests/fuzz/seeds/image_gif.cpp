// Writes the seed corpus of fuzz_image_gif: a global-map image and an interlaced framed one with
// a local map and a transparent index.
#include "SeedFolder.h"
#include "graphics/ImageFixtures.h"

int main(int argc, char **argv) {
    SeedFolder seeds;
    if (!seeds.Open(argc, argv))
        return 2;
    GifLayout plain;
    plain.globalRgb = {0, 0, 0, 255, 255, 255};
    plain.indices = {1};
    seeds.Add(Fixture_WriteGIF(plain));
    GifLayout framed;
    framed.screenWidth = 4;
    framed.screenHeight = 4;
    framed.left = 1;
    framed.top = 1;
    framed.width = 2;
    framed.height = 2;
    framed.interlace = true;
    framed.localRgb = {255, 0, 0, 0, 255, 0};
    framed.transparent = 1;
    framed.indices = {0, 1, 1, 0};
    seeds.Add(Fixture_WriteGIF(framed));
    return 0;
}
