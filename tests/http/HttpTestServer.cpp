// The request tests' HTTP server over plain POSIX sockets.
#include "HttpTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

int Listen(int *port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), size) != 0 || listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

// Loops because send may take only part of the data. It gives up silently on an error or a closed
// peer, and MSG_NOSIGNAL keeps a vanished client from raising SIGPIPE.
void SendAll(int fd, const std::string &data) {
    for (size_t sent = 0; sent < data.size();) {
        ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

// The request head and as much of the body as its Content-Length names; false when the client
// went away first.
bool ReadRequest(int fd, HttpTestServer::Request &request) {
    std::string data;
    char chunk[4096];
    size_t headEnd;
    // Reads until the blank line that ends the head; bytes past it may already hold part of the
    // body.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        data.append(chunk, static_cast<size_t>(n));
        // Rechecked on each read; data[0] exists because n was positive. An HTTP method starts
        // with an upper-case letter.
        if (!std::isupper(static_cast<unsigned char>(data[0])))
            return false; // not HTTP (a TLS greeting): the connection is dropped
    }
    std::string head = data.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    size_t space = first.find(' ');
    request.method = first.substr(0, space);
    // The text between the first two spaces: "GET /hello HTTP/1.1" gives method "GET" and path
    // "/hello".
    request.path = first.substr(space + 1, first.find(' ', space + 1) - space - 1);
    // at points at the "\r\n" before each header line. The last line has no trailing "\r\n"
    // because head stops before "\r\n\r\n", so end becomes npos and the loop ends. Lines without a
    // colon are skipped, and a repeated name keeps its last value.
    for (size_t at = lineEnd; at != std::string::npos && at < head.size();) {
        size_t start = at + 2;
        size_t end = head.find("\r\n", start);
        std::string line = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            size_t value = line.find_first_not_of(' ', colon + 1);
            request.headers[name] = value == std::string::npos ? "" : line.substr(value);
        }
        at = end;
    }
    // A missing or non-numeric Content-Length gives 0, so the body is whatever arrived with the
    // head.
    size_t length = 0;
    if (auto it = request.headers.find("content-length"); it != request.headers.end())
        length = std::strtoul(it->second.c_str(), nullptr, 10);
    // The 4 skips the "\r\n\r\n".
    request.body = data.substr(headEnd + 4);
    while (request.body.size() < length) {
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        request.body.append(chunk, static_cast<size_t>(n));
    }
    return true;
}

// The alphabet repeated: index 27 holds 'b'. The tests check received bodies against the same
// rule.
std::string Pattern(size_t length) {
    std::string body(length, '\0');
    for (size_t i = 0; i < length; ++i)
        body[i] = static_cast<char>('a' + i % 26);
    return body;
}

// Each line in extra must end in "\r\n". Without withLength, the client finds the end of the body
// only when Serve closes the connection.
std::string Response(const char *status, const std::string &body, const std::string &extra = "",
                     bool withLength = true) {
    std::string text = std::string("HTTP/1.1 ") + status + "\r\nConnection: close\r\n" + extra;
    if (withLength)
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

bool StartsWith(const std::string &text, const char *prefix) {
    return text.rfind(prefix, 0) == 0;
}

} // namespace

// The accepting thread starts only if listening worked; otherwise the port stays 0.
HttpTestServer::HttpTestServer() {
    m_listener = Listen(&m_port);
    if (m_listener >= 0)
        m_acceptor = std::thread([this] { Accept(); });
}

// Gates are opened first: a handler waiting in Hold would otherwise never end, and joining it
// would hang. The listener is shut down so that accept returns an error and Accept leaves its
// loop.
HttpTestServer::~HttpTestServer() {
    OpenAll();
    if (m_listener >= 0) {
        shutdown(m_listener, SHUT_RDWR); // wakes the accepting thread
        m_acceptor.join();
        close(m_listener);
    }
    // The handlers are swapped out under the lock but joined without it, because Serve needs the
    // mutex to finish. No new handler can appear, since the acceptor has already been joined.
    std::vector<std::thread> handlers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        handlers.swap(m_handlers);
    }
    for (std::thread &t : handlers)
        t.join();
}

std::string HttpTestServer::Url(const std::string &path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

// Returns a copy, so callers can read it while handler threads append.
std::vector<HttpTestServer::Request> HttpTestServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int HttpTestServer::Held() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held;
}

// A gate stays open, so later requests for the same name pass at once.
void HttpTestServer::Open(const std::string &gate) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open.insert(gate);
    m_changed.notify_all();
}

void HttpTestServer::OpenAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_allOpen = true;
    m_changed.notify_all();
}

int HttpTestServer::ClosedPort() {
    int port = 0;
    int fd = Listen(&port);
    if (fd >= 0)
        close(fd);
    return port;
}

// Each connection gets its own thread, kept in m_handlers for the destructor to join.
void HttpTestServer::Accept() {
    for (;;) {
        int fd = accept(m_listener, nullptr, nullptr);
        if (fd < 0)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handlers.emplace_back([this, fd] { Serve(fd); });
    }
}

// The request is recorded before the answer is built, so a /hold request is listed while it waits.
// Input that is not HTTP, or a client that leaves early, records nothing. shutdown with SHUT_WR
// marks the end of the response before the close.
void HttpTestServer::Serve(int fd) {
    Request request;
    if (ReadRequest(fd, request)) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        SendAll(fd, Answer(request));
    }
    shutdown(fd, SHUT_WR);
    close(fd);
}

// m_held counts the threads blocked here, which Held reports. The wait releases the mutex until
// Open or OpenAll notifies.
void HttpTestServer::Hold(const std::string &gate) {
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_held;
    m_changed.wait(lock, [&] { return m_allOpen || m_open.count(gate) > 0; });
    --m_held;
}

// The numeric offsets are the prefix lengths: "/big/300000" parses 300000 from offset 5. A
// non-numeric size gives an empty body.
std::string HttpTestServer::Answer(const Request &request) {
    const std::string &path = request.path;
    if (path == "/hello")
        return Response("200 OK", "hello world", "X-Test: yes\r\n");
    if (path == "/missing")
        return Response("404 Not Found", "not here");
    if (path == "/echo") {
        auto type = request.headers.find("content-type");
        std::string typeText = type != request.headers.end() ? type->second : "";
        return Response("200 OK", request.method + "|" + typeText + "|" + request.body);
    }
    if (StartsWith(path, "/big/"))
        return Response("200 OK", Pattern(std::strtoul(path.c_str() + 5, nullptr, 10)));
    if (StartsWith(path, "/stream/"))
        return Response("200 OK", Pattern(std::strtoul(path.c_str() + 8, nullptr, 10)), "", false);
    if (StartsWith(path, "/hold/")) {
        std::string gate = path.substr(6);
        Hold(gate);
        return Response("200 OK", gate);
    }
    if (path == "/redirect")
        return Response("302 Found", "", "Location: /hello\r\n");
    if (path == "/redirect-ftp")
        return Response("302 Found", "", "Location: ftp://127.0.0.1/file\r\n");
    if (path == "/loop")
        return Response("302 Found", "", "Location: /loop\r\n");
    // Announces 100000000000 bytes but sends only the 7 of "partial" before the connection closes.
    if (path == "/huge")
        return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 100000000000\r\n\r\npartial";
    return Response("500 Internal Server Error", "unknown path");
}
