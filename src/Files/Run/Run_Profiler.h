// The frame profiler: nested coloured markers timed per frame, the frame rate with its minimum,
// maximum and running average, the mouse gestures that switch the debug overlay, and the summary
// printed at shutdown. The overlay itself is drawn by the graphics layer through ProfilerHooks.
#pragma once

#include <cstdint>

struct ProfilerMarker {
    uint64_t start = 0; // microseconds (Timing_Time)
    uint64_t end = 0;
    uint32_t colour = 0; // ARGB
    const char *name = nullptr;
};

constexpr int kProfilerMarkerCount = 1024;
// Decided here: the open-marker stack holds 32; the step nests two levels, text drawing one more.
constexpr int kProfilerStackDepth = 32;
constexpr float kProfilerTargetFrame = 1000000.0f / 15.0f; // the bars' budget: 1/15 s

// The debug overlay flags (Run_DebugOverlay): the top panel, the frame-rate text and bars, and
// the second gesture entered.
constexpr int kOverlayPanel = 1;
constexpr int kOverlayFrameRate = 2;
constexpr int kOverlaySecondGesture = 8;

// What the graphics and input layers answer; an empty entry draws nothing or reads as no click.
struct ProfilerHooks {
    void (*beginOverlay)() = nullptr; // window pixel coordinates for overlay drawing
    void (*endOverlay)() = nullptr;
    void (*drawBars)(const ProfilerMarker *markers, int count, uint64_t frameStart,
                     uint64_t frameEnd) = nullptr;
    void (*drawFrameRate)(int fps) = nullptr; // "%dfps\t\t(%d)(%d)" outlined at (0, 0)
    void (*drawPanel)() = nullptr;
    // A left-button release of mouse device 0 this step, at game coordinates (x, y) in a game
    // area of width x height; false when there was none.
    bool (*leftRelease)(int &x, int &y, int &width, int &height) = nullptr;
};
extern ProfilerHooks Profiler_Hooks;
extern uint64_t Profiler_LastPresent; // microseconds Present took last frame (graphics writes it)

void Profiler_Init();
void Profiler_StartFrame();
void Profiler_Push(uint32_t colour, const char *name);
void Profiler_Pop();
void Profiler_EndFrame();
void Profiler_ReportFPS();

float Profiler_Fps(); // fps_real: the last profiled frame's rate
int32_t Profiler_MinFps();
int32_t Profiler_MaxFps();
int32_t Profiler_AverageFps();
int32_t Profiler_FrameCount();
const ProfilerMarker *Profiler_Markers(int &count); // this frame's, in push order
void Profiler_Reset();                              // the start values of a run (tests)

// One gesture code: grid cells (column, row, tolerance in cells) of a 10 x 10 grid over the game
// area. Advances `progress` on a release in the expected cell, resets it otherwise; true when
// the code was completed (progress is then 0 again).
struct GestureCell {
    uint8_t column, row, tolerance;
};
bool Profiler_MatchGesture(const GestureCell *code, int length, int &progress, int x, int y, int width,
                           int height);
