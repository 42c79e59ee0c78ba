// bvServer: accepting, greeting, refusing, reading and dropping clients over one epoll set.
#include "Files/Networking/Networking_Server.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Networking/Networking_Manager.h"
#include "Files/Networking/Networking_Packet.h"

#include <algorithm>
#include <cstring>

namespace {

ServerDebuggerHooks g_debuggerHooks;

uint64_t EntryKey(uint32_t index, uint32_t generation) {
    return uint64_t(index) << 32 | generation;
}

// Decided: one client's read stops here in a poll, so that a peer that never pauses cannot
// hold the frame; the rest waits for the next poll.
constexpr size_t kMaxReadPerPoll = 4u << 20;

} // namespace

void bvServer_SetDebuggerHooks(const ServerDebuggerHooks &hooks) {
    g_debuggerHooks = hooks;
}

bvServer::bvServer() {
    if (Network_WinsockStarted == 0) {
        bvSocket_StartWinsock();
        Network_WinsockStarted = 1;
    }
}

bvServer::~bvServer() {
    Shut();
}

int bvServer::Init(int32_t type, int port, int32_t maximumClients, bool debugger) {
    serverType = type;
    maxClients = maximumClients;
    if (type != kSocketTCP && type != kSocketUDP)
        return -1;
    auto socket = std::make_shared<bvSocket>(type);
    socket->isDebuggerClient = debugger ? 1 : 0;
    m_debugger = debugger;
    socket->Init();
    if (socket->handle == -1) {
        DebugConsole.Output("Error: Can't open main server socket\n");
        return -1;
    }
    // The debugger's server answers this machine only: its commands read and patch the game.
    uint32_t local = 0;
    if (debugger)
        bvSocket_Resolve("127.0.0.1", &local);
    int r = socket->Bind({local, uint16_t(port)});
    if (r < 0) {
        DebugConsole.Output("cannot bind port ");
        return r;
    }
    if (type == kSocketTCP) {
        r = socket->Listen(kServerBacklog);
        if (r < 0) {
            DebugConsole.Output("cannot listen on selected port");
            return r;
        }
    } else {
        socket->replyBuffer = std::make_unique<Buffer_Standard>(replyBufferSize, 1, 1);
    }
    listenSocket = socket;
    AddSocket(socket);
    return 0;
}

void bvServer::SetSlotId(int32_t id) {
    slotId = id;
    if (listenSocket)
        listenSocket->slotId = id;
}

int bvServer::AddSocket(const std::shared_ptr<bvSocket> &socket) {
    while (m_firstFree < m_entries.size() && m_entries[m_firstFree].socket)
        ++m_firstFree;
    if (m_firstFree == m_entries.size())
        m_entries.emplace_back();
    const uint32_t index = m_firstFree++;
    Entry &entry = m_entries[index];
    entry.socket = socket;
    ++entry.generation;
    socket->serverEntry = index;
    if (socket != listenSocket)
        socket->server = this;
    m_poller.Add(socket->handle, EntryKey(index, entry.generation));
    return 0;
}

void bvServer::RemoveSocket(bvSocket *socket) {
    const uint32_t index = socket->serverEntry;
    if (index >= m_entries.size() || m_entries[index].socket.get() != socket)
        return;
    m_poller.Remove(socket->handle);
    socket->server = nullptr;
    ++m_entries[index].generation;
    m_firstFree = std::min(m_firstFree, index);
    m_entries[index].socket.reset(); // may free the socket: nothing touches it after this
}

void bvServer::ForgetClient(bvSocket *client) {
    if (client->server != this)
        return;
    --clientCount;
    RemoveSocket(client);
}

bool bvServer::HasConnectedClient() const {
    for (const Entry &entry : m_entries)
        if (entry.socket && entry.socket != listenSocket && entry.socket->state == kSocketStateConnected)
            return true;
    return false;
}

void bvServer::Shut() {
    m_shut = true;
    for (Entry &entry : m_entries)
        if (entry.socket && entry.socket != listenSocket)
            entry.socket->server = nullptr;
    m_entries.clear();
    m_firstFree = 0;
    if (listenSocket)
        listenSocket->Close();
}

std::vector<uint8_t> bvServer::TakeReceiveBuffer() {
    std::vector<uint8_t> buffer = std::move(m_receive);
    m_receive.clear();
    if (buffer.size() < size_t(kServerReceiveSize))
        buffer.resize(size_t(kServerReceiveSize));
    return buffer;
}

void bvServer::ReturnReceiveBuffer(std::vector<uint8_t> &&buffer) {
    if (buffer.size() > m_receive.size())
        m_receive = std::move(buffer);
}

void bvServer::Process() {
    if (!listenSocket || m_shut)
        return;
    std::vector<uint64_t> ready;
    if (m_poller.Wait(ready, kServerPollMicroseconds) < 1)
        return;
    if (serverType == kSocketUDP) {
        ProcessUDP();
        return;
    }
    ProcessTCP(ready);
}

void bvServer::ProcessTCP(const std::vector<uint64_t> &readyKeys) {
    // In the order of the polled set, as a walk over it would meet them.
    std::vector<uint64_t> ready = readyKeys;
    std::sort(ready.begin(), ready.end());
    for (uint64_t key : ready) {
        const uint32_t index = uint32_t(key >> 32);
        if (index >= m_entries.size() || m_entries[index].generation != uint32_t(key))
            continue;
        std::shared_ptr<bvSocket> socket = m_entries[index].socket;
        if (!socket)
            continue;
        if (socket == listenSocket)
            AcceptOne();
        else if (socket->dispatching == 0) // an outer poll is still handing its bytes on
            ReadClient(socket);
        if (m_shut)
            return;
    }
}

void bvServer::AcceptOne() {
    const int handle = listenSocket->Accept();
    if (handle == -1)
        return;
    auto client = std::make_shared<bvSocket>(handle, serverType);
    if (clientCount >= maxClients) {
        bvSocket_FormatAddress(listenSocket->acceptAddress.address, client->ipText);
        DebugConsole.Output("Client Refused: %s\n", client->ipText);
        if (client->Write(kNetworkRefusal, kNetworkRefusalSize) < kNetworkRefusalSize)
            DebugConsole.Output("send error");
        client->Close();
        return;
    }
    int slot = -1;
    if (m_debugger) {
        client->isDebuggerClient = 1;
    } else {
        // Decided: a connection dropped for want of a slot is not counted, since nothing would
        // ever release it.
        slot = Network_AllocSlot();
        if (slot < 0)
            return;
        Network_SetSlotSocket(slot, client);
        client->slotId = slot;
    }
    ++clientCount;
    AddSocket(client);
    HostAddress peer = listenSocket->acceptAddress;
    Host_SocketPeer(client->handle, &peer);
    bvSocket_FormatAddress(peer.address, client->ipText);
    DebugConsole.Output("Client(%d) Conected: %s\n", slot, client->ipText);
    client->state = kSocketStateGreeted;
    client->replyBuffer = std::make_unique<Buffer_Standard>(replyBufferSize, 1, 1);
    if (client->Write(kNetworkGreeting, kNetworkGreetingSize) < kNetworkGreetingSize) {
        DebugConsole.Output("send error");
        // Decided: a client that never got its greeting is let go rather than left unpolled in
        // its slot.
        DropClient(client.get());
    }
}

void bvServer::ReadClient(const std::shared_ptr<bvSocket> &client) {
    std::vector<uint8_t> buffer = TakeReceiveBuffer();
    size_t count = client->pending.size();
    if (buffer.size() < count + size_t(kServerReceiveSize))
        buffer.resize(count + size_t(kServerReceiveSize));
    std::copy(client->pending.begin(), client->pending.end(), buffer.begin());
    client->pending.clear();
    const size_t kept = count;

    // A read that leaves room in the buffer has taken all there was; one that fills it may have
    // left more behind.
    long r = 0;
    while (count - kept < kMaxReadPerPoll) {
        if (buffer.size() - count < 16384)
            buffer.resize(buffer.size() + std::max<size_t>(32768, buffer.size() / 2));
        const size_t room = buffer.size() - count;
        r = client->Read(buffer.data() + count, room);
        if (r <= 0)
            break;
        count += size_t(r);
        if (size_t(r) < room)
            break;
    }
    // Ready with nothing to read: the peer closed or failed. A would-block means another poll
    // (from inside an event) took the bytes first.
    const bool gone = count == kept && (r == 0 || (r < 0 && !Host_SocketWouldBlock()));
    if (gone) {
        // Bytes that waited for the rest of a piece reach the script before its departure does.
        if (kept != 0 && client->state == kSocketStateConnected && client->isDebuggerClient == 0) {
            ++client->dispatching;
            Network_DeliverData(client->slotId, buffer.data(), uint32_t(kept));
            --client->dispatching;
        }
        ReturnReceiveBuffer(std::move(buffer));
        if (client->IsOpen() && !m_shut) // unless its event let it or the server go
            Disconnect(client);
        return;
    }
    if (count > kept)
        HandleClientData(client.get(), buffer.data(), int(count), kept);
    else
        client->pending.assign(buffer.begin(), buffer.begin() + long(count));
    ReturnReceiveBuffer(std::move(buffer));
}

void bvServer::ProcessUDP() {
    std::shared_ptr<bvSocket> socket = listenSocket;
    std::vector<uint8_t> buffer = TakeReceiveBuffer();
    // Decided: a poll reads what is waiting now and no more than this many datagrams, so that a
    // flood cannot hold the frame.
    for (int datagrams = 0; datagrams < 4096 && !m_shut; ++datagrams) {
        const int pending = socket->BytesPending();
        if (size_t(pending) > buffer.size())
            buffer.resize(size_t(pending) + 32768);
        char sender[16];
        uint32_t port = 0;
        const long r = socket->ReadFrom(buffer.data(), buffer.size(), sender, &port);
        if (r < 0)
            break;
        if (r == 0)
            continue; // an empty datagram hands nothing on, but must not block the ones behind it
        std::memcpy(socket->ipText, sender, sizeof sender);
        socket->senderPort = port;
        HandleClientData(socket.get(), buffer.data(), int(r));
    }
    ReturnReceiveBuffer(std::move(buffer));
}

void bvServer::HandleClientData(bvSocket *client, uint8_t *data, int count, size_t held) {
    if (client->replyBuffer && client->replyBuffer->Position() != 0)
        client->replyBuffer->Seek(kSeekStart, 0);
    const size_t size = size_t(std::max(count, 0));

    if (client->state == kSocketStateGreeted) {
        uint8_t expected[12];
        Packet_PutWord(expected, kHandshakeWord0);
        Packet_PutWord(expected + 4, kHandshakeWord1);
        Packet_PutWord(expected + 8, kHandshakeSize);
        if (std::memcmp(data, expected, std::min(size, sizeof expected)) != 0) {
            DropClient(client);
            return;
        }
        if (size < kHandshakeSize) { // the rest of the handshake is still to come
            client->pending.assign(data, data + size);
            return;
        }
        uint8_t confirmation[kConfirmSize];
        Packet_PutWord(confirmation, kConfirmWord0);
        Packet_PutWord(confirmation + 4, kConfirmWord1);
        Packet_PutWord(confirmation + 8, kConfirmSize);
        client->Write(confirmation, sizeof confirmation);
        client->state = kSocketStateConnected;
        client->packetMode = true;
        if (client->isDebuggerClient == 0)
            Network_PostConnectEvent(slotId, client->slotId, true);
        return; // what followed the handshake in this batch is dropped
    }

    PacketCutOptions options;
    options.reassemble = serverType == kSocketTCP;
    options.debuggerClient = client->isDebuggerClient != 0;
    options.held = held;
    ++client->dispatching;
    size_t at = 0;
    Piece piece;
    CutResult cut = Packet_Cut(data, size, at, options, &piece);
    while (cut == CutResult::Piece) {
        // Knowing whether another piece follows lets the replies of a batch leave together.
        Piece next;
        const size_t nextAt = at + piece.span;
        const CutResult nextCut = Packet_Cut(data, size, nextAt, options, &next);
        client->holdSends = nextCut == CutResult::Piece && serverType == kSocketTCP;
        if (piece.kind == PieceKind::DebugCommand) {
            if (g_debuggerHooks.command != nullptr)
                g_debuggerHooks.command(*client, data + piece.data, piece.size);
        } else if (client->isDebuggerClient == 0 || client == listenSocket.get()) {
            Network_DeliverData(client->slotId, data + piece.data, piece.size);
        }
        client->holdSends = false;
        at = nextAt;
        if (!client->IsOpen() || m_shut)
            break;
        piece = next;
        cut = nextCut;
    }
    client->FlushHeld();
    if (cut == CutResult::NeedMore && client->IsOpen())
        client->pending.assign(data + at, data + size);
    --client->dispatching;
    if (cut == CutResult::Invalid && client->IsOpen() && client->server == this)
        Disconnect(std::shared_ptr<bvSocket>(m_entries[client->serverEntry].socket));
}

void bvServer::Disconnect(const std::shared_ptr<bvSocket> &client) {
    DebugConsole.Output("Client(%d) Disconnected: %s\n", client->slotId, client->ipText);
    if (client->isDebuggerClient != 0 && g_debuggerHooks.clientGone != nullptr)
        g_debuggerHooks.clientGone(*client);
    ForgetClient(client.get());
    client->Close();
    client->state = kSocketStateClosed;
    if (client->isDebuggerClient == 0) {
        const int freed = Network_FreeSlot(client.get());
        Network_PostConnectEvent(slotId, freed, false);
    }
}

void bvServer::DropClient(bvSocket *client) {
    std::shared_ptr<bvSocket> keep = client->server == this ? m_entries[client->serverEntry].socket : nullptr;
    ForgetClient(client);
    client->Close();
    client->state = kSocketStateClosed;
    if (client->isDebuggerClient == 0)
        Network_FreeSlot(client);
}
