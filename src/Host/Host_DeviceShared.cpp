// One real device for a whole test or benchmark run, kept until the process ends.
#include "Host/Host_DeviceShared.h"

#include "Host/Host_Window.h"

namespace {

// unavailable starts true, so a window that cannot be made counts as the machine lacking support,
// with the window's own reason in why.
struct SharedDevice {
    std::unique_ptr<CHostWindow> window;
    std::unique_ptr<IHostDevice> device;
    std::string why;
    bool unavailable = true;
};

} // namespace

IHostDevice *HostDevice_Shared(uint32_t width, uint32_t height, std::string &why, bool &unavailable) {
    // The lambda runs once, on the first call, so the window and device take that call's size;
    // later calls share them and only resize through the Reset below.
    static SharedDevice *shared = [&] {
        auto *made = new SharedDevice; // reachable until the end, so never reported as lost
        made->window = CHostWindow::Create("test", static_cast<int>(width), static_cast<int>(height),
                                           WindowFlags::Hidden, made->why);
        if (!made->window)
            return made;
        PresentParams params;
        params.backBufferWidth = width;
        params.backBufferHeight = height;
        DeviceResult result;
        made->device =
            HostDevice_Create(*made->window, 0, DeviceBehaviour::HardwareVertexProcessing, params, result);
        if (!made->device) {
            // Only NotAvailable makes a test skip; any other failing result reads as a device
            // failure.
            made->unavailable = result == DeviceResult::NotAvailable;
            made->why =
                made->unavailable ? "no OpenGL 3.3 core context here" : "the device failed (see the log)";
        }
        return made;
    }();
    why = shared->why;
    unavailable = shared->unavailable;
    if (!shared->device)
        return nullptr;
    unavailable = false;
    PresentParams params;
    params.backBufferWidth = width;
    params.backBufferHeight = height;
    // Each call resets, so a run at 640×480 followed by one at 256×256 gets a fresh 256×256 back
    // buffer with default states.
    if (shared->device->Reset(params) != DeviceResult::Ok) {
        why = "the device cannot take a back buffer of that size";
        return nullptr;
    }
    return shared->device.get();
}
