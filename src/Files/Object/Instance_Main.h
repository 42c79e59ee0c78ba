// The containers that find instances: the id table, a room's depth-ordered active list and the
// queued object and depth changes; and the runner's answers to the variable routines.
#pragma once

#include "Files/Object/Object_Main.h"
#include "Platform/Hash.h"

#include <cstdint>
#include <map>
#include <vector>

class CInstance;
class CPhysicsWorld;

// Instances by id. It holds every instance of the current room and the persistent ones being
// carried, and owns them for deletion. Open addressing that doubles as it fills, so a room of
// a hundred thousand instances finds each in constant time; nothing walks it in an order that
// scripts could see. Equal ids are kept, the first inserted found first.
class CInstanceTable {
public:
    CInstanceTable() = default;
    ~CInstanceTable();
    CInstanceTable(const CInstanceTable &) = delete;
    CInstanceTable &operator=(const CInstanceTable &) = delete;

    void Insert(int32_t id, CInstance *instance);
    CInstance *Find(int32_t id) const;
    // The first entry of the id; DeleteObject removes and frees the instance, Keep only forgets it.
    bool Delete(int32_t id, HashFree mode);
    bool DeleteInstance(CInstance *instance); // the entry holding exactly this instance
    void Clear(HashFree mode);
    int32_t Count() const { return m_count; }
    template <typename Visit> void ForEach(Visit &&visit) const {
        for (uint32_t i = 0; i < m_capacity; ++i)
            if (m_slots[i].instance != nullptr)
                visit(m_slots[i].instance);
    }

private:
    struct Slot {
        int32_t id;
        CInstance *instance; // null: empty
    };
    uint32_t Home(int32_t id) const;
    void Grow();
    void RemoveAt(uint32_t index); // closes the gap so that probing never needs tombstones

    Slot *m_slots = nullptr;
    uint32_t m_capacity = 0; // a power of two, or 0
    int32_t m_count = 0;
};

// A room's active list: linked through the instances' next/prev, ordered by filed depth
// ascending, equal depths in filing order. The first instance of every depth is indexed, so that
// filing does not walk the list.
struct DepthGroup {
    CInstance *first;
    int32_t count;
};
struct CActiveList {
    CInstance *head = nullptr;
    CInstance *tail = nullptr;
    int32_t count = 0;
    std::map<float, DepthGroup> groups; // NaN depths are not indexed; they never come first
};

extern CInstanceTable Instance_Hash;
extern int32_t Instance_LastId;
// The dispatch pass counter: an instance keeps its value of the moment it was made.
extern uint64_t Run_StepStamp;
// Variable slots of each new instance, published by the compiled game code; 0: variable lists.
extern int32_t Instance_SlotCount;
// Queued object and depth changes, each instance at most once, applied by the list upkeep.
extern std::vector<CInstance *> Instance_ChangeList;
extern std::vector<CInstance *> Instance_DepthList;
// Instances whose deactivated flag changed since the room's lists last followed, each once.
extern std::vector<CInstance *> ActivationChangeList;
// Counts every joining of object lists and filing into room lists (CInstance linkStamp, fileStamp).
extern uint64_t Instance_ListStamp;

// Instance_Main.cpp
void Instance_Init(); // installs the variable routing; the table empty
void Instance_Shutdown();
CInstance *Instance_Find(int id);
void Instance_FreeAll(); // deletes every instance of the table
// CRoom::AddInstance: a new id, the instance linked to its object, its body, filed and known.
CInstance *Instance_Add(CActiveList &active, CPhysicsWorld *world, float x, float y, int objectIndex);
void Instance_SetActiveList(CActiveList *active); // the current room's, for the variable routing
void InstanceList_AddUnique(std::vector<CInstance *> &list, CInstance *instance);
void InstanceList_Remove(std::vector<CInstance *> &list, CInstance *instance);
void ActivationList_Add(CInstance *instance); // at most once, in constant time
void ActivationList_Clear();
// Applies the object changes, then the depth changes, emptying both lists.
void Instance_ApplyChanges(CActiveList &active);

void ActiveList_Insert(CActiveList &list, CInstance *instance); // by depth
void ActiveList_Append(CActiveList &list, CInstance *instance); // at the tail (deactivated lists)
void ActiveList_Remove(CActiveList &list, CInstance *instance); // nothing when it is not in the list
