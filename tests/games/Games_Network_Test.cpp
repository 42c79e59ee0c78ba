// The network game end to end: two runners on loopback, one hosting a server and one connecting
// to it with the handshake, a packet echoed back, and each side's events in its log.
#include "games/Games_Loopback.h"
#include "games/Games_Run.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace games;

const fs::path kGame = fs::path(GAMES_BUILD_DIR) / "network.win";
const fs::path kExpected = fs::path(TEST_SOURCE_DIR) / "network" / "expected";

class Games_NetworkTest : public CGameRun {
protected:
    // One side in a folder of its own; its exit status. A side that waits too long for the
    // other ends at the frame limit, and its log then shows how far it got.
    int Side(const std::string &role, int port) {
        const fs::path folder = m_folder / role;
        fs::create_directories(folder);
        const std::string command =
            "cd '" + folder.string() + "' && HOME='" + folder.string() + "' XDG_DATA_HOME='" +
            folder.string() + "' NET_ROLE=" + role + " NET_PORT=" + std::to_string(port) +
            " ALSOFT_DRIVERS=null '" + RUNNER_BINARY + "' -game '" + kGame.string() +
            "' -headless -noaudio -unpaced -frames 100000 -output '" + (folder / "output.txt").string() +
            "' > /dev/null 2> '" + (folder / "stderr.txt").string() + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(Games_NetworkTest, ClientAndServerRunnersExchangeAPacket) {
    const int port = FreePort();
    int serverStatus = -1;
    std::thread server([&] { serverStatus = Side("server", port); });
    const int clientStatus = Side("client", port);
    server.join();
    EXPECT_EQ(clientStatus, 0) << ReadFile(m_folder / "client" / "stderr.txt");
    EXPECT_EQ(serverStatus, 0) << ReadFile(m_folder / "server" / "stderr.txt");
    EXPECT_EQ(ReadFile(m_folder / "client" / "output.txt"), ReadFile(kExpected / "client.log"));
    EXPECT_EQ(ReadFile(m_folder / "server" / "output.txt"), ReadFile(kExpected / "server.log"));
}

} // namespace
