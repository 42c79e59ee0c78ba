// Loopback addresses for the games that talk over the network in these tests.
#pragma once

#include "Host/Host_Socket.h"

#include <cstdint>

namespace games {

constexpr uint32_t kLoopback = 0x0100007F; // 127.0.0.1, as the socket layer takes it

// A port nobody listens on now: the system's choice for a socket bound to port 0.
inline int FreePort() {
    const int fd = Host_SocketCreate(false);
    Host_SocketBind(fd, {kLoopback, 0});
    const int port = Host_SocketLocalPort(fd);
    Host_SocketShutdownAndClose(fd);
    return port;
}

} // namespace games
