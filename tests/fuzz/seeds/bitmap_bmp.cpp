// Writes the seed corpus of fuzz_bitmap_bmp: BMP files of every depth, bottom-up and top-down.
#include "SeedFolder.h"
#include "graphics/ImageFixtures.h"

int main(int argc, char **argv) {
    SeedFolder seeds;
    if (!seeds.Open(argc, argv))
        return 2;
    const Bytes palette = {0, 0, 0, 0, 255, 255, 255, 0};
    seeds.Add(Fixture_WriteBMP(2, 2, 24, Bytes(12, 0x80)));
    seeds.Add(Fixture_WriteBMP(3, 2, 32, Bytes(24, 0x40), {}, true));
    seeds.Add(Fixture_WriteBMP(4, 2, 8, {0, 1, 1, 0, 1, 0, 0, 1}, palette));
    seeds.Add(Fixture_WriteBMP(8, 1, 1, {0xA5}, palette));
    seeds.Add(Fixture_WriteBMP(2, 1, 4, {0x10}, palette));
    return 0;
}
