// The window system's event queue: input handed on as messages, a close request as a quit.
#pragma once

#include "Host/Host_Input.h"

// Empties the event queue: each input event's messages go to onInput (when set). False when the
// user asked to close the program (the window's close button or the system's quit).
bool HostEvents_Pump(void (*onInput)(const HostInputMessage &message));

// The window's own state changes, for the window layer: keyboard focus, and Alt+Enter (which is
// also handed on as input).
enum class HostWindowEvent : uint8_t { FocusGained, FocusLost, AltEnter };
// Null (the start) drops them.
void HostEvents_SetWindowHandler(void (*onWindow)(HostWindowEvent event));

// Sees every event first and takes those it wants (true), which then go nowhere else: the
// debugger's window installs it while it exists. Null removes it.
void HostEvents_SetFilter(bool (*filter)(const void *sdlEvent));

// Before the video system starts: windows are made by the offscreen driver and never appear.
void HostVideo_UseOffscreen();
