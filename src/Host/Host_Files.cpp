// POSIX file-system calls: kinds of paths, folders, the save-area root and the temporary folder.
#include "Host/Host_Files.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only an absolute value counts: a relative XDG or TMPDIR setting would depend on where the
// program was started from.
std::string AbsoluteEnv(const char *name) {
    const char *value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return {};
    return value;
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Empties the folder open at dirFd, never following a link: a link is removed like a file.
// Takes ownership of dirFd. Stops at the first entry that cannot be removed.
bool DeleteContents(int dirFd) {
    DIR *dir = fdopendir(dirFd);
    if (dir == nullptr) {
        close(dirFd);
        return false;
    }
    bool ok = true;
    while (ok) {
        errno = 0;
        const dirent *entry = readdir(dir);
        if (entry == nullptr) {
            ok = errno == 0;
            break;
        }
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        struct stat st;
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            break;
        }
        if (S_ISDIR(st.st_mode)) {
            // A folder without write or search rights cannot be emptied; take them back first.
            if ((st.st_mode & S_IRWXU) != S_IRWXU)
                fchmodat(dirFd, name, (st.st_mode & 07777) | S_IRWXU, 0);
            int child = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ok = child >= 0 && DeleteContents(child) && unlinkat(dirFd, name, AT_REMOVEDIR) == 0;
        } else {
            ok = unlinkat(dirFd, name, 0) == 0;
        }
    }
    closedir(dir);
    return ok;
}

} // namespace

HostPathKind Host_GetPathKind(const std::string &path) {
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return HostPathKind::Missing;
    if (S_ISREG(st.st_mode))
        return HostPathKind::File;
    if (S_ISDIR(st.st_mode))
        return HostPathKind::Directory;
    return HostPathKind::Other;
}

bool Host_IsReadableFile(const std::string &path) {
    if (path.empty())
        return false;
    // Non-blocking, so that probing a FIFO never hangs; the kind is checked on the open file.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return regular;
}

bool Host_IsReadOnly(const std::string &path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

std::string Host_ResolveLinks(const std::string &path) {
    if (path.empty() || path[0] != '/')
        return {};
    // Walk up to the longest part that exists; nothing below it can be a link yet.
    std::string head = WithoutTrailingSlashes(path);
    std::string tail;
    struct stat st;
    while (lstat(head.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return {};
        size_t cut = head.find_last_of('/');
        tail = head.substr(cut + 1) + (tail.empty() ? "" : "/" + tail);
        head = cut == 0 ? std::string("/") : head.substr(0, cut);
    }
    char *real = realpath(head.c_str(), nullptr);
    if (real == nullptr)
        return {};
    std::string result = real;
    std::free(real);
    if (!tail.empty())
        result += (result == "/" ? "" : "/") + tail;
    return result;
}

bool Host_MakeDirectory(const std::string &path) {
    if (path.empty())
        return false;
    if (mkdir(path.c_str(), 0777) == 0)
        return true;
    return errno == EEXIST && Host_GetPathKind(path) == HostPathKind::Directory;
}

bool Host_ListDirectory(const std::string &path, std::vector<std::string> &names) {
    names.clear();
    DIR *dir = opendir(path.c_str());
    if (dir == nullptr)
        return false;
    while (const dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    closedir(dir);
    return true;
}

std::string Host_GetCurrentDirectory() {
    std::string buffer(4096, '\0');
    if (getcwd(buffer.data(), buffer.size()) == nullptr)
        return {};
    buffer.resize(buffer.find('\0'));
    return buffer;
}

std::string Host_GetExecutablePath() {
    std::string buffer(4096, '\0');
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || size_t(length) >= buffer.size())
        return {};
    buffer.resize(size_t(length));
    return buffer;
}

std::string Host_GetSaveRoot() {
    std::string root = AbsoluteEnv("XDG_DATA_HOME");
    if (root.empty()) {
        std::string home = AbsoluteEnv("HOME");
        if (home.empty())
            return {};
        root = WithoutTrailingSlashes(home) + "/.local/share";
    }
    return WithoutTrailingSlashes(root);
}

std::string Host_GetTempBase() {
    std::string base = AbsoluteEnv("TMPDIR");
    return base.empty() ? std::string("/tmp") : WithoutTrailingSlashes(base);
}

std::string Host_MakeTempDirectory(const std::string &base, const char *prefix) {
    std::string pattern = WithoutTrailingSlashes(base) + "/" + prefix + "XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

bool Host_DeleteTree(const std::string &path) {
    if (path.empty())
        return false;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (!DeleteContents(fd))
        return false;
    return rmdir(path.c_str()) == 0;
}
