// Start-up and shutdown of physics: the services instances use to get their bodies.
#pragma once

void Physics_Init();     // installs the instance physics services
void Physics_Shutdown(); // uninstalls them and empties the fixture registry
// Decided here: Box2D 2.4 has no check callback, and a failed check in Debian's library ends the
// process; so every value is checked before it reaches Box2D and there is nothing to install.
// Kept for "-debug" and the INI key "Debug", which call it.
void Physics_InstallAssertHandler();
