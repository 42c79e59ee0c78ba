// Writes the seed corpus of fuzz_image_jpeg: a baseline colour and a progressive grey image.
#include "SeedFolder.h"
#include "graphics/ImageFixtures.h"

int main(int argc, char **argv) {
    SeedFolder seeds;
    if (!seeds.Open(argc, argv))
        return 2;
    seeds.Add(Fixture_WriteJPEG(8, 8, 3, Bytes(8 * 8 * 3, 0x60), false));
    seeds.Add(Fixture_WriteJPEG(9, 5, 1, Bytes(9 * 5, 0xA0), true));
    return 0;
}
