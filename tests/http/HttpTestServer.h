// A small HTTP server on 127.0.0.1 for the request tests: one request per connection, each
// connection on its own thread, the answer chosen by the path:
//   /hello          200, "X-Test: yes", body "hello world"
//   /missing        404, body "not here"
//   /echo           200, body "METHOD|content type|body" of the request
//   /big/N          200, N bytes with a Content-Length
//   /stream/N       200, N bytes ended by closing the connection (no length)
//   /hold/NAME      200, body NAME, once the test opens the gate NAME
//   /redirect       302 to /hello;  /redirect-ftp  302 to an ftp url;  /loop  302 to itself
//   /huge           200 announcing a body far larger than any client keeps, then closes
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class HttpTestServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::map<std::string, std::string> headers; // names in lower case
        std::string body;
    };

    HttpTestServer(); // listens on a free port
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer &) = delete;
    HttpTestServer &operator=(const HttpTestServer &) = delete;

    std::string Url(const std::string &path) const;
    std::vector<Request> Requests() const;
    int Held() const; // connections waiting at a gate
    void Open(const std::string &gate);
    void OpenAll();

    static int ClosedPort(); // a port that was free a moment ago; nothing listens on it

private:
    void Accept();
    void Serve(int fd);
    std::string Answer(const Request &request);
    void Hold(const std::string &gate);

    int m_listener = -1;
    int m_port = 0;
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::thread> m_handlers;
    std::vector<Request> m_requests;
    std::set<std::string> m_open;
    bool m_allOpen = false;
    int m_held = 0;
};
