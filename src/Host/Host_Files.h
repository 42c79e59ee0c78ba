// The file-system calls beneath the portable file layer, over POSIX.
#pragma once

#include <string>
#include <vector>

enum class HostPathKind { Missing, File, Directory, Other };

HostPathKind Host_GetPathKind(const std::string &path); // follows symbolic links
bool Host_IsReadableFile(const std::string &path);      // a regular file that opens for reading
bool Host_IsReadOnly(const std::string &path);          // exists and its owner may not write it
// The absolute path with every symbolic link of its existing part followed; the part that does
// not exist yet is appended as written. "" when a link dangles or loops, or path is relative.
std::string Host_ResolveLinks(const std::string &path);
bool Host_MakeDirectory(const std::string &path); // one level; true when it is a folder afterwards
bool Host_ListDirectory(const std::string &path, std::vector<std::string> &names); // without "." and ".."
std::string Host_GetCurrentDirectory(); // "" when it cannot be read
std::string Host_GetExecutablePath();   // the running program's absolute path; "" when unknown
std::string Host_GetSaveRoot();         // $XDG_DATA_HOME, else ~/.local/share; "" when neither
std::string Host_GetTempBase();         // $TMPDIR, else /tmp
std::string Host_MakeTempDirectory(const std::string &base, const char *prefix); // "" on failure
bool Host_DeleteTree(const std::string &path); // the folder and all it holds; links are removed, not followed
