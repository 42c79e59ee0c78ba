// Objects, the game's kinds of things, and CEvent, the code of one of their events.
#pragma once

#include "Platform/BlockPool.h"
#include "Platform/LinkedList.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CCode;
class CFormView;
class CInstance;

constexpr int kEventTypeCount = 12; // Create .. Key Release
constexpr int kEventCollision = 4;

// One event's code: made from the event's source text, or from a code index of the asset file
// (CODE entry or compiled-code table). The event owns its code object.
class CEvent {
public:
    CEvent() = default;
    virtual ~CEvent();
    CEvent(const CEvent &) = delete;
    CEvent &operator=(const CEvent &) = delete;

    // The first action of an action list {u32 count, count action offsets}; the list and the
    // action lie inside `records`. Throws CFormError.
    void LoadFromChunk(const CFormView &records, uint64_t actionList);
    // Source builds compile under "Object.<object>.<event>.<action>" from the event globals; a
    // failure is a fatal runtime error and gives false. Otherwise the code object is made from
    // the code index, and there is nothing to compile.
    bool Compile();
    // Runs the code for self and other with Action_Relative cleared; what Code_Execute returns.
    bool Execute(CInstance *self, CInstance *other);

    bool IsLoaded() const { return m_text != nullptr; }
    const char *GetText() const { return m_text != nullptr ? m_text : ""; }
    CCode *GetCode() const { return m_code; }
    int CodeIndex() const { return m_codeIndex; }

private:
    void Release();

    CCode *m_code = nullptr; // owned
    char *m_text = nullptr;  // MemoryManager block; "" in builds with code indices
    int32_t m_codeIndex = -1;
};

// OBJT flag bits.
constexpr uint32_t kObjectSolid = 1;
constexpr uint32_t kObjectVisible = 2;
constexpr uint32_t kObjectPersistent = 4;

struct ObjectPhysics {
    bool usesPhysics = false;
    bool sensor = false;
    int32_t shape = 0; // 0 circle; 1 and 2 polygons built from the points
    int32_t collisionGroup = 0;
    float density = 0;
    float restitution = 0;
    float linearDamping = 0;
    float angularDamping = 0;
    float friction = 0.2f; // files before data version 9 carry no friction, awake or kinematic
    bool awake = true;
    bool kinematic = false;
    std::vector<float> points; // x, y pairs
};

// One node of an instance in an object's list, kept by the instance so that it leaves the lists
// in constant time and leaves exactly the lists it joined.
struct ObjectLink {
    SLinkedList<CInstance> *list;
    SLinkedListNode<CInstance> *node;
};
// The links of one instance. Most instances join two lists (their object's and its all-instances
// list), which are kept in place; more (an object with ancestors) move to a block of their own.
class ObjectLinks {
public:
    ObjectLinks() = default;
    ~ObjectLinks() { Release(); }
    ObjectLinks(const ObjectLinks &) = delete;
    ObjectLinks &operator=(const ObjectLinks &) = delete;

    const ObjectLink *begin() const { return m_capacity > kInPlace ? m_block : m_inPlace; }
    const ObjectLink *end() const { return begin() + m_count; }
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    void clear() { m_count = 0; } // the room stays
    void reserve(size_t count) {
        if (count > m_capacity)
            Grow(count);
    }
    void push_back(const ObjectLink &link) {
        if (m_count == m_capacity)
            Grow(size_t(m_capacity) * 2);
        Data()[m_count++] = link;
    }
    // Keeps the order of the links that stay.
    template <typename Predicate> void EraseIf(Predicate predicate) {
        ObjectLink *links = Data();
        uint32_t kept = 0;
        for (uint32_t i = 0; i < m_count; ++i)
            if (!predicate(links[i]))
                links[kept++] = links[i];
        m_count = kept;
    }

private:
    static constexpr uint32_t kInPlace = 2;
    ObjectLink *Data() { return m_capacity > kInPlace ? m_block : m_inPlace; }
    void Grow(size_t capacity) {
        UsualSizeAllocator<ObjectLink, 4> allocator;
        ObjectLink *block = allocator.allocate(capacity);
        const ObjectLink *from = begin();
        for (uint32_t i = 0; i < m_count; ++i)
            block[i] = from[i];
        Release();
        m_block = block;
        m_capacity = uint32_t(capacity);
    }
    void Release() {
        if (m_capacity > kInPlace)
            UsualSizeAllocator<ObjectLink, 4>().deallocate(m_block, m_capacity);
        m_capacity = kInPlace;
    }

    union {
        ObjectLink m_inPlace[kInPlace];
        ObjectLink *m_block;
    };
    uint32_t m_count = 0;
    uint32_t m_capacity = kInPlace;
};

class CObject {
public:
    explicit CObject(int index);
    ~CObject();
    CObject(const CObject &) = delete;
    CObject &operator=(const CObject &) = delete;

    // Object_Class.cpp
    void Reset();
    void SetName(const char *text); // copied; null or "" leaves no name
    void TakeName(char *text);      // a MemoryManager block, kept as it is
    bool Prepare();                 // compiles every event; false at the first failure
    void TakeLoadIndices();         // its events' code compiled from text, by type and number

    // The object's own loaded event, or null.
    CEvent *GetEvent(int type, int number) const;
    // Found on the object or an ancestor. GetEventInherited also finds a collision event
    // defined against an ancestor of the other object; `owner` receives the object that
    // defines the event.
    bool HasEventInherited(int type, int number) const;
    CEvent *GetEventInherited(int type, int number, const CObject **owner = nullptr) const;
    bool HasAncestor(int index) const; // the object itself is not its own ancestor
    // The event slot (type, number), made when empty; null for a type outside 0..11.
    CEvent *MakeEvent(int type, int number);
    int EventCount(int type) const; // highest event number + 1, 0 for none

    // Instances made from this object; the all-instances list also holds those of descendants.
    void AddInstance(CInstance *instance);
    void RemoveInstance(CInstance *instance);
    // As AddInstance, appending the nodes it made to `links`. Instances join this way
    // (CInstance::LinkToObject) and leave through their links, never through RemoveInstance.
    void AddInstance(CInstance *instance, ObjectLinks &links);
    SLinkedList<CInstance> &Instances() { return m_instances; }
    SLinkedList<CInstance> &AllInstances() { return m_allInstances; }

    // Object_Load.cpp
    // Reads the OBJT record at `record`; everything but strings must lie inside `records`.
    // Throws CFormError naming the object for a record it cannot hold.
    void LoadFromChunk(const CFormView &records, uint32_t record);

    const char *Name() const { return m_name; } // null when unnamed
    int Index() const { return m_index; }
    uint32_t Flags() const { return m_flags; }
    bool IsSolid() const { return (m_flags & kObjectSolid) != 0; }
    bool IsVisible() const { return (m_flags & kObjectVisible) != 0; }
    bool IsPersistent() const { return (m_flags & kObjectPersistent) != 0; }
    int SpriteIndex() const { return m_spriteIndex; }
    int Depth() const { return m_depth; }
    int ParentIndex() const { return m_parentIndex; }
    int MaskIndex() const { return m_maskIndex; }
    CObject *Parent() const { return m_parent; } // valid after Object_ResolveParents
    const ObjectPhysics &Physics() const { return m_physics; }

    void SetFlag(uint32_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    void SetSpriteIndex(int index) { m_spriteIndex = index; }
    void SetDepth(int depth) { m_depth = depth; }
    void SetMaskIndex(int index) { m_maskIndex = index; }
    void SetParentIndex(int index) { m_parentIndex = index; }
    void SetParent(CObject *parent) { m_parent = parent; }
    void SetPhysics(const ObjectPhysics &physics) { m_physics = physics; }

private:
    // Events of one type, sorted by number: files name a handful of numbers per type, some of
    // them large (collisions name object indices), so a dense array would waste room.
    using EventSlots = std::vector<std::pair<int32_t, std::unique_ptr<CEvent>>>;
    const CEvent *OwnEvent(int type, int number) const;

    uint32_t m_flags = kObjectVisible;
    int32_t m_spriteIndex = -1;
    int32_t m_depth = 0;
    int32_t m_parentIndex = -1;
    int32_t m_maskIndex = -1;
    char *m_name = nullptr; // MemoryManager block
    int32_t m_index;
    ObjectPhysics m_physics;
    CObject *m_parent = nullptr;
    std::array<EventSlots, kEventTypeCount> m_events;
    std::array<int32_t, kEventTypeCount> m_eventCounts{};
    SLinkedList<CInstance> m_instances;
    SLinkedList<CInstance> m_allInstances;
};
