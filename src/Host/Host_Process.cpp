// posix_spawn beneath execute_program and execute_shell.
#include "Host/Host_Process.h"

#include <algorithm>
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Programs started and not yet reaped: each is collected once it ends so that none stays a
// zombie for the rest of the run.
std::vector<pid_t> g_children;

bool Reap(pid_t pid) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
}

} // namespace

int Host_SpawnProcess(const std::vector<std::string> &argv, int64_t *pid) {
    Host_ReapProcesses();
    if (argv.empty() || argv[0].empty())
        return ENOENT;
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t child = 0;
    int error = posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ);
    if (error != 0)
        return error;
    g_children.push_back(child);
    if (pid != nullptr)
        *pid = child;
    return 0;
}

bool Host_ProcessRunning(int64_t pid) {
    auto found = std::find(g_children.begin(), g_children.end(), static_cast<pid_t>(pid));
    if (found == g_children.end())
        return false;
    if (!Reap(*found))
        return true;
    g_children.erase(found);
    return false;
}

void Host_ReapProcesses() {
    std::erase_if(g_children, [](pid_t child) { return Reap(child); });
}
