// Writes the seed corpus of fuzz_background_chunk: asset files with backgrounds, their texture
// page entries and an empty slot, and bare list payloads.
#include "SeedFolder.h"
#include "assetfile/AssetWriter.h"
#include "assetfile/Background.h"

using namespace assetfile;

int main(int argc, char **argv) {
    SeedFolder seeds;
    if (!seeds.Open(argc, argv))
        return 1;
    CAssetFile file;
    WriteBackgrounds(file.Chunk("BGND"), {BackgroundFields{"sky", 0, 1, 1, TexturePageLabel(0)}, std::nullopt,
                                          BackgroundFields{"tiles", 1, 0, 0, TexturePageLabel(1)},
                                          BackgroundFields{"bare", 0, 0, 0, ""}});
    WriteTexturePages(file.Chunk("TPAG"), {TexturePageFields{0, 0, 32, 16, 0, 0, 32, 16, 32, 16, 0},
                                           TexturePageFields{32, 0, 8, 8, 2, 3, 8, 8, 12, 12, 0}});
    seeds.Add(file.Build());
    // A list of two entries whose offsets point back into the payload (it starts at 16).
    seeds.Add(std::vector<uint8_t>{2, 0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0,
                                   1, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0});
    seeds.Add(std::vector<uint8_t>{0, 0, 0, 0});
    return 0;
}
