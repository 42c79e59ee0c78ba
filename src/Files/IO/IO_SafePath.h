// Script file names for the builtins that take one: resolved like LoadSave_SavePath and
// LoadSave_BundlePath, and refused when a symbolic link would carry them out of the save area.
#pragma once

#include <string>

// "" when the name is refused: it leaves the save area by "..", an absolute path or a link.
// A path the player chose in a save dialog stands as chosen.
std::string LoadSave_SafeSavePath(const char *name);
// The bundle path; links inside the bundle are the installer's and are followed.
std::string LoadSave_SafeBundlePath(const char *name);
// The save-area path when the file is there, else the bundle path when it is there, else "".
std::string LoadSave_FindFile(const char *name);
