// Writes the seed corpus of fuzz_model_file: models the writer made (every command kind), and
// files cut short, with a wrong version, a count too large or a line without a kind.
#include "SeedFolder.h"

#include "Files/Graphics/Graphics_Model.h"

#include <string>

namespace {

void WriteSeeds(SeedFolder &corpus) {
    D3DModel model;
    corpus.Add(D3DModel_Encode(model));
    for (int kind = 0; kind <= 15; kind++) {
        ModelCommand c;
        c.kind = kind;
        for (int i = 0; i < 10; i++) {
            if (ModelCommand_IsInteger(kind, i))
                c.fields[i].i = kind == 11 || kind == 12 ? (i == 8 ? 1 : 24) : 0xFF8040;
            else
                c.fields[i].f = static_cast<float>(i) * 1.5f - 4.25f;
        }
        D3DModel_Add(model, c);
    }
    std::string full = D3DModel_Encode(model);
    corpus.Add(full);
    corpus.Add(full.substr(0, full.size() / 2));
    corpus.Add("101" + full.substr(3));
    corpus.Add("100\r\n3\r\n0 4\r\n2 1 2\r\n1\r\n");
    corpus.Add("100\n99999999\n1\n");
    corpus.Add("100\n1\n17 0 0\n");
    const char odd[] = "\0\n100\n1\n2 nan inf -1e40";
    corpus.Add(std::string(odd, sizeof odd - 1));
}

} // namespace

int main(int argc, char **argv) {
    return SeedFolder_Main(argc, argv, WriteSeeds);
}
