// Writes the seed corpus of every fuzz target, from the same fixture writers the tests use:
// Fuzz_Seeds <folder> makes <folder>/<target>/seed-N for each target in tests/fuzz.
#include "assetfile/AssetWriter.h"
#include "assetfile/Header.h"
#include "assetfile/Script.h"
#include "graphics/ImageFixtures.h"

#include "Files/Base/Console.h"
#include "Files/Base/IniFile.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_ValueBuffer.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Text.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Seeds for one target: seed-0, seed-1 and so on in root/target. The count lives in each object,
// so numbering starts again at 0 for every Corpus made, including each copy passed by value.
class Corpus {
public:
    Corpus(fs::path root, const std::string &target) : m_folder(std::move(root) / target) {
        // Makes root and target folders as needed, so a fresh root works.
        fs::create_directories(m_folder);
    }
    void Add(const void *data, size_t size) {
        // The counter is used and then raised, so the third Add writes seed-2. Binary mode keeps
        // bytes unchanged, NULs included.
        std::ofstream out(m_folder / ("seed-" + std::to_string(m_count++)), std::ios::binary);
        out.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    void Add(const std::vector<uint8_t> &bytes) { Add(bytes.data(), bytes.size()); }
    void Add(const std::string &text) { Add(text.data(), text.size()); }
    // The first byte picks the reader of a target that has several.
    void Add(uint8_t selector, const std::string &text) { Add(std::string(1, char(selector)) + text); }

private:
    fs::path m_folder;
    int m_count = 0;
};

// Value-initialised, then only the real member set.
ScriptValue Real(double real) {
    ScriptValue value{};
    value.real = real;
    return value;
}

ScriptValue Text(const char *text) {
    ScriptValue value{};
    ScriptValue_SetString(value, text);
    return value;
}

// A real, a string and a 2 x 2 array holding both, as the values structures and saves hold.
std::vector<ScriptValue> SampleValues() {
    std::vector<ScriptValue> values = {Real(42.5), Text("hello"), ScriptValue{}};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            ScriptValue item = column == 0 ? Real(row) : Text("cell");
            ScriptValue_SetElement(&values[2], &item, row * kArrayRowStride + column);
            ScriptValue_Free(&item);
        }
    return values;
}

// Copies a text the caller owns and then frees it; a null pointer gives an empty string.
std::string Taken(char *text) {
    std::string copy = text != nullptr ? text : "";
    MemoryManager::Free(text);
    return copy;
}

// One file with header, options and script chunks, the script list holding one named script and
// one empty slot; and one file with no chunks at all.
void AssetFiles(Corpus corpus) {
    assetfile::CAssetFile file;
    assetfile::WriteHeader(file.Chunk("GEN8"), {});
    assetfile::WriteOptions(file.Chunk("OPTN"), {});
    assetfile::WriteScripts(file.Chunk("SCPT"),
                            {assetfile::ScriptFields{"scr_main", 0, std::nullopt}, std::nullopt});
    corpus.Add(file.Build());
    assetfile::CAssetFile empty;
    corpus.Add(empty.Build());
}

void Images(const fs::path &root) {
    Corpus bmp(root, "bitmap_bmp");
    // Pixel bytes match width times height times bytes per pixel: 2 x 2 x 3 = 12 here, and 3 x 2 x
    // 4 = 24 for the 32-bit image below. The 8-, 1- and 4-bit images add a two-colour palette.
    bmp.Add(Fixture_WriteBMP(2, 2, 24, Bytes(12, 0x80)));
    bmp.Add(Fixture_WriteBMP(3, 2, 32, Bytes(24, 0x40), {}, true));
    bmp.Add(Fixture_WriteBMP(4, 2, 8, {0, 1, 1, 0, 1, 0, 0, 1}, {0, 0, 0, 0, 255, 255, 255, 0}));
    bmp.Add(Fixture_WriteBMP(8, 1, 1, {0xA5}, {0, 0, 0, 0, 255, 255, 255, 0}));
    bmp.Add(Fixture_WriteBMP(2, 1, 4, {0x10}, {0, 0, 0, 0, 0, 0, 255, 0}));

    Corpus png(root, "image_png");
    PngSpec rgb;
    rgb.width = 2;
    rgb.height = 2;
    rgb.rows = Bytes(2 * 6, 0x7F);
    png.Add(Fixture_WritePNG(rgb));
    PngSpec palette;
    palette.colourType = 3; // palette
    palette.rows = {0};
    palette.rgb = {255, 0, 0};
    palette.transparency = {128};
    png.Add(Fixture_WritePNG(palette));
    PngSpec grey;
    grey.colourType = 0;
    grey.width = 3;
    grey.height = 3;
    grey.interlace = true;
    grey.rows = Bytes(9, 0x30);
    png.Add(Fixture_WritePNG(grey));

    Corpus jpeg(root, "image_jpeg");
    jpeg.Add(Fixture_WriteJPEG(8, 8, 3, Bytes(8 * 8 * 3, 0x60), false));
    jpeg.Add(Fixture_WriteJPEG(9, 5, 1, Bytes(9 * 5, 0xA0), true));

    Corpus gif(root, "image_gif");
    GifSpec plain;
    plain.globalRgb = {0, 0, 0, 255, 255, 255};
    plain.indices = {1};
    gif.Add(Fixture_WriteGIF(plain));
    GifSpec framed;
    framed.screenWidth = 4;
    framed.screenHeight = 4;
    framed.left = 1;
    framed.top = 1;
    framed.width = 2;
    framed.height = 2;
    framed.interlace = true;
    framed.localRgb = {255, 0, 0, 0, 255, 0};
    framed.transparent = 1;
    framed.indices = {0, 1, 1, 0};
    gif.Add(Fixture_WriteGIF(framed));
}

void DataStructures(Corpus corpus) {
    std::vector<ScriptValue> values = SampleValues();
    CDS_Stack stack;
    CDS_Queue queue;
    CDS_List list;
    CDS_Priority priority;
    CDS_Map map;
    CDS_Grid grid(2, 2);
    // Each sample goes into all six structures; priority i ranks it, map key "key" + i names it,
    // and the grid cell is (i % 2, i / 2): (0,0), (1,0), then (0,1).
    for (size_t i = 0; i < values.size(); ++i) {
        stack.Push(values[i]);
        queue.Enqueue(values[i]);
        list.Add(values[i]);
        priority.Add(values[i], Real(double(i)));
        ScriptValue key = Text(("key" + std::to_string(i)).c_str());
        map.Set(key, values[i], nullptr);
        ScriptValue_Free(&key);
        grid.Cell(int32_t(i % 2), int32_t(i / 2)) = values[i];
        values[i] = ScriptValue{}; // the grid cell took it over
    }
    // Selectors 0 to 5 name the structure kind: stack, queue, list, priority, grid, then map.
    corpus.Add(0, Taken(DS_WriteText(stack)));
    corpus.Add(1, Taken(DS_WriteText(queue)));
    corpus.Add(2, Taken(DS_WriteText(list)));
    corpus.Add(3, Taken(DS_WriteText(priority)));
    corpus.Add(4, Taken(DS_WriteText(grid)));
    corpus.Add(5, Taken(map.WriteToString()));
}

void Scripts(Corpus corpus, const fs::path &programs) {
    // Byte 0 compiles a program, byte 1 an expression.
    for (const auto &entry : fs::directory_iterator(programs)) {
        // Only .vtl files are taken, each read whole through rdbuf.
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

void IniTexts(Corpus corpus) {
    IniFile ini;
    ini.WriteString("game", "name", "Fuzz \"quoted\"");
    ini.WriteString("game", "score", "100");
    ini.WriteString("options", "volume", "0.75");
    ini.WriteString("options", "path", "a'b#c;d");
    std::string text;
    ini.Flush(&text);
    // The text, then a section, key and value to write into it.
    auto withWrite = [](std::string text, const char *section, const char *key, const char *value) {
        // Each part follows a NUL, so withWrite("x", "a", "k", "v") gives x, NUL, a, NUL, k, NUL,
        // v.
        for (const char *part : {section, key, value})
            text += '\0' + std::string(part);
        return text;
    };
    corpus.Add(text);
    corpus.Add(withWrite(text, "options", "volume", " 0.5 "));
    corpus.Add(withWrite("; comment\r\n[a]\r\nk = 'v' # note\r\nx=\"y\\\"\r\n", "a", "k", "v"));
    corpus.Add(withWrite("[s]\nk=1\nk=2\n", "s", "k", "a\"b'c#d"));
}

void SavedValues(Corpus corpus) {
    // Byte 0 reads one value, 1 a variable list, 2 the globals.
    std::vector<ScriptValue> values = SampleValues();
    // Keeps only the bytes up to the write position, not the grown buffer's full size.
    auto bytes = [](auto write) {
        Buffer_Standard buffer(16, kBufferGrow, 1);
        write(buffer);
        return std::string(reinterpret_cast<const char *>(buffer.Data()), size_t(buffer.Position()));
    };
    for (const ScriptValue &value : values)
        corpus.Add(0, bytes([&](IBuffer &b) { ScriptValue_WriteToBuffer(&value, &b); }));

    Variable_Init();
    CVariableList list;
    const char *names[] = {"score", "name", "grid"};
    // Three values and three names: score takes 42.5, name takes "hello", grid takes the array.
    for (size_t i = 0; i < values.size(); ++i)
        list.SetVar(Variable_FindOrAddUser(names[i]), -1, &values[i]);
    corpus.Add(1, bytes([&](IBuffer &b) { list.Save(b); }));
    Variable_Globals()->SetVar(Variable_FindOrAddUser("a"), -1, &values[0]);
    corpus.Add(2, bytes([&](IBuffer &b) { Variable_SaveGlobals(b); }));
    // The list and the variable tables go before the samples are freed.
    list.Clear();
    Variable_Shutdown();
    for (ScriptValue &value : values)
        ScriptValue_Free(&value);
}

} // namespace

int main(int argc, char **argv) {
    // Exits with 2 unless exactly a corpus folder and a programs folder are given.
    if (argc != 3) {
        std::fprintf(stderr, "usage: Fuzz_Seeds <corpus folder> <script programs folder>\n");
        return 2;
    }
    Console_SetQuiet(true);
    fs::path root = argv[1];
    // Each braced pair builds a Corpus, creating that target's folder.
    AssetFiles({root, "asset_container"});
    Images(root);
    DataStructures({root, "ds_text"});
    Scripts({root, "script_compile"}, argv[2]);
    IniTexts({root, "ini_text"});
    SavedValues({root, "saved_values"});
    DS_FreeAll();
    return 0;
}
