// The two process-wide output consoles.
#include "Files/Base/Console.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

// Output sends flag 0 to g_outputFile and always echoes it unless quiet. It sends any other flag
// to g_debugOutputFile and echoes that only when g_debugEcho is set.
TConsole DebugConsole(1);
TConsole ErrorConsole(0);

namespace {

// vsnprintf cuts longer text to fit this buffer, NUL included.
constexpr size_t kLineBuffer = 4096; // longer output is cut

// Worker threads log too (HTTP errors); the file names and listener are shared state.
std::mutex g_consoleMutex;
// An empty path means no file output.
std::string g_outputFile;
std::string g_debugOutputFile;
ConsoleListener g_listener = nullptr;
void *g_listenerContext = nullptr;
bool g_quiet = false;
bool g_debugEcho = true;

// The file is opened in append mode and closed on each call, so no handle stays open between
// calls.
void AppendToFile(const std::string &path, const char *text) {
    if (path.empty())
        return;
    if (FILE *f = std::fopen(path.c_str(), "ab")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

} // namespace

// Formatting happens before the lock is taken. The listener runs while the non-recursive mutex is
// held, so a listener must not call Output.
void TConsole::Output(const char *format, ...) {
    if (format == nullptr)
        return;
    char text[kLineBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    std::lock_guard lock(g_consoleMutex);
    if (g_listener != nullptr)
        g_listener(this, text, g_listenerContext);
    AppendToFile(m_outputFileFlag == 0 ? g_outputFile : g_debugOutputFile, text);
    if (!g_quiet && (m_outputFileFlag == 0 || g_debugEcho))
        std::fputs(text, stdout);
    // stdout is flushed on every call, even when quiet suppresses the echo.
    std::fflush(stdout);
}

void Console_SetOutputFile(const std::string &path) {
    std::lock_guard lock(g_consoleMutex);
    g_outputFile = path;
}

void Console_SetDebugOutputFile(const std::string &path) {
    std::lock_guard lock(g_consoleMutex);
    g_debugOutputFile = path;
}

void Console_SetListener(ConsoleListener listener, void *context) {
    std::lock_guard lock(g_consoleMutex);
    g_listener = listener;
    g_listenerContext = context;
}

void Console_SetQuiet(bool quiet) {
    std::lock_guard lock(g_consoleMutex);
    g_quiet = quiet;
}

void Console_SetDebugEcho(bool echo) {
    std::lock_guard lock(g_consoleMutex);
    g_debugEcho = echo;
}

void Console_GetListener(ConsoleListener &listener, void *&context) {
    std::lock_guard lock(g_consoleMutex);
    listener = g_listener;
    context = g_listenerContext;
}
