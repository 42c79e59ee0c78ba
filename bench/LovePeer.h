// What the drawing benches share: frames a second of a frame function, and running the same
// scene in LÖVE (the peer) when it is installed.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Frames a second of `frame`, after five frames of warm-up, over at least `seconds` and 3 frames.
template <typename Frame> double FramesPerSecond(double seconds, Frame frame) {
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 5; i++)
        frame();
    int frames = 0;
    const Clock::time_point start = Clock::now();
    double elapsed;
    do {
        frame();
        frames++;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds || frames < 3);
    return frames / elapsed;
}

// "1,2,3": the counts as the LÖVE scripts take them.
inline std::string JoinList(const auto &list) {
    std::string text;
    for (auto n : list) {
        if (!text.empty())
            text += ',';
        text += std::to_string(n);
    }
    return text;
}

// The lines LÖVE prints running the game in `folder` with `arguments`; none when it is not
// installed.
inline std::vector<std::string> LoveLines(const std::string &folder, const std::string &arguments) {
    std::vector<std::string> lines;
    if (std::system("command -v love >/dev/null 2>&1") != 0)
        return lines;
    const std::string command = "love '" + folder + "' " + arguments + " 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return lines;
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr)
        lines.emplace_back(line);
    pclose(pipe);
    return lines;
}
