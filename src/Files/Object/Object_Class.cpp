// CObject: its fields, its event table, the parent chain and its instance lists.
#include "Files/Object/Object_Class.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/VM_String.h"
#include "Files/Object/Event_Globals.h"
#include "Files/Object/Object_Main.h"
#include "Platform/MemoryManager.h"

#include <algorithm>

namespace {

// The next object up a chain by parent index; null at a negative index, a missing object or
// after more steps than there are objects (a cycle made at run time must not hang the climb).
const CObject *NextByIndex(const CObject *object, int &steps) {
    // Each climb adds to steps. With 3 objects, a fourth climb returns null even when the parent
    // index is valid. The result may also be null when Object_Data finds no object.
    if (object->ParentIndex() < 0 || ++steps > Object_Count)
        return nullptr;
    return Object_Data(object->ParentIndex());
}

// Valid types run from 0 to kEventTypeCount - 1.
bool ValidType(int type) {
    return type >= 0 && type < kEventTypeCount;
}

} // namespace

CObject::CObject(int index) : m_index(index) {
    Reset();
}

CObject::~CObject() {
    Reset();
}

// Both construction and destruction go through this, so a new object starts visible with no
// sprite, parent or mask, depth 0, no name, no events and empty instance lists. The parent's
// all-instances lists are not touched here.
void CObject::Reset() {
    m_flags = kObjectVisible;
    m_spriteIndex = -1;
    m_parentIndex = -1;
    m_maskIndex = -1;
    m_depth = 0;
    m_parent = nullptr;
    MemoryManager::Free(m_name);
    m_name = nullptr;
    for (EventSlots &slots : m_events)
        slots.clear();
    m_eventCounts.fill(0);
    m_instances.Clear();
    m_allInstances.Clear();
}

// An empty or null text stores a null name, not an empty copy; the old name is freed first.
void CObject::SetName(const char *text) {
    MemoryManager::Free(m_name);
    m_name = (text != nullptr && *text != '\0') ? VM_StrDup(text) : nullptr;
}

// The object takes ownership of the text, which the next SetName, TakeName or Reset frees.
void CObject::TakeName(char *text) {
    MemoryManager::Free(m_name);
    m_name = text;
}

// Events compile by type, then in ascending number. Event_Type and Event_Number are set before
// each compile, so that compile sees which event it is. The first failure stops the pass, leaving
// later events uncompiled.
bool CObject::Prepare() {
    for (int type = 0; type < kEventTypeCount; ++type) {
        Event_Type = type;
        for (auto &[number, event] : m_events[size_t(type)]) {
            Event_Number = number;
            if (!event->Compile())
                return false;
        }
    }
    return true;
}

void CObject::TakeLoadIndices() {
    for (const EventSlots &slots : m_events)
        for (const auto &[number, event] : slots)
            if (CCode *code = event->GetCode())
                code->TakeLoadIndex();
}

// Each type's slots are kept sorted by number by MakeEvent, so a binary search finds the number.
// Returns null for a bad type, an absent number or an event that is not loaded.
const CEvent *CObject::OwnEvent(int type, int number) const {
    if (!ValidType(type))
        return nullptr;
    const EventSlots &slots = m_events[size_t(type)];
    auto at = std::lower_bound(slots.begin(), slots.end(), number,
                               [](const auto &slot, int key) { return slot.first < key; });
    if (at == slots.end() || at->first != number || !at->second->IsLoaded())
        return nullptr;
    return at->second.get();
}

CEvent *CObject::GetEvent(int type, int number) const {
    return const_cast<CEvent *>(OwnEvent(type, number));
}

// Searches this object first, then its ancestors by parent index.
bool CObject::HasEventInherited(int type, int number) const {
    int steps = 0;
    for (const CObject *object = this; object != nullptr; object = NextByIndex(object, steps))
        if (object->OwnEvent(type, number) != nullptr)
            return true;
    return false;
}

// The exact number is searched up this object's chain first. For a collision, it is then replaced
// by each ancestor of the other object, nearest first, and each is searched up this chain. For
// example, a collision with B whose parent is P finds A's event for P when A has none for B. owner
// receives the object that defines the event.
CEvent *CObject::GetEventInherited(int type, int number, const CObject **owner) const {
    auto climb = [&](int wanted) -> CEvent * {
        int steps = 0;
        for (const CObject *object = this; object != nullptr; object = NextByIndex(object, steps))
            if (const CEvent *event = object->OwnEvent(type, wanted)) {
                if (owner != nullptr)
                    *owner = object;
                return const_cast<CEvent *>(event);
            }
        return nullptr;
    };
    if (CEvent *event = climb(number))
        return event;
    // A collision event defined against an ancestor of the other object, nearest first.
    const CObject *otherObject = type == kEventCollision ? Object_Data(number) : nullptr;
    if (otherObject != nullptr) {
        int steps = 0;
        for (const CObject *ancestor = NextByIndex(otherObject, steps); ancestor != nullptr;
             ancestor = NextByIndex(ancestor, steps))
            if (CEvent *event = climb(ancestor->Index()))
                return event;
    }
    return nullptr;
}

// The object itself does not count as its own ancestor.
bool CObject::HasAncestor(int index) const {
    int steps = 0;
    for (const CObject *object = NextByIndex(this, steps); object != nullptr;
         object = NextByIndex(object, steps))
        if (object->Index() == index)
            return true;
    return false;
}

// An existing event is returned as it is. A new one is inserted at its sorted place, and the count
// becomes the highest number plus one: events 2 and 7 give a count of 8.
CEvent *CObject::MakeEvent(int type, int number) {
    if (!ValidType(type) || number < 0)
        return nullptr;
    EventSlots &slots = m_events[size_t(type)];
    auto at = std::lower_bound(slots.begin(), slots.end(), number,
                               [](const auto &slot, int key) { return slot.first < key; });
    if (at != slots.end() && at->first == number)
        return at->second.get();
    at = slots.emplace(at, number, std::make_unique<CEvent>());
    m_eventCounts[size_t(type)] = std::max(m_eventCounts[size_t(type)], number + 1);
    return at->second.get();
}

int CObject::EventCount(int type) const {
    return ValidType(type) ? m_eventCounts[size_t(type)] : 0;
}

// The all-instances lists are reached through the parent pointers, which a cycle made at run
// time could close: the climb stops after as many steps as there are objects.
void CObject::AddInstance(CInstance *instance) {
    // The all-instances lists follow the m_parent pointers, not the parent indices, and begin with
    // this object's own list.
    m_instances.Add(instance);
    int steps = 0;
    for (CObject *object = this; object != nullptr && steps++ <= Object_Count; object = object->m_parent)
        object->m_allInstances.Add(instance);
}

// Each list and the handle that Add returned are recorded in links, own list first, then the
// all-instances lists from this object upward.
void CObject::AddInstance(CInstance *instance, ObjectLinks &links) {
    links.push_back({&m_instances, m_instances.Add(instance)});
    int steps = 0;
    for (CObject *object = this; object != nullptr && steps++ <= Object_Count; object = object->m_parent)
        links.push_back({&object->m_allInstances, object->m_allInstances.Add(instance)});
}

// The instance leaves the same lists that AddInstance filled, following the parent pointers as
// they are now.
void CObject::RemoveInstance(CInstance *instance) {
    m_instances.Remove(instance);
    int steps = 0;
    for (CObject *object = this; object != nullptr && steps++ <= Object_Count; object = object->m_parent)
        object->m_allInstances.Remove(instance);
}
