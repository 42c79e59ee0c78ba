// Writes the seed corpus of fuzz_highscore_file: tables the writer made, and files cut short,
// with a foreign tag, or with a name length that ends the reading.
#include "SeedFolder.h"

#include "Files/Function/Function_HighScore.h"

#include <string>

namespace {

void WriteSeeds(SeedFolder &corpus) {
    HighScore_Look().nobody.reset();
    HighScore_Clear();
    std::string empty = HighScore_Encode();
    corpus.Add(empty);
    HighScore_Add("Ann", 1200);
    HighScore_Add(nullptr, 900);
    HighScore_Add("\xC3\xA9lise", -3);
    HighScore_Add(std::string(256, 'z').c_str(), 50);
    std::string full = HighScore_Encode();
    corpus.Add(full);
    corpus.Add(full.substr(0, full.size() / 2));
    corpus.Add("HISX" + full.substr(4));
    std::string stop = empty;
    stop[8] = 1; // a name length of 257 in the first record
    stop[9] = 1;
    corpus.Add(stop);
}

} // namespace

int main(int argc, char **argv) {
    return SeedFolder_Main(argc, argv, WriteSeeds);
}
