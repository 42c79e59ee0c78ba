// Small games, each written here, built by assetc and played by the runner, talking to a peer
// that this test plays on loopback with plain sockets: what the game heard is read back from its
// console.
#include "games/Games_Loopback.h"
#include "games/Games_Run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace games;

std::string Words(std::initializer_list<uint32_t> words, const std::string &tail = "") {
    std::string out;
    for (uint32_t w : words)
        out.append(reinterpret_cast<const char *>(&w), 4);
    return out + tail;
}

// What a peer does while the game runs; it ends once its part is played, its problems kept.
class Peer {
public:
    explicit Peer(std::function<void(Peer &)> play) : m_thread([this, play] { play(*this); }) {}
    ~Peer() { Join(); }
    void Join() {
        if (m_thread.joinable())
            m_thread.join();
    }
    void Fail(const std::string &what) { problems += what + "\n"; }
    std::string problems;

private:
    std::thread m_thread;
};

// Sends all of it on a connected TCP descriptor.
bool SendAll(int fd, const std::string &bytes) {
    return Host_SocketSend(fd, bytes.data(), bytes.size(), false) == long(bytes.size());
}

// Exactly n bytes from a TCP descriptor, within ten seconds; fewer when the time ran out.
std::string ReceiveExactly(int fd, size_t n) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < n && std::chrono::steady_clock::now() < end) {
        if (!Host_SocketWaitReadable(fd, 100))
            continue;
        char chunk[256];
        const long r = Host_SocketReceive(fd, chunk, std::min(sizeof chunk, n - got.size()), true);
        if (r == 0)
            break;
        if (r > 0)
            got.append(chunk, size_t(r));
    }
    return got;
}

void Pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The game's Networking event as it logs it: connects, departures and each data event's bytes
// as numbers (or as text, with `text` set). It ends the game at a departure or at its
// `lastData`-th data event; a game that hears nothing ends after eight seconds.
std::string Logger(bool text, int lastData) {
    return R"(
var kind, b, n, i, t;
kind = ds_map_find_value(async_load, "type");
if (kind == 1) show_debug_message("connect");
if (kind == 2) { show_debug_message("disconnect"); game_end(); }
if (kind == 3) {
    b = ds_map_find_value(async_load, "buffer");
    n = ds_map_find_value(async_load, "size");
    t = "data";
    for (i = 0; i < n; i += 1) t += )" +
           std::string(text ? R"(chr(buffer_read(b, 1)))" : R"(" " + string(buffer_read(b, 1)))") + R"(;
    show_debug_message(t);
    heard += 1;
    if (heard == )" +
           std::to_string(lastData) + R"() game_end();
}
)";
}

class Games_NetworkPeerTest : public CGameRun {
protected:
    // One object with the create code, a step that ends the game after eight seconds, and the
    // Networking event (and an HTTP event when given), in one room at 60 frames a second.
    // False after reporting why it could not be built.
    bool Build(const std::string &create, const std::string &networking, const std::string &http = "",
               const std::string &step = "") {
        fs::path project = m_folder / "project";
        fs::create_directories(project);
        std::string events =
            R"({"type": "create", "file": "create.vtl"}, {"type": "step", "file": "step.vtl"},
    {"type": "other", "number": 68, "file": "networking.vtl"})";
        if (!http.empty())
            events += R"(, {"type": "other", "number": 62, "file": "http.vtl"})";
        std::ofstream(project / "manifest.json") << R"({"name": "NetworkPeer",
  "objects": [{"name": "obj_probe", "events": [)" + events +
                                                        R"(]}],
  "rooms": [{"name": "rm_probe", "speed": 60, "instances": [{"object": "obj_probe"}]}]})";
        std::ofstream(project / "create.vtl") << "heard = 0; start = current_time;\n" << create;
        std::ofstream(project / "step.vtl")
            << step
            << "\nif (current_time - start > 8000) { show_debug_message(\"timeout\"); game_end(); }\n";
        std::ofstream(project / "networking.vtl") << networking;
        if (!http.empty())
            std::ofstream(project / "http.vtl") << http;
        return BuildGame(project, Game());
    }
    // Plays the game with NET_PORT set; its exit status.
    int Play(int port) {
        return Run(Game(), "ALSOFT_DRIVERS=null NET_PORT=" + std::to_string(port), "-noaudio -frames 100000");
    }
    std::string Output() { return ReadFile(m_folder / "output.txt"); }
    fs::path Game() const { return m_folder / "game.win"; }
};

// A UDP socket hears every datagram after an empty one, each as an event of its own.
TEST_F(Games_NetworkPeerTest, UdpSocketHearsEveryDatagramAfterAnEmptyOne) {
    ASSERT_TRUE(Build(R"(
sock = network_create_socket(1);
var b;
b = buffer_create(2, 0, 1);
buffer_write(b, 1, 104);
buffer_write(b, 1, 105);
network_send_udp(sock, "127.0.0.1", real(environment_get_variable("NET_PORT")), b, 2);
buffer_delete(b);
)",
                      Logger(true, 3)));
    const int fd = Host_SocketCreate(true);
    ASSERT_EQ(Host_SocketBind(fd, {kLoopback, 0}), 0);
    const int port = Host_SocketLocalPort(fd);
    Peer peer([fd](Peer &self) {
        if (!Host_SocketWaitReadable(fd, 10000))
            return self.Fail("the game sent nothing");
        char hello[64];
        HostAddress game;
        if (Host_SocketReceiveFrom(fd, hello, sizeof hello, &game) != 14)
            self.Fail("the game's datagram is not one packet of 2 bytes");
        for (const char *datagram : {"pong", "", "more", "end"})
            if (Host_SocketSendTo(fd, datagram, std::strlen(datagram), game) != long(std::strlen(datagram)))
                self.Fail(std::string("could not send ") + datagram);
    });
    EXPECT_EQ(Play(port), 0) << ReadFile(m_folder / "stderr.txt");
    peer.Join();
    Host_SocketShutdownAndClose(fd);
    EXPECT_EQ(peer.problems, "");
    EXPECT_EQ(Output(), "datapong\ndatamore\ndataend\n");
}

// On a packet connection, bytes held for the rest of a header that then does not come are
// handed on alone as raw data, the packet after them as a packet; bytes still held when the
// peer closes are handed on before the departure. Both sides of a connection: the game's server
// and the game's own socket connected with the handshake.
TEST_F(Games_NetworkPeerTest, HeldBytesAreHandedOnAloneAndBeforeTheDeparture) {
    const std::string packet = Words({0xDEADC0DE, 12, 2}, "hi");
    // After the handshake: two bytes that may start a header, then a packet, then three bytes
    // that may start one, and the peer closes.
    auto play = [packet](Peer &self, int fd) {
        if (!SendAll(fd, "\xDE\xC0"))
            return self.Fail("send");
        Pause(500);
        if (!SendAll(fd, packet))
            return self.Fail("send");
        Pause(500);
        if (!SendAll(fd, "\xDE\xC0\xAD"))
            return self.Fail("send");
        Pause(200);
    };
    const std::string heard = "data 222 192\ndata 104 105\ndata 222 192 173\n";

    {
        SCOPED_TRACE("the game's server");
        const int port = FreePort();
        ASSERT_TRUE(
            Build("server = network_create_server(0, real(environment_get_variable(\"NET_PORT\")), 4);\n",
                  Logger(false, 99)));
        Peer peer([port, play](Peer &self) {
            int fd = -1;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            do {
                if (fd >= 0)
                    Host_SocketShutdownAndClose(fd);
                Pause(20);
                fd = Host_SocketCreate(false);
            } while (Host_SocketConnect(fd, {kLoopback, uint16_t(port)}) != 0 &&
                     std::chrono::steady_clock::now() < end);
            if (ReceiveExactly(fd, 18) != std::string("VT:Tarvik-Connect", 18))
                self.Fail("no greeting");
            else if (!SendAll(fd, Words({0xCAFEBABE, 0xDEADB00B, 16, 0})) ||
                     ReceiveExactly(fd, 12) != Words({0xDEAFBEAD, 0xF00DBEEB, 12}))
                self.Fail("no confirmation");
            else
                play(self, fd);
            Host_SocketShutdownAndClose(fd);
        });
        EXPECT_EQ(Play(port), 0) << ReadFile(m_folder / "stderr.txt");
        peer.Join();
        EXPECT_EQ(peer.problems, "");
        EXPECT_EQ(Output(), "connect\n" + heard + "disconnect\n");
    }
    {
        SCOPED_TRACE("the game's socket");
        fs::remove(m_folder / "output.txt");
        const int listener = Host_SocketCreate(false);
        ASSERT_EQ(Host_SocketBind(listener, {kLoopback, 0}), 0);
        ASSERT_EQ(Host_SocketListen(listener, 1), 0);
        const int port = Host_SocketLocalPort(listener);
        ASSERT_TRUE(Build(R"(
sock = network_create_socket(0);
show_debug_message("connected " + string(network_connect(sock, "127.0.0.1", real(environment_get_variable("NET_PORT")))));
)",
                          Logger(false, 3)));
        Peer peer([listener, play](Peer &self) {
            if (!Host_SocketWaitReadable(listener, 10000))
                return self.Fail("the game did not connect");
            HostAddress game;
            const int fd = Host_SocketAccept(listener, &game);
            if (!SendAll(fd, std::string("VT:Tarvik-Connect", 18)) ||
                ReceiveExactly(fd, 16) != Words({0xCAFEBABE, 0xDEADB00B, 16, 0}) ||
                !SendAll(fd, Words({0xDEAFBEAD, 0xF00DBEEB, 12})))
                self.Fail("no handshake");
            else
                play(self, fd);
            Host_SocketShutdownAndClose(fd);
        });
        EXPECT_EQ(Play(port), 0) << ReadFile(m_folder / "stderr.txt");
        peer.Join();
        Host_SocketShutdownAndClose(listener);
        EXPECT_EQ(peer.problems, "");
        EXPECT_EQ(Output(), "connected 0\n" + heard);
    }
}

// What the game checks a step after a script replaced an event's map (and, for a data event,
// its buffer) with its own: both must still be there.
constexpr const char *kCheckStep = R"(
if (heard > 0) {
    show_debug_message("mine " + string(ds_exists(global.mine, ds_type_map)) + " " + string(ds_map_find_value(global.mine, "k")));
    if (global.extra >= 0) show_debug_message("extra " + string(ds_exists(global.extra, ds_type_map)));
    if (global.buf >= 0) show_debug_message("buffer " + string(buffer_peek(global.buf, 0, 1)));
    game_end();
}
)";

// A script that destroys async_load (and the buffer of a data event) and makes its own in their
// place keeps them after the event, whichever event it was.
TEST_F(Games_NetworkPeerTest, MapsAndBuffersAScriptMadeInPlaceOfTheEventsSurviveIt) {
    {
        SCOPED_TRACE("a data event");
        ASSERT_TRUE(Build(R"(
global.extra = -1;
sock = network_create_socket(1);
var b;
b = buffer_create(1, 0, 1);
network_send_udp(sock, "127.0.0.1", real(environment_get_variable("NET_PORT")), b, 1);
buffer_delete(b);
)",
                          R"(
buffer_delete(ds_map_find_value(async_load, "buffer"));
ds_map_destroy(async_load);
global.mine = ds_map_create();
ds_map_add(global.mine, "k", 42);
global.buf = buffer_create(8, 0, 1);
buffer_poke(global.buf, 0, 1, 7);
heard += 1;
)",
                          "", kCheckStep));
        const int fd = Host_SocketCreate(true);
        ASSERT_EQ(Host_SocketBind(fd, {kLoopback, 0}), 0);
        Peer peer([fd](Peer &self) {
            char hello[64];
            HostAddress game;
            if (!Host_SocketWaitReadable(fd, 10000) ||
                Host_SocketReceiveFrom(fd, hello, sizeof hello, &game) < 0)
                return self.Fail("the game sent nothing");
            Host_SocketSendTo(fd, "x", 1, game);
        });
        EXPECT_EQ(Play(Host_SocketLocalPort(fd)), 0) << ReadFile(m_folder / "stderr.txt");
        peer.Join();
        Host_SocketShutdownAndClose(fd);
        EXPECT_EQ(peer.problems, "");
        EXPECT_EQ(Output(), "mine 1 42\nbuffer 7\n");
    }
    {
        SCOPED_TRACE("an HTTP event, with its map of response headers");
        fs::remove(m_folder / "output.txt");
        const int listener = Host_SocketCreate(false);
        ASSERT_EQ(Host_SocketBind(listener, {kLoopback, 0}), 0);
        ASSERT_EQ(Host_SocketListen(listener, 1), 0);
        ASSERT_TRUE(Build(R"(
global.buf = -1;
http_get("http://127.0.0.1:" + environment_get_variable("NET_PORT") + "/");
)",
                          "", R"(
ds_map_destroy(ds_map_find_value(async_load, "response_headers"));
ds_map_destroy(async_load);
global.extra = ds_map_create();
global.mine = ds_map_create();
ds_map_add(global.mine, "k", 42);
heard += 1;
)",
                          kCheckStep));
        Peer peer([listener](Peer &self) {
            if (!Host_SocketWaitReadable(listener, 10000))
                return self.Fail("the game did not connect");
            HostAddress game;
            const int fd = Host_SocketAccept(listener, &game);
            std::string request;
            while (request.find("\r\n\r\n") == std::string::npos) {
                const std::string more = ReceiveExactly(fd, 1);
                if (more.empty())
                    break;
                request += more;
            }
            SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\nX-Test: yes\r\n\r\nok");
            Host_SocketShutdownAndClose(fd);
        });
        EXPECT_EQ(Play(Host_SocketLocalPort(listener)), 0) << ReadFile(m_folder / "stderr.txt");
        peer.Join();
        Host_SocketShutdownAndClose(listener);
        EXPECT_EQ(peer.problems, "");
        EXPECT_EQ(Output(), "mine 1 42\nextra 1\n");
    }
}

} // namespace
