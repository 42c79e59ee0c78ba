// The debug overlay's drawing: window pixel space, text in the built-in debug font, the
// profiler's bars and frame-rate line, and the top panel. Installed into Profiler_Hooks.
#pragma once

#include "Files/Run/Run_Profiler.h"

#include <cstdint>

// Window pixels (origin top left, y down) for overlay drawing, and back; the pair saves and
// restores the view and projection transforms and the render states they change.
void Overlay_BeginWindowSpace();
void Overlay_EndWindowSpace();
// The window's client size (the application size before there is a window).
void Overlay_WindowSize(int &width, int &height);

// Colours are ARGB as the profiler keeps them; the vertices get red and blue swapped.
// Decided here: a character the debug font has no glyph for is drawn as a space.
void Overlay_DrawString(float x, float y, const char *text, uint32_t colour);
int Overlay_TextWidth(const char *text);
void Overlay_Printf(float x, float y, uint32_t colour, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
void Overlay_PrintfOutlined(float x, float y, uint32_t outline, uint32_t fill, const char *format, ...)
    __attribute__((format(printf, 5, 6)));
void Overlay_PrintfCentred(float y, uint32_t colour, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

void Overlay_DrawBars(const ProfilerMarker *markers, int count, uint64_t frameStart, uint64_t frameEnd);
// The frame-rate line with the two graphics counters (vertex batches and texture changes of the
// last frame).
void Overlay_DrawFrameRate(int fps, int batches, int textureSwaps);
void Overlay_DrawPanel();

// A left-button release of mouse device 0 this step, scaled from window pixels into the game
// area: the first view's port when views are on and it is visible, else the room, else the window.
bool Overlay_LeftRelease(int &x, int &y, int &width, int &height);

// The '*' of the panel's banner (the object loader's flag); null shows a blank.
extern bool (*Overlay_LoaderFlag)();

// The debug font texture is made on first use; the device release frees it.
void Overlay_FreeFont();

// The shown virtual keys as white rectangles over the frame, in window space: after the step and
// the room, before the frame is presented.
void IO_VirtualKey_Draw();

// Sets every entry of Profiler_Hooks.
void Overlay_Install();
