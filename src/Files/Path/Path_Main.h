// The path list: paths by index, loaded from the PATH chunk, added, copied and deleted at run
// time. Indices are kept: a deleted path leaves its entry empty, and the list never shrinks.
#pragma once

#include <memory>

class CFormView;
class CPath;
struct FormChunk;

// Path_Main.cpp
void Path_RegisterChunk(); // the PATH reader and its reset, with the asset-file loader
void Path_Init();          // an empty list at start-up
void Path_Free();          // every path deleted, the list empty
int Path_Count();
bool Path_Exists(int index);
CPath *Path_Data(int index);         // null outside the list or for an empty entry
const char *Path_GetName(int index); // "<undefined>" for a missing path; "" for an unnamed one
int Path_Find(const char *name);     // the first present path with exactly that name; -1 when none
int Path_Add();                      // a new empty path named "__newpath<index>"
int Path_Duplicate(int index);       // -1 when no path stands there
// Copies the source's path into the target entry, which keeps its name. Assigning a path to
// itself is a runtime error.
bool Path_Assign(int target, int source);
bool Path_Delete(int index);
// Puts a path and its name (null: "") at an index, growing the list to hold it.
void Path_Set(int index, std::unique_ptr<CPath> path, const char *name);

// Path_Load.cpp
void Path_Load(const CFormView &file, const FormChunk &chunk);
