// Shared by the room and dispatch tests: the ROOM reader beside the other resource readers, and
// the instance containers ready.
#pragma once

#include "ResourceFixture.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "assetfile/Object.h"
#include "assetfile/Room.h"

#include <optional>
#include <vector>

using Rooms = std::vector<std::optional<assetfile::RoomFields>>;
using Objects = std::vector<std::optional<assetfile::ObjectFields>>;

inline assetfile::ObjectFields NamedObject(const char *name, int32_t parent = -100) {
    assetfile::ObjectFields object;
    object.name = name;
    object.parent = parent;
    return object;
}

// An event of (type, number) whose first action has this code index.
inline void AddEvent(assetfile::ObjectFields &object, int type, uint32_t number, int32_t codeIndex = 0) {
    object.events[size_t(type)].push_back({number, {{codeIndex, std::nullopt}}});
}

class RoomTest : public ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        Room_RegisterChunk();
        UseNativeCode(); // the writer's code words are indices, -1 for none
        Room_Init();
        Instance_Init();
        Instance_LastId = 100000;
        Tile_LastId = 10000000;
    }
    void TearDown() override {
        Form_RegisterChunkReader(Form_Tag("ROOM"), FormPass::Second, nullptr);
        Form_RegisterChunkReset(Form_Tag("ROOM"), nullptr);
        Leave(); // its instances go before their objects
        Room_Free();
        Room_Hooks = RoomHooks();
        Instance_Shutdown();
        Instance_LastId = 0;
        Tile_LastId = 0;
        Run_StepStamp = 0;
        ResourceTest::TearDown();
    }

    bool Load(const Objects &objects, const Rooms &rooms, uint8_t dataVersion = 13) {
        assetfile::CAssetFile file;
        WriteHeader(file, dataVersion);
        assetfile::WriteObjects(file.Chunk("OBJT"), dataVersion, objects);
        assetfile::WriteRooms(file.Chunk("ROOM"), dataVersion, rooms);
        return LoadBoth(Build(file));
    }

    // A working copy of a stored room, made the current room.
    CRoom *Enter(int index) {
        m_playing = std::make_unique<CRoom>();
        m_playing->CopyFrom(Room_Data(index), true);
        Run_Room = m_playing.get();
        Instance_SetActiveList(&Run_Room->active);
        return Run_Room;
    }
    void Leave() {
        Instance_SetActiveList(nullptr);
        Run_Room = nullptr;
        m_playing.reset();
    }

private:
    std::unique_ptr<CRoom> m_playing;
};
