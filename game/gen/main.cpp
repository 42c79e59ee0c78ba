// gamegen: writes the game's asset project into a folder: the hand-written files of the project
// copied as they are, and every picture, sound and the splatter font drawn or synthesised anew.
#include "Sounds.h"
#include "SplatFont.h"
#include "Sprites.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

namespace fs = std::filesystem;

int main(int argc, char **argv) {
    const char *preview = "";
    if (argc == 6 && std::strcmp(argv[4], "--preview") == 0)
        preview = argv[5];
    else if (argc != 4) {
        std::fprintf(stderr, "usage: gamegen PROJECT_DIR OUTPUT_DIR DISPLAY_FONT [--preview DIR]\n");
        return 2;
    }
    fs::path source = argv[1], output = argv[2];
    try {
        fs::create_directories(output);
        for (const fs::directory_entry &entry : fs::directory_iterator(source)) {
            std::string name = entry.path().filename().string();
            if (name == "gen" || name == "CMakeLists.txt")
                continue;
            fs::copy(entry.path(), output / name,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        bool ok = gen::Sprites_Write((output / "sprites").string(), argv[3], preview) &&
                  gen::Sounds_Write((output / "sounds").string());
        fs::create_directories(output / "fonts");
        ok = ok && gen::SplatFont_Write((output / "fonts" / "splats.ttf").string());
        return ok ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "gamegen: %s\n", e.what());
        return 1;
    }
}
