// One real device for a whole test or benchmark run, kept until the process ends.
#pragma once

#include "Host/Host_Device.h"

#include <string>

// The headless OpenGL device on a hidden window, reset to a back buffer of width × height
// with every state at its default. Null with the reason in why when there is none; unavailable
// then says whether this machine lacks what it needs (a test skips) rather than the device
// failing (a test fails).
// The device is never released: Mesa keeps a little state of every context that drew and does
// not free it when the context goes, which leak checkers would report once per device.
IHostDevice *HostDevice_Shared(uint32_t width, uint32_t height, std::string &why, bool &unavailable);
