// File and folder routines: path parts, folder creation, whole-file writes, the temporary folder.
#pragma once

#include <cstddef>
#include <string>

// Both '\' and '/' separate folders: scripts written for the original platform use '\'.
std::string File_GetDirectory(const char *name);     // before the last separator, "" when none
std::string File_GetName(const char *name);          // after the last separator, else the whole name
std::string File_GetDrive(const char *name);         // always "": there are no drive letters here
std::string File_GetExtension(const char *name);     // from the last '.' of the name part, with the dot
void File_StripTrailingBackslash(std::string &path); // removes one trailing separator
std::string File_GetCurrentDirectory();

bool File_Exists(const char *path);      // exists and is a plain file (not a folder or device)
bool Directory_Exists(const char *path); // exists and is a folder
bool Directory_Create(const char *path); // with any missing parents; true when the folder exists after
bool File_CreateDirectoryForFile(const char *path); // the folder part of path, as Directory_Create
// False unless every byte is out; a file that cannot be made is reported on stderr unless quiet.
bool File_WriteWhole(const char *path, const void *data, size_t size, bool quiet = false);

bool File_InitTempDirectory();          // makes a fresh, unguessable folder under $TMPDIR
std::string File_GetTempDirectory();    // "" when there is none
void File_RemoveTempDirectory();        // kept when any of its entries cannot be deleted
bool File_DeleteTree(const char *path); // a folder and all it holds; links are removed, not followed
