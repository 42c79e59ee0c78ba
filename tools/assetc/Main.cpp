// assetc PROJECT_DIR -o FILE: builds the asset file of a project folder.
#include "assetc/Project.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Prints the usage text to stderr and returns status 2, which sets a bad command line apart from a
// failed build (status 1).
int Usage() {
    std::fputs("usage: assetc PROJECT_DIR -o FILE [-q]\n"
               "  builds FILE from PROJECT_DIR/manifest.json and the files it names\n",
               stderr);
    return 2;
}

} // namespace

// Arguments may come in any order. "-o" consumes the argument after it, and "-q" drops the
// progress callback. The first argument not starting with '-' is the project folder. A second
// folder argument, an unknown dash word, or "-o" as the last argument ends the run with the usage
// text.
int main(int argc, char **argv) {
    std::string project, output;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            output = argv[++i];
        else if (std::strcmp(argv[i], "-q") == 0)
            quiet = true;
        else if (argv[i][0] != '-' && project.empty())
            project = argv[i];
        else
            return Usage();
    }
    if (project.empty() || output.empty())
        return Usage();

    assetc::BuildOptions options;
    if (!quiet)
        options.progress = [](const std::string &line) { std::printf("assetc: %s\n", line.c_str()); };
    std::vector<uint8_t> bytes;
    try {
        bytes = assetc::Project_Build(project, options);
    } catch (const assetc::BuildFailed &failed) {
        // Each problem is printed on its own line with the project folder in front. For example, a
        // diagnostic {"manifest.json", 0, 0, "rooms: missing"} prints as
        // "PROJECT_DIR/manifest.json: error: rooms: missing".
        for (const assetc::Diagnostic &problem : failed.Problems())
            std::fprintf(stderr, "%s/%s\n", project.c_str(), assetc::Diagnostic_Text(problem).c_str());
        return 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "assetc: %s\n", error.what());
        return 1;
    }
    // Written beside the target first, so a failed write never leaves half a file behind.
    std::string partial = output + ".partial";
    {
        // trunc overwrites any ".partial" file left by an earlier run, so a shorter build never
        // keeps stale trailing bytes.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "assetc: cannot write %s\n", output.c_str());
            std::filesystem::remove(partial);
            return 1;
        }
    }
    std::error_code error;
    // The error_code overload reports a failed rename here instead of throwing, so the partial
    // file can still be removed before exiting.
    std::filesystem::rename(partial, output, error);
    if (error) {
        std::fprintf(stderr, "assetc: cannot write %s: %s\n", output.c_str(), error.message().c_str());
        std::filesystem::remove(partial);
        return 1;
    }
    return 0;
}
