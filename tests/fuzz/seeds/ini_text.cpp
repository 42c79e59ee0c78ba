// Writes the seed corpus of fuzz_ini_text: texts the INI writer made and hand-written ones, each
// followed by a section, key and value to write into it.
#include "SeedFolder.h"

#include "Files/Base/IniFile.h"

namespace {

void WriteSeeds(SeedFolder &corpus) {
    IniFile ini;
    ini.WriteString("game", "name", "Fuzz \"quoted\"");
    ini.WriteString("game", "score", "100");
    ini.WriteString("options", "volume", "0.75");
    ini.WriteString("options", "path", "a'b#c;d");
    std::string text;
    ini.Flush(&text);
    // The text, then a section, key and value to write into it.
    auto withWrite = [](std::string text, const char *section, const char *key, const char *value) {
        for (const char *part : {section, key, value})
            text += '\0' + std::string(part);
        return text;
    };
    corpus.Add(text);
    corpus.Add(withWrite(text, "options", "volume", " 0.5 "));
    corpus.Add(withWrite("; comment\r\n[a]\r\nk = 'v' # note\r\nx=\"y\\\"\r\n", "a", "k", "v"));
    corpus.Add(withWrite("[s]\nk=1\nk=2\n", "s", "k", "a\"b'c#d"));
    corpus.Add(withWrite("[s]\nk=1\n", "s", "k", "two\r\nlines \t"));
    corpus.Add(withWrite("[s]\nk=1\n", "s]", "[k=", "v"));
}

} // namespace

int main(int argc, char **argv) {
    return SeedFolder_Main(argc, argv, WriteSeeds);
}
