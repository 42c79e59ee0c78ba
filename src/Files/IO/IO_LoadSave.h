// Where the game's files live: script names resolved into the bundle (the asset file's folder,
// read-only) or the save area (where every write goes), and whole-file reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Set by the game loader: the asset file's folder (the current folder until then), the folder
// kept in `working_directory`, and the game name of the header, which names the save area.
void LoadSave_SetBundleDirectory(const char *folder);
void LoadSave_SetWorkingDirectory(const char *folder);
void LoadSave_SetGameName(const char *name);
std::string LoadSave_GetBundleDirectory(); // absolute, ends in '/'
std::string LoadSave_GetSaveDirectory();   // absolute, ends in '/'; "" before the game name or without a home

// Full paths the player chose in a file dialog: these may be read (or written) wherever they lie.
void LoadSave_AddOpenDialogPath(const char *path);
void LoadSave_AddSaveDialogPath(const char *path);
void LoadSave_ClearDialogPaths();

// Backslashes in names separate folders. A result is always inside the bundle or the save area
// (or a dialog-chosen path); a name that would leave them gives "", which opens nothing.
std::string LoadSave_BundlePath(const char *name); // falls back to a case-insensitive match
std::string LoadSave_SavePath(const char *name);

// Whole files as MemoryManager blocks with one NUL byte after the data (the caller frees);
// null when the file is not a readable plain file or is too large to hold.
uint8_t *LoadSave_LoadFile(const char *path, int32_t *size);
uint8_t *LoadSave_LoadBundleFile(const char *name, int32_t *size);
uint8_t *LoadSave_LoadSaveFile(const char *name, int32_t *size);
bool LoadSave_BundleFileExists(const char *name);
bool LoadSave_SaveFileExists(const char *name);
bool LoadSave_WriteFile(const char *name, const void *data, size_t size); // into the save area, folders made

// Hooks the game loader calls before and after it reads the options file; they do nothing.
void LoadSave_NoOpA();
void LoadSave_NoOpB();
