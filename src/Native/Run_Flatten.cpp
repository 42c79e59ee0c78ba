// Moving '@'-flattened files back into their folders, inside the program's folder only.
#include "Native/Run_Flatten.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folder parts and the file name, or nothing when any part is not a plain name.
bool SplitFlattened(const std::string &name, std::vector<std::string> &parts) {
    parts.clear();
    size_t start = 0;
    for (;;) {
        size_t at = name.find('@', start);
        std::string part = name.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos)
            return false;
        parts.push_back(part);
        if (at == std::string::npos)
            return parts.size() > 1;
        start = at + 1;
    }
}

// Errors are absorbed into `error`; is_regular_file reports false on an error, so an unreadable
// entry is not moved.
bool Movable(const fs::directory_entry &entry) {
    std::error_code error;
    if (!entry.is_regular_file(error) || entry.is_symlink(error))
        return false;
    std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.')
        return false; // hidden
    fs::perms perms = entry.status(error).permissions();
    return (perms & fs::perms::owner_write) != fs::perms::none; // read-only files stay
}

} // namespace

// Candidates are gathered first and moved afterwards, so renames do not disturb the iteration. A
// folder that cannot be opened yields no candidates and returns 0.
int Run_RestoreFlattenedFiles(const std::string &folder) {
    std::error_code error;
    std::vector<fs::path> candidates;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder, error))
        if (Movable(entry) && entry.path().filename().string().find('@') != std::string::npos)
            candidates.push_back(entry.path());

    int moved = 0;
    std::vector<std::string> parts;
    for (const fs::path &from : candidates) {
        if (!SplitFlattened(from.filename().string(), parts))
            continue;
        fs::path to = folder;
        for (size_t i = 0; i + 1 < parts.size(); ++i)
            to /= parts[i];
        fs::create_directories(to, error);
        // The is_directory check catches a folder part that already exists as a file.
        if (error || !fs::is_directory(to, error))
            continue;
        to /= parts.back();
        // symlink_status makes even a dangling link at the target count as existing, so it is left
        // in place.
        if (fs::exists(fs::symlink_status(to, error)))
            continue;
        fs::rename(from, to, error);
        if (!error)
            ++moved;
    }
    return moved;
}
