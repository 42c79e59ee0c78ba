// Writes the seed corpus of fuzz_asset_container: small asset files with a header, options and
// a script list, and an empty container.
#include "SeedFolder.h"
#include "assetfile/AssetWriter.h"
#include "assetfile/Header.h"
#include "assetfile/Script.h"

int main(int argc, char **argv) {
    SeedFolder seeds;
    if (!seeds.Open(argc, argv))
        return 2;
    for (uint8_t dataVersion : {7, 13, 14}) {
        assetfile::CAssetFile file;
        assetfile::HeaderFields header;
        header.dataVersion = dataVersion;
        header.roomOrder = {0};
        assetfile::WriteHeader(file.Chunk("GEN8"), header);
        assetfile::WriteOptions(file.Chunk("OPTN"), {});
        assetfile::WriteScripts(file.Chunk("SCPT"),
                                {assetfile::ScriptFields{"scr_main", 0, std::nullopt}, std::nullopt});
        seeds.Add(file.Build());
    }
    assetfile::CAssetFile empty;
    seeds.Add(empty.Build());
    return 0;
}
