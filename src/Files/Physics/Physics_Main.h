// Start-up and shutdown of physics: the services instances use to get their bodies.
#pragma once

void Physics_Init();     // installs the instance physics services
void Physics_Shutdown(); // uninstalls them and empties the fixture registry
