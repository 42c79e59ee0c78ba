// Writes the seed corpus of fuzz_texture_raw: 32-bit and 16-bit pixels, and a cut one.
#include "SeedFolder.h"

namespace {

std::vector<uint8_t> Raw(uint32_t width, uint32_t height, uint32_t kind, size_t pixelBytes) {
    std::vector<uint8_t> out{'R', 'A', 'W', ' '};
    for (uint32_t word : {width, height, kind})
        for (int i = 0; i < 4; i++)
            out.push_back(static_cast<uint8_t>(word >> (8 * i)));
    for (size_t i = 0; i < pixelBytes; i++)
        out.push_back(static_cast<uint8_t>(i * 37));
    return out;
}

} // namespace

int main(int argc, char **argv) {
    SeedFolder seeds;
    if (!seeds.Open(argc, argv))
        return 2;
    seeds.Add(Raw(3, 2, 0, 24));
    seeds.Add(Raw(2, 2, 1, 8));
    seeds.Add(Raw(4, 4, 0, 60));
    return 0;
}
