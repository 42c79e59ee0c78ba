// bvSocket: one TCP connection or UDP endpoint of script networking and the remote debugger,
// with the socket calls, the handshake and the sending and cutting of packets.
//
// Ownership: sockets are held by std::shared_ptr. The socket table holds a script's sockets and
// the clients a server accepted; a server holds its listening socket and every client it
// polls. Whoever dispatches events for a socket keeps a reference while they run, so that a
// script may destroy it (network_destroy) from inside its own event: the socket is then only
// closed, and freed when the event is over.
#pragma once

#include "Host/Host_Socket.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class IBuffer;
class bvServer;

extern uint8_t Network_WinsockStarted; // set once the socket layer has been started
extern int32_t Network_LastError;      // the last resolution or connect result

int bvSocket_StartWinsock(); // nothing to start here; 0
void bvSocket_ReportError(); // logs the text of the thread's last socket error, when it has one
// The host's address as a new MemoryManager block of 16 characters, or null.
char *bvSocket_ResolveToText(const char *host);
// 0 and the address, else the resolver's error number (also kept in Network_LastError);
// "localhost" (exactly) stands for 127.0.0.1.
int bvSocket_Resolve(const char *host, uint32_t *address);

enum : int32_t { kSocketTCP = 0, kSocketUDP = 1, kSocketBluetooth = 2 };
enum : int32_t {
    kSocketStateNone = 0,
    kSocketStateGreeted = 1,
    kSocketStateConnected = 2,
    kSocketStateClosed = 3
};
constexpr int32_t kSocketDefaultTimeout = 120;    // milliseconds
constexpr int32_t kSocketReceiveAreaSize = 65536; // a script's client socket
constexpr int kHandshakeWaitMilliseconds = 10000; // each of network_connect's two waits

class bvSocket {
public:
    explicit bvSocket(int32_t type);
    bvSocket(int handle, int32_t type); // an accepted connection
    ~bvSocket();
    bvSocket(const bvSocket &) = delete;
    bvSocket &operator=(const bvSocket &) = delete;

    // The socket layer. Failures are logged and answer negative numbers.
    int Init();                                         // a handle for `type` with its options; -1 when none
    int CreateHandle();                                 // a handle without options
    int SetTimeouts(int32_t receiveMs, int32_t sendMs); // stored and applied; 0 or the failing call's result
    int Bind(const HostAddress &local);
    int Listen(int backlog);
    int Accept(); // the new handle, its peer in acceptAddress; -1 on failure
    long Read(void *data, size_t size);
    long ReadFrom(void *data, size_t size, char senderText[16], uint32_t *senderPort);
    int BytesPending(); // 1 when the query fails (after reporting it)
    // Every byte, or as many as went out before the send time-out (-1 when none did). Never
    // raises SIGPIPE.
    long Write(const void *data, size_t size);
    int Close();                                            // the close result, -1 when there was no handle
    int Connect(const char *host, int port);                // 0, or the resolver's or the connect's failure
    int Broadcast(int port, const void *data, size_t size); // 0, -1 no handle, -2 failed, -3 short
    int WriteTo(const char *host, int port, const void *data,
                size_t size); // 0, -2, -3 or the resolver's code

    // Framing.
    int ConnectWithHandshake(const char *host, int port); // 0, -1 refused, else Connect's failure
    int ReadAvailable(); // waiting bytes appended to the receive area; their count
    int WaitForData();   // ReadAvailable until it gives bytes, polling the game's servers meanwhile
    // Cuts `count` bytes into pieces and posts a data event for each; null data: the receive area.
    void ProcessReceived(int count, const uint8_t *data);
    long SendPacket(const void *data, uint32_t size); // header and payload in one write: N + 12, or -1
    int SendPacketTo(const char *host, int port, const void *data, uint32_t size); // one datagram
    void AllocReceiveBuffer(int32_t size);

    bool IsOpen() const { return handle != -1; }

    int handle = -1;
    int broadcastHandle = -1;
    int32_t type = kSocketTCP;
    uint32_t ioFlags = 0;
    HostAddress acceptAddress;
    int32_t state = kSocketStateNone;
    uint8_t isDebuggerClient = 0;
    std::unique_ptr<IBuffer> replyBuffer; // accepted clients and a UDP server's socket
    int32_t slotId = 0;
    char ipText[16] = {};
    uint32_t senderPort = 0; // network byte order
    int32_t receiveTimeout = kSocketDefaultTimeout;
    int32_t sendTimeout = kSocketDefaultTimeout;
    int32_t receiveBufferSize = 0; // 0: no receive area (a server's clients use the server's)

    // Ours. The server that polls this client (null otherwise), and its entry there.
    bvServer *server = nullptr;
    uint32_t serverEntry = 0;
    // A connection made with the handshake carries packets; a packet split across reads waits
    // here (in front of the next read) until it is whole.
    bool packetMode = false;
    std::vector<uint8_t> pending;
    int dispatching = 0; // events of this socket under way
    // Set while the events of a batch run and more pieces follow: what they send to this socket
    // is gathered and leaves in one write with the last piece's sends, or by FlushHeld after
    // the batch. Each send still answers its whole size, as the kernel would on queueing it.
    bool holdSends = false;
    long FlushHeld(); // what was gathered, sent now

private:
    // The receive area of a script's socket. It is moved out while its bytes are being cut, so
    // that whatever an event does with this socket never writes into the bytes still to come.
    std::vector<uint8_t> m_receive;
    int32_t m_received = 0;      // bytes in the area: the pending piece, then what ReadAvailable added
    int32_t m_fresh = 0;         // bytes the handshake left that no poll has handed on yet
    int32_t m_waiting = 0;       // bytes at the front of the area that wait for the rest of a piece
    bool m_peerGone = false;     // a read found the stream closed
    bool m_datagrams = false;    // the handle is a UDP one (network_connect gives a TCP handle)
    std::vector<uint8_t> m_held; // gathered sends

    long Send(const void *head, size_t headSize, const void *body, size_t bodySize);
    int AwaitBytes(size_t wanted, const uint8_t *prefix, size_t prefixSize); // handshake waits
    int ReadDatagram(); // the next datagram that is not empty into the area; its size, or 0
};

// Copies the dotted form of a network-order IPv4 address ("%d.%d.%d.%d").
void bvSocket_FormatAddress(uint32_t address, char text[16]);
