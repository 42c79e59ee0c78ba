// Writes the seed corpus of fuzz_script_compile: the test corpus of programs and a few
// expressions.
#include "SeedFolder.h"

#include <filesystem>
#include <sstream>

namespace {

void WriteSeeds(SeedFolder &corpus, const std::filesystem::path &programs) {
    // Byte 0 compiles a program, byte 1 an expression.
    for (const auto &entry : std::filesystem::directory_iterator(programs)) {
        if (entry.path().extension() != ".vtl")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        corpus.Add(0, text.str());
    }
    for (const char *expression : {"3 + 4 * (2 - a[1, 2])", "\"ab\" + string(x div 2) + chr(65)",
                                   "!a && (b || c ^^ d) << 2 | ~e", "other.x mod 3 >= global.y"})
        corpus.Add(1, expression);
}

} // namespace

int main(int argc, char **argv) {
    SeedFolder seeds;
    if (!seeds.Open(argc, argv))
        return 2;
    WriteSeeds(seeds, SCRIPT_CORPUS_DIR);
    return 0;
}
