#include "Files/Base/Thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

struct Gate {
    std::atomic<bool> open{false};
    std::atomic<CThread *> seen{nullptr};
};

uint32_t WaitAtGate(CThread *thread) {
    auto *gate = static_cast<Gate *>(thread->Argument());
    gate->seen.store(thread);
    while (!gate->open.load())
        CThread::Sleep(1);
    return 7;
}

TEST(CThread_Start, RunsTheFunctionWithItself) {
    Gate gate;
    CThread thread;
    ASSERT_TRUE(thread.Start(WaitAtGate, &gate));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.Start(WaitAtGate, &gate)); // one at a time
    gate.open.store(true);
    thread.Wait();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.ExitCode(), 7u);
    EXPECT_EQ(gate.seen.load(), &thread);

    // An ended thread makes room for the next one; the destructor waits for it.
    ASSERT_TRUE(thread.Start([](CThread *) -> uint32_t { return 3; }, nullptr));
    thread.Wait();
    EXPECT_EQ(thread.ExitCode(), 3u);
    ASSERT_TRUE(thread.Start(WaitAtGate, &gate));
}

} // namespace
