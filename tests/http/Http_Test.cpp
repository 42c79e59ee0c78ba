// Asynchronous HTTP requests against a local server: the script entry points, the worker
// threads and their queue, the poll and the completion pass.
#include "HttpTestFixture.h"

#include "Files/IO/IO_HttpScript.h"

#include <cstdlib>
#include <cstring>

namespace {

using httptest::Event;
using httptest::HttpTest;

using HttpScript_Get_Test = HttpTest;
using HttpScript_PostString_Test = HttpTest;
using HttpScript_Request_Test = HttpTest;
using Http_Poll_Test = HttpTest;
using Http_CompleteRequests_Test = HttpTest;

TEST_F(HttpScript_Get_Test, CompletesWithBodyHeadersAndStatus) {
    int32_t expected = Http_NextId();
    std::string url = server.Url("/hello");
    int32_t id = HttpScript_Get(url.c_str());
    ASSERT_EQ(id, expected);
    EXPECT_EQ(HttpScript_Get(url.c_str()), expected + 1); // ids follow one another

    const Event *e = Complete(id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->number, kHttpEvent);
    EXPECT_EQ(e->Text("url"), url);
    EXPECT_EQ(e->Text("result"), "hello world");
    EXPECT_EQ(e->Real("http_status"), 200);
    EXPECT_EQ(e->Real("status"), 0);
    EXPECT_GE(e->Real("response_headers"), 0);
    EXPECT_EQ(e->headers.at("X-Test").text, "yes");
    EXPECT_EQ(e->headers.at("Content-Length").text, "11");
    EXPECT_EQ(e->headers.count("HTTP/1.1 200 OK"), 0u); // the status line is no header

    ASSERT_TRUE(PollUntil([&] { return events.size() == 2; }));
    for (const HttpTestServer::Request &r : server.Requests()) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.headers.at("user-agent"), "Vantrelle HTTP");
        EXPECT_EQ(r.headers.count("accept"), 0u);
    }
    // The event's map and the header map go with the request.
    EXPECT_EQ(Http_Find(id), nullptr);
    EXPECT_EQ(DS_GetMapTable().Get(e->map), nullptr);
    EXPECT_EQ(DS_GetMapTable().Get(static_cast<int32_t>(e->Real("response_headers"))), nullptr);
}

TEST_F(HttpScript_Get_Test, RefusesUrlsThatAreNotHttpOrHttps) {
    int32_t next = Http_NextId();
    for (const char *url :
         {"ftp://127.0.0.1/", "HTTP://127.0.0.1/", "Https://x/", "http:/x", "", "file:///etc/passwd"})
        EXPECT_EQ(HttpScript_Get(url), -1) << url;
    EXPECT_EQ(HttpScript_Get(nullptr), -1);
    EXPECT_EQ(HttpScript_PostString("ftp://x/", "a=1"), -1);
    EXPECT_EQ(HttpScript_Request("mailto:x", "GET", -1, "", 0), -1);
    EXPECT_EQ(Http_NextId(), next); // nothing was made
    EXPECT_TRUE(HttpScript_IsValidUrl("https://x/"));
}

// Each answer reaches the script with its status; "status" says whether any byte came. A request
// that never went out (no connection) is logged and deleted, and raises no event.
TEST_F(HttpScript_Get_Test, ReportsErrorsAndDropsFailedConnections) {
    struct Case {
        std::string url;
        double httpStatus;
        double status;
        const char *result;
    } cases[] = {
        {server.Url("/missing"), 404, 0, "not here"}, {server.Url("/redirect"), 200, 0, "hello world"},
        {server.Url("/redirect-ftp"), 302, -1, ""}, // redirects stay on http and https
        {server.Url("/loop"), 302, -1, ""},         // and are capped
        {server.Url("/huge"), 200, -1, ""},         // so is the response size
    };
    for (const Case &c : cases) {
        const Event *e = Complete(HttpScript_Get(c.url.c_str()));
        ASSERT_NE(e, nullptr) << c.url;
        EXPECT_EQ(e->Real("http_status"), c.httpStatus) << c.url;
        EXPECT_EQ(e->Real("status"), c.status) << c.url;
        EXPECT_EQ(e->Text("result"), c.result) << c.url;
    }
    EXPECT_TRUE(Logged("HttpError:InternetReadFile: "));

    const std::string refused[] = {
        "http://127.0.0.1:" + std::to_string(HttpTestServer::ClosedPort()) + "/",
        "https" + server.Url("/hello").substr(4), // the scheme asks for TLS, which the server lacks
    };
    for (const std::string &url : refused) {
        log.clear();
        EXPECT_TRUE(GoneWithoutEvent(HttpScript_Get(url.c_str()))) << url;
        EXPECT_TRUE(Logged("HttpError:InternetConnect: ")) << url;
    }
    EXPECT_EQ(Http_RunningCount(), 0);
}

// A URL that cannot be taken apart is logged as such, then fails to connect like any other.
TEST_F(HttpScript_Get_Test, LogsAUrlItCannotTakeApart) {
    EXPECT_TRUE(GoneWithoutEvent(HttpScript_Get("http://")));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].rfind("InternetCanonicalizeUrl: ", 0), 0u) << log[0];
    EXPECT_EQ(log[1].rfind("HttpError:InternetConnect: ", 0), 0u) << log[1];
}

// Bodies larger than the start buffer arrive whole, with or without a length.
TEST_F(HttpScript_Get_Test, KeepsBodiesLargerThanTheStartBuffer) {
    for (const char *path : {"/big/300000", "/stream/200000", "/big/131072", "/stream/131071"}) {
        size_t length = std::strtoul(std::strrchr(path, '/') + 1, nullptr, 10);
        const Event *e = Complete(HttpScript_Get(server.Url(path).c_str()));
        ASSERT_NE(e, nullptr) << path;
        std::string body = e->Text("result");
        ASSERT_EQ(body.size(), length) << path;
        for (size_t i = 0; i < length; ++i) {
            if (body[i] != static_cast<char>('a' + i % 26)) {
                ADD_FAILURE() << path << " differs at " << i;
                break;
            }
        }
    }
}

TEST_F(HttpScript_PostString_Test, SendsTheBodyAsAForm) {
    std::string big(200000, 'x'); // longer than the start buffer: nothing is cut
    for (const std::string &body : {std::string("name=Ann&score=12"), std::string(), big}) {
        const Event *e = Complete(HttpScript_PostString(server.Url("/echo").c_str(), body.c_str()));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Real("http_status"), 200);
        EXPECT_EQ(e->Text("result"), "POST|application/x-www-form-urlencoded|" + body);
    }
}

TEST_F(HttpScript_Request_Test, SendsItsMethodHeadersAndBody) {
    int32_t headers = DS_Map_CreateAsync({{"X-Custom", 0, "one"}, {"X-Number", 2.5, nullptr}});
    const Event *e = Complete(HttpScript_Request(server.Url("/echo").c_str(), "PUT", headers, "payload", 7));
    ASSERT_NE(e, nullptr);
    // No content type is sent that the script did not ask for.
    EXPECT_EQ(e->Text("result"), "PUT||payload");
    HttpTestServer::Request seen = server.Requests().back();
    EXPECT_EQ(seen.headers.at("x-custom"), "one");
    EXPECT_EQ(seen.headers.at("x-number"), "2.50"); // the real in its script text form
    EXPECT_EQ(seen.headers.at("user-agent"), "Vantrelle HTTP");

    DS_Map_AddString(headers, "Content-Type", "application/json");
    e = Complete(HttpScript_Request(server.Url("/echo").c_str(), "POST", headers, "{}", 2));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Text("result"), "POST|application/json|{}");

    // A missing header map sends none; no method is GET.
    e = Complete(HttpScript_Request(server.Url("/hello").c_str(), "", 999, "", 0));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Text("result"), "hello world");
    EXPECT_EQ(server.Requests().back().method, "GET");
}

// A header or method that could add lines of its own to the request is refused.
TEST_F(HttpScript_Request_Test, RefusesLineBreaksInHeadersAndMethods) {
    std::string url = server.Url("/echo");
    int32_t next = Http_NextId();
    for (const char *value : {"a\r\nX-Injected: 1", "a\nb", "a\rb"}) {
        int32_t byValue = DS_Map_CreateAsync({{"X-Custom", 0, value}});
        EXPECT_EQ(HttpScript_Request(url.c_str(), "GET", byValue, "", 0), -1) << value;
        int32_t byName = DS_Map_CreateAsync({{value, 0, "v"}});
        EXPECT_EQ(HttpScript_Request(url.c_str(), "GET", byName, "", 0), -1) << value;
    }
    for (const char *method : {"GET / HTTP/1.1\r\nX: y", "GE T", "GET\n"})
        EXPECT_EQ(HttpScript_Request(url.c_str(), method, -1, "", 0), -1) << method;
    EXPECT_FALSE(Http_Request(url.c_str(), "GET", "X-A: 1\rX-B: 2\r\n", "", 0, nullptr, nullptr, 0));
    EXPECT_FALSE(Http_Request(url.c_str(), "GET", "X-A: 1\nX-B: 2", "", 0, nullptr, nullptr, 0));
    EXPECT_EQ(Http_NextId(), next);
    EXPECT_TRUE(server.Requests().empty());
}

// Eight run at once; the rest wait in order and take threads as they free.
TEST_F(Http_Poll_Test, QueuesRequestsBeyondEightAndStartsTheOldestFirst) {
    std::vector<int32_t> ids;
    for (int i = 0; i < 12; ++i) {
        std::string url = server.Url("/hold/" + std::to_string(i));
        if (i == 9) { // a form POST waits with a status of its own
            ids.push_back(Http_NextId());
            ASSERT_TRUE(Http_Post(url.c_str(), "a=1", nullptr, nullptr, 0));
        } else {
            ids.push_back(HttpScript_Get(url.c_str()));
        }
    }
    ASSERT_TRUE(PollUntil([&] { return server.Held() == 8; }));
    EXPECT_EQ(Http_RunningCount(), 8);
    for (int i = 8; i < 12; ++i)
        EXPECT_EQ(Http_Find(ids[i])->status.load(), i == 9 ? kHttpStatusWaitingPost : kHttpStatusWaiting)
            << i;

    server.Open("3");
    ASSERT_TRUE(PollUntil([&] { return Find(ids[3]) != nullptr; }));
    EXPECT_EQ(Http_RunningCount(), 8);
    EXPECT_NE(Http_Find(ids[8])->status.load(), kHttpStatusWaiting); // the oldest took the thread
    for (int i = 9; i < 12; ++i)
        EXPECT_GE(Http_Find(ids[i])->status.load(), kHttpStatusWaitingPost) << i;

    server.OpenAll();
    ASSERT_TRUE(PollUntil([&] {
        for (int32_t id : ids) {
            if (Http_Find(id) != nullptr)
                return false;
        }
        return true;
    }));
    EXPECT_EQ(Http_RunningCount(), 0);
    for (int i = 0; i < 12; ++i) {
        if (i == 9)
            continue; // made without a completion
        ASSERT_NE(Find(ids[i]), nullptr) << i;
        EXPECT_EQ(Find(ids[i])->Text("result"), std::to_string(i));
    }
    EXPECT_EQ(server.Requests().size(), 12u);
}

// The last thread entry moves into the slot of one that ended and waits for the next poll.
TEST_F(Http_Poll_Test, LooksAtAMovedEntryAtTheNextPoll) {
    ASSERT_GE(HttpScript_Get(server.Url("/hello").c_str()), 0);
    ASSERT_GE(HttpScript_Get(server.Url("/hello").c_str()), 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server.Requests().size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // both transfers end, as a rule
    int ended = 0;
    while (ended < 2 && std::chrono::steady_clock::now() < deadline) {
        int now = Http_Poll();
        EXPECT_LE(now, 1);
        ended += now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(ended, 2);
}

TEST_F(Http_Poll_Test, ShutdownStopsTransfersStillWaiting) {
    ASSERT_GE(HttpScript_Get(server.Url("/hold/never").c_str()), 0);
    ASSERT_TRUE(PollUntil([&] { return server.Held() == 1; }));
    Http_Shutdown(); // must not wait for the server
    EXPECT_EQ(Http_RunningCount(), 0);
    EXPECT_TRUE(events.empty());
}

struct Completion {
    int event = 0;
    int32_t map = -1;
    int cleanups = 0;
};

int CompleteWith(HTTP_REQ_CONTEXT *request, uintptr_t user, int32_t *map) {
    auto *c = reinterpret_cast<Completion *>(user);
    c->map = *map = DS_Map_CreateAsync({{"id", static_cast<double>(request->id), nullptr}});
    return c->event;
}

void CountCleanup(HTTP_REQ_CONTEXT *request) {
    ++reinterpret_cast<Completion *>(request->user)->cleanups;
}

// An event number below 60 raises nothing, but its map still goes; the clean-up always runs.
TEST_F(Http_CompleteRequests_Test, DispatchesOnlyAsynchronousEventsAndFreesTheirMaps) {
    for (int number : {0, 59, 60, 62}) {
        Completion c;
        c.event = number;
        events.clear();
        ASSERT_TRUE(Http_Get(server.Url("/hello").c_str(), CompleteWith, CountCleanup,
                             reinterpret_cast<uintptr_t>(&c)));
        ASSERT_TRUE(PollUntil([&] { return c.cleanups == 1; })) << number;
        EXPECT_EQ(events.size(), number >= 60 ? 1u : 0u) << number;
        EXPECT_EQ(DS_GetMapTable().Get(c.map), nullptr) << number;
    }
}

// Records of other kinds share the list: they complete when they say so.
TEST_F(Http_CompleteRequests_Test, ServesRecordsOfOtherKinds) {
    Completion c;
    c.event = 63;
    auto *record =
        new HTTP_REQ_CONTEXT("dialog", 0, CompleteWith, CountCleanup, reinterpret_cast<uintptr_t>(&c));
    EXPECT_EQ(Http_CompleteRequests(nullptr, nullptr), 0);
    record->status.store(kHttpStatusComplete);
    ASSERT_TRUE(PollUntil([&] { return c.cleanups == 1; }));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].number, 63);
}

} // namespace
