// The front door's graphics wiring: the hooks that join the window, the room drawing, sprites,
// backgrounds, surfaces, particles and the profiler.
#pragma once

#include <memory>

class CHostWindow;

void Run_InstallGraphics();                      // before anything is loaded
std::unique_ptr<CHostWindow> Run_CreateWindow(); // "Create Window": the game header's window
bool Run_InitDevice();                           // "Init Graphics": the device, then what needs it
void Run_RegisterGraphicBuiltins();              // the "Graphic.." group
void Run_ShutdownGraphics();                     // everything drawn is freed, before the device goes
