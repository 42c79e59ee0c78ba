// The game step alone, through the real start-up: N instances whose Step event moves each one and
// wraps it at the room's edge, run without pacing or drawing. Prints steps per second and
// microseconds per instance-step for N = 1000, 10000 and 100000, each in a fresh process.
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Step.h"
#include "Native/Run_CommandLine.h"
#include "Native/Run_Program.h"
#include "assetfile/AssetWriter.h"
#include "assetfile/Header.h"
#include "assetfile/Object.h"
#include "assetfile/Room.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace assetfile;

namespace {

constexpr int kRoomWidth = 960, kRoomHeight = 640;

std::vector<uint8_t> MovingGame(int count) {
    CAssetFile file;
    HeaderFields header;
    header.roomOrder = {0};
    header.windowWidth = kRoomWidth;
    header.windowHeight = kRoomHeight;
    WriteHeader(file.Chunk("GEN8"), header);
    WriteOptions(file.Chunk("OPTN"), OptionsFields());

    ObjectFields mover;
    mover.name = "mover";
    mover.events[0] = {EventFields{0, {ActionFields{0, std::string("hspeed_ = 1 + (id mod 3);")}}}};
    mover.events[3] = {
        EventFields{0,
                    {ActionFields{0, std::string("x += hspeed_;\n"
                                                 "if (x >= room_width) x -= room_width;\n")}}}};
    WriteObjects(file.Chunk("OBJT"), header.dataVersion, {mover});

    RoomFields room;
    room.name = "field";
    room.width = kRoomWidth;
    room.height = kRoomHeight;
    room.codeIndex = 0;
    for (int i = 0; i < count; ++i) {
        RoomInstanceFields instance;
        instance.x = (i * 37) % kRoomWidth;
        instance.y = (i * 53) % kRoomHeight;
        instance.id = 100001 + i;
        instance.codeIndex = 0; // a source build: no creation code
        room.instances.push_back(instance);
    }
    WriteRooms(file.Chunk("ROOM"), header.dataVersion, {room});
    return file.Build();
}

// Runs in a child process: the start-up owns process-wide state that is set up once.
int MeasureChild(int count, const std::string &path) {
    Run_Switches.headless = true;
    Run_Switches.noAudio = true;
    Run_DataFileName = path;
    Run_InitSubsystems();
    if (!Run_StartUp()) {
        std::fprintf(stderr, "start-up failed: %s\n", Run_StartUpError().c_str());
        return 1;
    }
    int steps = count >= 100000 ? 20 : count >= 10000 ? 200 : 2000;
    for (int i = 0; i < 3; ++i) // warm up
        Run_Step();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i)
        Run_Step();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("step, %6d instances: %10.1f steps/s, %.4f us per instance-step\n", count, steps / seconds,
                seconds * 1e6 / (double(steps) * count));
    std::fflush(stdout);
    std::_Exit(0); // skip shutdown: only the step is measured
}

} // namespace

// With counts on the command line, only those sizes run (for profiling one size).
int main(int argc, char **argv) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {1000, 10000, 100000};
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench-step-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (int count : counts) {
        std::string path = (folder / ("step" + std::to_string(count) + ".win")).string();
        std::vector<uint8_t> bytes = MovingGame(count);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
        pid_t child = fork();
        if (child == 0)
            return MeasureChild(count, path);
        int status = 0;
        waitpid(child, &status, 0);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
