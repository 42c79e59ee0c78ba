// The id table, the active lists, the queued changes, the installed services and the runner's
// answers to the variable routines.
#include "Files/Object/Instance_Main.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Variable/Variable_Instances.h"
#include "Platform/BlockPool.h"

#include <algorithm>
#include <cmath>

CInstanceTable Instance_Hash;
// Pre-incremented by Instance_Add, so starting from 0 the first id is 1.
int32_t Instance_LastId = 0;
// Copied into each new instance's stepMade.
uint64_t Run_StepStamp = 0;
// Above 0, each new instance gets a slot array of this size instead of a variable list.
int32_t Instance_SlotCount = 0;
// Instances whose object changed and await ApplyObjectChange. The list after it holds instances
// waiting to be refiled by depth.
std::vector<CInstance *> Instance_ChangeList;
std::vector<CInstance *> Instance_DepthList;
std::vector<CInstance *> ActivationChangeList;
// One counter feeds both linkStamp and fileStamp, so no two stamps are equal.
uint64_t Instance_ListStamp = 0;

namespace {

// Defaults held until services are installed, and restored when null is installed, so the
// accessors always have an object to return.
ISpriteServices g_noSprites;
ISpriteServices *g_sprites = &g_noSprites;
IPhysicsServices g_noPhysics;
IPhysicsServices *g_physics = &g_noPhysics;
// Set by Instance_SetActiveList and read only by the Room walk, which visits nothing while it is
// null.
CActiveList *g_activeList = nullptr;

// A power of two: Home masks with capacity - 1, and doubling keeps it a power of two.
constexpr uint32_t kFirstCapacity = 1024;

// Gives the variable routines their lookups and walks. A visit that returns false ends any walk.
class InstanceRouting : public IVariableInstances {
public:
    CInstance *Find(int id) override { return Instance_Find(id); }
    void Walk(InstanceList list, int objectIndex, InstanceVisitor visit, void *context) override {
        switch (list) {
        case InstanceList::Room:
            if (g_activeList == nullptr)
                return;
            for (CInstance *i = g_activeList->head; i != nullptr;) {
                CInstance *next = i->next; // the visit may move it
                if (!visit(i, context))
                    return;
                i = next;
            }
            return;
        case InstanceList::Object:
            if (CObject *object = Object_Data(objectIndex))
                for (auto *node = object->AllInstances().Head(); node != nullptr;) {
                    auto *next = node->next;
                    if (!visit(node->value, context))
                        return;
                    node = next;
                }
            return;
        case InstanceList::NewInstances:
            WalkArray(Instance_ChangeList, visit, context);
            return;
        case InstanceList::Second:
            WalkArray(Instance_DepthList, visit, context);
            return;
        case InstanceList::Activations:
            return; // the rooms keep no activation changes yet
        }
    }
    bool IsDestroyed(CInstance *instance) override { return instance->markedForDeletion != 0; }
    bool IsDeactivated(CInstance *instance) override { return instance->deactivated != 0; }
    int ObjectIndex(CInstance *instance) override { return instance->objectIndex; }
    CVariableList *Variables(CInstance *instance) override { return instance->variables; }
    ScriptValue *Slots(CInstance *instance, int &count) override {
        count = instance->slotCount;
        return instance->slots;
    }

private:
    // Instances appended during the walk are visited too, since the size is read on each turn and
    // growth of the vector cannot invalidate an index.
    static void WalkArray(const std::vector<CInstance *> &list, InstanceVisitor visit, void *context) {
        // By index: a visit may queue further changes.
        for (size_t i = 0; i < list.size(); ++i)
            if (!visit(list[i], context))
                return;
    }
};

InstanceRouting g_routing;

// Fibonacci hashing spreads the consecutive ids over the whole table.
uint32_t Mix(int32_t id) {
    // Home keeps the low bits of the product: with 1024 slots, id 1 lands at 433 and id 2 at 866.
    return uint32_t(id) * 0x9E3779B1u;
}

} // namespace

// --- CInstanceTable

CInstanceTable::~CInstanceTable() {
    LargeBlock_Free(m_slots, size_t(m_capacity) * sizeof(Slot));
    m_slots = nullptr;
    m_capacity = 0;
    m_count = 0;
}

// Needs a non-zero power-of-two capacity. Find, Delete and DeleteInstance check the count first,
// and Insert grows first.
uint32_t CInstanceTable::Home(int32_t id) const {
    return Mix(id) & (m_capacity - 1);
}

void CInstanceTable::Grow() {
    Slot *old = m_slots;
    uint32_t oldCapacity = m_capacity;
    // Doubling from 0 starts at 1024. Reinserting into twice the room never triggers another Grow,
    // as the old count is at most half the old capacity. m_count resets because Insert counts each
    // entry again.
    m_capacity = oldCapacity == 0 ? kFirstCapacity : oldCapacity * 2;
    m_slots = static_cast<Slot *>(LargeBlock_Alloc(size_t(m_capacity) * sizeof(Slot), true));
    m_count = 0;
    if (old == nullptr)
        return;
    // Starting after an empty slot keeps every probe run, and so the order of equal ids, whole.
    uint32_t start = 0;
    // The table is at most half full, so an empty slot exists and this loop ends.
    while (old[start].instance != nullptr)
        ++start;
    // n runs from the slot after the empty one all the way round back to it, wrapping with the
    // mask.
    for (uint32_t n = 1; n <= oldCapacity; ++n) {
        const Slot &slot = old[(start + n) & (oldCapacity - 1)];
        if (slot.instance != nullptr)
            Insert(slot.id, slot.instance);
    }
    LargeBlock_Free(old, size_t(oldCapacity) * sizeof(Slot));
}

void CInstanceTable::Insert(int32_t id, CInstance *instance) {
    if (instance == nullptr)
        return;
    // The table stays at most half full. 1024 slots hold 512 entries, and the 513th insert gives
    // 1026 > 1024, so the table first grows to 2048. Ids are not checked for duplicates.
    if (uint64_t(m_count + 1) * 2 > m_capacity)
        Grow();
    uint32_t mask = m_capacity - 1;
    uint32_t i = Home(id);
    // Linear probing from the home slot to the first empty one.
    while (m_slots[i].instance != nullptr)
        i = (i + 1) & mask;
    m_slots[i] = {id, instance};
    ++m_count;
}

CInstance *CInstanceTable::Find(int32_t id) const {
    if (m_count == 0)
        return nullptr;
    uint32_t mask = m_capacity - 1;
    // The first match in probe order wins, and an empty slot ends the run.
    for (uint32_t i = Home(id); m_slots[i].instance != nullptr; i = (i + 1) & mask)
        if (m_slots[i].id == id)
            return m_slots[i].instance;
    return nullptr;
}

void CInstanceTable::RemoveAt(uint32_t hole) {
    uint32_t mask = m_capacity - 1;
    m_slots[hole].instance = nullptr;
    --m_count;
    // Backward shift: pull later entries of the run into the hole when their home allows it.
    for (uint32_t i = (hole + 1) & mask; m_slots[i].instance != nullptr; i = (i + 1) & mask) {
        uint32_t home = Home(m_slots[i].id);
        // An entry may fill the hole only when the hole lies between its home and its slot, going
        // round. Hole 5 with an entry at 7 whose home is 6: the entry stays. With home 4 it moves
        // to 5, and 7 becomes the hole. Unsigned wrap keeps this right across the table's end.
        bool movable = ((i - home) & mask) >= ((i - hole) & mask);
        if (movable) {
            m_slots[hole] = m_slots[i];
            m_slots[i].instance = nullptr;
            hole = i;
        }
    }
}

bool CInstanceTable::Delete(int32_t id, HashFree mode) {
    if (m_count == 0)
        return false;
    uint32_t mask = m_capacity - 1;
    for (uint32_t i = Home(id); m_slots[i].instance != nullptr; i = (i + 1) & mask) {
        if (m_slots[i].id != id)
            continue;
        // The slot is removed before the delete, so the destructor's own lookup by pointer no
        // longer finds it.
        CInstance *instance = m_slots[i].instance;
        RemoveAt(i);
        if (mode == HashFree::DeleteObject)
            delete instance;
        return true;
    }
    return false;
}

bool CInstanceTable::DeleteInstance(CInstance *instance) {
    if (m_count == 0 || instance == nullptr)
        return false;
    uint32_t mask = m_capacity - 1;
    // Probes from the home of the instance's current id, comparing pointers.
    for (uint32_t i = Home(instance->id); m_slots[i].instance != nullptr; i = (i + 1) & mask)
        if (m_slots[i].instance == instance) {
            RemoveAt(i);
            return true;
        }
    return false;
}

void CInstanceTable::Clear(HashFree mode) {
    // Emptied first, so that a destructor that looks here finds nothing.
    Slot *slots = m_slots;
    uint32_t capacity = m_capacity;
    m_slots = nullptr;
    m_capacity = 0;
    m_count = 0;
    // Empty slots hold null, and deleting null does nothing. Each destructor finds an empty table.
    if (mode == HashFree::DeleteObject)
        for (uint32_t i = 0; i < capacity; ++i)
            delete slots[i].instance;
    LargeBlock_Free(slots, size_t(capacity) * sizeof(Slot));
}

// --- Active lists

void ActiveList_Insert(CActiveList &list, CInstance *instance) {
    if (instance->filedIn != nullptr)
        ActiveList_Remove(*instance->filedIn, instance);
    ++list.count;
    float depth = instance->depth;
    CInstance *before = nullptr;
    if (!std::isnan(depth)) {
        // The instance is filed before the first instance of greater depth, which is the end of
        // its own depth's run. So the list keeps ascending depth, and arrival order within a
        // depth. Depths 1, 1, 3 and a new 1 place it between the second 1 and the 3. A NaN depth
        // finds no group and goes to the tail.
        auto greater = list.groups.upper_bound(depth);
        if (greater != list.groups.end())
            before = greater->second.first;
    }
    instance->next = before;
    // Links in before `before`, or at the tail when there is none. The conditional references pick
    // head or tail when a neighbour is missing.
    instance->prev = before != nullptr ? before->prev : list.tail;
    (instance->prev != nullptr ? instance->prev->next : list.head) = instance;
    (before != nullptr ? before->prev : list.tail) = instance;
    instance->filedDepth = depth;
    instance->fileStamp = ++Instance_ListStamp;
    instance->filedIn = &list;
    instance->depthIndexed = !std::isnan(depth);
    if (instance->depthIndexed) {
        // A new group starts with this instance, which is then the first of its depth; an existing
        // group keeps its earlier first.
        auto [group, added] = list.groups.try_emplace(depth, DepthGroup{instance, 0});
        ++group->second.count;
    }
}

// Always goes to the tail, whatever the depth, and stays outside the depth groups, so later
// Inserts never use it as a group's first.
void ActiveList_Append(CActiveList &list, CInstance *instance) {
    if (instance->filedIn != nullptr)
        ActiveList_Remove(*instance->filedIn, instance);
    ++list.count;
    instance->next = nullptr;
    instance->prev = list.tail;
    (list.tail != nullptr ? list.tail->next : list.head) = instance;
    list.tail = instance;
    instance->filedDepth = instance->depth;
    instance->fileStamp = ++Instance_ListStamp;
    instance->filedIn = &list;
    instance->depthIndexed = false;
}

void ActiveList_Remove(CActiveList &list, CInstance *instance) {
    // An instance filed elsewhere, or nowhere, is left alone.
    if (instance->filedIn != &list)
        return;
    if (instance->depthIndexed) {
        auto group = list.groups.find(instance->filedDepth);
        // The last of its depth takes the group away. Otherwise a leaving first hands its role on.
        if (--group->second.count == 0) {
            list.groups.erase(group);
        } else if (group->second.first == instance) {
            // The next of equal depth; NaN depths may sit between them.
            CInstance *next = instance->next;
            while (next->filedDepth != instance->filedDepth)
                next = next->next;
            group->second.first = next;
        }
    }
    (instance->prev != nullptr ? instance->prev->next : list.head) = instance->next;
    (instance->next != nullptr ? instance->next->prev : list.tail) = instance->prev;
    instance->next = instance->prev = nullptr;
    instance->filedIn = nullptr;
    instance->depthIndexed = false;
    --list.count;
}

// --- Instances

void Instance_Init() {
    // With Keep, instances still in the table are dropped from it without being deleted.
    Instance_Hash.Clear(HashFree::Keep);
    Instance_ChangeList.clear();
    Instance_DepthList.clear();
    ActivationList_Clear();
    Variable_SetInstances(&g_routing);
}

void Instance_Shutdown() {
    // Deletes every instance still in the table before the queues are emptied.
    Instance_FreeAll();
    Instance_ChangeList.clear();
    Instance_DepthList.clear();
    ActivationList_Clear();
    g_activeList = nullptr;
    Variable_SetInstances(nullptr);
}

CInstance *Instance_Find(int id) {
    return Instance_Hash.Find(id);
}

void Instance_FreeAll() {
    Instance_Hash.Clear(HashFree::DeleteObject);
}

CInstance *Instance_Add(CActiveList &active, CPhysicsWorld *world, float x, float y, int objectIndex) {
    // The id comes first, then the physics body, then filing by depth; the table entry is added
    // last.
    auto *instance = new CInstance(x, y, ++Instance_LastId, objectIndex, true);
    instance->CreatePhysicsBody(world);
    ActiveList_Insert(active, instance);
    Instance_Hash.Insert(instance->id, instance);
    return instance;
}

void Instance_SetActiveList(CActiveList *active) {
    g_activeList = active;
}

void InstanceList_AddUnique(std::vector<CInstance *> &list, CInstance *instance) {
    // A linear scan keeps each instance in the list once; its cost grows with the list.
    if (std::find(list.begin(), list.end(), instance) == list.end())
        list.push_back(instance);
}

void InstanceList_Remove(std::vector<CInstance *> &list, CInstance *instance) {
    auto found = std::find(list.begin(), list.end(), instance);
    // erase keeps the order of the rest.
    if (found != list.end())
        list.erase(found);
}

void ActivationList_Add(CInstance *instance) {
    // The flag keeps an instance in the list at most once.
    if (instance->activationQueued == 0) {
        instance->activationQueued = 1;
        ActivationChangeList.push_back(instance);
    }
}

void ActivationList_Clear() {
    // Flags go down before the list empties, so each instance can be queued again.
    for (CInstance *instance : ActivationChangeList)
        instance->activationQueued = 0;
    ActivationChangeList.clear();
}

void Instance_ApplyChanges(CActiveList &active) {
    // By index: applying a change runs no code, but keep to what is queued when we start.
    std::vector<CInstance *> changes;
    changes.swap(Instance_ChangeList);
    // Object changes go first, as each may refile; the depth queue follows.
    for (CInstance *instance : changes)
        instance->ApplyObjectChange(&active);
    std::vector<CInstance *> depths;
    depths.swap(Instance_DepthList);
    for (CInstance *instance : depths)
        if (instance->filedIn == &active) {
            ActiveList_Remove(active, instance);
            ActiveList_Insert(active, instance);
        }
}

// --- Services

void Instance_SetSpriteServices(ISpriteServices *services) {
    // Null puts the defaults back.
    g_sprites = services != nullptr ? services : &g_noSprites;
}

ISpriteServices &Instance_Sprites() {
    return *g_sprites;
}

void Instance_SetPhysicsServices(IPhysicsServices *services) {
    g_physics = services != nullptr ? services : &g_noPhysics;
}

IPhysicsServices &Instance_Physics() {
    return *g_physics;
}
