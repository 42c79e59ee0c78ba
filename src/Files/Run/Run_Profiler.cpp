// The frame profiler and the overlay's gestures.
#include "Files/Run/Run_Profiler.h"

#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"
#include "Files/Option/Options_Main.h"
#include "Files/Run/Run_Main.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>

ProfilerHooks Profiler_Hooks;
// Microseconds the last Present took, written by the graphics layer. EndFrame adds it to the Total
// marker's time.
uint64_t Profiler_LastPresent = 0;

namespace {

// The profiler's state for the whole run. The marker array is reused every frame, and stack holds
// pointers into it for the markers still open.
struct ProfilerState {
    ProfilerMarker markers[kProfilerMarkerCount];
    int markerCount = 0;
    ProfilerMarker *stack[kProfilerStackDepth] = {};
    int depth = 0;
    bool started = false;
    uint64_t frameStart = 0;
    int32_t frameCount = 0;
    float fps = 0;
    // The extremes start at the opposite limits, so the first counted frame sets both.
    int32_t minFps = INT_MAX;
    int32_t maxFps = INT_MIN;
    int32_t averageFps = 30;
    // How far each gesture code has been entered, as an index into its cell array.
    int firstProgress = 0;
    int secondProgress = 0;
};
ProfilerState g_profiler;

// Decided here: the two gesture codes. The first traces the four corners and the centre; the
// second a Z over the top panel's width.
constexpr GestureCell kFirstGesture[] = {{0, 0, 1}, {9, 0, 1}, {9, 9, 1}, {0, 9, 1},
                                         {0, 0, 1}, {5, 5, 1}, {5, 5, 1}};
constexpr GestureCell kSecondGesture[] = {{0, 0, 1}, {3, 0, 1}, {6, 0, 1}, {9, 0, 1},
                                          {6, 3, 1}, {3, 6, 1}, {0, 9, 1}, {9, 9, 1}};
static_assert(std::size(kFirstGesture) == 7 && std::size(kSecondGesture) == 8);

uint64_t Now() {
    return uint64_t(Timing_Time());
}

// Acts on one left release per frame. With the panel hidden, only the first gesture counts, and
// completing it opens the panel. With the panel shown, the top-right box closes it and clears the
// second-gesture flag. After the second gesture, the top-left box toggles the frame-rate display.
// Before it, releases feed the second gesture.
void UpdateGestures() {
    int x = 0, y = 0, width = 0, height = 0;
    if (Profiler_Hooks.leftRelease == nullptr || !Profiler_Hooks.leftRelease(x, y, width, height))
        return;
    ProfilerState &p = g_profiler;
    if ((Run_DebugOverlay & kOverlayPanel) == 0) {
        if (Profiler_MatchGesture(kFirstGesture, int(std::size(kFirstGesture)), p.firstProgress, x, y, width,
                                  height))
            Run_DebugOverlay |= kOverlayPanel;
        return;
    }
    if (x > width - 80 && x < width - 16 && y >= 81 && y <= 95) { // "CLOSE"
        Run_DebugOverlay &= ~(kOverlayPanel | kOverlaySecondGesture);
        return;
    }
    if ((Run_DebugOverlay & kOverlaySecondGesture) != 0) {
        if (x >= 11 && x <= 73 && y >= 11 && y <= 25)
            Run_DebugOverlay ^= kOverlayFrameRate;
    } else if (Profiler_MatchGesture(kSecondGesture, int(std::size(kSecondGesture)), p.secondProgress, x, y,
                                     width, height)) {
        Run_DebugOverlay |= kOverlaySecondGesture;
    }
}

} // namespace

void Profiler_Init() {
    g_profiler.depth = 0;
    g_profiler.started = false;
}

void Profiler_Reset() {
    g_profiler = ProfilerState();
}

// Marker 0 is always this frame's "Total", which EndFrame reads for the frame time.
void Profiler_StartFrame() {
    ProfilerState &p = g_profiler;
    p.depth = 0;
    p.started = true;
    p.frameStart = Now();
    p.markerCount = 0;
    Profiler_Push(0xFF000080u, "Total");
}

// Starts a frame on first use. When the marker array or the stack is full, the marker is dropped
// without notice.
void Profiler_Push(uint32_t colour, const char *name) {
    ProfilerState &p = g_profiler;
    if (!p.started)
        Profiler_StartFrame();
    if (p.markerCount >= kProfilerMarkerCount || p.depth >= kProfilerStackDepth)
        return;
    ProfilerMarker &marker = p.markers[p.markerCount++];
    marker = {Now(), 0, colour, name};
    p.stack[p.depth++] = &marker;
}

// Closes the innermost open marker. With none open it does nothing.
void Profiler_Pop() {
    ProfilerState &p = g_profiler;
    if (p.depth > 0)
        p.stack[--p.depth]->end = Now();
}

// Example: Total ran 12000 us and the last Present took 4000 us, so 16000 us gives 62.5 fps, and n
// is 62.
void Profiler_EndFrame() {
    ProfilerState &p = g_profiler;
    if (!p.started)
        Profiler_StartFrame();
    if (p.depth > 0)
        Profiler_Pop();
    const ProfilerMarker &total = p.markers[0];
    double frameTime = double(total.end - total.start) + double(Profiler_LastPresent);
    double fps = frameTime > 0 ? 1000000.0 / frameTime : 0.0;
    // A rate at or above INT_MAX is held at INT_MAX before the conversion to int32_t.
    int32_t n = fps < double(INT_MAX) ? int32_t(fps) : INT_MAX;
    p.depth = 0;
    // The first 101 frames are left out of min, max and average. The average is a halving blend:
    // 30 and n = 60 give 45.
    if (p.frameCount > 100) {
        p.minFps = std::min(p.minFps, n);
        p.maxFps = std::max(p.maxFps, n);
        p.averageFps = int32_t((int64_t(p.averageFps) + n) / 2);
    }
    ++p.frameCount;
    UpdateGestures();
    if (Profiler_Hooks.beginOverlay)
        Profiler_Hooks.beginOverlay();
    p.fps = float(fps);
    if ((Run_DebugOverlay & kOverlayFrameRate) != 0) {
        // The bars are drawn only while the game is not paused. The rate text is drawn either way.
        if (Profiler_Hooks.drawBars && Run_Paused == 0)
            Profiler_Hooks.drawBars(p.markers, p.markerCount, p.frameStart, total.end);
        if (Profiler_Hooks.drawFrameRate)
            Profiler_Hooks.drawFrameRate(n);
    }
    if ((Run_DebugOverlay & kOverlayPanel) != 0 && Profiler_Hooks.drawPanel)
        Profiler_Hooks.drawPanel();
    if (Profiler_Hooks.endOverlay)
        Profiler_Hooks.endOverlay();
    // Cleared so the next Push or EndFrame without a StartFrame opens a frame first.
    p.started = false;
}

void Profiler_ReportFPS() {
    const char *dashes = "---------------------------------------------------------------\n";
    DebugConsole.Output("%s", dashes);
    DebugConsole.Output("minFPS, maxFPS, avgFPS\n");
    DebugConsole.Output("%d, %d, %d\n", g_profiler.minFps, g_profiler.maxFps, g_profiler.averageFps);
    DebugConsole.Output("%s", dashes);
}

float Profiler_Fps() {
    return g_profiler.fps;
}
int32_t Profiler_MinFps() {
    return g_profiler.minFps;
}
int32_t Profiler_MaxFps() {
    return g_profiler.maxFps;
}
int32_t Profiler_AverageFps() {
    return g_profiler.averageFps;
}
int32_t Profiler_FrameCount() {
    return g_profiler.frameCount;
}

const ProfilerMarker *Profiler_Markers(int &count) {
    count = g_profiler.markerCount;
    return g_profiler.markers;
}

// Example: width 640 and x 600 give column int(9.375), which is 9. A cell with tolerance 1 around
// column 9 accepts columns 8 to 10.
bool Profiler_MatchGesture(const GestureCell *code, int length, int &progress, int x, int y, int width,
                           int height) {
    bool inside = width > 0 && height > 0 && x >= 0 && y >= 0 && x < width && y < height;
    // A release outside the game area, or a progress value out of range, starts the code over.
    if (!inside || progress < 0 || progress >= length) {
        progress = 0;
        return false;
    }
    int column = int(double(x) / width * 10);
    int row = int(double(y) / height * 10);
    const GestureCell &want = code[progress];
    // A wrong cell resets progress to 0 without testing the release against the first cell, so
    // that release starts nothing.
    if (std::abs(column - want.column) > want.tolerance || std::abs(row - want.row) > want.tolerance) {
        progress = 0;
        return false;
    }
    if (++progress < length)
        return false;
    progress = 0;
    return true;
}
