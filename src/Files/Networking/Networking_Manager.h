// The socket table that script ids index, the per-step network poll, the "Networking" event
// (Other event 68) and the network_* builtins.
#pragma once

#include <cstdint>
#include <memory>

class bvServer;
class bvSocket;

constexpr int kNetworkSlots = 64;
constexpr int kNetworkEvent = 68; // Other event "Networking"
enum : int32_t { kNetworkTypeConnect = 1, kNetworkTypeDisconnect = 2, kNetworkTypeData = 3 };

// A slot holds a socket (one of a script's, or a client a server accepted), or a server.
int Network_AllocSlot(); // the first free slot, in use and empty; -1 when all are taken
void Network_SetSlotSocket(int slot, std::shared_ptr<bvSocket> socket);
void Network_SetSlotServer(int slot, std::shared_ptr<bvServer> server);
int Network_FreeSlot(const bvSocket *socket); // the slot that held it, now free; -1 when none
void Network_DestroySlot(int id);             // ids outside 0..63 and free slots do nothing
bvSocket *Network_SlotSocket(int id);         // null unless the slot holds a socket
bvServer *Network_SlotServer(int id);         // null unless the slot holds a server

void Network_PollServers(); // one poll of every server in the table
void Network_Process();     // per step: every server polled, every script socket read
void Network_Shutdown();    // every slot destroyed

void Networking_InitFunctions(); // empties the table and registers the builtins in their order

// Events. Each fills a new async_load map, runs Other event 68 for every instance of every
// object that has it, and frees the map after.
void Network_PostConnectEvent(int serverId, int socketId, bool connected);
void Network_PostDataEvent(int id, int32_t bufferId, int32_t size);
// Received bytes handed to scripts: a fixed buffer holding them lives while the data event runs.
void Network_DeliverData(int id, const uint8_t *data, uint32_t size);

// Where events go: by default the instances of the running game; a test or a tool may take
// them instead (null restores the default). The map is valid while the call runs.
using NetworkEventSink = void (*)(int32_t map);
void Network_SetEventSink(NetworkEventSink sink);
