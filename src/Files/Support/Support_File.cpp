// File and folder routines over the host file system, and the game's temporary folder.
#include "Files/Support/Support_File.h"

#include "Host/Host_Files.h"

#include <algorithm>
#include <cstdio>

namespace {

// Longer paths are refused before the folder walk: no file system takes them, and the walk
// recurses once per folder level.
constexpr size_t kMaxPath = 4096;

std::string g_tempDirectory; // made at start, removed at exit; "" when there is none

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

size_t LastSeparator(const std::string &name) {
    return name.find_last_of("/\\");
}

std::string ToSlashes(const char *path) {
    std::string result = path;
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

} // namespace

std::string File_GetDirectory(const char *name) {
    if (name == nullptr)
        return {};
    std::string text = name;
    size_t cut = LastSeparator(text);
    return cut == std::string::npos ? std::string() : text.substr(0, cut);
}

std::string File_GetName(const char *name) {
    if (name == nullptr)
        return {};
    std::string text = name;
    size_t cut = LastSeparator(text);
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

std::string File_GetDrive(const char *) {
    return {};
}

std::string File_GetExtension(const char *name) {
    std::string file = File_GetName(name);
    size_t dot = file.rfind('.');
    return dot == std::string::npos ? std::string() : file.substr(dot);
}

void File_StripTrailingBackslash(std::string &path) {
    if (path.size() > 1 && IsSeparator(path.back()))
        path.pop_back();
}

std::string File_GetCurrentDirectory() {
    return Host_GetCurrentDirectory();
}

bool File_Exists(const char *path) {
    return path != nullptr && Host_GetPathKind(ToSlashes(path)) == HostPathKind::File;
}

bool Directory_Exists(const char *path) {
    return path != nullptr && Host_GetPathKind(ToSlashes(path)) == HostPathKind::Directory;
}

bool Directory_Create(const char *path) {
    if (path == nullptr || path[0] == 0)
        return false;
    std::string folder = ToSlashes(path);
    if (folder.size() > kMaxPath)
        return false;
    if (folder.back() == '/')
        folder.pop_back();
    // Only the root is taken as existing: there are no drive names here, so a short name such
    // as "C:" is an ordinary folder and is made like any other.
    if (folder.empty())
        return true;
    if (Host_GetPathKind(folder) == HostPathKind::Directory)
        return true;
    std::string parent = File_GetDirectory(folder.c_str());
    if (parent == folder)
        return true;
    if (!parent.empty() && !Directory_Create(parent.c_str()))
        return false;
    return Host_MakeDirectory(folder);
}

bool File_CreateDirectoryForFile(const char *path) {
    std::string folder = File_GetDirectory(path);
    return folder.empty() || Directory_Create(folder.c_str());
}

bool File_WriteWhole(const char *path, const void *data, size_t size, bool quiet) {
    if (path == nullptr || (data == nullptr && size != 0))
        return false;
    FILE *f = std::fopen(ToSlashes(path).c_str(), "wb");
    if (f == nullptr) {
        if (!quiet)
            std::perror("_WriteFile");
        return false;
    }
    const auto *bytes = static_cast<const unsigned char *>(data);
    size_t written = 0;
    while (written < size) {
        size_t n = std::fwrite(bytes + written, 1, size - written, f);
        if (n == 0)
            break;
        written += n;
    }
    // A full disk often shows only when the stream's buffer is flushed at close.
    bool closed = std::fclose(f) == 0;
    return closed && written == size;
}

bool File_InitTempDirectory() {
    if (!g_tempDirectory.empty())
        return true;
    std::string base = Host_GetTempBase();
    Directory_Create(base.c_str());
    g_tempDirectory = Host_MakeTempDirectory(base, "vt_ttt_");
    return !g_tempDirectory.empty();
}

std::string File_GetTempDirectory() {
    return g_tempDirectory;
}

void File_RemoveTempDirectory() {
    if (!g_tempDirectory.empty() && File_DeleteTree(g_tempDirectory.c_str()))
        g_tempDirectory.clear();
}

bool File_DeleteTree(const char *path) {
    return path != nullptr && Host_DeleteTree(ToSlashes(path));
}
