// IPv4 sockets over POSIX: thin calls on plain descriptors, and a readiness poller over epoll.
// Results follow the platform socket interface the engine was written against: -1 for a failed
// call, with the thread's last error readable as that interface's error number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// An IPv4 endpoint: the address in network byte order, the port in host order.
struct HostAddress {
    uint32_t address = 0;
    uint16_t port = 0;
};

int Host_SocketCreate(bool udp); // a descriptor, or -1
int Host_SocketSetNoDelay(int fd);
int Host_SocketSetLingerOff(int fd);
int Host_SocketSetNonBlocking(int fd);
int Host_SocketSetReceiveTimeout(int fd, int32_t milliseconds);
int Host_SocketSetSendTimeout(int fd, int32_t milliseconds);
int Host_SocketSetBroadcast(int fd);
// A TCP port left in TIME_WAIT by an earlier server can be bound again, as on the original
// platform; two listeners on one port are still refused.
int Host_SocketSetReuseAddress(int fd);
int Host_SocketBind(int fd, const HostAddress &local);
int Host_SocketListen(int fd, int backlog);
// The accepted descriptor (non-blocking when the listener is), or -1; *peer gets its address.
int Host_SocketAccept(int fd, HostAddress *peer);
int Host_SocketConnect(int fd, const HostAddress &remote); // blocks until it succeeds or fails
int Host_SocketPeer(int fd, HostAddress *peer);
int Host_SocketLocalPort(int fd); // the bound port (a port-0 bind's choice), -1 on failure
// Bytes received, 0 when the peer closed, -1 on error (a would-block included).
long Host_SocketReceive(int fd, void *data, size_t size, bool dontWait);
long Host_SocketReceiveFrom(int fd, void *data, size_t size, HostAddress *from);
// Sends never raise SIGPIPE. The two-part form sends head and body as one write (scatter).
long Host_SocketSend(int fd, const void *data, size_t size, bool dontWait);
long Host_SocketSend2(int fd, const void *head, size_t headSize, const void *body, size_t bodySize,
                      bool dontWait);
long Host_SocketSendTo(int fd, const void *data, size_t size, const HostAddress &to);
int Host_SocketPending(int fd, int *count);             // FIONREAD: 0, or -1
bool Host_SocketWaitWritable(int fd, int milliseconds); // false on time-out or error
bool Host_SocketWaitReadable(int fd, int milliseconds);
int Host_SocketShutdownAndClose(int fd); // the close result

bool Host_SocketParseDotted(const char *text, uint32_t *address); // "a.b.c.d" and its short forms
// Through the resolver (IPv4 answers only). 0 on success, else the original interface's
// resolver error number (11001 host not found, ...).
int Host_SocketResolve(const char *name, uint32_t *address);
// The calling thread's last socket error as the original interface numbers it (10035 would
// block, 10061 refused, ...); 0 when it has no such number.
int Host_SocketLastError();
bool Host_SocketWouldBlock(); // the last error was a would-block

// Readiness of many descriptors: level-triggered, for reading. Each descriptor carries a key
// handed back when it is ready.
class CHostPoller {
public:
    CHostPoller();
    ~CHostPoller();
    CHostPoller(const CHostPoller &) = delete;
    CHostPoller &operator=(const CHostPoller &) = delete;

    bool Add(int fd, uint64_t key);
    void Remove(int fd);
    // Waits at most `microseconds` for any descriptor to be readable; ready keys are appended
    // to `ready`. The count of ready descriptors, 0 on time-out, -1 on error.
    int Wait(std::vector<uint64_t> &ready, int microseconds);

private:
    int m_epoll;
    int m_count = 0;                     // descriptors added
    std::vector<unsigned char> m_events; // room for epoll's event records, reused
};
