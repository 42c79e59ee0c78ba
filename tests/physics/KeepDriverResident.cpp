// Sanitized builds only: Mesa unloads its software driver when the last context goes, and the
// leak check at exit then counts the driver's own static blocks, now unmapped, as leaked.
// Keeping the driver loaded lets the check see them as the driver's.
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

namespace {

const bool g_driverKept = [] {
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    return true;
}();

} // namespace
#endif
