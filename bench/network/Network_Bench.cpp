// A server echoing packets on loopback: ours (a script server whose "Networking" event sends
// each packet back with network_send_packet) against a plain epoll echo loop over the same
// kind of sockets. 1,000 clients each send 1,000 packets of 64 bytes, at most `window` of them
// unanswered at a time, and check that every echo comes back once and in order. The socket
// table holds 64 ids, so the clients come in waves of 63 (the server takes one id). Prints
// packets per second for both and ends with "network, ours/epoll: R".
#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Networking/Networking_Manager.h"
#include "Files/Networking/Networking_Packet.h"
#include "Files/Networking/Networking_Server.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Host/Host_Socket.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

constexpr int kClients = 1000;
constexpr int kPackets = 1000;
constexpr uint32_t kPayload = 64;
constexpr uint32_t kUnit = kPacketHeaderSize + kPayload;
constexpr int kWave = kNetworkSlots - 1;

// One test client: connects with the handshake, then keeps `window` packets in flight and
// checks each echo.
struct Client {
    int fd = -1;
    uint32_t id = 0;
    int sent = 0;
    int received = 0;
    std::string in, out;
};

[[noreturn]] void Fail(const char *what, uint32_t id) {
    std::fprintf(stderr, "bench_network: %s (client %u)\n", what, id);
    std::exit(1);
}

void ReadExactly(int fd, char *data, size_t size, uint32_t id) {
    for (size_t got = 0; got < size;) {
        long r = Host_SocketReceive(fd, data + got, size - got, false);
        if (r <= 0)
            Fail("the handshake did not complete", id);
        got += size_t(r);
    }
}

void Queue(Client &c) {
    uint8_t unit[kUnit] = {};
    Packet_PutWord(unit, kPacketMagic);
    Packet_PutWord(unit + 4, kPacketHeaderSize);
    Packet_PutWord(unit + 8, kPayload);
    Packet_PutWord(unit + 12, c.id);
    Packet_PutWord(unit + 16, uint32_t(c.sent++));
    c.out.append(reinterpret_cast<const char *>(unit), kUnit);
}

void Flush(Client &c) {
    while (!c.out.empty()) {
        long r = Host_SocketSend(c.fd, c.out.data(), c.out.size(), true);
        if (r <= 0) {
            if (r < 0 && Host_SocketWouldBlock())
                return;
            Fail("a send failed", c.id);
        }
        c.out.erase(0, size_t(r));
    }
}

// Drives one wave of clients to the end; runs on its own thread while the server polls.
void RunWave(int port, uint32_t firstId, int count, int window) {
    std::vector<Client> clients(static_cast<size_t>(count));
    CHostPoller poller;
    for (int i = 0; i < count; ++i) {
        Client &c = clients[size_t(i)];
        c.id = firstId + uint32_t(i);
        c.fd = Host_SocketCreate(false);
        if (c.fd < 0 || Host_SocketConnect(c.fd, {0x0100007F, uint16_t(port)}) != 0)
            Fail("cannot connect", c.id);
        Host_SocketSetNoDelay(c.fd);
        char greeting[kNetworkGreetingSize];
        ReadExactly(c.fd, greeting, sizeof greeting, c.id);
        uint8_t handshake[kHandshakeSize] = {};
        Packet_PutWord(handshake, kHandshakeWord0);
        Packet_PutWord(handshake + 4, kHandshakeWord1);
        Packet_PutWord(handshake + 8, kHandshakeSize);
        Host_SocketSend(c.fd, handshake, sizeof handshake, false);
        char confirmation[kConfirmSize];
        ReadExactly(c.fd, confirmation, sizeof confirmation, c.id);
        Host_SocketSetNonBlocking(c.fd);
        poller.Add(c.fd, uint64_t(i));
    }
    for (Client &c : clients) {
        while (c.sent < kPackets && c.sent < window)
            Queue(c);
        Flush(c);
    }
    int done = 0;
    std::vector<uint64_t> ready;
    char chunk[65536];
    while (done < count) {
        ready.clear();
        poller.Wait(ready, 1000);
        for (uint64_t key : ready) {
            Client &c = clients[size_t(key)];
            long r;
            while ((r = Host_SocketReceive(c.fd, chunk, sizeof chunk, true)) > 0)
                c.in.append(chunk, size_t(r));
            if (r == 0)
                Fail("the server closed", c.id);
            size_t at = 0;
            for (; c.in.size() - at >= kUnit; at += kUnit) {
                const auto *unit = reinterpret_cast<const uint8_t *>(c.in.data() + at);
                if (Packet_Word(unit) != kPacketMagic || Packet_Word(unit + 8) != kPayload ||
                    Packet_Word(unit + 12) != c.id || Packet_Word(unit + 16) != uint32_t(c.received))
                    Fail("an echo came back wrong, twice or out of order", c.id);
                if (++c.received == kPackets)
                    ++done;
            }
            c.in.erase(0, at);
            while (c.sent < kPackets && c.sent - c.received < window)
                Queue(c);
            Flush(c);
        }
        for (Client &c : clients)
            Flush(c);
    }
    for (Client &c : clients)
        Host_SocketShutdownAndClose(c.fd);
}

// Ours: the echo is what a script's event would do, through the builtin table.
ScriptValue Key(const char *text) {
    ScriptValue v;
    v.kind = kKindString;
    v.string = const_cast<char *>(text);
    return v;
}

BuiltinRoutine g_sendPacket = nullptr;

void EchoEvent(int32_t map) {
    static const ScriptValue type = Key("type"), id = Key("id"), buffer = Key("buffer"), size = Key("size");
    const CDS_Map *m = DS_GetMapTable().Get(map);
    if (m->Find(type)->value.real != double(kNetworkTypeData))
        return;
    ScriptValue args[3] = {ScriptValue_MakeReal(m->Find(id)->value.real),
                           ScriptValue_MakeReal(m->Find(buffer)->value.real),
                           ScriptValue_MakeReal(m->Find(size)->value.real)};
    ScriptValue result;
    g_sendPacket(result, nullptr, nullptr, 3, args);
    if (result.real != kUnit)
        Fail("network_send_packet failed", 0);
}

// Seconds to run every client in waves of kWave against the server on `port`, which `serve`
// runs until its wave has finished and every client of it has gone.
template <typename Serve> double TimeWaves(int port, int window, Serve serve) {
    const auto start = std::chrono::steady_clock::now();
    for (int first = 0; first < kClients; first += kWave) {
        const int count = std::min(kWave, kClients - first);
        std::atomic<bool> finished{false};
        std::thread wave([&] {
            RunWave(port, uint32_t(first), count, window);
            finished = true;
        });
        serve(finished);
        wave.join();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double RunOurs(int window) {
    int id = -1;
    Function_FindId("network_send_packet", &id);
    g_sendPacket = FunctionTable.entries[id].function;
    Network_SetEventSink(EchoEvent);
    auto server = std::make_shared<bvServer>();
    const int slot = Network_AllocSlot();
    if (server->Init(kSocketTCP, 0, kServerMaxClients, false) != 0)
        Fail("cannot open the server", 0);
    server->SetSlotId(slot);
    Network_SetSlotServer(slot, server);
    const int port = Host_SocketLocalPort(server->ListenSocket()->handle);

    const double seconds = TimeWaves(port, window, [&](const std::atomic<bool> &finished) {
        while (!finished || server->clientCount > 0)
            Network_Process();
    });
    Network_Shutdown();
    Network_SetEventSink(nullptr);
    return double(kClients) * kPackets / seconds;
}

// The reference: accept, greet, confirm the handshake, then echo every byte with one write per
// read.
double RunEpoll(int window) {
    const int listener = Host_SocketCreate(false);
    Host_SocketSetReuseAddress(listener);
    if (Host_SocketBind(listener, {0, 0}) != 0 || Host_SocketListen(listener, 64) != 0)
        Fail("cannot open the reference server", 0);
    Host_SocketSetNonBlocking(listener);
    const int port = Host_SocketLocalPort(listener);
    struct Peer {
        int fd = -1;
        size_t handshake = 0; // bytes of it still to come
    };
    std::vector<Peer> peers;
    CHostPoller poller;
    poller.Add(listener, ~uint64_t(0));
    std::vector<uint64_t> ready;
    std::vector<char> buffer(65536);
    int open = 0;

    const double seconds = TimeWaves(port, window, [&](const std::atomic<bool> &finished) {
        while (!finished || open > 0) {
            ready.clear();
            poller.Wait(ready, kServerPollMicroseconds);
            for (uint64_t key : ready) {
                if (key == ~uint64_t(0)) {
                    const int fd = Host_SocketAccept(listener, nullptr);
                    if (fd < 0)
                        continue;
                    Host_SocketSetNoDelay(fd);
                    Host_SocketSend(fd, kNetworkGreeting, kNetworkGreetingSize, false);
                    peers.push_back({fd, kHandshakeSize});
                    poller.Add(fd, peers.size() - 1);
                    ++open;
                    continue;
                }
                Peer &p = peers[size_t(key)];
                const long r = Host_SocketReceive(p.fd, buffer.data(), buffer.size(), true);
                if (r == 0) {
                    poller.Remove(p.fd);
                    Host_SocketShutdownAndClose(p.fd);
                    --open;
                    continue;
                }
                if (r < 0)
                    continue;
                size_t from = 0;
                if (p.handshake > 0) {
                    from = std::min(p.handshake, size_t(r));
                    p.handshake -= from;
                    if (p.handshake == 0) {
                        uint8_t confirmation[kConfirmSize];
                        Packet_PutWord(confirmation, kConfirmWord0);
                        Packet_PutWord(confirmation + 4, kConfirmWord1);
                        Packet_PutWord(confirmation + 8, kConfirmSize);
                        Host_SocketSend(p.fd, confirmation, sizeof confirmation, false);
                    }
                }
                for (size_t at = from; at < size_t(r);) {
                    const long s = Host_SocketSend(p.fd, buffer.data() + at, size_t(r) - at, false);
                    if (s <= 0)
                        Fail("the reference could not echo", 0);
                    at += size_t(s);
                }
            }
        }
    });
    Host_SocketShutdownAndClose(listener);
    return double(kClients) * kPackets / seconds;
}

} // namespace

int main() {
    // Two descriptors a client, and room to spare.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    Console_SetQuiet(true); // the server logs every client that comes and goes
    Networking_InitFunctions();
    // NETWORK_BENCH_ONLY=ours or =epoll runs one side once (for a profiler).
    if (const char *only = std::getenv("NETWORK_BENCH_ONLY")) {
        const bool ours = std::strcmp(only, "ours") == 0;
        rusage before{}, after{};
        getrusage(RUSAGE_THREAD, &before);
        const double rate = ours ? RunOurs(16) : RunEpoll(16);
        getrusage(RUSAGE_THREAD, &after);
        auto seconds = [](const timeval &a, const timeval &b) {
            return double(b.tv_sec - a.tv_sec) + double(b.tv_usec - a.tv_usec) / 1e6;
        };
        std::printf("%s: %.0f packets/s; server thread user %.2f s, system %.2f s\n", only, rate,
                    seconds(before.ru_utime, after.ru_utime), seconds(before.ru_stime, after.ru_stime));
        return 0;
    }
    double product = 1;
    int cases = 0;
    for (int window : {1, 16}) {
        // Each side twice, the better run counts: a warm heap or cache favours neither.
        double ours = 0, epoll = 0;
        for (int run = 0; run < 2; ++run) {
            ours = std::max(ours, RunOurs(window));
            epoll = std::max(epoll, RunEpoll(window));
        }
        std::printf("network, %2d in flight a client: ours %10.0f packets/s, epoll %10.0f packets/s, "
                    "ours/epoll %.2f\n",
                    window, ours, epoll, ours / epoll);
        product *= ours / epoll;
        ++cases;
    }
    std::printf("network, ours/epoll: %.2f\n", std::pow(product, 1.0 / cases));
    DS_FreeAll();
    Function_Shutdown();
    return 0;
}
