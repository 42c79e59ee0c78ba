// Compiles script text with the engine's own compiler, in the setting a loaded game gives it:
// every builtin, the built-in variables and constants, and the project's resource names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace assetc {

// The names of the project's resources by kind, each at its index.
struct ResourceNames {
    std::vector<std::string> objects, sprites, sounds, backgrounds, paths, fonts, timelines, scripts, rooms;
    // Extension functions at their ids, with their argument counts; option constants.
    std::vector<std::string> extensionFunctions;
    std::vector<int> extensionArgCounts;
    std::vector<std::string> constants;
};

// What the written header makes of the builtin table: the format level of its chunk tag, and the
// Steam flag, which keeps the external-call builtins and their constants out.
struct BuiltinSetting {
    int formatLevel = 800;
    bool externalCallsForbidden = false;
    bool operator==(const BuiltinSetting &) const = default;
};

struct ScriptProblem {
    int line = 1, column = 1; // of the source text, both from 1
    std::string message;
};

// Sets up the compiler as the runner does for such a file (the builtins registered again when the
// setting differs from the last one); the names must outlive the checks.
void ScriptCheck_Begin(const ResourceNames &names, const BuiltinSetting &setting);
// The first compile error of a program text, or none.
std::optional<ScriptProblem> ScriptCheck_Compile(const std::string &source, const std::string &name);
// The line table of a program text that compiles: its {code position, source position} words, as
// the runner's compile of the text at load makes them (empty for a text without code).
std::vector<uint32_t> ScriptCheck_LineTable(const std::string &source, const std::string &name);

} // namespace assetc
