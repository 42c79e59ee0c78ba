// Loopback peers and a recorder of "Networking" events for the network tests: the servers and
// the script sockets run in this process and are polled while a peer waits.
#pragma once

#include "Files/Buffer/Buffer_Main.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Code/Code_Function.h"
#include "Files/Networking/Networking_Manager.h"
#include "Files/Networking/Networking_Packet.h"
#include "Files/Networking/Networking_Server.h"
#include "Files/Networking/Networking_Socket.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Host/Host_Socket.h"
#include "function/FunctionCall.h"
#include "http/EventMap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace nettest {

inline std::string Bytes(std::initializer_list<uint32_t> words, const std::string &tail = "") {
    std::string out;
    for (uint32_t w : words)
        out.append(reinterpret_cast<const char *>(&w), 4);
    return out + tail;
}
inline std::string Handshake() {
    return Bytes({kHandshakeWord0, kHandshakeWord1, kHandshakeSize, 0});
}
inline std::string Packet(const std::string &payload) {
    return Bytes({kPacketMagic, kPacketHeaderSize, uint32_t(payload.size())}, payload);
}

// One event as the scripts saw it, with the bytes of its buffer.
struct Event {
    EventValues map;
    std::string data;
    int32_t mapIndex = -1;
    int Type() const { return int(map.Real("type")); }
};

// Records every event; a test may also act inside each one.
struct EventLog {
    std::vector<Event> events;
    std::function<void(const Event &)> onEvent;

    static EventLog *&Current() {
        static EventLog *current = nullptr;
        return current;
    }
    static void Sink(int32_t map) {
        EventLog *log = Current();
        Event e;
        e.map.values = CopyEventMap(map);
        e.mapIndex = map;
        if (e.Type() == kNetworkTypeData)
            if (IBuffer *b = Buffer_Get(int32_t(e.map.Real("buffer"))))
                e.data.assign(reinterpret_cast<const char *>(b->Data()), size_t(b->Size()));
        log->events.push_back(e);
        if (log->onEvent)
            log->onEvent(log->events.back());
    }
    std::vector<Event> OfType(int type) const {
        std::vector<Event> out;
        for (const Event &e : events)
            if (e.Type() == type)
                out.push_back(e);
        return out;
    }
};

// Polls the game's network side until the condition holds or two seconds pass.
inline bool PollUntil(const std::function<bool()> &done, int milliseconds = 2000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Network_Process();
    }
    return true;
}

// A plain TCP peer on loopback, outside the engine: what another program would send.
class RawPeer {
public:
    explicit RawPeer(int port) {
        fd = Host_SocketCreate(false);
        connected = fd >= 0 && Host_SocketConnect(fd, {0x0100007F, uint16_t(port)}) == 0;
    }
    ~RawPeer() { Close(); }
    RawPeer(const RawPeer &) = delete;
    RawPeer &operator=(const RawPeer &) = delete;

    void Send(const std::string &bytes) {
        ASSERT_EQ(Host_SocketSend(fd, bytes.data(), bytes.size(), false), long(bytes.size()));
    }
    // Reads while the game side is polled: exactly n bytes, or what came before the time ran out.
    std::string Read(size_t n, int milliseconds = 2000) {
        std::string got;
        PollUntil(
            [&] {
                char chunk[65536];
                long r = Host_SocketReceive(fd, chunk, std::min(sizeof chunk, n - got.size()), true);
                if (r > 0)
                    got.append(chunk, size_t(r));
                return got.size() >= n || r == 0;
            },
            milliseconds);
        return got;
    }
    // True once the other side has closed the connection.
    bool Closed(int milliseconds = 2000) {
        bool closed = false;
        PollUntil(
            [&] {
                char c;
                long r = Host_SocketReceive(fd, &c, 1, true);
                closed = r == 0 || (r < 0 && !Host_SocketWouldBlock());
                return closed;
            },
            milliseconds);
        return closed;
    }
    void Close() {
        if (fd >= 0)
            Host_SocketShutdownAndClose(fd);
        fd = -1;
    }
    // Greeting read and handshake answered: a packet connection.
    bool Join() {
        if (Read(kNetworkGreetingSize) != std::string(kNetworkGreeting, kNetworkGreetingSize))
            return false;
        Send(Handshake());
        return Read(kConfirmSize) == Bytes({kConfirmWord0, kConfirmWord1, kConfirmSize});
    }

    int fd = -1;
    bool connected = false;
};

class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        int id;
        if (!Function_FindId("network_create_socket", &id))
            Networking_InitFunctions();
        EventLog::Current() = &log;
        Network_SetEventSink(EventLog::Sink);
    }
    void TearDown() override {
        Network_Shutdown();
        Network_SetEventSink(nullptr);
        EventLog::Current() = nullptr;
        for (int32_t b : buffers)
            Buffer_Delete(b);
    }

    int Call(const char *name, const std::vector<test::Arg> &args) {
        return int(test::Call(name, args).Real());
    }
    // A server on a port the system picks; its id, and its port in *port.
    int Server(int type, int maximum, int *port) {
        int id = Call("network_create_server", {type, 0, maximum});
        *port = id >= 0 ? Host_SocketLocalPort(Network_SlotServer(id)->ListenSocket()->handle) : -1;
        return id;
    }
    int32_t Buffer(const std::string &bytes) {
        int32_t b = Buffer_Create(int32_t(bytes.size()), 1, 1);
        std::copy(bytes.begin(), bytes.end(), Buffer_Get(b)->Data());
        buffers.push_back(b);
        return b;
    }

    EventLog log;
    std::vector<int32_t> buffers;
    test::ErrorWatch errors;
};

} // namespace nettest
