// Compiles script text with the engine's own compiler, in the setting a loaded game gives it:
// every builtin, the built-in variables and constants, and the project's resource names.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace assetc {

// The names of the project's resources by kind, each at its index.
struct ResourceNames {
    std::vector<std::string> objects, sprites, sounds, backgrounds, paths, fonts, timelines, scripts, rooms;
};

struct ScriptProblem {
    int line = 1, column = 1; // of the source text, both from 1
    std::string message;
};

// Sets up the compiler once per process; the names must outlive the checks.
void ScriptCheck_Begin(const ResourceNames &names);
// The first compile error of a program text, or none.
std::optional<ScriptProblem> ScriptCheck_Compile(const std::string &source, const std::string &name);

} // namespace assetc
