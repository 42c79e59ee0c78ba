// The pending room code.
#include "Files/Run/Run_Pending.h"

#include "Files/Code/Code_Error.h"

int32_t Run_NewRoom = kRoomNone;

namespace {

void StopOnError() {
    Run_NewRoom = kRoomErrorStop;
}

// Installed with this file: whoever reads the pending room code sees aborting errors in it.
[[maybe_unused]] const bool g_stopHookInstalled = (Error_SetStopHook(StopOnError), true);

} // namespace
