// The object builtins. Getters answer -1 and setters do nothing for a missing object; changes to
// parents and events rebuild the per-event object lists.
#include "Files/Function/Function_Object.h"
#include "Files/Function/Function_Resource.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Event_Dispatch.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <iterator>

namespace {

// Parent indices up to this bound also get a cached parent pointer. Above it, only the index is
// stored.
constexpr int kMaxCachedParent = 999999;

// Indices round with ties to even, so 1.5 and 2.5 both name object 2.
int Index(const ScriptValue &value) {
    return Real_RoundInt32(value.real);
}

bool Flag(const ScriptValue &value) {
    // This flag compares the double itself, with no narrowing to float first.
    return value.real >= 0.5;
}

CObject *ObjectAt(const ScriptValue &value) {
    return Object_Data(Index(value));
}

template <int (CObject::*Get)() const>
void F_ObjectGetNumber(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const CObject *object = ObjectAt(args[0]);
    // Getters answer -1 for a missing object, so scripts cannot tell that apart from a real -1
    // value such as no parent.
    ScriptValue_SetReal(result, object != nullptr ? (object->*Get)() : -1);
}

template <uint32_t Bit>
void F_ObjectGetFlag(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const CObject *object = ObjectAt(args[0]);
    // There are three answers: -1 for a missing object, 1 when the bit is set, and 0 otherwise.
    ScriptValue_SetReal(result, object == nullptr ? -1 : (object->Flags() & Bit) != 0 ? 1 : 0);
}

void F_ObjectGetPhysics(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const CObject *object = ObjectAt(args[0]);
    ScriptValue_SetReal(result, object == nullptr ? -1 : object->Physics().usesPhysics ? 1 : 0);
}

// The object itself is not compared; the walk stops at a missing parent, and after as many steps
// as there are objects, so a cycle made at run time cannot hang it.
void F_ObjectIsAncestor(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const CObject *object = ObjectAt(args[0]);
    if (object == nullptr) {
        ScriptValue_SetReal(result, -1);
        return;
    }
    const int ancestor = Index(args[1]);
    int steps = 0;
    // The counter allows at most Object_Count plus one comparisons. With 3 objects, the fourth
    // parent checked is the last before the loop gives up and answers 0.
    for (int parent = object->ParentIndex(); parent >= 0 && steps++ <= Object_Count;) {
        if (parent == ancestor) {
            ScriptValue_SetReal(result, 1);
            return;
        }
        const CObject *next = Object_Data(parent);
        if (next == nullptr)
            break;
        parent = next->ParentIndex();
    }
    ScriptValue_SetReal(result, 0);
}

void F_ObjectSetSprite(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CObject *object = ObjectAt(args[0]))
        object->SetSpriteIndex(Index(args[1]));
}

template <uint32_t Bit>
void F_ObjectSetFlag(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CObject *object = ObjectAt(args[0]))
        object->SetFlag(Bit, Flag(args[1]));
}

void F_ObjectSetDepth(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CObject *object = ObjectAt(args[0]))
        object->SetDepth(Real_TruncInt32(args[1].real));
}

void F_ObjectSetMask(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CObject *object = ObjectAt(args[0]))
        object->SetMaskIndex(Index(args[1]));
}

void F_ObjectSetParent(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Both indices here are truncated, not rounded, so 2.7 names object 2 in this builtin but
    // object 3 in the getters.
    const int index = Real_TruncInt32(args[0].real);
    CObject *object = Object_Data(index);
    if (object == nullptr)
        return;
    const int parent = Real_TruncInt32(args[1].real);
    if (parent < 0) {
        // A negative parent clears both the stored index and the cached pointer, then rebuilds the
        // lists.
        object->SetParentIndex(-1);
        object->SetParent(nullptr);
        ObjectLists_Rebuild();
        return;
    }
    CObject *found = Object_Data(parent);
    if (found == nullptr) {
        Error_Runtime("Setting a non-existing parent.", false);
        return;
    }
    // A cycle would appear if the new parent already has this object above it. For example, if A
    // is B's parent, setting B as A's parent is refused because B has ancestor A.
    if (parent == index || found->HasAncestor(index)) {
        Error_Runtime("Creating a cycle in the parent relation.", false);
        return;
    }
    object->SetParentIndex(parent);
    // For a parent index above kMaxCachedParent only the index changes; the cached pointer is left
    // as it was.
    if (parent <= kMaxCachedParent)
        object->SetParent(found);
    // Lists are rebuilt only after the parent has actually changed; both refusals return without a
    // rebuild.
    ObjectLists_Rebuild();
}

void F_ObjectAdd(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, Object_Add());
}

// Instances keep nodes of the object's lists and a pointer to it: they let go of both before the
// object goes, so that nothing of theirs points into freed memory.
void ForgetObject(CObject &object) {
    auto intoObject = [&](const ObjectLink &link) {
        // A link belongs to this object when its list is either of the object's two instance
        // lists.
        return link.list == &object.Instances() || link.list == &object.AllInstances();
    };
    // Both lists are walked. An instance found in both is cleared twice, and the second erase
    // matches nothing.
    for (auto *node = object.AllInstances().Head(); node != nullptr; node = node->next) {
        CInstance *instance = node->value;
        instance->objectLinks.EraseIf(intoObject);
        if (instance->object == &object)
            instance->object = nullptr;
    }
    for (auto *node = object.Instances().Head(); node != nullptr; node = node->next) {
        CInstance *instance = node->value;
        instance->objectLinks.EraseIf(intoObject);
        if (instance->object == &object)
            instance->object = nullptr;
    }
}

void F_ObjectDelete(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int index = Index(args[0]);
    CObject *object = Object_Data(index);
    if (object == nullptr) {
        Error_Runtime("Trying to delete non-existing object.", false);
        return;
    }
    // Instances drop their links while the object's lists still exist, and only then is the object
    // deleted. The per-event lists are rebuilt afterward, whatever Object_Delete answers.
    ForgetObject(*object);
    const bool deleted = Object_Delete(index);
    ObjectLists_Rebuild();
    ScriptValue_SetReal(result, deleted ? 1 : 0);
}

// Decided here: the clear operation of an event is empty, as the stored game's runtime has it,
// so the event keeps its code and goes on running; only the lists are rebuilt.
void F_ObjectEventClear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    const CObject *object = ObjectAt(args[0]);
    const int type = Index(args[1]);
    // Only event types 0 to 10 are accepted; the sub-event number is rounded like the other
    // indices.
    if (object == nullptr || type < 0 || type > 10)
        return;
    const CEvent *event = object->GetEvent(type, Index(args[2]));
    if (event == nullptr || event->GetCode() == nullptr)
        return;
    // The rebuild happens only for an event that exists and has code.
    ObjectLists_Rebuild();
}

constexpr BuiltinRow kBuiltins[] = {
    {"object_get_sprite", F_ObjectGetNumber<&CObject::SpriteIndex>, 1},
    {"object_get_solid", F_ObjectGetFlag<kObjectSolid>, 1},
    {"object_get_visible", F_ObjectGetFlag<kObjectVisible>, 1},
    {"object_get_persistent", F_ObjectGetFlag<kObjectPersistent>, 1},
    {"object_get_depth", F_ObjectGetNumber<&CObject::Depth>, 1},
    {"object_get_mask", F_ObjectGetNumber<&CObject::MaskIndex>, 1},
    {"object_get_parent", F_ObjectGetNumber<&CObject::ParentIndex>, 1},
    {"object_get_physics", F_ObjectGetPhysics, 1},
    {"object_is_ancestor", F_ObjectIsAncestor, 2},
    {"object_set_sprite", F_ObjectSetSprite, 2},
    {"object_set_solid", F_ObjectSetFlag<kObjectSolid>, 2},
    {"object_set_visible", F_ObjectSetFlag<kObjectVisible>, 2},
    {"object_set_persistent", F_ObjectSetFlag<kObjectPersistent>, 2},
    {"object_set_depth", F_ObjectSetDepth, 2},
    {"object_set_mask", F_ObjectSetMask, 2},
    {"object_set_parent", F_ObjectSetParent, 2},
    {"object_add", F_ObjectAdd, 0},
    {"object_delete", F_ObjectDelete, 1},
    {"object_event_clear", F_ObjectEventClear, 3},
};
// The row count is checked at compile time, so adding or dropping a row without updating it fails
// the build.
static_assert(std::size(kBuiltins) == 19);

} // namespace

void ResourceObject_SetRows() {
    // The rows go to the object slot of the resource family, which registers them in table order.
    Resource_SetFamilyRows(ResourceFamily::Object, kBuiltins);
}
