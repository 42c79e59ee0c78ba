// A project folder (manifest.json and the files it names) built into an asset file.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace assetc {

// One problem with the project: the file it is in (relative to the project folder), the line and
// column for script text and JSON (0 when there is none) and what is wrong.
struct Diagnostic {
    std::string file;
    int line = 0, column = 0;
    std::string message;
};
std::string Diagnostic_Text(const Diagnostic &diagnostic); // "file:line:column: error: message"

// Thrown by the build with every problem found; the file is not written.
class BuildFailed : public std::runtime_error {
public:
    explicit BuildFailed(std::vector<Diagnostic> problems)
        : std::runtime_error("the project has errors"), m_problems(std::move(problems)) {}
    const std::vector<Diagnostic> &Problems() const { return m_problems; }

private:
    std::vector<Diagnostic> m_problems;
};

// A file the game reads from its own folder (an extension package's file), written beside the
// asset file under this name.
struct BundleFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

struct BuildOptions {
    std::function<void(const std::string &)> progress; // one line per stage, none when empty
    std::vector<BundleFile> *bundle = nullptr;         // receives the files beside the asset file
    // Receives the debug companion (".bvdebug" beside the asset file) of a game whose code is
    // script text and that allows the debugger: the line table and text of each code index the
    // runner gives that code at load. Left as it is for any other game.
    std::vector<uint8_t> *debugCompanion = nullptr;
};

// The asset file's bytes; throws BuildFailed.
std::vector<uint8_t> Project_Build(const std::string &folder, const BuildOptions &options = {});

// A problem as the command line prints it: a file named relative to the project is put under the
// project folder; an absolute one stands as it is.
std::string Diagnostic_Text(const std::string &folder, const Diagnostic &diagnostic);

} // namespace assetc
