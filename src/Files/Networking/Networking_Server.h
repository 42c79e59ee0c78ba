// bvServer: a listening TCP server or a UDP server, polled without holding the frame. A TCP
// server greets each new client with "VT:Tarvik-Connect", waits for its handshake, then hands
// its packets and raw data to scripts as "Networking" events; over its client limit it answers
// "VT:BYE" and closes.
//
// The remote debugger runs one of these outside the socket table: Init with `debugger` set
// gives clients that take no slot and raise no events. Their debugger commands (words
// 0xBE11C0DE, 44, command; 44 bytes, or for commands 7, 9 and 11 the length in the fourth word)
// go, whole and in order, to the command hook, which replies through the client's
// `replyBuffer` (rewound once per received batch) and `bvSocket::Write`. A command split
// across reads is completed before it is handed on.
#pragma once

#include "Files/Networking/Networking_Socket.h"
#include "Host/Host_Socket.h"

#include <cstdint>
#include <memory>
#include <vector>

constexpr int32_t kServerMaxClients = 1014;
constexpr int32_t kServerReceiveSize = 65536;
constexpr int32_t kServerReplyBufferSize = 131072;
constexpr int kServerPollMicroseconds = 100;
constexpr int kServerBacklog = 5;

// Installed by the remote debugger; empty entries ignore commands and departures.
struct ServerDebuggerHooks {
    void (*command)(bvSocket &client, const uint8_t *message, uint32_t length) = nullptr;
    void (*clientGone)(bvSocket &client) = nullptr; // its breakpoints cleared, the pause lifted
};
void bvServer_SetDebuggerHooks(const ServerDebuggerHooks &hooks);

class bvServer {
public:
    bvServer();
    ~bvServer(); // the listening socket closed; clients in the socket table stay there
    bvServer(const bvServer &) = delete;
    bvServer &operator=(const bvServer &) = delete;

    // 0, or negative (the failing call's result) after logging why.
    int Init(int32_t type, int port, int32_t maximumClients, bool debugger);
    void SetSlotId(int32_t id);
    // One poll, waiting at most 100 microseconds: accepts, reads, refuses and drops clients,
    // and runs the events that result. Safe to call again from inside those events.
    void Process();
    // A batch a client sent (the handshake, or packets, commands and raw data); its first `held`
    // bytes are what an earlier batch left waiting for the rest of a piece.
    void HandleClientData(bvSocket *client, uint8_t *data, int count, size_t held = 0);
    int AddSocket(const std::shared_ptr<bvSocket> &socket);
    void RemoveSocket(bvSocket *socket);
    // A client that goes (closed or destroyed by a script): out of the polled set and the count.
    void ForgetClient(bvSocket *client);
    // Network_DestroySlot: the listening socket closes now; a poll under way stops after the
    // event it is running.
    void Shut();

    bvSocket *ListenSocket() const { return listenSocket.get(); }
    bool HasConnectedClient() const; // a client past its handshake is still there
    bool IsDebuggerServer() const { return m_debugger; }

    std::shared_ptr<bvSocket> listenSocket;
    int32_t replyBufferSize = kServerReplyBufferSize;
    int32_t slotId = 0;
    int32_t serverType = kSocketTCP;
    int32_t maxClients = kServerMaxClients;
    int32_t clientCount = 0;

private:
    struct Entry {
        std::shared_ptr<bvSocket> socket;
        uint32_t generation = 0;
    };
    void ProcessTCP(const std::vector<uint64_t> &ready);
    void ProcessUDP();
    void AcceptOne();
    void ReadClient(const std::shared_ptr<bvSocket> &client);
    void Disconnect(const std::shared_ptr<bvSocket> &client);
    void DropClient(bvSocket *client); // without an event: a failed greeting or handshake
    std::vector<uint8_t> TakeReceiveBuffer();
    void ReturnReceiveBuffer(std::vector<uint8_t> &&buffer);

    std::vector<Entry> m_entries; // the polled sockets; entry 0 is the listening socket
    uint32_t m_firstFree = 0;
    CHostPoller m_poller;
    std::vector<uint64_t> m_ready;
    std::vector<uint8_t> m_receive; // shared by every client; lent out while a batch is cut
    bool m_debugger = false;
    bool m_shut = false;
};
