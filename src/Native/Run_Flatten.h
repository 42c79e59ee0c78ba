// Files shipped flat with '@' for each folder level ("sounds@music@theme.ogg") are moved into
// their folders before anything else runs.
#pragma once

#include <string>

// Restores the flattened files directly inside `folder` (the program's own folder; the user's
// working folder is never touched). A name is restored only when every '@'-separated part is a
// plain name: no empty part (so no leading, trailing or doubled '@'), no "." or "..", no '\\'.
// Hidden ('.'-names), read-only and non-regular entries stay, and an existing target is never
// replaced. Returns how many files were moved.
int Run_RestoreFlattenedFiles(const std::string &folder);
