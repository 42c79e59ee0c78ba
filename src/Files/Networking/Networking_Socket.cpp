// bvSocket: the socket layer's calls with their logs and results, the handshake, and sending
// and cutting packets.
#include "Files/Networking/Networking_Socket.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Networking/Networking_Manager.h"
#include "Files/Networking/Networking_Packet.h"
#include "Files/Networking/Networking_Server.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

uint8_t Network_WinsockStarted = 0;
int32_t Network_LastError = 0;

namespace {

struct ErrorText {
    int code;
    const char *text;
};
constexpr ErrorText kErrorTexts[] = {
    {10004, "Error (WSAEINTR): interrupted system call\r\n"},
    {10009, "Error (WSAEBADF): bad file number\r\n"},
    {10013, "Error (WSAEACCES): permission denied\r\n"},
    {10014, "Error (WSAEFAULT): bad address\r\n"},
    {10022, "Error (WSAEINVAL): invalid argument\r\n"},
    {10024, "Error (WSAEMFILE): too many open files\r\n"},
    {10035, "Error (WSAEWOULDBLOCK): operation would block\r\n"},
    {10036, "Error (WSAEINPROGRESS): operation now in progress\r\n"},
    {10037, "Error (WSAEALREADY): operation already in progress\r\n"},
    {10038, "Error (WSAENOTSOCK): socket operation on non-socket\r\n"},
    {10039, "Error (WSAEDESTADDRREQ): destination address required\r\n"},
    {10041, "Error (WSAEPROTOTYPE): protocol wrong type for socket\r\n"},
    {10043, "Error (WSAEPROTONOSUPPORT): protocol not suppported\r\n"},
    {10045, "Error (WSAEOPNOTSUPP): operation not supported on socket\r\n"},
    {10060, "Error (WSAETIMEDOUT): Connection timed out.\r\n"},
    {10061, "Error (WSAECONNREFUSED): Connection refused.\r\n"},
    {10108, "Error (WSASERVICE_NOT_FOUND): (Winsock2)\r\n"},
};

// Time-outs are wall-clock time, whatever clock the game's own timing runs on.
int64_t NowMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CloseHandle(int &handle) {
    if (handle != -1) {
        Host_SocketShutdownAndClose(handle);
        handle = -1;
    }
}

// The datagram results shared by Broadcast and WriteTo.
int DatagramResult(long sent, size_t size) {
    if (sent < 0)
        return -2;
    return size_t(sent) < size ? -3 : 0;
}

} // namespace

int bvSocket_StartWinsock() {
    return 0;
}

void bvSocket_ReportError() {
    const int code = Host_SocketLastError();
    for (const ErrorText &e : kErrorTexts)
        if (e.code == code)
            DebugConsole.Output("%s", e.text);
}

void bvSocket_FormatAddress(uint32_t address, char text[16]) {
    const auto *b = reinterpret_cast<const uint8_t *>(&address);
    std::snprintf(text, 16, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

int bvSocket_Resolve(const char *host, uint32_t *address) {
    if (std::strcmp(host, "localhost") == 0)
        host = "127.0.0.1";
    // A dotted address never reaches the resolver and leaves the last result alone.
    if (Host_SocketParseDotted(host, address))
        return 0;
    Network_LastError = Host_SocketResolve(host, address);
    return Network_LastError;
}

char *bvSocket_ResolveToText(const char *host) {
    uint32_t address = 0;
    if (bvSocket_Resolve(host, &address) != 0)
        return nullptr;
    auto *text = static_cast<char *>(MemoryManager::Alloc(16, __FILE__, __LINE__, true));
    bvSocket_FormatAddress(address, text);
    return text;
}

bvSocket::bvSocket(int32_t socketType) : type(socketType) {
    Network_LastError = 0;
}

bvSocket::bvSocket(int acceptedHandle, int32_t socketType) : handle(acceptedHandle), type(socketType) {
    Network_LastError = 0;
}

bvSocket::~bvSocket() {
    if (server != nullptr)
        server->ForgetClient(this);
    CloseHandle(handle);
    CloseHandle(broadcastHandle);
}

int bvSocket::Init() {
    if (type != kSocketTCP && type != kSocketUDP)
        return -1;
    handle = Host_SocketCreate(type == kSocketUDP);
    m_datagrams = type == kSocketUDP;
    if (handle == -1) {
        DebugConsole.Output("Error: Can't create socket\n");
        return -1;
    }
    // Datagram sockets have no such option here; the original platform let it pass.
    int r = type == kSocketTCP ? Host_SocketSetNoDelay(handle) : 0;
    if (r < 0)
        return r;
    r = Host_SocketSetLingerOff(handle);
    if (r < 0)
        return r;
    if (Host_SocketSetNonBlocking(handle) != 0)
        DebugConsole.Output("Error: Can't put sopcket into ASYNC mode\n");
    return SetTimeouts(receiveTimeout, sendTimeout);
}

int bvSocket::CreateHandle() {
    CloseHandle(handle);
    handle = Host_SocketCreate(type == kSocketUDP);
    m_datagrams = type == kSocketUDP;
    return handle;
}

int bvSocket::SetTimeouts(int32_t receiveMs, int32_t sendMs) {
    receiveTimeout = receiveMs;
    sendTimeout = sendMs;
    int r = Host_SocketSetReceiveTimeout(handle, receiveMs);
    if (r == 0)
        r = Host_SocketSetSendTimeout(handle, sendMs);
    return r;
}

int bvSocket::Bind(const HostAddress &local) {
    if (type == kSocketTCP)
        Host_SocketSetReuseAddress(handle);
    int r = Host_SocketBind(handle, local);
    if (r < 0)
        DebugConsole.Output("Error: Can't bind port\n");
    return r;
}

int bvSocket::Listen(int backlog) {
    int r = Host_SocketListen(handle, backlog);
    if (r < 0)
        DebugConsole.Output("Error: Can't listen to socket\n");
    return r;
}

int bvSocket::Accept() {
    int accepted = Host_SocketAccept(handle, &acceptAddress);
    if (accepted == -1)
        bvSocket_ReportError();
    return accepted;
}

long bvSocket::Read(void *data, size_t size) {
    return Host_SocketReceive(handle, data, size, true);
}

long bvSocket::ReadFrom(void *data, size_t size, char senderText[16], uint32_t *port) {
    HostAddress from;
    long r = Host_SocketReceiveFrom(handle, data, size, &from);
    bvSocket_FormatAddress(from.address, senderText);
    *port = uint32_t(uint16_t((from.port >> 8) | (from.port << 8))); // network byte order
    return r;
}

int bvSocket::BytesPending() {
    int count = 0;
    if (Host_SocketPending(handle, &count) != 0) {
        bvSocket_ReportError();
        return 1;
    }
    return count;
}

long bvSocket::Send(const void *head, size_t headSize, const void *body, size_t bodySize) {
    // Decided: gathering stops at 256 KiB, so that a batch's replies never pile up unbounded.
    constexpr size_t kMaxHeld = 256u << 10;
    if (holdSends || !m_held.empty()) {
        const auto *h = static_cast<const uint8_t *>(head);
        const auto *b = static_cast<const uint8_t *>(body);
        m_held.insert(m_held.end(), h, h + headSize);
        m_held.insert(m_held.end(), b, b + bodySize);
        if (holdSends && m_held.size() < kMaxHeld)
            return long(headSize + bodySize);
        std::vector<uint8_t> all = std::move(m_held);
        m_held.clear();
        const long sent = Send(all.data(), all.size(), nullptr, 0);
        // This call's share: what went out beyond the bytes gathered before it.
        const long before = long(all.size() - headSize - bodySize);
        return sent < 0 ? -1 : std::max(sent - before, long(-1));
    }
    const size_t total = headSize + bodySize;
    size_t sent = 0;
    // The time-out bounds a stall, not the whole send: a large send to a slow peer goes on
    // while it makes progress.
    const int64_t stall = int64_t(std::max(sendTimeout, 0)) * 1000;
    int64_t deadline = NowMicroseconds() + stall;
    while (sent < total) {
        const auto *h = static_cast<const uint8_t *>(head);
        const auto *b = static_cast<const uint8_t *>(body);
        long r = sent < headSize ? Host_SocketSend2(handle, h + sent, headSize - sent, b, bodySize, true)
                                 : Host_SocketSend(handle, b + (sent - headSize), total - sent, true);
        if (r > 0) {
            sent += size_t(r);
            deadline = NowMicroseconds() + stall;
            continue;
        }
        // A full send queue: wait for room, up to the send time-out, rather than cut the stream.
        const int64_t left = deadline - NowMicroseconds();
        if (r < 0 && Host_SocketWouldBlock() && left > 0 &&
            Host_SocketWaitWritable(handle, int((left + 999) / 1000)))
            continue;
        break;
    }
    return sent > 0 || total == 0 ? long(sent) : -1;
}

long bvSocket::FlushHeld() {
    if (m_held.empty() || handle == -1) {
        m_held.clear();
        return 0;
    }
    std::vector<uint8_t> all = std::move(m_held);
    m_held.clear();
    return Send(all.data(), all.size(), nullptr, 0);
}

long bvSocket::Write(const void *data, size_t size) {
    if (handle == -1)
        return -1;
    return Send(data, size, nullptr, 0);
}

int bvSocket::Close() {
    if (handle == -1)
        return -1;
    holdSends = false;
    FlushHeld(); // what a script sent before closing still leaves

    if (server != nullptr)
        server->ForgetClient(this);
    int r = Host_SocketShutdownAndClose(handle);
    handle = -1;
    return r;
}

int bvSocket::Connect(const char *host, int port) {
    uint32_t address = 0;
    if (bvSocket_Resolve(host, &address) != 0)
        return Network_LastError;
    bvSocket_FormatAddress(address, ipText);
    // A socket connected again lets its earlier connection go rather than leak it.
    if (handle != -1)
        Close();
    m_received = 0;
    m_fresh = 0;
    m_waiting = 0;
    m_peerGone = false;
    m_datagrams = false;
    handle = Host_SocketCreate(false);
    if (handle == -1) {
        bvSocket_ReportError();
        Network_LastError = -1;
        return -1;
    }
    Host_SocketSetNoDelay(handle);
    Network_LastError = Host_SocketConnect(handle, {address, uint16_t(port)});
    if (Network_LastError != 0) {
        // The failed handle is gone: leave none rather than a number naming another file.
        CloseHandle(handle);
    }
    return Network_LastError;
}

int bvSocket::Broadcast(int port, const void *data, size_t size) {
    if (broadcastHandle == -1) {
        broadcastHandle = Host_SocketCreate(true);
        if (broadcastHandle == -1)
            return -1;
        Host_SocketSetBroadcast(broadcastHandle);
    }
    HostAddress to{0xFFFFFFFFu, uint16_t(port)};
    return DatagramResult(Host_SocketSendTo(broadcastHandle, data, size, to), size);
}

int bvSocket::WriteTo(const char *host, int port, const void *data, size_t size) {
    uint32_t address = 0;
    if (bvSocket_Resolve(host, &address) != 0)
        return Network_LastError;
    return DatagramResult(Host_SocketSendTo(handle, data, size, {address, uint16_t(port)}), size);
}

void bvSocket::AllocReceiveBuffer(int32_t size) {
    receiveBufferSize = size;
    m_receive.assign(size_t(size), 0);
}

int bvSocket::ReadAvailable() {
    if (receiveBufferSize <= 0 || handle == -1)
        return 0;
    if (m_receive.size() < size_t(receiveBufferSize))
        m_receive.resize(size_t(receiveBufferSize));
    if (m_datagrams)
        return ReadDatagram();
    int total = m_fresh;
    m_fresh = 0;
    while (BytesPending() > 0) {
        size_t room = m_receive.size() - size_t(m_received);
        if (room == 0) {
            // Only a packet that waits to be completed fills the area; it gets the room it needs.
            if (!packetMode || m_receive.size() >= kMaxPacketPayload + 2 * kPacketHeaderSize)
                break;
            m_receive.resize(m_receive.size() * 2);
            room = m_receive.size() - size_t(m_received);
        }
        long r = Read(m_receive.data() + m_received, room);
        if (r <= 0)
            break;
        m_received += int32_t(r);
        total += int(r);
    }
    // A peer that closed leaves nothing pending, so it is looked for only while bytes wait for
    // the rest of a piece: that rest will never come, and the bytes go on as they are.
    if (total == 0 && m_waiting > 0 && !m_peerGone && size_t(m_received) < m_receive.size()) {
        const long r = Read(m_receive.data() + m_received, m_receive.size() - size_t(m_received));
        if (r > 0) {
            m_received += int32_t(r);
            total = int(r);
        } else if (r == 0) {
            m_peerGone = true;
            total = m_received;
        }
    }
    return total;
}

int bvSocket::ReadDatagram() {
    // Decided: at most this many empty datagrams are passed over in one call, so that a flood of
    // them cannot hold the frame.
    constexpr int kMaxEmpty = 4096;
    // The count of waiting bytes is 0 both for nothing and for an empty datagram, so the read
    // itself tells them apart: an empty datagram is taken off the queue and hands nothing on.
    for (int empty = 0; empty < kMaxEmpty; ++empty) {
        const int pending = BytesPending();
        if (size_t(pending) > m_receive.size())
            m_receive.resize(size_t(pending));
        const long r = Read(m_receive.data(), m_receive.size());
        if (r < 0)
            return 0;
        if (r > 0) {
            m_received = int32_t(r);
            return int(r);
        }
    }
    return 0;
}

int bvSocket::AwaitBytes(size_t wanted, const uint8_t *prefix, size_t prefixSize) {
    const int64_t deadline = NowMicroseconds() + int64_t(kHandshakeWaitMilliseconds) * 1000;
    for (;;) {
        Network_PollServers();
        ReadAvailable();
        m_fresh = 0;
        const size_t have = size_t(m_received);
        if (std::memcmp(m_receive.data(), prefix, std::min(have, prefixSize)) != 0)
            return -1;
        if (have >= wanted)
            return 0;
        if (handle == -1 || NowMicroseconds() >= deadline)
            return -1;
        // Readable with nothing to read: the peer has closed.
        if (Host_SocketWaitReadable(handle, 1) && BytesPending() == 0)
            return -1;
    }
}

int bvSocket::WaitForData() {
    int count = 0;
    const int64_t deadline = NowMicroseconds() + int64_t(kHandshakeWaitMilliseconds) * 1000;
    while ((count = ReadAvailable()) <= 0 && handle != -1 && NowMicroseconds() < deadline) {
        Network_PollServers();
        if (Host_SocketWaitReadable(handle, 1) && BytesPending() == 0)
            break;
    }
    return count;
}

int bvSocket::ConnectWithHandshake(const char *host, int port) {
    int r = Connect(host, port);
    if (r != 0)
        return r;
    packetMode = false;
    if (receiveBufferSize <= 0)
        AllocReceiveBuffer(kSocketReceiveAreaSize);
    if (AwaitBytes(kNetworkGreetingSize, reinterpret_cast<const uint8_t *>(kNetworkGreeting),
                   kNetworkGreetingSize) != 0) {
        Close();
        return -1;
    }
    m_received = 0; // nothing but the greeting comes before the handshake

    uint8_t handshake[kHandshakeSize] = {};
    Packet_PutWord(handshake, kHandshakeWord0);
    Packet_PutWord(handshake + 4, kHandshakeWord1);
    Packet_PutWord(handshake + 8, kHandshakeSize);
    Write(handshake, sizeof handshake);

    uint8_t confirmation[kConfirmSize];
    Packet_PutWord(confirmation, kConfirmWord0);
    Packet_PutWord(confirmation + 4, kConfirmWord1);
    Packet_PutWord(confirmation + 8, kConfirmSize);
    if (AwaitBytes(kConfirmSize, confirmation, kConfirmSize) != 0) {
        Close();
        return -1;
    }
    // What the server sent right after confirming (a welcome packet) is kept for the next poll.
    m_received -= int32_t(kConfirmSize);
    std::memmove(m_receive.data(), m_receive.data() + kConfirmSize, size_t(m_received));
    m_fresh = m_received;
    packetMode = true;
    return 0;
}

void bvSocket::ProcessReceived(int count, const uint8_t *data) {
    std::vector<uint8_t> area;
    size_t size = size_t(count);
    if (data == nullptr) {
        area = std::move(m_receive);
        m_receive.clear();
        size = size_t(m_received);
        m_received = 0;
        data = area.data();
    }
    PacketCutOptions options;
    options.reassemble = packetMode && type == kSocketTCP && !area.empty() && !m_peerGone;
    options.held = area.empty() ? 0 : size_t(m_waiting);
    m_waiting = 0;
    size_t at = 0;
    ++dispatching;
    for (;;) {
        Piece piece;
        CutResult cut = Packet_Cut(data, size, at, options, &piece);
        if (cut != CutResult::Piece) {
            if (cut == CutResult::NeedMore && IsOpen() && m_receive.empty()) {
                // The start of a piece moves to the front of the area, to be completed later.
                const size_t left = size - at;
                std::memmove(area.data(), area.data() + at, left);
                m_received = int32_t(left);
                m_waiting = int32_t(left);
            }
            break;
        }
        if (piece.kind != PieceKind::DebugCommand)
            Network_DeliverData(slotId, data + piece.data, piece.size);
        at += piece.span;
        if (!IsOpen() || piece.span == 0)
            break;
    }
    --dispatching;
    if (!area.empty() && m_receive.empty() && IsOpen())
        m_receive = std::move(area);
}

long bvSocket::SendPacket(const void *data, uint32_t size) {
    if (handle == -1)
        return -1;
    uint8_t header[kPacketHeaderSize];
    Packet_PutWord(header, kPacketMagic);
    Packet_PutWord(header + 4, kPacketHeaderSize);
    Packet_PutWord(header + 8, size);
    long sent = Send(header, sizeof header, data, size);
    return size_t(sent) == sizeof header + size ? sent : (sent < 0 ? -1 : sent);
}

int bvSocket::SendPacketTo(const char *host, int port, const void *data, uint32_t size) {
    std::vector<uint8_t> datagram(kPacketHeaderSize + size_t(size));
    Packet_PutWord(datagram.data(), kPacketMagic);
    Packet_PutWord(datagram.data() + 4, kPacketHeaderSize);
    Packet_PutWord(datagram.data() + 8, size);
    if (size != 0)
        std::memcpy(datagram.data() + kPacketHeaderSize, data, size);
    return WriteTo(host, port, datagram.data(), datagram.size());
}
