// Writes the seed corpus of fuzz_saved_game into the folder named on the command line: saved
// games with rooms, instances (active and asleep), tiles, globals and virtual keys.
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/IO_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_SaveGame.h"
#include "Files/Run/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "SeedFolder.h"

namespace {

// Save builds one saved game from a freshly started runtime and adds its bytes as a seed. rooms
// sets the number of stored-room slots, but only even indices get a room: with rooms 3, slots 0
// and 2 hold rooms and slot 1 stays null. In each room the first instance is put asleep in the
// deactivated list and the rest go into the active list.
void Save(SeedFolder &seeds, int rooms, int instances, int tiles) {
    Variable_Init();
    Instance_Init();
    IO_Init(nullptr, nullptr);
    ScriptValue v = ScriptValue_MakeReal(3);
    Variable_SetGlobal(Variable_FindOrAddUser("coins"), -1, &v);
    Run_StoredRooms.assign(size_t(rooms), nullptr);
    for (int r = 0; r < rooms; r += 2) {
        auto *room = new CRoom();
        room->caption = "room";
        for (int i = 0; i < instances; ++i) {
            // Each instance takes its id from ++Instance_LastId, so no two instances made in one
            // call share an id.
            auto *instance = new CInstance(float(i), 2, ++Instance_LastId, -1, false);
            instance->deactivated = i == 0 ? 1 : 0;
            if (i == 0)
                ActiveList_Append(room->deactivated, instance);
            else
                ActiveList_Insert(room->active, instance);
        }
        for (int t = 0; t < tiles; ++t)
            room->AddTile(RoomTile());
        Run_StoredRooms[size_t(r)] = room;
    }
    Run_Variables.gameId = 0;
    Run_RoomIndex = 0;
    Run_Variables.captionScore = "Score: ";
    // IO_VirtualKey_Add may give null, and then the seed has no virtual key.
    if (VirtualKey *key = IO_VirtualKey_Add())
        *key = {kVirtualKeyInUse, 0, 1, 2, 3, 4, 2, 2, 0, 0, 65, 0};
    IBuffer buffer(256, kBufferGrow, 1);
    // Only a successful write adds a seed, holding just the Position() bytes written, not the
    // whole buffer.
    if (Game_WriteSaved(buffer))
        seeds.Add(buffer.Data(), size_t(buffer.Position()));
    // Teardown runs in the reverse order of the inits, so the next call starts from empty state.
    Room_FreeStored();
    IO_End();
    Instance_Shutdown();
    Variable_Shutdown();
}

} // namespace

int main(int argc, char **argv) {
    SeedFolder seeds;
    if (!seeds.Open(argc, argv))
        return 1;
    // The three seeds: no rooms at all, one room with two instances (one asleep) and a tile, and
    // three slots holding two rooms.
    Save(seeds, 0, 0, 0);
    Save(seeds, 1, 2, 1);
    Save(seeds, 3, 3, 2);
    return 0;
}
