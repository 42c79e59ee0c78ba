// The room list, its order and the room being played, and the run-time room builders.
#pragma once

#include <cstdint>
#include <vector>

class CFormView;
class CPhysicsWorld;
class CRoom;
struct FormChunk;

// Physics and graphics sit above the rooms and install these at start-up; an empty entry means
// no physics world and no backgrounds.
struct RoomHooks {
    CPhysicsWorld *(*createWorld)(float pixelsToMetres, int speed) = nullptr;
    CPhysicsWorld *(*copyWorld)(CPhysicsWorld *source) = nullptr; // a new world as its copy
    void (*setGravity)(CPhysicsWorld *world, float x, float y) = nullptr;
    void (*deleteWorld)(CPhysicsWorld *world) = nullptr;
    bool (*backgroundSize)(int index, int &width, int &height) = nullptr; // false: no background
};
extern RoomHooks Room_Hooks;

extern CRoom *Run_Room;                 // the working copy being played, null when none
extern std::vector<CRoom *> Room_List;  // null for empty slots; owns its rooms
extern std::vector<char *> Room_Names;  // MemoryManager blocks; null for empty slots
extern std::vector<int32_t> Room_Order; // room indices; the first is the game's first room
extern int32_t Tile_LastId;

// Room_Main.cpp
void Room_RegisterChunk(); // the ROOM reader and its reset, with the asset-file loader
void Room_Init();
void Room_Free();      // Run_Room null, every room deleted, the order freed
bool Room_Prepare();   // code objects of the rooms and their instance records
void Room_LoadOrder(); // from the header the loader read
void Room_SetLastTileId(int32_t id);
void Room_SetLastInstanceId(int32_t id);
int Room_Count();
bool Room_Exists(int index);
CRoom *Room_Data(int index);
const char *Room_GetName(int index); // "<undefined>" when the room does not exist
int Room_Find(const char *name);
int Room_First();
int Room_Last();
int Room_Next(int room);     // -1 with fewer than 2 rooms in the order, or for the last
int Room_Previous(int room); // -1 with fewer than 2 rooms in the order, or for the first
int Room_Add();
int Room_Duplicate(int index);
bool Room_Assign(int target, int source);
int Room_InstanceAdd(int room, float x, float y, int objectIndex); // the id, -1 for no room
int Room_TileAdd(int room, int background, int left, int top, int width, int height, float x, float y,
                 float depth, float xscale, float yscale, uint32_t colour); // the id, -1 for no room
bool Room_InstanceClear(int room);
bool Room_TileClear(int room);
// The creation code becomes the text, compiled at once; a compile error is reported (not
// fatally) and leaves the room without creation code. False for no room or a compile error.
bool Room_SetCode(int room, const char *text);

// Room_Load.cpp
// The ROOM reader: refuses (CFormError naming the room) a record whose lists or records leave
// the chunk.
void Room_Load(const CFormView &file, const FormChunk &chunk);
