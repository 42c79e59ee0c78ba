// The soak run: the tour fixture game for 20,000 frames without pacing, its resident memory at the
// end compared with a run of 2,000 frames; growth of more than 5% is a leak to look for.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The peak resident set of one run in KiB (the game's memory only grows towards its end), or -1.
long PeakResident(const fs::path &home, int frames) {
    pid_t child = fork();
    if (child == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        std::string count = std::to_string(frames);
        if (std::freopen("/dev/null", "w", stdout) == nullptr ||
            std::freopen("/dev/null", "w", stderr) == nullptr)
            _exit(127);
        execl(RUNNER_BINARY, RUNNER_BINARY, "-game", SOAK_GAME, "-headless", "-noaudio", "-unpaced",
              "-frames", count.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

} // namespace

int main() {
    fs::path home = fs::temp_directory_path() / ("bench-soak-" + std::to_string(getpid()));
    fs::create_directories(home / "Tour"); // the game's save area
    long early = PeakResident(home, 2000), late = PeakResident(home, 20000);
    fs::remove_all(home);
    if (early <= 0 || late <= 0) {
        std::printf("soak: the tour game did not run\n");
        return 1;
    }
    double growth = 100.0 * double(late - early) / double(early);
    std::printf(
        "soak, resident memory: frame 2000 %ld KiB, frame 20000 %ld KiB, growth %+.1f%% (limit 5%%)%s\n",
        early, late, growth, growth > 5.0 ? " TOO MUCH" : "");
    return growth > 5.0 ? 1 : 0;
}
