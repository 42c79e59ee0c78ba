// Writes the seed corpus of fuzz_asset_container into the folder named on the command line:
// small well-formed asset files whose chunks reach every reader of the walks.
#include "assetfile/AssetWriter.h"
#include "assetfile/Header.h"
#include "assetfile/Object.h"
#include "assetfile/Path.h"
#include "assetfile/Room.h"
#include "assetfile/Script.h"
#include "assetfile/Shader.h"
#include "assetfile/Sprite.h"
#include "assetfile/Timeline.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace assetfile;

// Build produces the finished file's bytes, which are written in binary mode so that no line-end
// translation alters them.
void Save(const std::string &folder, const std::string &name, CAssetFile &file) {
    std::vector<uint8_t> bytes = file.Build();
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// Every seed starts with a GEN8 header. Its data version is the same one the object and room
// writers get, so the header and the record layouts agree; roomOrder lists the single room index
// 0.
void WriteGameHeader(CAssetFile &file, uint8_t dataVersion) {
    HeaderFields header;
    header.dataVersion = dataVersion;
    header.roomOrder = {0};
    WriteHeader(file.Chunk("GEN8"), header);
}

// Objects with parents, physics points and events of several types, laid out for a data version.
void WriteSampleObjects(CChunkWriter &chunk, uint8_t dataVersion, bool sources) {
    // With sources, each action carries its text and index 0; without, it carries only its code
    // index and no text. The same objects can then feed both the code-index seeds and the
    // source-text seed.
    auto action = [&](int32_t index, const char *text) {
        return sources ? ActionFields{0, std::string(text)} : ActionFields{index, std::nullopt};
    };
    ObjectFields base;
    base.name = "base";
    // Each push adds one event under the type given by the array index, with a leading number and
    // its list of actions.
    base.events[3].push_back({0, {action(0, "x += 1")}});
    ObjectFields child;
    child.name = "child";
    child.parent = 0;
    child.sprite = 0x80000002u;
    child.points = {{0, 0}, {16, 0}, {16, 16}};
    child.usesPhysics = true;
    child.events[2].push_back({0, {action(1, "alarm[0] = 5")}});
    child.events[2].push_back({11, {action(1, "y = 2")}});
    ObjectFields player;
    player.name = "player";
    player.events[4].push_back({0, {action(2, "hp -= 1")}});
    // An action with an empty text, which becomes an empty source in the sources form.
    player.events[7].push_back({10, {action(2, "")}});
    // The std::nullopt entry leaves an empty slot between child and player, so readers meet a
    // missing object in the middle of the list; child's parent 0 refers to base, the first entry.
    WriteObjects(chunk, dataVersion, {base, child, std::nullopt, player});
}

void WriteSampleTimeLines(CChunkWriter &chunk, bool sources) {
    TimeLineFields intro;
    intro.name = "intro";
    for (uint32_t step : {0u, 10u, 30u})
        intro.moments.push_back(
            {step, {sources ? ActionFields{0, "show = 1"} : ActionFields{int32_t(step), {}}}});
    // Besides intro, the list holds an empty slot and a timeline with no moments at all.
    WriteTimeLines(chunk, {intro, std::nullopt, TimeLineFields{"empty", {}}});
}

// Rooms with physics, backgrounds, views, instances (one without an object) and tiles.
void WriteSampleRooms(CChunkWriter &chunk, uint8_t dataVersion, bool sources) {
    RoomFields hall;
    hall.name = "hall";
    hall.caption = "The hall";
    hall.flags = 1;
    hall.physics = true;
    hall.gravityY = 9.8f;
    hall.backgrounds[0] = {1, 0, 0, 0, 0, 1, 1, 0, 0, 1};
    hall.views[0].enabled = 1;
    RoomInstanceFields placed;
    placed.x = 32;
    placed.objectIndex = 3;
    RoomInstanceFields none;
    none.objectIndex = -1;
    none.id = 100002;
    if (sources) {
        hall.source = "room_speed = 60";
        placed.source = "x += 1";
    } else {
        // Only the code-index form gives the placed instance a code index; the sources form gives
        // it a text instead.
        placed.codeIndex = 0;
    }
    hall.instances = {placed, none};
    // The first tile keeps every field at its default; the second sets each field explicitly.
    hall.tiles = {RoomTileFields{}, RoomTileFields{16, 0, 0, 0, 0, 16, 16, -5, 10000002, 1, 1, 0x80FFFFFF}};
    RoomFields empty;
    empty.name = "empty";
    // Clearing these makes the empty room write empty background and view lists.
    empty.backgrounds.clear();
    empty.views.clear();
    // In the sources form even the empty room carries a source, but its text is empty.
    if (sources)
        empty.source = "";
    WriteRooms(chunk, dataVersion, {hall, std::nullopt, empty});
}

void WriteSamplePaths(CChunkWriter &chunk) {
    // Three filled path entries would not reach the empty case, so "none" has no points and sits
    // after an empty slot.
    PathFields square{"square", 0, 1, 4, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}}};
    PathFields curve{"curve", 1, 0, 8, {{0, 0, 100}, {100, 0, 50}, {100, 100, 0}}};
    WritePaths(chunk, {square, std::nullopt, curve, PathFields{"none", 0, 0, 0, {}}});
}

} // namespace

int main(int argc, char **argv) {
    // Without a folder argument it prints the usage line and exits with 2, writing nothing.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];

    // The resource chunks at each data-version gate of the object records, with code indices.
    for (uint8_t version : {5, 8, 13}) {
        CAssetFile file;
        WriteGameHeader(file, version);
        // The CODE chunk holds just one zero word written by U32.
        file.Chunk("CODE").U32(0);
        WriteSamplePaths(file.Chunk("PATH"));
        WriteSampleTimeLines(file.Chunk("TMLN"), false);
        WriteSampleObjects(file.Chunk("OBJT"), version, false);
        WriteSampleRooms(file.Chunk("ROOM"), version, false);
        Save(folder, "resources-v" + std::to_string(version), file);
    }

    // Source texts in place of code indices, scripts included.
    {
        CAssetFile file;
        WriteGameHeader(file, 13);
        // Scripts and shaders appear only in this sources file; the shader list ends with an empty
        // slot.
        WriteScripts(file.Chunk("SCPT"), {ScriptFields{"scr_move", 0, "x += 1"}});
        WriteShaders(file.Chunk("SHDR"),
                     {GlslShader("shd_plain", "void main() {}", "void main() {}"), std::nullopt});
        WriteSampleTimeLines(file.Chunk("TMLN"), true);
        WriteSampleObjects(file.Chunk("OBJT"), 13, true);
        WriteSampleRooms(file.Chunk("ROOM"), 13, true);
        Save(folder, "sources", file);
    }

    // Sprites on texture pages: shared and per-frame masks, an empty slot, a sprite without masks.
    {
        CAssetFile file;
        WriteGameHeader(file, 13);
        SpriteFields ball{"ball", 10, 10, 1, 1, 8, 8, 1, 0, 1, 0, 1, 5, 5, {0, 1}, {}, {}};
        ball.masks = {std::vector<uint8_t>(100, 1)};
        SpriteFields wall{"wall", 4, 4, 0, 0, 3, 3, 1, 0, 1, 1, 1, 0, 0, {3}, {}, {}};
        wall.masks = {std::vector<uint8_t>(16, 0)};
        // plain gets no masks, so its mask list stays empty.
        SpriteFields plain{"plain", 2, 2, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, {1}, {}, {}};
        WriteSprites(file.Chunk("SPRT"), {ball, std::nullopt, wall, plain});
        // Four texture page entries: two filled ones, an empty slot and one with all fields at
        // their defaults.
        WriteTexturePages(file.Chunk("TPAG"), {TexturePageFields{0, 0, 10, 10, 0, 0, 10, 10, 10, 10, 0},
                                               TexturePageFields{2, 2, 4, 4, 1, 1, 4, 4, 6, 6, 0},
                                               std::nullopt, TexturePageFields{}});
        Save(folder, "sprites", file);
    }

    // Header and options alone.
    {
        CAssetFile file;
        WriteGameHeader(file, 13);
        // The options carry a single key and value pair, SPEED set to 4.
        WriteOptions(file.Chunk("OPTN"), OptionsFields{{}, {{"SPEED", "4"}}});
        Save(folder, "header-options", file);
    }
    return 0;
}
