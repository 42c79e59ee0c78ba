// The whole frame: a game of N instances whose Step event moves each one and wraps it at the room's
// edge and whose Draw is the default sprite draw, built by assetc and run headless without pacing
// at 960 x 640 by the real runner; and, when `love` is installed, the same scene in LÖVE
// (love/main.lua). Prints frames per second for both and the ratio for N = 1000, 10000 and 50000,
// then "frame, ours/LÖVE: R", the smallest ratio.
// Both sides fill the same pixels and finish every frame the same way before it counts: the scene
// is drawn 1:1 into an off-screen target of 960 x 640 (our screen texture, made at the game's
// drawing size, which is the window's; LÖVE's canvas), one pixel of it is read back (an object
// drawn last calls draw_getpixel; LÖVE reads a 1 x 1 image of the canvas), then the target is
// drawn 1:1 to the 960 x 640 back buffer and presented. Without the read-back a GL driver that
// queues work (llvmpipe does) lets a side count frames it has not drawn yet.
#include "../LovePeer.h"
#include "assetc/Image.h"
#include "assetc/Project.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 960, kHeight = 640, kSize = 16;
constexpr int kCounts[] = {1000, 10000, 50000};

void WriteFile(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The project folder of the scene with `count` instances. The room speed is far above any frame
// rate reached, so that the runner's frame wait never holds a frame back.
void WriteScene(const fs::path &folder, int count) {
    fs::create_directories(folder);
    assetc::Image dot{kSize, kSize, {}};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            dot.pixels.insert(dot.pixels.end(),
                              {uint8_t(x * 255 / kSize), uint8_t(y * 255 / kSize), 128, 255});
    std::vector<uint8_t> png = assetc::Image_WritePng(dot);
    WriteFile(folder / "dot.png", std::string(png.begin(), png.end()));
    WriteFile(folder / "create.vtl", "speed_ = 1 + (id mod 3);\n");
    WriteFile(folder / "step.vtl", "x += speed_;\nif (x >= room_width) x -= room_width;\n");
    WriteFile(folder / "finish.vtl", "draw_getpixel(0, 0);\n");

    std::string instances;
    for (int i = 0; i < count; ++i) {
        instances += i == 0 ? "\n" : ",\n";
        instances += "{\"object\": \"obj_mover\", \"x\": " + std::to_string((i * 37) % kWidth) +
                     ", \"y\": " + std::to_string((i * 53) % kHeight) + "}";
    }
    WriteFile(folder / "manifest.json",
              "{\"name\": \"Frame\", \"window\": {\"width\": 960, \"height\": 640},\n"
              " \"sprites\": [{\"name\": \"spr_dot\", \"frames\": [\"dot.png\"]}],\n"
              " \"objects\": [{\"name\": \"obj_mover\", \"sprite\": \"spr_dot\", \"events\": [\n"
              "   {\"type\": \"create\", \"file\": \"create.vtl\"}, {\"type\": \"step\", \"file\": "
              "\"step.vtl\"}]},\n"
              "  {\"name\": \"obj_finish\", \"depth\": -1000000, \"events\": [\n"
              "   {\"type\": \"draw\", \"file\": \"finish.vtl\"}]}],\n"
              " \"rooms\": [{\"name\": \"rm_field\", \"width\": 960, \"height\": 640, \"speed\": 100000, "
              "\"instances\": [{\"object\": \"obj_finish\", \"x\": 0, \"y\": 0}," +
                  instances + "]}]}\n");
}

double Seconds(const std::string &command) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Frames per second of whole frames: two runs that differ only in their frame count, so start-up
// and shutdown cancel out.
double OurFps(const fs::path &game, int count) {
    int frames = count >= 50000 ? 60 : count >= 10000 ? 300 : 2000;
    std::string command = std::string("'") + RUNNER_BINARY + "' -game '" + game.string() +
                          "' -headless -noaudio -unpaced > /dev/null 2>&1 -frames ";
    double shortRun = Seconds(command + "5"), longRun = Seconds(command + std::to_string(5 + frames));
    if (shortRun < 0 || longRun < 0)
        return 0;
    return frames / std::max(longRun - shortRun, 1e-6);
}

std::map<int, double> LoveFps() {
    std::map<int, double> fps;
    for (const std::string &line : LoveLines(FRAME_LOVE_DIR, JoinList(kCounts) + " 2")) {
        int count = 0;
        double value = 0;
        if (std::sscanf(line.c_str(), "love %d %lf", &count, &value) == 2)
            fps[count] = value;
    }
    return fps;
}

} // namespace

int main() {
    fs::path folder = fs::temp_directory_path() / ("bench-frame-" + std::to_string(getpid()));
    std::map<int, double> ours;
    for (int count : kCounts) {
        fs::path project = folder / std::to_string(count), game = folder / (std::to_string(count) + ".win");
        WriteScene(project, count);
        try {
            std::vector<uint8_t> bytes = assetc::Project_Build(project.string());
            std::ofstream(game, std::ios::binary)
                .write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
        } catch (const assetc::BuildFailed &failed) {
            for (const assetc::Diagnostic &problem : failed.Problems())
                std::fprintf(stderr, "%s\n", assetc::Diagnostic_Text(problem).c_str());
            return 1;
        }
        ours[count] = OurFps(game, count);
        std::printf("frame, %6d instances: ours %9.1f fps\n", count, ours[count]);
        std::fflush(stdout);
    }
    std::map<int, double> love = LoveFps();
    fs::remove_all(folder);
    if (love.empty()) {
        std::printf("love is not installed (tools/install-deps.sh bench): no peer comparison\n");
        return 0;
    }
    double smallest = 0;
    bool first = true;
    for (int count : kCounts) {
        double ratio = love[count] > 0 ? ours[count] / love[count] : 0;
        std::printf("frame, %6d instances: ours %9.1f fps, LÖVE %9.1f fps, ours/LÖVE %.2f\n", count,
                    ours[count], love[count], ratio);
        smallest = first ? ratio : std::min(smallest, ratio);
        first = false;
    }
    std::printf("frame, ours/LÖVE: %.2f\n", smallest);
    return 0;
}
