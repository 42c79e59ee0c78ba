// The game's figures, each measured in a child process of this program that runs the game the way
// the runner does (its start-up, frames and shutdown, headless):
// - start to first frame: from the fork to the child's line after its first presented frame, the
//   median of several starts, beside LÖVE's start to its first frame on a minimal scene (love/);
//   the whole less the window and graphics device creation (the GL driver's start), timed by the
//   start-up log's lines; and our own share, which also leaves out the time spent inside driver
//   calls (uploads, shader compiles, drawing and presenting) in the other phases;
// - milliseconds a frame without pacing at 960 x 640: the tutorial room l0, and level l1 with
//   five enemies; with the peak resident memory of each run; then l1 in a fight (five enemies
//   shooting at a player kept alive, blood on the walls, a bounty's money text every 30 frames);
// - the soak: the attract loop (the title room) for SOAK_FRAMES frames (100000 by default), its
//   resident memory at the end against a tenth of the way in: flat within 5 %.
// `bench_game --shots DIR` writes screenshots of the title, l0 and a level for looking at;
// `bench_game startup`, `frames` or `soak` runs one part.
// Both sides start with the same warm shader cache: Mesa's disk cache goes to the bench's own
// folder (XDG_CACHE_HOME), and one untimed start of each, which ends normally after its first
// frame, fills it before the timed ones (a timed start leaves at once, before Mesa's cache
// writes are done, so it would never warm the cache for the next).
// The game runs as a player's would: Mesa picks its own number of llvmpipe threads (one a core),
// whatever LP_NUM_THREADS the bench was started with (the tests' 0 would draw on one thread).
#include "Files/Base/Console.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_File.h"
#include "Files/Graphics/Graphics_WindowBuiltins.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Pending.h"
#include "Files/Run/Variable_BuiltIn.h"
#include "Files/Runner/Runner_Compiled.h"
#include "Files/Sound/Sound_Main.h"
#include "Game/Game_Entries.h"
#include "Host/Host_Events.h"
#include "Host/Host_GL.h"
#include "Native/Run_CommandLine.h"
#include "Native/Run_Program.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRoomTitle = 1, kRoomTutorial = 2, kRoomLevel = 3; // rTitle, l0, l1
constexpr int kObjectEnemy = 7;                                  // oEnemy
constexpr int kGlobalLevel = 0, kGlobalSpawned = 2;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

long ResidentKiB() {
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// ---- the child: the runner's life with a callback after every frame -----------------------

// When the start-up log reached each of its steps, and the loop its first frame; with the time
// spent in driver calls by then (when they are timed).
struct StartLog {
    Clock::time_point main = Clock::now(), createWindow, ioInit, doTheWork, started, presented;
    double driverAt[6] = {}; // milliseconds, at the moments above in their order
};

void Listen(const tagIConsole *, const char *text, void *context) {
    auto *log = static_cast<StartLog *>(context);
    if (std::strncmp(text, "Create Window", 13) == 0)
        log->createWindow = Clock::now(), log->driverAt[1] = HostGL_DriverMilliseconds();
    else if (std::strncmp(text, "IO Init", 7) == 0)
        log->ioInit = Clock::now(), log->driverAt[2] = HostGL_DriverMilliseconds();
    else if (std::strncmp(text, "Do The Work", 11) == 0)
        log->doTheWork = Clock::now(), log->driverAt[3] = HostGL_DriverMilliseconds();
}

// Plays the game file headless and unpaced, calling `after` with the frame count after each frame
// until it returns false. The process's exit status.
int PlayGame(StartLog &log, const std::function<bool(int64_t)> &after) {
    const char *argv[] = {"bench_game", "-game", GAME_FILE, "-headless", "-unpaced", "-noaudio"};
    int argc = int(std::size(argv));
    std::string data;
    Run_ParseCommandLine(Run_JoinCommandLine(argc, argv).c_str(), data);
    Run_DataFileName = data;
    Console_SetListener(Listen, &log);
    Console_SetQuiet(true);
    HostVideo_UseOffscreen();
    Run_Unpaced = true;
    File_SetParameters(argc, argv);
    bool started = false;
    if (Run_InitSubsystems()) {
        started = Run_StartUp();
        log.started = Clock::now();
        log.driverAt[4] = HostGL_DriverMilliseconds();
        int64_t frames = 0;
        while (Run_Running != 0) {
            Run_Frame();
            ProcessMessages();
            if (!after(++frames))
                Run_Running = 0;
        }
        if (!Run_StoredRooms.empty())
            EndGame();
    }
    Sound_HardwareQuit();
    Run_Shutdown();
    if (!started)
        std::fprintf(stderr, "bench_game: %s\n", Run_StartUpError().c_str());
    return started ? 0 : 1;
}

// Moves the game to `room` the way a room change does, after the frame in which it was asked.
void GoTo(int room) {
    Run_NewRoom = room;
}

// The level with five enemies: l1 with the level number 5, so that the controller brings one at
// the room's start; four more dropped in at once, counted as spawned.
std::vector<CInstance *> DropEnemies() {
    std::vector<CInstance *> enemies;
    for (int i = 0; i < 4; ++i)
        enemies.push_back(Instance_Create(kObjectEnemy, float(700 + 300 * i), -100));
    Compiled_Globals()[kGlobalSpawned].real = 5;
    return enemies;
}

// Times frames 61 to 60 + `count` after the room was entered at frame `entered`; after the last
// prints "TAG milliseconds-a-frame peak-resident-KiB". False once done.
bool TimeFrames(const char *tag, int64_t frame, int64_t entered, int count, Clock::time_point &start) {
    if (frame == entered + 60)
        start = Clock::now();
    if (frame < entered + 60 + count)
        return true;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s %.3f %ld\n", tag, Milliseconds(Clock::now() - start) / count, usage.ru_maxrss);
    std::fflush(stdout);
    return false;
}

// The moments of the start-up, in milliseconds of the monotonic clock that the parent shares,
// then the milliseconds spent in driver calls by each of them. With `quit`, the child shuts down
// as the runner does instead, which lets Mesa finish writing its shader cache (the warm-up start).
int FirstFrameChild(StartLog &log, bool quit) {
    HostGL_TimeDriverCalls();
    return PlayGame(log, [&](int64_t) {
        if (quit)
            return false;
        log.presented = Clock::now();
        log.driverAt[5] = HostGL_DriverMilliseconds();
        std::printf("presented");
        for (Clock::time_point t :
             {log.main, log.createWindow, log.ioInit, log.doTheWork, log.started, log.presented})
            std::printf(" %.3f", Milliseconds(t.time_since_epoch()));
        for (double driver : log.driverAt)
            std::printf(" %.3f", driver);
        std::printf("\n");
        std::fflush(stdout);
        _exit(0); // the time to the first frame is all that is asked
        return false;
    });
}

// Milliseconds a frame of `room` (frames 61 to 60 + count after entering it), then the peak
// resident memory in KiB.
int FramesChild(int room, int count) {
    StartLog log;
    int64_t entered = -1;
    Clock::time_point start;
    return PlayGame(log, [&](int64_t frame) {
        if (entered < 0) {
            if (Run_RoomIndex != room) {
                if (Run_RoomIndex >= kRoomTitle && Run_NewRoom == kRoomNone) {
                    Compiled_Globals()[kGlobalLevel].real = room == kRoomLevel ? 5 : 0;
                    GoTo(room);
                }
                return true;
            }
            entered = frame;
            if (room == kRoomLevel)
                DropEnemies();
        }
        return TimeFrames("frames", frame, entered, count, start);
    });
}

// The title room for `count` frames: resident memory a tenth of the way in and at the end.
int SoakChild(int64_t count) {
    StartLog log;
    long early = 0;
    return PlayGame(log, [&](int64_t frame) {
        if (frame == count / 10)
            early = ResidentKiB();
        if (frame < count)
            return true;
        std::printf("soak %ld %ld\n", early, ResidentKiB());
        std::fflush(stdout);
        return false;
    });
}

int ShotsChild(const std::string &folder) {
    StartLog log;
    fs::create_directories(folder);
    struct Shot {
        int room;
        int64_t frame; // after entering the room
        const char *name;
    };
    const Shot shots[] = {{kRoomTitle, 90, "title"},
                          {kRoomTutorial, 5, "tutorial_fade"},
                          {kRoomTutorial, 120, "tutorial"},
                          {kRoomLevel, 150, "level"}};
    size_t next = 0;
    int64_t entered = -1;
    return PlayGame(log, [&](int64_t frame) {
        if (next == std::size(shots))
            return false;
        const Shot &shot = shots[next];
        if (Run_RoomIndex != shot.room) {
            if (Run_RoomIndex >= kRoomTitle && Run_NewRoom == kRoomNone) {
                Compiled_Globals()[kGlobalLevel].real = shot.room == kRoomLevel ? 5 : 0;
                GoTo(shot.room);
            }
            entered = -1;
            return true;
        }
        if (entered < 0) {
            entered = frame;
            if (shot.room == kRoomLevel)
                DropEnemies();
        }
        if (frame - entered == shot.frame) {
            // Saved into the game's save area, then moved where asked.
            std::string name = std::string(shot.name) + ".png";
            Screen_Save(name.c_str(), 0, 0, 960, 640);
            std::error_code error;
            fs::rename(fs::path(std::getenv("XDG_DATA_HOME")) / "Vess" / name, fs::path(folder) / name,
                       error);
            ++next;
        }
        return true;
    });
}

// ---- the parent ------------------------------------------------------------------------------

struct ChildRun {
    std::vector<std::string> lines;
    std::vector<double> arrivals; // milliseconds from the fork to each line
    long peakKiB = 0;
    bool ok = false;
};

// Runs `argv` (this program's own path when it starts with "self") and times each line it prints.
ChildRun Spawn(std::vector<std::string> argv) {
    ChildRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
    Clock::time_point start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        if (std::freopen("/dev/null", "w", stderr) == nullptr)
            _exit(127);
        std::vector<char *> args;
        for (std::string &a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(pipeFds[1]);
    std::string pending;
    char buffer[512];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        double at = Milliseconds(Clock::now() - start);
        pending.append(buffer, size_t(got));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            run.lines.push_back(pending.substr(0, end));
            run.arrivals.push_back(at);
            pending.erase(0, end + 1);
        }
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    run.ok = child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status) &&
             WEXITSTATUS(status) == 0;
    run.peakKiB = usage.ru_maxrss;
    return run;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The phases of a start, in milliseconds from the fork: into main (exec, libraries), the file
// read, the window and GL device, the input and frame set-up, the game's preparation and first
// room (texture uploads and shader compiles included), and the first frame drawn and presented.
constexpr int kPhases = 6;
const char *const kPhaseNames[kPhases] = {"into main", "file read",  "window and GL device",
                                          "set-up",    "game start", "first frame"};

void StartToFirstFrame(const std::string &self) {
    constexpr int kStarts = 5;
    std::vector<double> ours, love, withoutDriver;
    std::vector<std::vector<double>> phases(kPhases), driverIn(kPhases);
    bool haveLove = std::system("command -v love >/dev/null 2>&1") == 0;
    Spawn({self, "--warm-up"}); // fills the shader cache
    if (haveLove)
        Spawn({"love", GAME_LOVE_DIR});
    for (int i = 0; i < kStarts; ++i) {
        Clock::time_point fork = Clock::now();
        ChildRun run = Spawn({self, "--first-frame"});
        double t[kPhases], d[kPhases];
        if (run.lines.empty() ||
            std::sscanf(run.lines[0].c_str(), "presented %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf",
                        &t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &d[0], &d[1], &d[2], &d[3], &d[4],
                        &d[5]) != 2 * kPhases) {
            std::printf("start to first frame: the game did not start\n");
            return;
        }
        double from = Milliseconds(fork.time_since_epoch()), driver = 0;
        for (int k = 0; k < kPhases; ++k) {
            phases[size_t(k)].push_back(t[k] - (k == 0 ? from : t[k - 1]));
            driverIn[size_t(k)].push_back(d[k] - (k == 0 ? 0 : d[k - 1]));
            driver += k == 2 ? phases[size_t(k)].back() : driverIn[size_t(k)].back();
        }
        ours.push_back(run.arrivals[0]);
        withoutDriver.push_back(run.arrivals[0] - driver);
    }
    for (int i = 0; haveLove && i < kStarts; ++i) {
        ChildRun run = Spawn({"love", GAME_LOVE_DIR});
        if (!run.lines.empty() && run.lines[0] == "presented")
            love.push_back(run.arrivals[0]);
    }
    double total = Median(ours), driver = Median(phases[2]);
    std::printf("start to first frame: ours %.1f ms; without the window and GL device %.1f ms (goal under "
                "100; the game start and first frame include the driver's uploads, compiles and drawing)\n",
                total, total - driver);
    std::printf("start to first frame, phases (medians):");
    for (int k = 0; k < kPhases; ++k)
        std::printf("%s %s %.1f ms", k ? "," : "", kPhaseNames[k], Median(phases[size_t(k)]));
    std::printf("\n");
    std::printf(
        "start to first frame, our own share: %.1f ms without the window and GL device and the time in "
        "driver calls (goal under 100); driver calls in the game start %.1f ms, in the first frame %.1f "
        "ms (medians)\n",
        Median(withoutDriver), Median(driverIn[4]), Median(driverIn[5]));
    if (love.empty())
        std::printf("start to first frame: LÖVE not installed (tools/install-deps.sh bench), no ratio\n");
    else
        std::printf("start to first frame: LÖVE %.1f ms, ours/LÖVE: %.2f (goal 0.75 at most)\n", Median(love),
                    total / Median(love));
}

void FrameTimes(const std::string &self) {
    struct Case {
        const char *name;
        int room;
    };
    for (Case c : {Case{"l0", kRoomTutorial}, Case{"l1 with five enemies", kRoomLevel}}) {
        ChildRun run = Spawn({self, "--frames", std::to_string(c.room), "300"});
        double ms = 0;
        long peak = 0;
        if (!run.ok || run.lines.empty() ||
            std::sscanf(run.lines[0].c_str(), "frames %lf %ld", &ms, &peak) != 2) {
            std::printf("frame, %s: the game did not run\n", c.name);
            continue;
        }
        std::printf("frame, %s: %.2f ms a frame unpaced at 960 x 640 (goal under 4 ms); peak resident %.1f "
                    "MB (goal under 150 MB)\n",
                    c.name, ms, double(peak) / 1024);
    }
}

void Soak(const std::string &self) {
    const char *env = std::getenv("SOAK_FRAMES");
    std::string frames = env ? env : "100000";
    ChildRun run = Spawn({self, "--soak", frames});
    long early = 0, late = 0;
    if (!run.ok || run.lines.empty() ||
        std::sscanf(run.lines[0].c_str(), "soak %ld %ld", &early, &late) != 2 || early <= 0) {
        std::printf("soak: the game did not run\n");
        return;
    }
    double growth = 100.0 * double(late - early) / double(early);
    std::printf("soak, title room %s frames: resident %ld KiB at a tenth, %ld KiB at the end, growth %+.1f%% "
                "(limit 5%%)%s\n",
                frames.c_str(), early, late, growth, std::fabs(growth) > 5.0 ? " TOO MUCH" : "");
}

// ---- the busy level ---------------------------------------------------------------------------

// l1 at level 5 in a fight, frames 61 to 60 + `count` after entering it: the controller's enemy
// and four more dropped in come over and shoot at the player, whose health is topped up every
// frame so that all five keep at it; their drips and the player's wounds paint the walls, and
// every 30 frames one of them pays a bounty through the game's add_money, so a few money texts
// are always swelling on screen. Milliseconds a frame, then the peak resident memory in KiB.
int BusyChild(int count) {
    StartLog log;
    int64_t entered = -1;
    Clock::time_point start;
    std::vector<CInstance *> enemies;
    return PlayGame(log, [&](int64_t frame) {
        if (entered < 0) {
            if (Run_RoomIndex != kRoomLevel) {
                if (Run_RoomIndex >= kRoomTitle && Run_NewRoom == kRoomNone) {
                    Compiled_Globals()[kGlobalLevel].real = 5;
                    GoTo(kRoomLevel);
                }
                return true;
            }
            entered = frame;
            enemies = DropEnemies();
        }
        Run_Variables.health = 100;
        if ((frame - entered) % 30 == 0) {
            CInstance *payer = enemies[size_t((frame - entered) / 30) % enemies.size()];
            ScriptValue result{}, amount = ScriptValue_MakeReal(50);
            vtl_Script_add_money(payer, payer, &result, 1, &amount);
            ScriptValue_Free(&result);
        }
        return TimeFrames("busy", frame, entered, count, start);
    });
}

void BusyLevel(const std::string &self) {
    ChildRun run = Spawn({self, "--busy", "300"});
    double ms = 0;
    long peak = 0;
    if (!run.ok || run.lines.empty() || std::sscanf(run.lines[0].c_str(), "busy %lf %ld", &ms, &peak) != 2) {
        std::printf("frame, l1 in a fight: the game did not run\n");
        return;
    }
    std::printf(
        "frame, l1 in a fight (five enemies shooting, splats, money pickups): %.2f ms a frame unpaced "
        "at 960 x 640 (goal under 4 ms); peak resident %.1f MB (goal under 150 MB)\n",
        ms, double(peak) / 1024);
}

} // namespace

int main(int argc, char **argv) {
    StartLog log; // first, so that its clock starts with main
    // Saved files (the best score) go to a folder of the bench's own.
    fs::path home = fs::temp_directory_path() / "bench-game";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1); // Mesa's shader cache, for both sides
    if (argc == 2 && std::strcmp(argv[1], "--first-frame") == 0)
        return FirstFrameChild(log, false);
    if (argc == 2 && std::strcmp(argv[1], "--warm-up") == 0)
        return FirstFrameChild(log, true);
    if (argc == 4 && std::strcmp(argv[1], "--frames") == 0)
        return FramesChild(std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "--soak") == 0)
        return SoakChild(std::atoll(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--busy") == 0)
        return BusyChild(std::atoi(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--shots") == 0)
        return ShotsChild(argv[2]);
    unsetenv("LP_NUM_THREADS"); // for the children: Mesa's own choice
    // `bench_game startup|frames|soak` runs one part; no argument runs all three.
    std::string self = fs::canonical("/proc/self/exe").string(), part = argc == 2 ? argv[1] : "";
    if (part.empty() || part == "startup")
        StartToFirstFrame(self);
    if (part.empty() || part == "frames")
        FrameTimes(self);
    if (part.empty() || part == "frames")
        BusyLevel(self);
    if (part.empty() || part == "soak")
        Soak(self);
    return 0;
}
