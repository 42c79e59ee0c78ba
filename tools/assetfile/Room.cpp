// The room list chunk writer.
#include "assetfile/Room.h"

namespace assetfile {

namespace {

// Unlike the top-level room labels, every slot here gets a label, since sub-lists have no empty
// entries.
std::vector<std::string> Labels(const std::string &prefix, size_t count) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < count; ++i)
        labels.push_back(prefix + "." + std::to_string(i));
    return labels;
}

} // namespace

CChunkWriter &WriteRooms(CChunkWriter &chunk, uint8_t dataVersion,
                         const std::vector<std::optional<RoomFields>> &rooms) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < rooms.size(); ++i)
        labels.push_back(rooms[i] ? "room." + std::to_string(i) : "");
    chunk.List(labels);
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (!rooms[i])
            continue;
        const RoomFields &room = *rooms[i];
        const std::string &at = labels[i];
        chunk.Label(at).Str(room.name).Str(room.caption).I32(room.width).I32(room.height).I32(room.speed);
        chunk.U32(room.persistent).U32(room.colour).U32(room.showColour);
        // The same word holds either a reference to the source text or the code index, so a set
        // source hides codeIndex.
        if (room.source)
            chunk.Str(room.source);
        else
            chunk.I32(room.codeIndex);
        // The four sub-list references resolve to labels defined later in this same room, such as
        // "room.0.bg".
        chunk.U32(room.flags).Ref(at + ".bg").Ref(at + ".view").Ref(at + ".inst").Ref(at + ".tile");
        // The physics word, four bounds and three floats add 32 bytes, taking the record from 56
        // to 88.
        if (dataVersion >= 6) {
            chunk.U32(room.physics);
            for (int32_t bound : room.worldBounds)
                chunk.I32(bound);
            chunk.F32(room.gravityX).F32(room.gravityY).F32(room.pixelsToMetres);
        }

        std::vector<std::string> bg = Labels(at + ".bg", room.backgrounds.size());
        // The list label "room.0.bg" differs from its entries "room.0.bg.0" onward, so both can be
        // defined.
        chunk.Label(at + ".bg").List(bg);
        for (size_t b = 0; b < room.backgrounds.size(); ++b) {
            const RoomBackgroundFields &f = room.backgrounds[b];
            // A background record is ten words, 40 bytes.
            chunk.Label(bg[b]).I32(f.visible).I32(f.foreground).I32(f.index).I32(f.x).I32(f.y);
            chunk.I32(f.htiled).I32(f.vtiled).I32(f.hspeed).I32(f.vspeed).I32(f.stretch);
        }
        std::vector<std::string> view = Labels(at + ".view", room.views.size());
        chunk.Label(at + ".view").List(view);
        for (size_t v = 0; v < room.views.size(); ++v) {
            const RoomViewFields &f = room.views[v];
            // A view record is fourteen words, 56 bytes.
            chunk.Label(view[v]).I32(f.enabled).I32(f.xview).I32(f.yview).I32(f.wview).I32(f.hview);
            chunk.I32(f.xport).I32(f.yport).I32(f.wport).I32(f.hport).I32(f.hborder).I32(f.vborder);
            chunk.I32(f.hspeed).I32(f.vspeed).I32(f.objectFollowed);
        }
        std::vector<std::string> inst = Labels(at + ".inst", room.instances.size());
        chunk.Label(at + ".inst").List(inst);
        for (size_t n = 0; n < room.instances.size(); ++n) {
            const RoomInstanceFields &f = room.instances[n];
            chunk.Label(inst[n]).I32(f.x).I32(f.y).I32(f.objectIndex).I32(f.id);
            // As with the room, an instance's code slot takes either the source reference or the
            // code index.
            if (f.source)
                chunk.Str(f.source);
            else
                chunk.I32(f.codeIndex);
            chunk.F32(f.xscale).F32(f.yscale).U32(f.colour).F32(f.rotation);
        }
        std::vector<std::string> tile = Labels(at + ".tile", room.tiles.size());
        chunk.Label(at + ".tile").List(tile);
        for (size_t t = 0; t < room.tiles.size(); ++t) {
            const RoomTileFields &f = room.tiles[t];
            // A tile record is twelve words, 48 bytes, with no code slot.
            chunk.Label(tile[t]).I32(f.x).I32(f.y).I32(f.background).I32(f.left).I32(f.top).I32(f.width);
            chunk.I32(f.height).I32(f.depth).I32(f.id).F32(f.xscale).F32(f.yscale).U32(f.colour);
        }
    }
    return chunk;
}

} // namespace assetfile
