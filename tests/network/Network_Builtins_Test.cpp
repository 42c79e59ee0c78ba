// The network_* builtins: their order and checks, a script's socket talking to a server of the
// same game, and what a script may do from inside a "Networking" event.
#include "NetworkFixture.h"

#include <csignal>
#include <cstring>
#include <map>
#include <thread>

namespace {

using namespace nettest;
using test::Arg;

class Network_Builtins : public NetworkTest {
protected:
    // A script socket connected with the handshake to a server of this game; the server's side
    // of it in *accepted.
    int Connected(int port, int *accepted) {
        const int socket = Call("network_create_socket", {0});
        EXPECT_EQ(Call("network_connect", {socket, "127.0.0.1", port}), 0);
        *accepted = log.OfType(1).empty() ? -1 : int(log.OfType(1).back().map.Real("socket"));
        return socket;
    }
};

TEST_F(Network_Builtins, RegistersTheFamilyInItsOrder) {
    int first = -1;
    ASSERT_TRUE(Function_FindId("network_create_socket", &first));
    const char *names[] = {"network_create_socket",  "network_create_server", "network_connect",
                           "network_connect_raw",    "network_send_packet",   "network_send_raw",
                           "network_send_broadcast", "network_send_udp",      "network_resolve",
                           "network_receive_packet", "network_destroy",       "network_set_timeout"};
    const int counts[] = {1, 3, 3, 3, 3, 3, 4, 5, 1, 3, 1, 3};
    for (int i = 0; i < 12; ++i) {
        EXPECT_STREQ(FunctionTable.entries[first + i].name, names[i]);
        EXPECT_EQ(FunctionTable.entries[first + i].argCount, counts[i]) << names[i];
    }
}

TEST_F(Network_Builtins, CheckTheirArgumentsAndIds) {
    struct Case {
        const char *name;
        std::vector<Arg> args;
        double result;
        const char *report; // "" for none
    } cases[] = {
        {"network_create_server", {0, 0, 0}, -1, "Illegal number of clients for server"},
        {"network_create_server", {0, 0, 1015}, -1, "Illegal number of clients for server"},
        {"network_create_server", {2, 0, 4}, -1, "Error: Bluetooth not yet implemented"},
        {"network_create_socket", {"0"}, -1, "Illegal argument type"},
        {"network_connect", {0, 5, 1}, 0, "Illegal argument type"},
        {"network_connect", {63, "127.0.0.1", 1}, -1, ""},
        {"network_send_packet", {63, 0, 1}, -1, ""},
        {"network_destroy", {63}, -1, ""},
        {"network_destroy", {-5}, -1, ""},
        {"network_set_timeout", {40, 1, 1}, 0, ""},
        {"network_receive_packet", {0, 999, 0}, 0, "Illegal Buffer ID"},
        {"network_send_broadcast", {0, 1, 999, 1}, 0, "Illegal Buffer ID"},
    };
    for (const Case &c : cases) {
        std::string reported;
        test::Value r(test::CallReporting(c.name, c.args, reported));
        EXPECT_EQ(r.Real(), c.result) << test::Describe(c.name, c.args);
        EXPECT_NE(reported.find(c.report), std::string::npos)
            << test::Describe(c.name, c.args) << ": " << reported;
        if (*c.report == '\0') {
            EXPECT_EQ(reported, "") << test::Describe(c.name, c.args);
        }
    }
    std::string reported;
    test::Value r(test::CallReporting("network_destroy", std::vector<Arg>{}, reported));
    EXPECT_EQ(reported.find("Illegal argument count") != std::string::npos, true) << reported;
    EXPECT_EQ(r.Real(), -1);

    // Bluetooth sockets are refused by name but still take a slot.
    reported.clear();
    test::Value bluetooth(test::CallReporting("network_create_socket", std::vector<Arg>{2}, reported));
    EXPECT_NE(reported.find("Bluetooth"), std::string::npos);
    EXPECT_EQ(bluetooth.Real(), 0);
}

TEST_F(Network_Builtins, SocketTableHoldsSixtyFour) {
    for (int i = 0; i < kNetworkSlots; ++i)
        ASSERT_EQ(Call("network_create_socket", {1}), i);
    EXPECT_EQ(Call("network_create_socket", {1}), -1);
    int port = 0;
    EXPECT_EQ(Server(0, 4, &port), -1);
    Call("network_destroy", {10});
    EXPECT_EQ(Call("network_create_socket", {0}), 10) << "the first free slot is taken";
}

TEST_F(Network_Builtins, ResolveNamesAndDottedAddresses) {
    EXPECT_EQ(test::Call("network_resolve", {"localhost"}).Text(), "127.0.0.1");
    EXPECT_EQ(test::Call("network_resolve", {"10.1.2.3"}).Text(), "10.1.2.3");
    test::Value missing = test::Call("network_resolve", {"no-such-host.invalid"});
    EXPECT_TRUE(missing.IsString());
    EXPECT_EQ(missing.Text(), "");
}

// A game connects to its own server: the connect's wait polls the server, so the connect event
// runs before network_connect returns; then packets and raw data go both ways.
TEST_F(Network_Builtins, ScriptSocketTalksToAServerOfTheSameGame) {
    int port = 0;
    const int server = Server(0, 4, &port);
    int accepted = -1;
    const int socket = Connected(port, &accepted);
    ASSERT_EQ(log.OfType(1).size(), 1u);
    EXPECT_EQ(log.OfType(1)[0].map.Real("id"), server);
    EXPECT_EQ(Network_SlotSocket(socket)->ipText, std::string("127.0.0.1"));

    EXPECT_EQ(Call("network_send_packet", {socket, Buffer("ping"), 4}), 16) << "header and payload";
    EXPECT_EQ(Call("network_send_packet", {accepted, Buffer("pong!"), 99}), 17)
        << "a size past the buffer is cut";
    EXPECT_EQ(Call("network_send_raw", {accepted, Buffer("raw"), 3}), 3);
    ASSERT_TRUE(PollUntil([&] { return log.OfType(3).size() == 3; }));
    std::map<int, std::vector<std::string>> received;
    for (const Event &e : log.OfType(3))
        received[int(e.map.Real("id"))].push_back(e.data);
    EXPECT_EQ(received[accepted], std::vector<std::string>{"ping"});
    EXPECT_EQ(received[socket], (std::vector<std::string>{"pong!", "raw"}));
    // A packet larger than the socket's receive area is put together before it is handed on.
    log.events.clear();
    const std::string big(100000, 'b');
    EXPECT_EQ(Call("network_send_packet", {accepted, Buffer(big), int(big.size())}), int(big.size()) + 12);
    ASSERT_TRUE(PollUntil([&] { return log.OfType(3).size() == 1; }));
    EXPECT_EQ(log.OfType(3)[0].data, big);
    EXPECT_EQ(Call("network_send_packet", {server, Buffer("x"), 1}), -1) << "a server's slot holds no socket";
    EXPECT_EQ(Call("network_set_timeout", {server, 50, 60}), 0);
}

TEST_F(Network_Builtins, HandshakeFailuresAnswerMinusOne) {
    // A listener that is not ours: it greets wrongly, or closes at once.
    for (const char *greeting : {"HELLO", ""}) {
        const int listener = Host_SocketCreate(false);
        ASSERT_EQ(Host_SocketBind(listener, {0x0100007F, 0}), 0);
        ASSERT_EQ(Host_SocketListen(listener, 1), 0);
        const int port = Host_SocketLocalPort(listener);
        const int socket = Call("network_create_socket", {0});
        // Accepted by the kernel before the connect returns; answered from the event sink's side.
        std::thread peer([&] {
            const int fd = Host_SocketAccept(listener, nullptr);
            if (*greeting != '\0')
                Host_SocketSend(fd, greeting, std::strlen(greeting), false);
            Host_SocketShutdownAndClose(fd);
        });
        EXPECT_EQ(Call("network_connect", {socket, "127.0.0.1", port}), -1) << greeting;
        peer.join();
        Host_SocketShutdownAndClose(listener);
        EXPECT_FALSE(Network_SlotSocket(socket)->IsOpen());
    }
}

// Mended: a failed connect leaves no handle (the number 0 would name standard input), and
// sending to a peer that has gone answers -1 instead of killing the process with SIGPIPE.
TEST_F(Network_Builtins, FailedConnectsAndClosedPeersLeaveNoTrace) {
    const int listener = Host_SocketCreate(false);
    ASSERT_EQ(Host_SocketBind(listener, {0x0100007F, 0}), 0);
    const int port = Host_SocketLocalPort(listener);
    Host_SocketShutdownAndClose(listener); // nobody listens there now
    const int socket = Call("network_create_socket", {0});
    EXPECT_EQ(Call("network_connect_raw", {socket, "127.0.0.1", port}), -1);
    EXPECT_EQ(Network_SlotSocket(socket)->handle, -1);
    EXPECT_EQ(Call("network_send_raw", {socket, Buffer("x"), 1}), -1);

    std::signal(SIGPIPE, SIG_DFL);
    int serverPort = 0;
    Server(0, 4, &serverPort);
    int accepted = -1;
    const int client = Connected(serverPort, &accepted);
    Call("network_destroy", {accepted});
    const int32_t big = Buffer(std::string(1 << 16, 'x'));
    double last = 0;
    for (int i = 0; i < 50 && last >= 0; ++i)
        last = Call("network_send_raw", {client, big, 1 << 16});
    EXPECT_EQ(last, -1);
}

// Mended: sending from inside an event leaves the bytes still to be cut alone, and destroying
// the socket whose event runs stops its events without freeing what the walk still reads.
TEST_F(Network_Builtins, EventsMaySendOrDestroyTheirOwnSocket) {
    int port = 0;
    Server(0, 4, &port);
    int accepted = -1;
    const int socket = Connected(port, &accepted);
    const std::string three = Packet("first") + Packet("second") + Packet("third");
    const int32_t reply = Buffer(std::string(70000, 'r'));
    log.onEvent = [&](const Event &e) {
        if (e.Type() == 3 && e.map.Real("id") == socket)
            Call("network_send_packet", {socket, reply, 70000});
    };
    Call("network_send_raw", {accepted, Buffer(three), int(three.size())});
    ASSERT_TRUE(PollUntil([&] { return log.OfType(3).size() >= 3 + 3; }, 4000));
    std::vector<std::string> atClient;
    for (const Event &e : log.OfType(3))
        if (e.map.Real("id") == socket)
            atClient.push_back(e.data);
    EXPECT_EQ(atClient, (std::vector<std::string>{"first", "second", "third"}));

    log.events.clear();
    log.onEvent = [&](const Event &e) {
        if (e.Type() == 3)
            Call("network_destroy", {int(e.map.Real("id"))});
    };
    Call("network_send_raw", {accepted, Buffer(three), int(three.size())});
    PollUntil([] { return false; }, 100);
    ASSERT_EQ(log.OfType(3).size(), 1u) << "no event after the socket was destroyed";
    EXPECT_EQ(Network_SlotSocket(socket), nullptr);
}

// A packet the server sends from its connect event arrives with the confirmation; it is kept
// for the next poll instead of being lost with the handshake's bytes.
TEST_F(Network_Builtins, WelcomePacketSentOnConnectArrives) {
    int port = 0;
    Server(0, 4, &port);
    const int32_t welcome = Buffer("welcome");
    log.onEvent = [&](const Event &e) {
        if (e.Type() == 1)
            Call("network_send_packet", {int(e.map.Real("socket")), welcome, 7});
    };
    int accepted = -1;
    const int socket = Connected(port, &accepted);
    ASSERT_TRUE(PollUntil([&] { return !log.OfType(3).empty(); }));
    EXPECT_EQ(log.OfType(3)[0].map.Real("id"), socket);
    EXPECT_EQ(log.OfType(3)[0].data, "welcome");
}

} // namespace
