// The script compiler on generated scripts of 1,000, 10,000 and 100,000 lines: the time per line
// must stay flat as scripts grow (at most 1.5 times from the smallest to the largest). Each length
// is compiled again and again until the compiles add up to 50 ms, so that no figure is decided by
// noise; the figures are of one compile.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Compile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Function/Function_Math.h"
#include "Files/Variable/Variable_Main.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Statements of the usual shapes, one per line, over a few locals.
std::string Script(int lines) {
    static const char *const kShapes[] = {
        "a = b * 3 + c - 7;",
        "if (a > b) { c = a mod 5; } else { c = b div 2; }",
        "for (i = 0; i < 10; i += 1) a += i * 2;",
        "b = abs(a - c) + floor(b / 3);",
        "while (a > 100) { a -= 50; b += 1; }",
        "c = (a == b) && !(c < 4) || a >= 8;",
    };
    std::string text = "var a, b, c, i; a = 1; b = 2; c = 3;\n";
    for (int i = 0; i < lines; ++i) {
        text += kShapes[i % std::size(kShapes)];
        text += '\n';
    }
    return text;
}

constexpr double kLeastTotal = 0.05; // seconds of compiles added up for one figure

// Seconds of one compile of `text`, or -1 after printing why it failed.
double SecondsPerCompile(const std::string &text, int lines) {
    int runs = 0;
    double total = 0;
    do {
        CCode code(text.c_str(), false);
        auto start = std::chrono::steady_clock::now();
        const bool ok = code.Compile("bench");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) {
            std::printf("%-10d failed: %s\n", lines, Code_ErrorText != nullptr ? Code_ErrorText : "");
            return -1;
        }
        ++runs;
    } while (total < kLeastTotal);
    return total / runs;
}

} // namespace

// An argument gives one script length to compile instead of the three, for profiling.
int main(int argc, char **argv) {
    Console_SetQuiet(true);
    Variable_Init();
    Math_RegisterBuiltins();
    Code_Constant_Init(false);
    Code_InstallCompiler();

    std::printf("%-10s %12s %16s\n", "lines", "compile (s)", "per line (us)");
    double first = 0, last = 0;
    std::vector<int> sizes = {1000, 10000, 100000};
    if (argc > 1)
        sizes = {std::atoi(argv[1])};
    for (int lines : sizes) {
        const double seconds = SecondsPerCompile(Script(lines), lines);
        if (seconds < 0)
            return 1;
        const double perLine = seconds / lines * 1e6;
        std::printf("%-10d %12.4f %16.3f\n", lines, seconds, perLine);
        if (first == 0)
            first = perLine;
        last = perLine;
    }
    std::printf("per line, largest / smallest: %.2f\n", last / first);
    return 0;
}
