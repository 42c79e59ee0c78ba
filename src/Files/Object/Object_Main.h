// The object table: objects by index, loaded from the OBJT chunk, added and deleted at run time.
#pragma once

#include "Platform/Hash.h"

#include <cstdint>

class CFormView;
class CObject;
struct FormChunk;

// The only owner of the objects; 512 buckets, so bucket = index & 511. Walks over it (finding
// by name, preparing) go bucket by bucket, each from head to tail, and scripts can see that order.
extern CHash<CObject> *Object_Hash;
extern int32_t Object_Count;         // object slots; the index the next added object takes
extern uint32_t Object_SpriteMarker; // bit 31 of sprite words that carried it as a marker

// Object_Main.cpp
void Object_RegisterChunk(); // the OBJT reader and its reset, with the asset-file loader
void Object_Init();          // an empty table (the objects there before are deleted)
void Object_Free();          // every object and the table itself
bool Object_Prepare();       // compiles every object's events, then resolves the parents
bool Object_Exists(int index);
CObject *Object_Data(int index);    // null when there is no object
const char *Object_Name(int index); // "<undefined>" when there is no object
int Object_Find(const char *name);  // the first in hash order with exactly that name; -1 when none
int Object_Add();                   // a new empty object named "__newobject<index>"
bool Object_Delete(int index);
void Object_ResolveParents();

// Object_Load.cpp
// The OBJT reader. Refuses (CFormError naming the object) a record that leaves the chunk,
// more event types than are defined, a parent index past the list and a parent cycle.
void Object_Load(const CFormView &file, const FormChunk &chunk);
