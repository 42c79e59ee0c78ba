// Name resolution into the bundle and the save area, and whole-file reads and writes.
#include "Files/IO/IO_LoadSave.h"

#include "Files/Base/Console.h"
#include "Files/Base/IniFile.h"
#include "Files/Support/Support_File.h"
#include "Host/Host_Files.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// Folders are kept absolute and normalised, without a trailing '/' (except the root itself).
std::string g_bundleDirectory; // "" until set: the current folder stands in
std::string g_workingDirectory;
std::string g_gameName;
bool g_gameNameSet = false;
std::vector<std::string> g_openDialogPaths;
std::vector<std::string> g_saveDialogPaths;

std::string ToSlashes(const char *name) {
    std::string text = name;
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// The non-empty parts of a path between its separators.
std::vector<std::string> Components(const std::string &path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The absolute form of path against base, with "." and ".." taken out lexically (".." at the
// root stays at the root). "" when path is relative and base unknown.
std::string Normalise(const std::string &path, const std::string &base) {
    std::string joined = path;
    if (joined.empty() || joined[0] != '/') {
        if (base.empty())
            return {};
        joined = base + "/" + joined;
    }
    std::vector<std::string> parts;
    for (std::string &part : Components(joined)) {
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (part != ".") {
            parts.push_back(std::move(part));
        }
    }
    std::string result;
    for (const std::string &part : parts)
        result += "/" + part;
    return result.empty() ? std::string("/") : result;
}

std::string NormaliseFolder(const char *folder) {
    if (folder == nullptr || folder[0] == 0)
        return {};
    return Normalise(ToSlashes(folder), Host_GetCurrentDirectory());
}

// The part of full below folder, when full lies in it (whole components only).
std::optional<std::string> RestUnder(const std::string &full, const std::string &folder) {
    if (folder.empty())
        return std::nullopt;
    if (folder == "/")
        return full.substr(1);
    if (full == folder)
        return std::string();
    if (full.size() > folder.size() && full.compare(0, folder.size(), folder) == 0 &&
        full[folder.size()] == '/')
        return full.substr(folder.size() + 1);
    return std::nullopt;
}

std::string Join(const std::string &folder, const std::string &rest) {
    return folder == "/" ? "/" + rest : folder + "/" + rest;
}

// The game name as one path component: it must not climb out of the save root or name a
// folder below it.
std::string SafeComponent(const std::string &name) {
    std::string result = name;
    for (char &c : result) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 32 || byte == 127)
            c = '_';
    }
    if (result.find_first_not_of('.') == std::string::npos)
        std::replace(result.begin(), result.end(), '.', '_');
    return result.empty() ? std::string("_") : result;
}

std::string SaveFolder() {
    std::string root = Host_GetSaveRoot();
    if (!g_gameNameSet || root.empty())
        return {};
    return Join(Normalise(root, "/"), SafeComponent(g_gameName));
}

// "" only when no bundle was set and the current folder cannot be read.
std::string BundleFolder() {
    return g_bundleDirectory.empty() ? Normalise(Host_GetCurrentDirectory(), "") : g_bundleDirectory;
}

bool EqualsIgnoringCase(const std::string &a, const std::string &b) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Games made on a case-blind file system name their files in any case. Each component of rest
// that does not exist as written is matched against its folder's entries without regard to
// ASCII case (the byte-wise smallest match wins); the walk never leaves folder.
std::string MatchCase(const std::string &folder, const std::string &rest) {
    std::string exact = Join(folder, rest);
    if (rest.empty() || Host_GetPathKind(exact) != HostPathKind::Missing)
        return exact;
    std::string current = folder;
    for (const std::string &part : Components(rest)) {
        std::string candidate = Join(current, part);
        if (Host_GetPathKind(candidate) == HostPathKind::Missing) {
            std::vector<std::string> names;
            Host_ListDirectory(current, names);
            std::sort(names.begin(), names.end());
            auto found = std::find_if(names.begin(), names.end(),
                                      [&](const std::string &n) { return EqualsIgnoringCase(n, part); });
            if (found == names.end())
                return exact;
            candidate = Join(current, *found);
        }
        current = candidate;
    }
    return current;
}

// A choice is named in any letter case. The result is the path as chosen: on a case-sensitive
// file system the name as written could be another file, which the player never picked.
std::string Chosen(const std::vector<std::string> &list, const std::string &full) {
    auto found = std::find_if(list.begin(), list.end(),
                              [&](const std::string &p) { return EqualsIgnoringCase(p, full); });
    return found != list.end() ? *found : std::string();
}

// Which folder a name was found under, and the part of it below that folder.
enum class Base { Target, Current, Working, None };

struct Resolved {
    std::string full; // the name made absolute; "" when it cannot be
    std::string rest;
    Base base = Base::None;
};

Resolved Resolve(const char *name, const std::string &target) {
    Resolved resolved;
    if (name == nullptr)
        return resolved;
    std::string text = ToSlashes(name);
    std::string current = Host_GetCurrentDirectory();
    resolved.full = Normalise(text, current);
    if (resolved.full.empty())
        return resolved;
    // An absolute name already inside the target folder stands as it is: here the current
    // folder is often an ancestor of the bundle or the save area, and rebasing would double it.
    std::optional<std::string> rest;
    if (text[0] == '/' && (rest = RestUnder(resolved.full, target)))
        resolved.base = Base::Target;
    else if ((rest = RestUnder(resolved.full, current)))
        resolved.base = Base::Current;
    else if ((rest = RestUnder(resolved.full, g_workingDirectory)))
        resolved.base = Base::Working;
    resolved.rest = rest.value_or(std::string());
    return resolved;
}

// INI files: the save area's copy when there is one, else the bundle's.
bool ReadIniText(const char *name, std::string &text) {
    int32_t size = 0;
    uint8_t *data = LoadSave_SaveFileExists(name) ? LoadSave_LoadSaveFile(name, &size)
                                                  : LoadSave_LoadBundleFile(name, &size);
    if (data == nullptr)
        return false;
    text.assign(reinterpret_cast<const char *>(data), static_cast<size_t>(size));
    MemoryManager::Free(data);
    return true;
}

// LoadSave_WriteFile makes the folders inside the save area itself.
bool WriteIniText(const char *name, const std::string &text) {
    return LoadSave_WriteFile(name, text.data(), text.size());
}

// Installed with this file: whoever uses the save area reads INI files through it.
[[maybe_unused]] const bool g_iniStorageInstalled = (IniFile_SetStorage({ReadIniText, WriteIniText}), true);

} // namespace

void LoadSave_SetBundleDirectory(const char *folder) {
    g_bundleDirectory = NormaliseFolder(folder);
}

void LoadSave_SetWorkingDirectory(const char *folder) {
    g_workingDirectory = NormaliseFolder(folder);
}

void LoadSave_SetGameName(const char *name) {
    g_gameName = name != nullptr ? name : "";
    g_gameNameSet = true;
}

std::string LoadSave_GetBundleDirectory() {
    std::string folder = BundleFolder();
    return folder.empty() || folder == "/" ? folder : folder + "/";
}

std::string LoadSave_GetSaveDirectory() {
    std::string folder = SaveFolder();
    return folder.empty() ? folder : folder + "/";
}

void LoadSave_AddOpenDialogPath(const char *path) {
    std::string full = NormaliseFolder(path);
    if (!full.empty())
        g_openDialogPaths.push_back(full);
}

void LoadSave_AddSaveDialogPath(const char *path) {
    std::string full = NormaliseFolder(path);
    if (!full.empty())
        g_saveDialogPaths.push_back(full);
}

void LoadSave_ClearDialogPaths() {
    g_openDialogPaths.clear();
    g_saveDialogPaths.clear();
}

std::string LoadSave_BundlePath(const char *name) {
    std::string bundle = BundleFolder();
    Resolved resolved = Resolve(name, bundle);
    if (!bundle.empty() && resolved.base != Base::None)
        return MatchCase(bundle, resolved.rest);
    return Chosen(g_openDialogPaths, resolved.full);
}

std::string LoadSave_SavePath(const char *name) {
    std::string save = SaveFolder();
    Resolved resolved = Resolve(name, save);
    if (!save.empty()) {
        std::string result = Join(save, resolved.rest);
        switch (resolved.base) {
        case Base::Target:
            return result;
        case Base::Current:
            DebugConsole.Output("Invalid Save location(currdir) - redirected to: '%s'\n", result.c_str());
            return result;
        case Base::Working:
            DebugConsole.Output("Invalid Save location(workdir) - redirected to: '%s'\n", result.c_str());
            return result;
        case Base::None:
            if (RestUnder(resolved.full, save))
                return resolved.full;
            break;
        }
    }
    return Chosen(g_saveDialogPaths, resolved.full);
}

uint8_t *LoadSave_LoadFile(const char *path, int32_t *size) {
    if (size != nullptr)
        *size = 0;
    // Only plain files: a folder opens for reading here, and a FIFO would block.
    if (path == nullptr || !Host_IsReadableFile(path))
        return nullptr;
    FILE *f = std::fopen(path, "rb");
    if (f == nullptr)
        return nullptr;
    uint8_t *data = nullptr;
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        length = std::ftell(f);
    // The size is a 32-bit count, and one byte more is allocated for the terminator.
    if (length >= 0 && length < INT32_MAX && std::fseek(f, 0, SEEK_SET) == 0) {
        data = static_cast<uint8_t *>(MEM_ALLOC(static_cast<size_t>(length) + 1));
        if (std::fread(data, 1, static_cast<size_t>(length), f) != static_cast<size_t>(length)) {
            MemoryManager::Free(data);
            data = nullptr;
        }
    }
    std::fclose(f);
    if (data != nullptr && size != nullptr)
        *size = static_cast<int32_t>(length);
    return data;
}

uint8_t *LoadSave_LoadBundleFile(const char *name, int32_t *size) {
    return LoadSave_LoadFile(LoadSave_BundlePath(name).c_str(), size);
}

uint8_t *LoadSave_LoadSaveFile(const char *name, int32_t *size) {
    return LoadSave_LoadFile(LoadSave_SavePath(name).c_str(), size);
}

bool LoadSave_BundleFileExists(const char *name) {
    return Host_IsReadableFile(LoadSave_BundlePath(name));
}

bool LoadSave_SaveFileExists(const char *name) {
    return Host_IsReadableFile(LoadSave_SavePath(name));
}

bool LoadSave_WriteFile(const char *name, const void *data, size_t size) {
    std::string path = LoadSave_SavePath(name);
    if (path.empty() || !File_CreateDirectoryForFile(path.c_str()))
        return false;
    // The calling builtin reports a failed write.
    return File_WriteWhole(path.c_str(), data, size, true);
}

void LoadSave_NoOpA() {}

void LoadSave_NoOpB() {}
