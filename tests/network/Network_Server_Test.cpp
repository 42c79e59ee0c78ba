// A server and its peers in one process: the greeting and handshake bytes, the events each
// step of a connection raises, the client limit, and peers that break the framing.
#include "NetworkFixture.h"

namespace {

using namespace nettest;

class Network_Server : public NetworkTest {};

TEST_F(Network_Server, GreetsConfirmsAndReportsConnectDataAndDisconnect) {
    int port = 0;
    const int server = Server(0, 8, &port);
    ASSERT_GE(server, 0);
    RawPeer peer(port);
    ASSERT_TRUE(peer.connected);
    // The greeting is the text with its NUL, nothing else.
    EXPECT_EQ(peer.Read(kNetworkGreetingSize), std::string("VT:Tarvik-Connect\0", 18));
    EXPECT_TRUE(log.events.empty()) << "no event before the handshake";
    peer.Send(Handshake());
    EXPECT_EQ(peer.Read(12), Bytes({0xDEAFBEAD, 0xF00DBEEB, 12}));
    ASSERT_EQ(log.events.size(), 1u);
    const Event &connect = log.events[0];
    EXPECT_EQ(connect.Type(), 1);
    EXPECT_EQ(connect.map.Real("id"), server);
    const int client = int(connect.map.Real("socket"));
    EXPECT_NE(client, server);
    EXPECT_EQ(connect.map.Text("ip"), "127.0.0.1");
    EXPECT_EQ(connect.map.values.size(), 4u);

    // Two packets and a raw tail in one write: three events, the raw one holding the rest.
    peer.Send(Packet("one") + Packet("") + "raw!" + Packet("kept in the raw run"));
    ASSERT_TRUE(PollUntil([&] { return log.events.size() == 4; }));
    const char *expected[] = {"one", "", nullptr};
    for (int i = 0; i < 3; ++i) {
        const Event &e = log.events[size_t(1 + i)];
        EXPECT_EQ(e.Type(), 3);
        EXPECT_EQ(e.map.Real("id"), client) << "a server's client speaks with its own id";
        EXPECT_EQ(e.map.Text("ip"), "127.0.0.1");
        const std::string want =
            expected[i] != nullptr ? expected[i] : "raw!" + Packet("kept in the raw run");
        EXPECT_EQ(e.data, want);
        EXPECT_EQ(e.map.Real("size"), double(want.size()));
    }
    // The buffer and the map of an event are gone once it is over.
    EXPECT_EQ(Buffer_Get(int32_t(log.events[1].map.Real("buffer"))), nullptr);
    EXPECT_FALSE(DS_Exists(int(DS_Kind::Map), log.events[1].mapIndex));

    peer.Close();
    ASSERT_TRUE(PollUntil([&] { return log.events.size() == 5; }));
    const Event &gone = log.events[4];
    EXPECT_EQ(gone.Type(), 2);
    EXPECT_EQ(gone.map.Real("id"), server);
    EXPECT_EQ(gone.map.Real("socket"), client);
    EXPECT_EQ(gone.map.Text("ip"), "") << "the slot is released before the event";
    EXPECT_EQ(Network_SlotSocket(client), nullptr);
}

TEST_F(Network_Server, ReassemblesPacketsSplitAcrossReads) {
    int port = 0;
    Server(0, 8, &port);
    RawPeer peer(port);
    ASSERT_TRUE(peer.Join());
    const std::string whole = Packet("split across three writes") + Packet("second");
    size_t from = 0;
    for (size_t cut : {size_t(5), size_t(14), whole.size()}) {
        peer.Send(whole.substr(from, cut - from));
        from = cut;
        PollUntil([] { return false; }, 20);
    }
    ASSERT_TRUE(PollUntil([&] { return log.OfType(3).size() == 2; }));
    EXPECT_EQ(log.OfType(3)[0].data, "split across three writes");
    EXPECT_EQ(log.OfType(3)[1].data, "second");

    // A packet larger than the server's first receive area.
    const std::string big(200000, 'x');
    peer.Send(Packet(big));
    ASSERT_TRUE(PollUntil([&] { return log.OfType(3).size() == 3; }));
    EXPECT_EQ(log.OfType(3)[2].data, big);
}

// Whatever a peer sends, the server stays up: a wrong handshake is dropped without an event, a
// header that can never complete or a close in the middle of a packet ends that connection
// with a disconnect, and the other clients go on.
TEST_F(Network_Server, DropsPeersThatBreakTheFraming) {
    int port = 0;
    const int server = Server(0, 8, &port);
    RawPeer good(port);
    ASSERT_TRUE(good.Join());

    RawPeer garbage(port);
    garbage.Read(kNetworkGreetingSize);
    garbage.Send("GET / HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(garbage.Closed());

    // A header no packet may have breaks the stream: nothing of it reaches scripts. Bytes held
    // for the rest of a packet when the peer closes reach them as they are, before the departure.
    struct Case {
        const char *what;
        std::string bytes;
        bool closeAfter;
    } cases[] = {
        {"a header claiming 2 GB", Bytes({kPacketMagic, 12, 0x80000000u}, "abc"), false},
        {"a truncated header, then a close", Bytes({kPacketMagic}, "\x0c"), true},
        {"a close in the middle of a packet", Packet("0123456789").substr(0, 17), true},
    };
    for (const Case &c : cases) {
        log.events.clear();
        RawPeer peer(port);
        ASSERT_TRUE(peer.Join()) << c.what;
        peer.Send(c.bytes);
        if (c.closeAfter)
            peer.Close();
        else
            EXPECT_TRUE(peer.Closed()) << c.what;
        ASSERT_TRUE(PollUntil([&] { return !log.OfType(2).empty(); })) << c.what;
        std::vector<std::string> heard;
        for (const Event &e : log.events)
            heard.push_back(e.Type() == 3 ? "data " + e.data : "type " + std::to_string(e.Type()));
        if (c.closeAfter)
            EXPECT_EQ(heard, (std::vector<std::string>{"type 1", "data " + c.bytes, "type 2"})) << c.what;
        else
            EXPECT_EQ(heard, (std::vector<std::string>{"type 1", "type 2"})) << c.what;
    }
    EXPECT_EQ(log.OfType(1).size(), 1u) << "the garbage peer never connected";

    log.events.clear();
    good.Send(Packet("still here"));
    ASSERT_TRUE(PollUntil([&] { return log.OfType(3).size() == 1; }));
    EXPECT_EQ(log.OfType(3)[0].data, "still here");
    EXPECT_EQ(Network_SlotServer(server)->clientCount, 1);
}

TEST_F(Network_Server, RefusesClientsOverItsLimit) {
    int port = 0;
    const int server = Server(0, 2, &port);
    RawPeer a(port), b(port), c(port);
    ASSERT_TRUE(a.Join());
    ASSERT_TRUE(b.Join());
    EXPECT_EQ(c.Read(7), "VT:BYE") << "six bytes and no NUL, then the close";
    EXPECT_TRUE(c.Closed());
    EXPECT_EQ(Network_SlotServer(server)->clientCount, 2);
    // A place frees when a client goes.
    a.Close();
    ASSERT_TRUE(PollUntil([&] { return Network_SlotServer(server)->clientCount == 1; }));
    RawPeer d(port);
    EXPECT_TRUE(d.Join());
}

// With the largest limit the socket table runs out first: a client that finds no slot is
// closed without a greeting and takes no place.
TEST_F(Network_Server, DropsClientsWhenTheSocketTableIsFull) {
    int port = 0;
    const int server = Server(0, kServerMaxClients, &port);
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < kNetworkSlots - 1; ++i) {
        peers.push_back(std::make_unique<RawPeer>(port));
        ASSERT_TRUE(peers.back()->Join()) << i;
    }
    RawPeer extra(port);
    EXPECT_TRUE(extra.Closed());
    EXPECT_EQ(Network_SlotServer(server)->clientCount, kNetworkSlots - 1);
    EXPECT_EQ(log.OfType(1).size(), size_t(kNetworkSlots - 1));
}

TEST_F(Network_Server, UdpServerHearsDatagramsAndBroadcasts) {
    int port = 0;
    const int server = Server(1, 1, &port);
    ASSERT_GE(server, 0);
    const int socket = Call("network_create_socket", {1});
    EXPECT_EQ(Call("network_send_udp", {socket, "127.0.0.1", port, Buffer("hello"), 5}), 0);
    ASSERT_TRUE(PollUntil([&] { return log.OfType(3).size() == 1; }));
    const Event e = log.OfType(3)[0];
    EXPECT_EQ(e.data, "hello") << "the packet header of the datagram is cut off";
    EXPECT_EQ(e.map.Real("id"), server) << "a UDP server's data carries the server's id";
    EXPECT_EQ(e.map.Text("ip"), "127.0.0.1");

    const int sent = Call("network_send_broadcast", {socket, port, Buffer("to all"), 6});
    if (sent == -2)
        GTEST_SKIP() << "this machine has no route for broadcasts";
    ASSERT_EQ(sent, 0);
    ASSERT_TRUE(PollUntil([&] { return log.OfType(3).size() == 2; }));
    EXPECT_EQ(log.OfType(3)[1].data, "to all") << "a broadcast carries no header: all of it is raw";
}

} // namespace

namespace {

using namespace nettest;

// Each event's map is new to the script: what one event did to async_load (a key added, the
// map destroyed) is not seen by the next, and no map outlives its event.
TEST_F(Network_Server, EachEventGetsAFreshMap) {
    int port = 0;
    Server(0, 4, &port);
    RawPeer peer(port);
    ASSERT_TRUE(peer.Join());
    int seen = 0;
    log.onEvent = [&](const Event &e) {
        if (e.Type() != 3)
            return;
        if (++seen == 1)
            DS_GetMapTable().Get(e.mapIndex)->Add(ScriptValue_MakeReal(7), ScriptValue_MakeReal(1));
        else if (seen == 2)
            DS_Destroy(DS_Kind::Map, e.mapIndex);
    };
    peer.Send(Packet("a") + Packet("b") + Packet("c"));
    ASSERT_TRUE(PollUntil([&] { return log.OfType(3).size() == 3; }));
    for (const Event &e : log.OfType(3)) {
        EXPECT_EQ(e.map.values.size(), 5u) << e.data;
        EXPECT_FALSE(DS_Exists(int(DS_Kind::Map), e.mapIndex)) << e.data;
    }
    EXPECT_EQ(log.OfType(3)[2].data, "c");
    EXPECT_EQ(log.OfType(3)[2].map.Real("size"), 1);
}

// The remote debugger's server: one client, outside the socket table and without events; its
// commands reach the hook whole and in order, even split across reads, and a second debugger
// is refused.
std::vector<std::string> g_commands;
int g_gone = 0;

TEST_F(Network_Server, DebuggerServerHandsCommandsToItsHook) {
    g_commands.clear();
    g_gone = 0;
    ServerDebuggerHooks hooks;
    hooks.command = [](bvSocket &client, const uint8_t *message, uint32_t length) {
        g_commands.emplace_back(reinterpret_cast<const char *>(message), length);
        client.Write("ok", 2);
    };
    hooks.clientGone = [](bvSocket &) { ++g_gone; };
    bvServer_SetDebuggerHooks(hooks);
    auto server = std::make_shared<bvServer>();
    ASSERT_EQ(server->Init(0, 0, 1, true), 0);
    const int port = Host_SocketLocalPort(server->ListenSocket()->handle);
    auto poll = [&](const std::function<bool()> &done) {
        for (int i = 0; i < 20000 && !done(); ++i)
            server->Process();
        return done();
    };

    // Reads n bytes from a peer while the server is polled.
    auto read = [&](RawPeer &peer, size_t n) {
        std::string got;
        poll([&] {
            char chunk[64];
            long r = Host_SocketReceive(peer.fd, chunk, std::min(sizeof chunk, n - got.size()), true);
            if (r > 0)
                got.append(chunk, size_t(r));
            return got.size() >= n;
        });
        return got;
    };

    RawPeer debugger(port);
    EXPECT_EQ(read(debugger, 18), std::string(kNetworkGreeting, 18));
    debugger.Send(Handshake());
    EXPECT_EQ(read(debugger, 12), Bytes({kConfirmWord0, kConfirmWord1, kConfirmSize}));
    const std::string status = Bytes({kDebugMagic, 44, 1}) + std::string(32, '\0');
    const std::string watches = Bytes({kDebugMagic, 44, 9, 28, 1, 5}, std::string("1+2\0", 4));
    debugger.Send(status + watches.substr(0, 10));
    poll([] { return !g_commands.empty(); });
    debugger.Send(watches.substr(10) + Packet("not a command"));
    ASSERT_TRUE(poll([] { return g_commands.size() == 2; }));
    EXPECT_EQ(g_commands[0], status);
    EXPECT_EQ(g_commands[1], watches);
    EXPECT_TRUE(log.events.empty()) << "a debugger client raises no network events";
    EXPECT_EQ(Network_SlotSocket(0), nullptr) << "nor takes a slot";

    EXPECT_EQ(read(debugger, 4), "okok") << "each reply sent";
    RawPeer second(port);
    EXPECT_EQ(read(second, 6), "VT:BYE");

    debugger.Close();
    EXPECT_TRUE(poll([] { return g_gone == 1; }));
    EXPECT_EQ(server->clientCount, 0);
    bvServer_SetDebuggerHooks({});
}

} // namespace
