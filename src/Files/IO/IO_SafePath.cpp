// Link checks on top of the lexical name resolution: a save area holding a link to another
// folder must not let scripts read or write through it.
#include "Files/IO/IO_SafePath.h"

#include "Files/IO/IO_LoadSave.h"
#include "Host/Host_Files.h"

namespace {

bool Under(const std::string &path, const std::string &folder) {
    if (folder.empty())
        return false;
    if (folder == "/")
        return true;
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

std::string WithoutTrailingSlash(std::string path) {
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string LoadSave_SafeSavePath(const char *name) {
    std::string path = LoadSave_SavePath(name);
    std::string save = WithoutTrailingSlash(LoadSave_GetSaveDirectory());
    // Outside the save area LoadSave_SavePath only answers a dialog-chosen path.
    if (path.empty() || !Under(path, save))
        return path;
    // The save area itself may lie behind a link (a moved home folder): compare real paths.
    std::string real = Host_ResolveLinks(path);
    std::string realSave = Host_ResolveLinks(save);
    return !real.empty() && Under(real, realSave) ? path : std::string();
}

std::string LoadSave_SafeBundlePath(const char *name) {
    return LoadSave_BundlePath(name);
}

std::string LoadSave_FindFile(const char *name) {
    std::string save = LoadSave_SafeSavePath(name);
    if (Host_IsReadableFile(save))
        return save;
    std::string bundle = LoadSave_SafeBundlePath(name);
    return Host_IsReadableFile(bundle) ? bundle : std::string();
}
