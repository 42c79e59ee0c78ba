// IPv4 sockets over POSIX and the epoll poller behind the servers.
#include "Host/Host_Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

namespace {

// The address is already in network order and is copied as is; only the port is converted.
sockaddr_in ToSockaddr(const HostAddress &a) {
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_port = htons(a.port);
    s.sin_addr.s_addr = a.address;
    return s;
}

// The inverse of ToSockaddr: the address stays in network order and the port comes back in host
// order.
HostAddress FromSockaddr(const sockaddr_in &s) {
    return {s.sin_addr.s_addr, ntohs(s.sin_port)};
}

int SetInt(int fd, int level, int option, int value) {
    return setsockopt(fd, level, option, &value, sizeof value);
}

int SetTime(int fd, int option, int32_t milliseconds) {
    // A negative time would be refused; the original takes it as "no time-out".
    if (milliseconds < 0)
        milliseconds = 0;
    // Splits milliseconds into seconds and microseconds: 1500 gives {1, 500000}. A zero time,
    // which clamped negatives also become, means the call never times out.
    timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
    return setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

bool WaitFor(int fd, short events, int milliseconds) {
    pollfd p{fd, events, 0};
    int r = poll(&p, 1, milliseconds);
    // Error and hang-up also count as ready, so the caller's next call reports them. A time-out or
    // a poll failure gives false.
    return r > 0 && (p.revents & (events | POLLERR | POLLHUP)) != 0;
}

} // namespace

int Host_SocketCreate(bool udp) {
    return udp ? socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP)
               : socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
}

int Host_SocketSetNoDelay(int fd) {
    return SetInt(fd, IPPROTO_TCP, TCP_NODELAY, 1);
}

int Host_SocketSetLingerOff(int fd) {
    linger l{0, 0};
    return setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

// Keeps the other status flags by reading them first. A failure of either fcntl gives -1.
int Host_SocketSetNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL, 0);
    return flags < 0 ? -1 : fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0 ? -1 : 0;
}

int Host_SocketSetReceiveTimeout(int fd, int32_t milliseconds) {
    return SetTime(fd, SO_RCVTIMEO, milliseconds);
}

int Host_SocketSetSendTimeout(int fd, int32_t milliseconds) {
    return SetTime(fd, SO_SNDTIMEO, milliseconds);
}

int Host_SocketSetBroadcast(int fd) {
    return SetInt(fd, SOL_SOCKET, SO_BROADCAST, 1);
}

int Host_SocketSetReuseAddress(int fd) {
    return SetInt(fd, SOL_SOCKET, SO_REUSEADDR, 1);
}

int Host_SocketBind(int fd, const HostAddress &local) {
    sockaddr_in s = ToSockaddr(local);
    return bind(fd, reinterpret_cast<const sockaddr *>(&s), sizeof s);
}

int Host_SocketListen(int fd, int backlog) {
    return listen(fd, backlog);
}

int Host_SocketAccept(int fd, HostAddress *peer) {
    sockaddr_in s{};
    socklen_t length = sizeof s;
    // The original platform's accepted sockets inherit the listener's non-blocking mode.
    int flags = fcntl(fd, F_GETFL, 0);
    // If the listener's flags cannot be read, the accepted socket is left blocking. It is always
    // close-on-exec.
    int accepted = accept4(fd, reinterpret_cast<sockaddr *>(&s), &length,
                           SOCK_CLOEXEC | (flags >= 0 && (flags & O_NONBLOCK) != 0 ? SOCK_NONBLOCK : 0));
    if (accepted >= 0 && peer != nullptr)
        *peer = FromSockaddr(s);
    return accepted;
}

int Host_SocketConnect(int fd, const HostAddress &remote) {
    sockaddr_in s = ToSockaddr(remote);
    int r;
    // A call interrupted by a signal is retried, so EINTR never reaches the caller.
    do
        r = connect(fd, reinterpret_cast<const sockaddr *>(&s), sizeof s);
    while (r < 0 && errno == EINTR);
    return r;
}

int Host_SocketPeer(int fd, HostAddress *peer) {
    sockaddr_in s{};
    socklen_t length = sizeof s;
    int r = getpeername(fd, reinterpret_cast<sockaddr *>(&s), &length);
    if (r == 0 && peer != nullptr)
        *peer = FromSockaddr(s);
    return r;
}

int Host_SocketLocalPort(int fd) {
    sockaddr_in s{};
    socklen_t length = sizeof s;
    // After a bind to port 0 this reports the port the system chose.
    return getsockname(fd, reinterpret_cast<sockaddr *>(&s), &length) == 0 ? ntohs(s.sin_port) : -1;
}

long Host_SocketReceive(int fd, void *data, size_t size, bool dontWait) {
    return recv(fd, data, size, dontWait ? MSG_DONTWAIT : 0);
}

long Host_SocketReceiveFrom(int fd, void *data, size_t size, HostAddress *from) {
    sockaddr_in s{};
    socklen_t length = sizeof s;
    long r = recvfrom(fd, data, size, 0, reinterpret_cast<sockaddr *>(&s), &length);
    if (r >= 0 && from != nullptr)
        *from = FromSockaddr(s);
    return r;
}

long Host_SocketSend(int fd, const void *data, size_t size, bool dontWait) {
    return send(fd, data, size, MSG_NOSIGNAL | (dontWait ? MSG_DONTWAIT : 0));
}

long Host_SocketSend2(int fd, const void *head, size_t headSize, const void *body, size_t bodySize,
                      bool dontWait) {
    // The head and body go out in one sendmsg call. With an empty body only the head's record is
    // passed, so a 10-byte head with a 0-byte body sends one 10-byte part.
    iovec parts[2] = {{const_cast<void *>(head), headSize}, {const_cast<void *>(body), bodySize}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = bodySize != 0 ? 2 : 1;
    return sendmsg(fd, &message, MSG_NOSIGNAL | (dontWait ? MSG_DONTWAIT : 0));
}

long Host_SocketSendTo(int fd, const void *data, size_t size, const HostAddress &to) {
    sockaddr_in s = ToSockaddr(to);
    return sendto(fd, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&s), sizeof s);
}

// On failure *count is left untouched.
int Host_SocketPending(int fd, int *count) {
    int n = 0;
    if (ioctl(fd, FIONREAD, &n) < 0)
        return -1;
    *count = n;
    return 0;
}

bool Host_SocketWaitWritable(int fd, int milliseconds) {
    return WaitFor(fd, POLLOUT, milliseconds);
}

bool Host_SocketWaitReadable(int fd, int milliseconds) {
    return WaitFor(fd, POLLIN, milliseconds);
}

int Host_SocketShutdownAndClose(int fd) {
    // The shutdown result is ignored. It fails, for instance, on a socket that never connected,
    // but the descriptor is still closed and errno reflects the close.
    shutdown(fd, SHUT_RDWR);
    return close(fd);
}

bool Host_SocketParseDotted(const char *text, uint32_t *address) {
    in_addr dotted{};
    if (inet_aton(text, &dotted) == 0)
        return false;
    *address = dotted.s_addr;
    return true;
}

int Host_SocketResolve(const char *name, uint32_t *address) {
    // IPv4 answers only: the first answer's four address bytes are what the caller keeps.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo *answers = nullptr;
    // Only the family is constrained, so several answers can come back for one address; only the
    // first is used.
    int r = getaddrinfo(name, nullptr, &hints, &answers);
    if (r == 0 && answers != nullptr) {
        *address = reinterpret_cast<const sockaddr_in *>(answers->ai_addr)->sin_addr.s_addr;
        freeaddrinfo(answers);
        return 0;
    }
    // The answer list is freed on both the success and the failure path.
    if (answers != nullptr)
        freeaddrinfo(answers);
    switch (r) {
    case EAI_AGAIN:
        return 11002;
    case EAI_FAIL:
        return 11003;
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        return 11004;
    case EAI_FAMILY:
        return 10047;
    case EAI_SOCKTYPE:
        return 10044;
    case EAI_SERVICE:
        return 10109;
    case EAI_MEMORY:
        return 8;
    case EAI_BADFLAGS:
        return 10022;
    default:
        // Resolver codes not listed here all map to this one number.
        return 11001;
    }
}

int Host_SocketLastError() {
    // Reads errno, so it must be called straight after the failing socket call, before anything
    // else can overwrite it. Errors not listed give 0.
    switch (errno) {
    case EINTR:
        return 10004;
    case EBADF:
        return 10009;
    case EACCES:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    case EMFILE:
        return 10024;
    case EAGAIN:
        return 10035;
    case EINPROGRESS:
        return 10036;
    case EALREADY:
        return 10037;
    case ENOTSOCK:
        return 10038;
    case EDESTADDRREQ:
        return 10039;
    case EPROTOTYPE:
        return 10041;
    case EPROTONOSUPPORT:
        return 10043;
    case EOPNOTSUPP:
        return 10045;
    case EADDRINUSE:
        return 10048;
    case ECONNRESET:
        return 10054;
    case ENOTCONN:
        return 10057;
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    default:
        return 0;
    }
}

bool Host_SocketWouldBlock() {
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

// If epoll_create1 fails, m_epoll stays -1. Add then returns false, Wait returns -1, and Remove
// does nothing.
CHostPoller::CHostPoller() : m_epoll(epoll_create1(EPOLL_CLOEXEC)) {}

CHostPoller::~CHostPoller() {
    if (m_epoll >= 0)
        close(m_epoll);
}

bool CHostPoller::Add(int fd, uint64_t key) {
    epoll_event e{};
    // Reading readiness only, and level-triggered (no EPOLLET): a descriptor with unread data is
    // reported again on every Wait.
    e.events = EPOLLIN;
    e.data.u64 = key;
    if (m_epoll < 0 || epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &e) != 0)
        return false;
    // Counted only after a successful add. Adding the same descriptor twice fails and leaves the
    // count as it was.
    ++m_count;
    return true;
}

void CHostPoller::Remove(int fd) {
    if (m_epoll >= 0 && fd >= 0) {
        // The deletion's own errno is discarded so that an error the caller is about to read
        // survives. The count drops only when the descriptor really was registered.
        int saved = errno;
        if (epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr) == 0)
            --m_count;
        errno = saved;
    }
}

int CHostPoller::Wait(std::vector<uint64_t> &ready, int microseconds) {
    if (m_epoll < 0)
        return -1;
    // Room for every descriptor: a level-triggered wait would report the first ones again.
    const int room = m_count > 0 ? m_count : 1;
    // The bytes are sized to exactly room event records and the buffer is reused across waits.
    m_events.resize(size_t(room) * sizeof(epoll_event));
    auto *events = reinterpret_cast<epoll_event *>(m_events.data());
    // 2500 microseconds becomes {0 s, 2500000 ns}.
    timespec wait{microseconds / 1000000, (microseconds % 1000000) * 1000L};
    int n = epoll_pwait2(m_epoll, events, room, &wait, nullptr);
    if (n < 0 && errno == ENOSYS)
        n = epoll_wait(m_epoll, events, room, microseconds >= 1000 ? microseconds / 1000 : 0);
    // Keys are appended to ready, which is never cleared here. On error n is negative, nothing is
    // appended and -1 is returned.
    for (int i = 0; i < n; ++i)
        ready.push_back(events[i].data.u64);
    return n;
}
