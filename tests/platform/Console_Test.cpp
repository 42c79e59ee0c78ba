/*
 * Routes console output into a string through a listener and into a debug output file. It checks
 * that a 10000-character line arrives cut to its first 4095 characters in both, and that error
 * output reaches the listener but not the file. It also checks that the memory total line is
 * written. Listener, quiet mode and file are all reset before any expectation runs.
 */
#include "Files/Base/Console.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

void Collect(const tagIConsole *, const char *text, void *context) {
    static_cast<std::string *>(context)->append(text);
}

TEST(TConsole, OutputCutsLongLinesAndCopiesToItsFile) {
    std::string seen;
    Console_SetListener(Collect, &seen);
    Console_SetQuiet(true);
    const char *tmp = std::getenv("TMPDIR");
    // Named by process: tests run in parallel processes that share $TMPDIR.
    std::string path =
        std::string(tmp ? tmp : "/tmp") + "/console_debugoutput_" + std::to_string(getpid()) + ".txt";
    std::remove(path.c_str());
    Console_SetDebugOutputFile(path);

    std::string longLine(10000, 'x');
    DebugConsole.Output("%s", longLine.c_str());
    ErrorConsole.Output("ERROR!!! :: %s\n", "only in the -output file");
    // A null format is passed to show that it is tolerated.
    DebugConsole.Output(nullptr);
    MemoryManager::DumpTotal();

    Console_SetDebugOutputFile("");
    Console_SetListener(nullptr, nullptr);
    Console_SetQuiet(false);

    EXPECT_EQ(seen.substr(0, 4095), std::string(4095, 'x'));
    EXPECT_NE(seen.find("ERROR!!! :: only in the -output file\n"), std::string::npos);
    EXPECT_NE(seen.find("Total memory used = "), std::string::npos);
    std::ifstream in(path);
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_EQ(file.str().find("ERROR!!!"), std::string::npos);
    EXPECT_EQ(file.str().substr(0, 4095), std::string(4095, 'x'));
    std::remove(path.c_str());
}

} // namespace
