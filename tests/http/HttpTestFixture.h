// The fixture of the request tests: a local server, the asynchronous stage run by polling,
// and a copy of every event's maps taken while they still exist.
#pragma once

#include "EventMap.h"
#include "HttpTestServer.h"

#include "Files/Base/CRC32.h"
#include "Files/Base/Console.h"
#include "Files/IO/IO_Http.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/Support_Data_Structures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace httptest {

// What one dispatched event carried, copied while its maps still existed.
struct Event : EventValues {
    int number = 0;
    int32_t map = -1;
    EventEntries headers; // the map that "response_headers" named
};

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        CRC32_InitTable();
        DS_FreeAll();
        Console_SetQuiet(true);
        Console_SetListener(Collect, this);
    }

    void TearDown() override {
        server.OpenAll();
        Http_Shutdown();
        DS_FreeAll();
        Console_SetListener(nullptr, nullptr);
        Console_SetQuiet(false);
    }

    // Runs the asynchronous stage until done() holds; false after a generous deadline.
    bool PollUntil(const std::function<bool()> &done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            Http_Poll();
            Http_CompleteRequests(Record, this);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Waits for the event of request id.
    const Event *Complete(int32_t id) {
        EXPECT_GE(id, 0);
        if (id < 0 || !PollUntil([&] { return Find(id) != nullptr; }))
            return nullptr;
        return Find(id);
    }

    // Waits until request id is gone from the list; true when it went with no event.
    bool GoneWithoutEvent(int32_t id) {
        EXPECT_GE(id, 0);
        return id >= 0 && PollUntil([&] { return Http_Find(id) == nullptr; }) && Find(id) == nullptr;
    }

    const Event *Find(int32_t id) const {
        for (const Event &e : events) {
            if (e.Real("id") == id)
                return &e;
        }
        return nullptr;
    }

    bool Logged(const std::string &text) const {
        for (const std::string &line : log) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    HttpTestServer server;
    std::deque<Event> events; // events seen so far; a deque keeps pointers to them valid
    std::vector<std::string> log;

private:
    static void Record(int number, int32_t map, void *context) {
        Event e;
        e.number = number;
        e.map = map;
        e.values = CopyEventMap(map);
        auto headers = e.values.find("response_headers");
        if (headers != e.values.end())
            e.headers = CopyEventMap(static_cast<int32_t>(headers->second.real));
        static_cast<HttpTest *>(context)->events.push_back(e);
    }

    static void Collect(const tagIConsole *, const char *text, void *context) {
        static_cast<HttpTest *>(context)->log.push_back(text);
    }
};

} // namespace httptest
