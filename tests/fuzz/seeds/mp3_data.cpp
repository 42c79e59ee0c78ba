// Writes the seed corpus of fuzz_mp3_data: the MP3 test tone, cut copies of it, and command strings.
// Usage: mp3_data <corpus folder> <source tree>
#include "SeedFolder.h"

#include <algorithm>
#include <fstream>
#include <iterator>

int main(int argc, char **argv) {
    SeedFolder seeds;
    if (!seeds.Open(argc, argv) || argc < 3)
        return 1;
    std::ifstream in(std::string(argv[2]) + "/tests/sound/tone440.mp3", std::ios::binary);
    std::vector<uint8_t> tone((std::istreambuf_iterator<char>(in)), {});
    if (tone.empty())
        return 1;
    seeds.Add(tone);
    for (size_t length : {size_t(4), size_t(60), size_t(300), tone.size() / 2})
        seeds.Add(std::vector<uint8_t>(tone.begin(), tone.begin() + long(std::min(length, tone.size()))));
    seeds.Add(std::string("open \"a b.mp3\" type mpegvideo alias MediaFile1"));
    seeds.Add(std::string("status cdaudio \"media present"));
    return 0;
}
