// Program entry of the runner.
#include "Native/Run_Program.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

// Sanitized builds only: Mesa unloads its software driver with the last context, and the leak
// check at exit then counts the driver's static blocks, now unmapped, as ours.
static const bool g_driverKept = [] {
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    return true;
}();
#endif

int main(int argc, char **argv) {
    return Runner_Main(argc, argv);
}
