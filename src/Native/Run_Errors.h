// The front door's error reporting: what a report says about where the game was, what it does
// around the dialog, and whether anyone can answer the dialog at all.
#pragma once

// Installs the services for the run; headless runs have nobody to answer a dialog.
void Run_InstallErrorServices(bool headless);
void Run_RemoveErrorServices();
