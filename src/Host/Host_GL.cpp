// Loading the OpenGL entry points through SDL.
#include "Host/Host_GL.h"

#include <SDL.h>

#include <chrono>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#endif

// The static local makes the dlopen happen once per process, whichever context calls it first;
// RTLD_NODELETE keeps the library mapped after the contexts close it.
void HostGL_KeepDriverLoaded() {
#if defined(__SANITIZE_ADDRESS__)
    static const bool kept =
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE) != nullptr;
    (void)kept;
#endif
}

namespace {

// Read by each driver clock and by HostGL_Load; it only ever goes from false to true.
bool g_timing = false;
// Every timed span adds here in nanoseconds; nothing shown resets it.
long long g_driverNanoseconds = 0;

// The steady clock never goes back, so a span measured with it is never negative.
long long Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One enumerator per entry point of both lists, in list order; it is used only as a template
// argument, so that each entry point gets its own wrapper.
#define HOST_GL_ENTRY(type, name) name,
enum class Entry : size_t { HOST_GL_FUNCTIONS(HOST_GL_ENTRY) HOST_GL_OPTIONAL_FUNCTIONS(HOST_GL_ENTRY) };
#undef HOST_GL_ENTRY

// One wrapper per entry point: the driver's function, called under the clock.
template <typename Function, Entry Which> struct Timed;
// Enable and Disable share one pointer type, so without the Entry argument they would share one
// driver slot and one would call the other's function.
template <typename Result, typename... Arguments, Entry Which> struct Timed<Result (*)(Arguments...), Which> {
    static inline Result (*driver)(Arguments...) = nullptr;
    // The clock is made before the driver call and ends after it returns, so the time added covers
    // the call itself.
    static Result Call(Arguments... arguments) {
        CHostGLDriverClock clock;
        return driver(arguments...);
    }
};

// Null entries, optional ones the context lacks, stay null, so callers still see them as missing.
void WrapTable(HostGLTable &gl) {
#define HOST_GL_WRAP(type, name)                                                                             \
    if (gl.name) {                                                                                           \
        Timed<type, Entry::name>::driver = gl.name;                                                          \
        gl.name = &Timed<type, Entry::name>::Call;                                                           \
    }
    // Each Timed specialisation holds one driver pointer for the whole program, so the table
    // loaded last sets the function that every wrapped table calls.
    HOST_GL_FUNCTIONS(HOST_GL_WRAP)
    HOST_GL_OPTIONAL_FUNCTIONS(HOST_GL_WRAP)
#undef HOST_GL_WRAP
}

} // namespace

// With timing off the start is 0 and the clock reads no time.
CHostGLDriverClock::CHostGLDriverClock() : m_start(g_timing ? Now() : 0) {}

CHostGLDriverClock::~CHostGLDriverClock() {
    if (g_timing)
        g_driverNanoseconds += Now() - m_start;
}

// Only tables loaded after this call are wrapped; tables loaded earlier still call the driver
// directly.
void HostGL_TimeDriverCalls() {
    g_timing = true;
}

// Nanoseconds to milliseconds: a sum of 2,500,000 gives 2.5.
double HostGL_DriverMilliseconds() {
    return double(g_driverNanoseconds) / 1e6;
}

// Loading goes on after a missing required function, so the table is filled as far as the context
// allows; missing keeps only the first required name not found.
bool HostGL_Load(HostGLTable &gl, const char *&missing) {
    HostGL_KeepDriverLoaded();
    missing = nullptr;
#define HOST_GL_LOAD(type, name)                                                                             \
    gl.name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                                     \
    if (!gl.name && !missing)                                                                                \
        missing = "gl" #name;
    // The lookup name is the member name with "gl" in front, so GetString is looked up as
    // "glGetString".
    HOST_GL_FUNCTIONS(HOST_GL_LOAD)
#undef HOST_GL_LOAD
#define HOST_GL_LOAD_OPTIONAL(type, name) gl.name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));
    HOST_GL_OPTIONAL_FUNCTIONS(HOST_GL_LOAD_OPTIONAL)
#undef HOST_GL_LOAD_OPTIONAL
    if (g_timing)
        WrapTable(gl);
    // A missing optional function never sets missing, so only required functions can make this
    // false.
    return missing == nullptr;
}
