// The socket table, the per-step poll, the "Networking" event and the network_* builtins.
#include "Files/Networking/Networking_Manager.h"

#include "Files/Buffer/Buffer_Main.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Networking/Networking_Server.h"
#include "Files/Networking/Networking_Socket.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Event_Dispatch.h"
#include "Files/Support/DS_Map.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// One script-visible id: the slot holds a socket or a server. The shared pointers let code already
// under way keep the object alive after the slot is freed.
struct NetworkSocketSlot {
    bool inUse = false;
    std::shared_ptr<bvSocket> socket;
    std::shared_ptr<bvServer> server;
};
std::array<NetworkSocketSlot, kNetworkSlots> g_slots;
// When set, events go to this callback with the map index instead of to the instances.
NetworkEventSink g_sink = nullptr;
// Decided: a poll hands on at most this many datagrams of one socket, so that a flood cannot
// hold the frame; the rest wait for the next step.
constexpr int kMaxDatagramsPerPoll = 4096;

// An id is valid only inside the table and while its slot is in use.
bool ValidSlot(int id) {
    return id >= 0 && id < kNetworkSlots && g_slots[size_t(id)].inUse;
}

// The Winsock start-up runs once, the first time a builtin needs the network.
void StartWinsock() {
    if (Network_WinsockStarted == 0) {
        bvSocket_StartWinsock();
        Network_WinsockStarted = 1;
    }
}

// The game's instances, each object listed for the event in turn; no pass counter, nobody
// skipped. A nested event (a connect that polls the servers from inside one) puts async_load
// back to the outer event's map when it ends.
void DispatchToInstances(int32_t map) {
    // Saved so that a nested dispatch puts back the map the outer event expects.
    const int32_t outer = Async_Load;
    Async_Load = map;
    // The list of objects is copied before any event runs.
    const std::vector<int32_t> objects = ObjectLists_Get(kEventOther, kNetworkEvent);
    for (int32_t index : objects) {
        CObject *object = Object_Data(index);
        if (object == nullptr)
            continue;
        for (SLinkedListNode<CInstance> *node = object->Instances().Head(); node != nullptr;
             node = node->next)
            PerformEvent_Instance(node->value, node->value, kEventOther, kNetworkEvent);
    }
    Async_Load = outer;
}

// One event's map: a ds_map in the lowest free slot while the event runs, freed after it. The
// map object is kept for the next event of its kind when the event left its keys as they were
// (a fresh 4096-bucket map costs more to make and free than the rest of an event); from
// outside it is a new map each time, in the slot a new map would take.
struct EventEntry {
    const char *key;
    double real;
    const char *text; // null: the value is the real
};

// The value points at the caller's text. The const is cast away only to fit the field's type.
ScriptValue Borrowed(const char *text) {
    ScriptValue v;
    v.kind = kKindString;
    v.string = const_cast<char *>(text);
    return v;
}

enum EventKind { kConnectKind, kDataKind, kEventKinds };
// One spare map per kind, because the two kinds fill different key sets.
CDS_Map *g_spareMaps[kEventKinds] = {};

// Builds or refills the event map and files it in the map table. It then hands the map to the sink
// or to the instances. Afterwards it keeps the map object as this kind's spare or destroys it.
void Dispatch(EventKind kind, std::initializer_list<EventEntry> entries) {
    CDS_Map *map = g_spareMaps[kind];
    g_spareMaps[kind] = nullptr;
    if (map != nullptr) {
        for (const EventEntry &e : entries) {
            // A spare map is kept only when its keys are unchanged, so it has exactly these keys;
            // Find lands on an existing entry and only the value is replaced.
            ScriptValue &value = map->Find(Borrowed(e.key))->value;
            if (e.text != nullptr)
                ScriptValue_SetString(value, e.text);
            else
                ScriptValue_SetReal(value, e.real);
        }
    } else {
        map = new CDS_Map();
        for (const EventEntry &e : entries)
            map->Add(Borrowed(e.key), e.text != nullptr ? Borrowed(e.text) : ScriptValue_MakeReal(e.real));
    }
    CDS_Table<CDS_Map> &maps = DS_GetMapTable();
    // The owned handle is what tells afterwards whether the map at index is still this one.
    const DS_OwnedMap owned = DS_Map_Own(maps.Add(map));
    const int32_t index = owned.index;
    if (g_sink != nullptr)
        g_sink(index);
    else
        DispatchToInstances(index);
    // A script destroyed it: what is there now (even at its address) is the script's.
    if (DS_Map_GetOwned(owned) == nullptr)
        return;
    // Untouched means the same number of keys, with each key present and its value mark 0. Once
    // one check fails, it stays false for the rest.
    bool untouched = map->Size() == int32_t(entries.size());
    for (const EventEntry &e : entries) {
        const DS_MapEntry *found = untouched ? map->Find(Borrowed(e.key)) : nullptr;
        untouched = found != nullptr && DS_ValueMark(found->value) == 0;
    }
    if (!untouched) {
        DS_Destroy(DS_Kind::Map, index);
        return;
    }
    // Take removes the map from the table without freeing it, which leaves the slot free for the
    // next new map.
    g_spareMaps[kind] = maps.Take(index);
}

// The address text of the slot's socket, or of a server's listening socket. It is "" for an
// invalid slot or a slot with neither.
const char *SlotIp(int id) {
    if (!ValidSlot(id))
        return "";
    const NetworkSocketSlot &slot = g_slots[size_t(id)];
    if (slot.socket)
        return slot.socket->ipText;
    if (slot.server && slot.server->ListenSocket() != nullptr)
        return slot.server->ListenSocket()->ipText;
    return "";
}

// The socket a send or a time-out acts on: the slot's own, or for a server its listening one
// when `serverToo`.
bvSocket *TargetSocket(int id, bool serverToo) {
    if (!ValidSlot(id))
        return nullptr;
    NetworkSocketSlot &slot = g_slots[size_t(id)];
    if (slot.socket)
        return slot.socket.get();
    return serverToo && slot.server ? slot.server->ListenSocket() : nullptr;
}

// Script reals become ints through Real_TruncInt32.
int32_t Whole(const ScriptValue &v) {
    return Real_TruncInt32(v.real);
}

// Decided: a size beyond the buffer sends the buffer's bytes only; a negative size sends
// nothing.
bool BufferBytes(const ScriptValue &idArg, const ScriptValue &sizeArg, const uint8_t **data, uint32_t *size) {
    // Example: size 100 on a 64-byte buffer sends 64 bytes. data points into the buffer's own
    // memory.
    IBuffer *buffer = Buffer_Get(Whole(idArg));
    if (buffer == nullptr)
        return false;
    const int32_t wanted = Whole(sizeArg);
    if (wanted < 0)
        return false;
    *data = buffer->Data();
    *size = uint32_t(std::min(wanted, buffer->Size()));
    return true;
}

// Answers the new slot id, or -1 when the arguments fail or the table is full. A UDP socket gets
// its handle now, and every socket gets its receive area.
void F_NetworkCreateSocket(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    if (!Function_CheckArguments(argc, args, "r"))
        return;
    StartWinsock();
    const int32_t type = Whole(args[0]);
    if (type == kSocketBluetooth)
        Error_Runtime("Error: Bluetooth not yet implemented", false);
    const int slot = Network_AllocSlot();
    if (slot < 0)
        return;
    auto socket = std::make_shared<bvSocket>(type);
    socket->slotId = slot;
    socket->AllocReceiveBuffer(kSocketReceiveAreaSize);
    if (type == kSocketUDP)
        socket->CreateHandle();
    Network_SetSlotSocket(slot, std::move(socket));
    ScriptValue_SetReal(result, slot);
}

void F_NetworkCreateServer(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    if (!Function_CheckArguments(argc, args, "rrr"))
        return;
    StartWinsock();
    const int32_t type = Whole(args[0]);
    const int32_t maximum = Whole(args[2]);
    // The client count must lie in 1..kServerMaxClients.
    if (maximum > kServerMaxClients || maximum < 1) {
        Error_Runtime("Illegal number of clients for server", false);
        return;
    }
    if (type == kSocketBluetooth)
        Error_Runtime("Error: Bluetooth not yet implemented", false);
    const int slot = Network_AllocSlot();
    if (slot < 0)
        return;
    auto server = std::make_shared<bvServer>();
    // A server that fails to start gives its slot back, and the answer stays -1.
    if (server->Init(type, Whole(args[1]), maximum, false) != 0) {
        Network_DestroySlot(slot);
        return;
    }
    server->SetSlotId(slot);
    Network_SetSlotServer(slot, std::move(server));
    ScriptValue_SetReal(result, slot);
}

// Decided: an id that names no socket answers -1 (a refused connection), never 0.
void Connect(ScriptValue &result, int argc, ScriptValue *args, bool handshake) {
    // 0 when the arguments fail, -1 when the id has no socket, otherwise what the connect call
    // answers. A server's slot holds no socket, so it answers -1.
    ScriptValue_SetReal(result, 0);
    if (!Function_CheckArguments(argc, args, "rsr"))
        return;
    StartWinsock();
    const int id = Whole(args[0]);
    if (!ValidSlot(id) || !g_slots[size_t(id)].socket) {
        ScriptValue_SetReal(result, -1);
        return;
    }
    std::shared_ptr<bvSocket> socket = g_slots[size_t(id)].socket;
    const char *host = ScriptValue_Chars(args[1]);
    const int port = Whole(args[2]);
    ScriptValue_SetReal(result,
                        handshake ? socket->ConnectWithHandshake(host, port) : socket->Connect(host, port));
}

void F_NetworkConnect(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    Connect(result, argc, args, true);
}

void F_NetworkConnectRaw(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    Connect(result, argc, args, false);
}

// `network_send_packet` and `network_send_raw`: the buffer's bytes through `send`; the answer is
// what it sent, or -1.
void SendBuffer(ScriptValue &result, int argc, ScriptValue *args,
                long (*send)(bvSocket &socket, const uint8_t *data, uint32_t size)) {
    // Only the slot's own socket is used, so a server slot answers -1.
    ScriptValue_SetReal(result, -1);
    if (!Function_CheckArguments(argc, args, "rrr"))
        return;
    bvSocket *socket = TargetSocket(Whole(args[0]), false);
    const uint8_t *data = nullptr;
    uint32_t size = 0;
    if (socket == nullptr || !BufferBytes(args[1], args[2], &data, &size))
        return;
    ScriptValue_SetReal(result, double(send(*socket, data, size)));
}

void F_NetworkSendPacket(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // Captureless lambdas convert to the function pointer SendBuffer takes.
    SendBuffer(result, argc, args, [](bvSocket &socket, const uint8_t *data, uint32_t size) {
        return socket.SendPacket(data, size);
    });
}

void F_NetworkSendRaw(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    SendBuffer(result, argc, args,
               [](bvSocket &socket, const uint8_t *data, uint32_t size) { return socket.Write(data, size); });
}

void F_NetworkSendBroadcast(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    if (!Function_CheckArguments(argc, args, "rrrr"))
        return;
    StartWinsock();
    // A bad buffer is reported before the socket is looked up. A server slot sends through its
    // listening socket.
    if (Buffer_Get(Whole(args[2])) == nullptr) {
        Error_Runtime("Illegal Buffer ID", false);
        return;
    }
    bvSocket *socket = TargetSocket(Whole(args[0]), true);
    const uint8_t *data = nullptr;
    uint32_t size = 0;
    if (socket == nullptr || !BufferBytes(args[2], args[3], &data, &size))
        return;
    ScriptValue_SetReal(result, socket->Broadcast(Whole(args[1]), data, size));
}

void F_NetworkSendUdp(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    if (!Function_CheckArguments(argc, args, "rsrrr"))
        return;
    bvSocket *socket = TargetSocket(Whole(args[0]), false);
    const uint8_t *data = nullptr;
    uint32_t size = 0;
    if (socket == nullptr || !BufferBytes(args[3], args[4], &data, &size))
        return;
    // Arguments: socket, host, port, buffer, size.
    ScriptValue_SetReal(result, socket->SendPacketTo(ScriptValue_Chars(args[1]), Whole(args[2]), data, size));
}

void F_NetworkResolve(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetString(result, "");
    if (!Function_CheckArguments(argc, args, "s"))
        return;
    StartWinsock();
    // The resolved text is freed with MemoryManager once it has been set as the result.
    if (char *text = bvSocket_ResolveToText(ScriptValue_Chars(args[0]))) {
        ScriptValue_SetString(result, text);
        MemoryManager::Free(text);
    }
}

void F_NetworkReceivePacket(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    if (!Function_CheckArguments(argc, args, "rrr"))
        return;
    if (Buffer_Get(Whole(args[1])) == nullptr)
        Error_Runtime("Illegal Buffer ID", false);
}

void F_NetworkDestroy(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // The answer is -1 whatever happens to the slot.
    ScriptValue_SetReal(result, -1);
    if (!Function_CheckArguments(argc, args, "r"))
        return;
    Network_DestroySlot(Whole(args[0]));
}

void F_NetworkSetTimeout(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    if (!Function_CheckArguments(argc, args, "rrr"))
        return;
    bvSocket *socket = TargetSocket(Whole(args[0]), true);
    if (socket != nullptr)
        ScriptValue_SetReal(result, socket->SetTimeouts(Whole(args[1]), Whole(args[2])));
}

// In this order; the order fixes every builtin's id.
constexpr BuiltinRow kBuiltins[] = {
    {"network_create_socket", F_NetworkCreateSocket, 1},
    {"network_create_server", F_NetworkCreateServer, 3},
    {"network_connect", F_NetworkConnect, 3},
    {"network_connect_raw", F_NetworkConnectRaw, 3},
    {"network_send_packet", F_NetworkSendPacket, 3},
    {"network_send_raw", F_NetworkSendRaw, 3},
    {"network_send_broadcast", F_NetworkSendBroadcast, 4},
    {"network_send_udp", F_NetworkSendUdp, 5},
    {"network_resolve", F_NetworkResolve, 1},
    {"network_receive_packet", F_NetworkReceivePacket, 3},
    {"network_destroy", F_NetworkDestroy, 1},
    {"network_set_timeout", F_NetworkSetTimeout, 3},
};
// Holds the row count, and with it the builtin ids, fixed.
static_assert(std::size(kBuiltins) == 12);

} // namespace

// Returns the lowest free slot, reset and marked used, or -1 when all kNetworkSlots are taken.
int Network_AllocSlot() {
    for (int i = 0; i < kNetworkSlots; ++i) {
        NetworkSocketSlot &slot = g_slots[size_t(i)];
        if (!slot.inUse) {
            slot = NetworkSocketSlot{};
            slot.inUse = true;
            return i;
        }
    }
    return -1;
}

void Network_SetSlotSocket(int slot, std::shared_ptr<bvSocket> socket) {
    if (slot >= 0 && slot < kNetworkSlots)
        g_slots[size_t(slot)].socket = std::move(socket);
}

void Network_SetSlotServer(int slot, std::shared_ptr<bvServer> server) {
    if (slot >= 0 && slot < kNetworkSlots)
        g_slots[size_t(slot)].server = std::move(server);
}

// Destroys the slot that holds this socket and returns its index, or -1 when no slot does.
int Network_FreeSlot(const bvSocket *socket) {
    for (int i = 0; i < kNetworkSlots; ++i) {
        NetworkSocketSlot &slot = g_slots[size_t(i)];
        if (slot.inUse && slot.socket.get() == socket) {
            Network_DestroySlot(i);
            return i;
        }
    }
    return -1;
}

void Network_DestroySlot(int id) {
    if (!ValidSlot(id))
        return;
    NetworkSocketSlot &slot = g_slots[size_t(id)];
    std::shared_ptr<bvServer> server = std::move(slot.server);
    std::shared_ptr<bvSocket> socket = std::move(slot.socket);
    // The slot is emptied before Shut and Close run, so anything they set off finds it free. The
    // local pointers keep both objects alive until this call ends.
    slot = NetworkSocketSlot{};
    // Closed now, freed when the last holder (an event under way for it) lets go.
    if (server)
        server->Shut();
    if (socket)
        socket->Close();
}

bvSocket *Network_SlotSocket(int id) {
    return ValidSlot(id) ? g_slots[size_t(id)].socket.get() : nullptr;
}

bvServer *Network_SlotServer(int id) {
    return ValidSlot(id) ? g_slots[size_t(id)].server.get() : nullptr;
}

void Network_PollServers() {
    for (NetworkSocketSlot &slot : g_slots)
        if (slot.inUse && slot.server) {
            // A local copy keeps the server alive if processing destroys its slot.
            std::shared_ptr<bvServer> server = slot.server;
            server->Process();
        }
}

void Network_Process() {
    for (NetworkSocketSlot &slot : g_slots) {
        if (!slot.inUse)
            continue;
        if (slot.server) {
            std::shared_ptr<bvServer> server = slot.server;
            server->Process();
        } else if (slot.socket && slot.socket->server == nullptr && slot.socket->IsOpen() &&
                   slot.socket->receiveBufferSize > 0 && slot.socket->dispatching == 0) {
            std::shared_ptr<bvSocket> socket = slot.socket;
            // A UDP socket reads one datagram at a time, each cut on its own.
            const int reads = socket->type == kSocketUDP ? kMaxDatagramsPerPoll : 1;
            // The loop stops at the first read that brings nothing, or once the socket closes
            // during an event.
            for (int i = 0; i < reads && socket->IsOpen(); ++i) {
                const int count = socket->ReadAvailable();
                if (count <= 0)
                    break;
                socket->ProcessReceived(count, nullptr);
            }
        }
    }
}

// Afterwards no slot is in use and no spare map remains.
void Network_Shutdown() {
    for (int id = 0; id < kNetworkSlots; ++id)
        Network_DestroySlot(id);
    for (CDS_Map *&map : g_spareMaps) {
        delete map;
        map = nullptr;
    }
}

// Slots are reset before the builtins are registered.
void Networking_InitFunctions() {
    for (NetworkSocketSlot &slot : g_slots)
        slot = NetworkSocketSlot{};
    Function_AddTable(kBuiltins);
}

// ip is "" when socketId names no socket.
void Network_PostConnectEvent(int serverId, int socketId, bool connected) {
    Dispatch(kConnectKind,
             {
                 {"type", double(connected ? kNetworkTypeConnect : kNetworkTypeDisconnect), nullptr},
                 {"id", double(serverId), nullptr},
                 {"socket", double(socketId), nullptr},
                 {"ip", 0,
                  ValidSlot(socketId) && g_slots[size_t(socketId)].socket
                      ? g_slots[size_t(socketId)].socket->ipText
                      : ""},
             });
}

void Network_PostDataEvent(int id, int32_t bufferId, int32_t size) {
    Dispatch(kDataKind, {
                            {"type", double(kNetworkTypeData), nullptr},
                            {"id", double(id), nullptr},
                            {"buffer", double(bufferId), nullptr},
                            {"size", double(size), nullptr},
                            {"ip", 0, SlotIp(id)},
                        });
}

void Network_DeliverData(int id, const uint8_t *data, uint32_t size) {
    // Each delivery gets a new buffer of exactly size bytes, which the event receives by index.
    const int32_t buffer = Buffer_Create(int32_t(size), 0, 1);
    if (buffer < 0)
        return;
    // The serial identifies this buffer even if its index is later reused.
    const uint64_t made = Buffer_Serial(buffer);
    if (size != 0)
        std::memcpy(Buffer_Get(buffer)->Data(), data, size);
    Network_PostDataEvent(id, buffer, int32_t(size));
    // A script may have deleted it already, and its slot (and memory) may hold a buffer of the
    // script's now.
    if (Buffer_Serial(buffer) == made)
        Buffer_Delete(buffer);
}

void Network_SetEventSink(NetworkEventSink sink) {
    g_sink = sink;
}
