// The event globals.
#include "Files/Object/Event_Globals.h"

int32_t Event_Type = 0;
int32_t Event_Number = 0;
int32_t Event_Object = -1; // no event yet
int32_t Event_Action = 0;
uint8_t Action_Relative = 0;
