// Writers for the object list chunk (OBJT) and the action lists that objects and timelines share.
#pragma once

#include "assetfile/AssetWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace assetfile {

// An action record (64 bytes): its code index at +32, the reference to its source text at +60.
struct ActionFields {
    int32_t codeIndex = 0;
    std::optional<std::string> source;
};

// An action list {count, action offsets} followed by its action records; `label` names the
// list and prefixes the labels of its actions. `count` replaces the written count when set.
CChunkWriter &WriteActionList(CChunkWriter &chunk, const std::string &label,
                              const std::vector<ActionFields> &actions,
                              std::optional<uint32_t> count = std::nullopt);

struct EventFields {
    uint32_t number = 0;
    std::vector<ActionFields> actions = {ActionFields{}};
};

struct ObjectFields {
    std::optional<std::string> name;
    uint32_t sprite = 0xffffffffu; // the whole word, marker bit included
    bool visible = true;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -100;
    int32_t mask = -1;
    // Data version 6 and later.
    bool usesPhysics = false;
    bool sensor = false;
    int32_t shape = 0;
    float density = 0.5f;
    float restitution = 0.1f;
    int32_t collisionGroup = 0;
    float linearDamping = 0.1f;
    float angularDamping = 0.1f;
    // Data version 9 and later.
    float friction = 0.2f;
    bool awake = true;
    bool kinematic = false;
    std::vector<std::pair<float, float>> points; // from data version 6
    // One event list per type; the record says how many types there are.
    std::vector<std::vector<EventFields>> events = std::vector<std::vector<EventFields>>(12);
};

// The list of records, laid out for a data version; an empty slot is written as the offset 0.
CChunkWriter &WriteObjects(CChunkWriter &chunk, uint8_t dataVersion,
                           const std::vector<std::optional<ObjectFields>> &objects);

} // namespace assetfile
