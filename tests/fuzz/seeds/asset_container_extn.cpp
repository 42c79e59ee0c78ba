// Seeds for the asset-file fuzz target: well-formed files with extension packages.
#include "assetfile/AssetWriter.h"
#include "assetfile/Extension.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace assetfile;

namespace {

// Build produces the file's bytes. The temporary stream writes them in binary and closes when the
// statement ends.
void Write(const std::filesystem::path &folder, const char *name, CAssetFile &file) {
    std::vector<uint8_t> bytes = file.Build();
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// The external name is always the same as the name, so functions made here differ only in name,
// id, argument types and result type.
ExtensionFunctionFields Function(const char *name, uint32_t id, std::vector<uint32_t> types,
                                 uint32_t result) {
    ExtensionFunctionFields function;
    function.name = name;
    function.id = id;
    function.externalName = name;
    function.argTypes = std::move(types);
    function.resultType = result;
    return function;
}

} // namespace

int main(int argc, char **argv) {
    // Without an argument it returns 2 and writes nothing.
    if (argc < 2)
        return 2;
    // More seeds of fuzz_asset_container: written beside this program's own corpus folder.
    std::filesystem::path folder = std::filesystem::path(argv[1]).parent_path() / "asset_container";
    // The sibling folder may not exist yet when this program runs, so it is created first.
    std::filesystem::create_directories(folder);

    {
        CAssetFile file;
        // An EXTN chunk whose package list is empty.
        WriteExtensions(file.Chunk("EXTN"), {});
        Write(folder, "extn_empty", file);
    }
    {
        // Four function slots, one of them empty; "wide" takes twenty arguments of type 2.
        ExtensionFileFields library{"lib.so",
                                    "lib_end",
                                    "lib_start",
                                    1,
                                    {Function("add", 0, {2, 2}, 2), std::nullopt,
                                     Function("join", 1, {1, 1}, 1),
                                     Function("wide", 2, std::vector<uint32_t>(20, 2), 2)}};
        // Both of the name fields after the file name are absent in this entry.
        ExtensionFileFields script{
            "tools.vtl", std::nullopt, std::nullopt, 2, {Function("twice", 3, {2}, 2)}};
        // Every text field is empty here, and the function takes no arguments.
        ExtensionFileFields nobody{"", "", "", 4, {Function("nothing", 4, {}, 2)}};
        CAssetFile file;
        // Two packages stand around an empty slot, and the second one reuses the library entry.
        WriteExtensions(file.Chunk("EXTN"),
                        {ExtensionFields{"key", "pkg", {library, std::nullopt, script, nobody}}, std::nullopt,
                         ExtensionFields{"Bivo", "reserved", {library}}});
        Write(folder, "extn_packages", file);
    }
    return 0;
}
