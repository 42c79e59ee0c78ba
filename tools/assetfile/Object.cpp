// The object list chunk writer.
#include "assetfile/Object.h"

namespace assetfile {

CChunkWriter &WriteActionList(CChunkWriter &chunk, const std::string &label,
                              const std::vector<ActionFields> &actions, std::optional<uint32_t> count) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < actions.size(); ++i)
        labels.push_back(label + ".action." + std::to_string(i));
    // The position is taken before List so that the override below lands on the list's count word.
    size_t start = chunk.Position();
    chunk.Label(label).List(labels);
    if (count) {
        size_t end = chunk.Position();
        // Seeks back to overwrite the count, then returns to the end. The offsets still cover
        // every action given, whatever count says.
        chunk.At(start).U32(*count).At(end);
    }
    for (size_t i = 0; i < actions.size(); ++i) {
        // Laid out as 32 zero bytes, the code index at +32 and 24 zeros up to +60. The source
        // reference, or 0, then completes 64 bytes.
        chunk.Label(labels[i]).Zeros(32).I32(actions[i].codeIndex).Zeros(24);
        if (actions[i].source)
            chunk.Str(actions[i].source);
        else
            chunk.U32(0);
    }
    return chunk;
}

CChunkWriter &WriteObjects(CChunkWriter &chunk, uint8_t dataVersion,
                           const std::vector<std::optional<ObjectFields>> &objects) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < objects.size(); ++i)
        labels.push_back(objects[i] ? "object." + std::to_string(i) : "");
    chunk.List(labels);
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i])
            continue;
        const ObjectFields &object = *objects[i];
        chunk.Label(labels[i]).Str(object.name).U32(object.sprite).U32(object.visible).U32(object.solid);
        chunk.I32(object.depth).U32(object.persistent).I32(object.parent).I32(object.mask);
        // The points count comes before the version 9 fields, but the points themselves follow
        // them.
        if (dataVersion >= 6) {
            chunk.U32(object.usesPhysics).U32(object.sensor).I32(object.shape).F32(object.density);
            chunk.F32(object.restitution).I32(object.collisionGroup).F32(object.linearDamping);
            chunk.F32(object.angularDamping).U32(uint32_t(object.points.size()));
            if (dataVersion >= 9)
                chunk.F32(object.friction).U32(object.awake).U32(object.kinematic);
            for (const auto &[x, y] : object.points)
                chunk.F32(x).F32(y);
        }
        std::vector<std::string> lists;
        // Each event type gets its own list of event records, labelled "object.N.type.T".
        for (size_t type = 0; type < object.events.size(); ++type)
            lists.push_back(labels[i] + ".type." + std::to_string(type));
        chunk.List(lists);
        for (size_t type = 0; type < object.events.size(); ++type) {
            const std::vector<EventFields> &events = object.events[type];
            std::vector<std::string> records;
            for (size_t e = 0; e < events.size(); ++e)
                records.push_back(lists[type] + ".event." + std::to_string(e));
            chunk.Label(lists[type]).List(records);
            for (size_t e = 0; e < events.size(); ++e) {
                // The event's action list is written inline, straight after its number, and its
                // records follow it.
                chunk.Label(records[e]).U32(events[e].number);
                WriteActionList(chunk, records[e] + ".actions", events[e].actions);
            }
        }
    }
    return chunk;
}

} // namespace assetfile
