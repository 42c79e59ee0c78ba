// The pending room code.
#include "Files/Run/Run_Pending.h"

int32_t Run_NewRoom = kRoomNone;
