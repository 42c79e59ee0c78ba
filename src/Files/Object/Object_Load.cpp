// The OBJT reader: object records, their event lists, and the checks on the parent chains.
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Runner/Form_Header.h"
#include "Files/Runner/Form_Main.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Record offsets.
constexpr uint64_t kName = 0, kSprite = 4, kVisible = 8, kSolid = 12, kDepth = 16, kPersistent = 20,
                   kParent = 24, kMask = 28, kPhysics = 32;
// From kPhysics on, data version 6 and later.
constexpr uint64_t kUsesPhysics = 32, kSensor = 36, kShape = 40, kDensity = 44, kRestitution = 48,
                   kGroup = 52, kLinearDamping = 56, kAngularDamping = 60, kPointCount = 64;
// Data version 9 and later.
constexpr uint64_t kFriction = 68, kAwake = 72, kKinematic = 76;

// Bit 31 of a sprite word can be a marker rather than part of the index. It is only treated as one
// when bits 28 to 30 are clear. For example, 0x80000003 sets Object_SpriteMarker and leaves sprite
// 3, while 0xffffffff (-1) has the guard bits set and stays -1 untouched.
constexpr uint32_t kSpriteMarker = 0x80000000u;
constexpr uint32_t kSpriteMarkerGuard = 0x70000000u; // the marker counts only when these are clear
// EventCount reports the highest number + 1 as an int32. The largest number allowed is 0x7ffffffe,
// which gives a count of 0x7fffffff, so 0x7fffffff itself is refused.
constexpr int32_t kMaxEventNumber = 0x7ffffffe;      // so that number + 1 stays a count

// Names the object in error messages. An unnamed object shows as empty quotes.
std::string Describe(const CObject &object) {
    return "object \"" + std::string(object.Name() != nullptr ? object.Name() : "") + "\" (index " +
           std::to_string(object.Index()) + ")";
}

// Parents must name an index of the list, and no chain may come back to where it started.
// Indices of empty slots end a chain, as at run time.
void CheckParents(const std::vector<std::pair<CObject *, uint32_t>> &loaded, uint32_t count) {
    // The first pass guarantees that every later state[] index fits in `count`. A negative parent
    // means none, and only indices at or past the list length are refused.
    for (const auto &[object, record] : loaded) {
        int parent = object->ParentIndex();
        if (parent >= 0 && uint32_t(parent) >= count)
            throw CFormError(record + kParent, Describe(*object) + " names parent " + std::to_string(parent) +
                                                   ", but the list holds " + std::to_string(count) +
                                                   " objects");
    }
    // 0 unvisited, 1 on the chain being walked, 2 known to end.
    std::vector<uint8_t> state(count, 0);
    // Each start walks up its chain, marking objects 1 as it goes. Reaching a 1 again means a
    // cycle, and reaching a 2 means the rest is already known to end. Example: 0→1→0 marks 0 and
    // 1, then meets 0 still at 1 and throws at object 0 with the start's record offset. A later
    // start at an object marked 2 stops at once, so each object is walked to completion only once.
    for (const auto &[start, record] : loaded) {
        std::vector<int> chain;
        for (const CObject *object = start; object != nullptr && state[size_t(object->Index())] != 2;) {
            if (state[size_t(object->Index())] == 1)
                throw CFormError(record + kParent, Describe(*object) + " is its own ancestor");
            state[size_t(object->Index())] = 1;
            chain.push_back(object->Index());
            // This goes through Object_Data, so the objects must already be in Object_Hash when
            // the check runs.
            object = object->ParentIndex() >= 0 ? Object_Data(object->ParentIndex()) : nullptr;
        }
        for (int index : chain)
            state[size_t(index)] = 2;
    }
}

} // namespace

// Object_Count is the full list length, empty entries included. An entry of 0 is an empty slot,
// and its index stays without an object.
void Object_Load(const CFormView &file, const FormChunk &chunk) {
    CFormView records = file.Payload(chunk);
    CFormList list(records, chunk.offset);
    Object_Init();
    Object_Count = int32_t(list.Count());
    std::vector<std::pair<CObject *, uint32_t>> loaded;
    for (uint32_t i = 0; i < list.Count(); ++i) {
        uint32_t record = list.Entry(i);
        if (record == 0)
            continue;
        // Held by unique_ptr so that a CFormError from LoadFromChunk deletes the half-read object.
        // Objects inserted before the throw stay in the table.
        auto object = std::make_unique<CObject>(int(i));
        object->LoadFromChunk(records, record);
        loaded.emplace_back(object.get(), record);
        Object_Hash->Insert(i, object.release());
    }
    // The check runs once every object is in the table, and parents are only linked afterwards, so
    // Parent() pointers never form a cycle.
    CheckParents(loaded, list.Count());
    Object_ResolveParents();
}

void CObject::LoadFromChunk(const CFormView &records, uint32_t record) {
    const char *name = records.String(records.U32(record + kName));
    Reset();
    SetName(name);

    uint32_t sprite = records.U32(record + kSprite);
    if ((sprite & kSpriteMarkerGuard) == 0) {
        Object_SpriteMarker |= sprite & kSpriteMarker;
        sprite &= ~kSpriteMarker;
    }
    m_spriteIndex = int32_t(sprite);
    SetFlag(kObjectVisible, records.U32(record + kVisible) != 0);
    SetFlag(kObjectSolid, records.U32(record + kSolid) != 0);
    m_depth = records.I32(record + kDepth);
    SetFlag(kObjectPersistent, records.U32(record + kPersistent) != 0);
    m_parentIndex = records.I32(record + kParent);
    m_maskIndex = records.I32(record + kMask);

    // `at` tracks where the event-type count lies. Before version 6 that is record + 32. In
    // version 6 with 3 points it is 68 + 24 = record + 92. In version 9 with 3 points it is 80 +
    // 24 = record + 104.
    uint8_t version = Form_Header.dataVersion;
    uint64_t at = record + kPhysics;
    // Versions below 6 keep every physics default, including friction 0.2, awake and not
    // kinematic.
    m_physics = ObjectPhysics();
    if (version >= 6) {
        m_physics.usesPhysics = records.U32(record + kUsesPhysics) != 0;
        m_physics.sensor = records.U32(record + kSensor) != 0;
        m_physics.shape = records.I32(record + kShape);
        m_physics.density = records.F32(record + kDensity);
        m_physics.restitution = records.F32(record + kRestitution);
        m_physics.collisionGroup = records.I32(record + kGroup);
        m_physics.linearDamping = records.F32(record + kLinearDamping);
        m_physics.angularDamping = records.F32(record + kAngularDamping);
        uint32_t points = records.U32(record + kPointCount);
        at = record + kPointCount + 4;
        if (version >= 9) {
            m_physics.friction = records.F32(record + kFriction);
            m_physics.awake = records.U32(record + kAwake) != 0;
            m_physics.kinematic = records.U32(record + kKinematic) != 0;
            at = record + kKinematic + 4;
        }
        // Checked whole before the copy is sized by it.
        records.Require(at, uint64_t(points) * 8, "physics points");
        // Two floats per point, stored x then y.
        m_physics.points.resize(size_t(points) * 2);
        for (size_t i = 0; i < m_physics.points.size(); ++i)
            m_physics.points[i] = records.F32(at + i * 4);
        at += uint64_t(points) * 8;
    }

    // Fewer than 12 types may be listed, and the types not listed have no events.
    uint32_t types = records.U32(at);
    if (types > uint32_t(kEventTypeCount))
        throw CFormError(at, Describe(*this) + " lists " + std::to_string(types) + " event types, but " +
                                 std::to_string(kEventTypeCount) + " are defined");
    for (uint32_t type = 0; type < types; ++type) {
        // Each type word is the offset of a list {count, count event-record offsets}. The whole
        // list is checked before its entries are read.
        uint32_t eventList = records.U32(at + 4 + uint64_t(type) * 4);
        uint32_t events = records.U32(eventList);
        records.Require(eventList + uint64_t(4), uint64_t(events) * 4, "event list");
        for (uint32_t e = 0; e < events; ++e) {
            uint32_t eventRecord = records.U32(eventList + 4 + uint64_t(e) * 4);
            // An event record starts with its number, and its action list follows 4 bytes later.
            uint32_t number = records.U32(eventRecord);
            if (number > uint32_t(kMaxEventNumber))
                throw CFormError(eventRecord, Describe(*this) + " has an event of type " +
                                                  std::to_string(type) + " numbered " +
                                                  std::to_string(number));
            // A number seen twice loads the same event again.
            MakeEvent(int(type), int(number))->LoadFromChunk(records, eventRecord + uint64_t(4));
        }
    }
}
