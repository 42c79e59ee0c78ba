// One real device for a whole test or benchmark run, kept until the process ends.
#pragma once

#include "Host/Host_Device.h"

#include <string>

// The headless OpenGL device on a hidden window, reset to a back buffer of width × height
// with every state at its default; null with the reason in why when no device can be had here.
// The device is never released: Mesa keeps a little state of every context that drew and does
// not free it when the context goes, which leak checkers would report once per device.
IHostDevice *HostDevice_Shared(uint32_t width, uint32_t height, std::string &why);
