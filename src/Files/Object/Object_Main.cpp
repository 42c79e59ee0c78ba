// The object table.
#include "Files/Object/Object_Main.h"

#include "Files/Base/Console.h"
#include "Files/Object/Event_Globals.h"
#include "Files/Object/Event_Name.h"
#include "Files/Object/Object_Class.h"
#include "Files/Runner/Form_Main.h"

#include <cstdio>
#include <cstring>

CHash<CObject> *Object_Hash = nullptr;
int32_t Object_Count = 0;
uint32_t Object_SpriteMarker = 0;

namespace {

constexpr uint32_t kObjectBuckets = 512;
constexpr int kMaxParentIndex = 99999; // larger indices name instances, not objects

// The walk stops as soon as `visit` returns false. Null node values are skipped, and an absent
// table is walked as empty.
template <typename Visit> void ForEachObject(Visit visit) {
    if (Object_Hash == nullptr)
        return;
    for (uint32_t bucket = 0; bucket < Object_Hash->BucketCount(); ++bucket)
        for (CHashNode<CObject> *node = Object_Hash->Head(bucket); node != nullptr; node = node->next)
            if (node->value != nullptr && !visit(*node->value))
                return;
}

} // namespace

// OBJT is read in the second pass, and resetting the chunk empties the table through Object_Init.
void Object_RegisterChunk() {
    Form_RegisterChunkReader(Form_Tag("OBJT"), FormPass::Second, Object_Load);
    Form_RegisterChunkReset(Form_Tag("OBJT"), Object_Init);
}

void Object_Init() {
    Object_Free();
    Object_Hash = new CHash<CObject>(kObjectBuckets);
    Object_Count = 0;
    // Event_ObjectName is pointed at Object_Name, so that event naming can turn object indices
    // into names.
    Event_ObjectName = Object_Name;
}

void Object_Free() {
    Object_Count = 0;
    if (Object_Hash == nullptr)
        return;
    // The objects are deleted through Clear before the table itself is released and deleted.
    Object_Hash->Clear(HashFree::DeleteObject);
    Object_Hash->Release();
    delete Object_Hash;
    Object_Hash = nullptr;
}

bool Object_Prepare() {
    DebugConsole.Output("Preparing %d objects:\n", int(Object_Count));
    bool prepared = true;
    ForEachObject([&](CObject &object) {
        DebugConsole.Output("\tObjects %d: %s\n", object.Index(),
                            object.Name() != nullptr ? object.Name() : "");
        // CEvent::Compile builds its "Object.<name>..." label from Event_Object, so this must be
        // set before each Prepare.
        Event_Object = object.Index();
        prepared = object.Prepare();
        return prepared;
    });
    // After the first failure, no object's TakeLoadIndices runs and the parents are not resolved
    // again.
    if (!prepared)
        return false;
    // Numbered by index, whatever order the table is walked in.
    for (int i = 0; i < Object_Count; ++i)
        if (CObject *object = Object_Data(i))
            object->TakeLoadIndices();
    Object_ResolveParents();
    return true;
}

bool Object_Exists(int index) {
    return Object_Data(index) != nullptr;
}

// A negative index gives null without a lookup, which keeps the uint32_t cast from wrapping into a
// large key.
CObject *Object_Data(int index) {
    if (Object_Hash == nullptr || index < 0)
        return nullptr;
    return Object_Hash->Find(uint32_t(index));
}

const char *Object_Name(int index) {
    const CObject *object = Object_Data(index);
    if (object == nullptr)
        return "<undefined>";
    return object->Name() != nullptr ? object->Name() : "";
}

int Object_Find(const char *name) {
    int found = -1;
    if (name == nullptr)
        return found;
    ForEachObject([&](const CObject &object) {
        if (object.Name() != nullptr && std::strcmp(object.Name(), name) == 0)
            found = object.Index();
        return found < 0;
    });
    return found;
}

// The new index is always Object_Count. With 5 slots, the new object gets index 5 and the name
// "__newobject5".
int Object_Add() {
    if (Object_Hash == nullptr)
        Object_Init();
    int index = Object_Count;
    auto *object = new CObject(index);
    char name[32];
    std::snprintf(name, sizeof name, "__newobject%d", index);
    object->SetName(name);
    Object_Hash->Insert(uint32_t(index), object);
    ++Object_Count;
    return index;
}

// Object_Count is not lowered here, so a later Object_Add never reuses the deleted index. The
// result is true whether or not an object was there.
bool Object_Delete(int index) {
    if (Object_Hash != nullptr && index >= 0)
        Object_Hash->Delete(uint32_t(index), HashFree::DeleteObject);
    return true;
}

// An object whose parent index is negative, above 99999 or an empty slot keeps whatever Parent()
// pointer it already had.
void Object_ResolveParents() {
    ForEachObject([](CObject &object) {
        int parent = object.ParentIndex();
        if (parent >= 0 && parent <= kMaxParentIndex)
            if (CObject *found = Object_Data(parent))
                object.SetParent(found);
        return true;
    });
}
