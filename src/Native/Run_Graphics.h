// The front door's graphics wiring: the hooks that join the window, the room drawing, sprites,
// backgrounds, surfaces, particles and the profiler.
#pragma once

#include <memory>
#include <string>

class CHostWindow;

void Run_InstallGraphics();                                        // before anything is loaded
std::unique_ptr<CHostWindow> Run_CreateWindow(std::string &error); // "Create Window"; null: why in error
bool Run_InitDevice();              // "Init Graphics": the device, then what needs it
void Run_RegisterGraphicBuiltins(); // the "Graphic.." group
void Run_ShutdownGraphics();        // everything drawn is freed, before the device goes
