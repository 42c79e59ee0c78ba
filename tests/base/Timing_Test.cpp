#include "Files/Base/Timing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A clock that moves only when told: sleeping moves it by the time slept, and every pump of
// the spin by a fixed step.
struct FakeClock {
    int64_t counter = 0;
    int64_t frequency = 1000000;
    int64_t pumpStep = 100; // counts per pump
    int pumps = 0;
    std::vector<uint32_t> sleeps;
};
FakeClock *g_fake = nullptr;

class TimingTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_fake = &m_clock;
        static const TimingSource kFake{
            [] { return g_fake->counter; },
            [] { return g_fake->frequency; },
            [](uint32_t msecs) {
                g_fake->sleeps.push_back(msecs);
                g_fake->counter += int64_t{msecs} * g_fake->frequency / 1000;
            },
        };
        Timing_SetSource(&kFake);
        Timing_SetMessagePump([] {
            ++g_fake->pumps;
            g_fake->counter += g_fake->pumpStep;
        });
    }
    void TearDown() override {
        Timing_SetSource(nullptr);
        Timing_SetMessagePump(nullptr);
        g_fake = nullptr;
    }
    FakeClock m_clock;
};

TEST_F(TimingTest, TimeCountsFromInitInMicroseconds) {
    m_clock.counter = 5000;
    Timing_Init();
    EXPECT_EQ(Timing_StartReading(), 5000);
    EXPECT_EQ(Timing_Time(), 0);
    m_clock.counter += 2500000;
    EXPECT_EQ(Timing_Time(), 2500000);

    // A nanosecond counter ten hours on: counts × 1000000 would overflow 64 bits.
    m_clock.frequency = 1000000000;
    m_clock.counter = 5000 + 36000 * int64_t{1000000000} + 999;
    EXPECT_EQ(Timing_Time(), 36000 * int64_t{1000000});
    Timing_Init();
    EXPECT_EQ(Timing_Time(), 0);
}

TEST_F(TimingTest, WaitSleepsWholeMillisecondsThenSpins) {
    struct Case {
        int64_t wait;
        std::vector<uint32_t> sleeps;
        int64_t elapsed; // when the spin stopped
    };
    const Case cases[] = {
        {0, {}, 0},
        {-50, {}, 0},
        {1500, {}, 1500},            // below 2000: no sleep at all
        {2000, {1}, 2000},           // (2000 - 1000) / 1000
        {2999, {1}, 3000},           // the spin goes in steps of 100
        {16667, {15}, 16700},        // a frame at 60 steps a second
        {10000000, {2999}, 3000000}, // cut to three seconds
    };
    for (const Case &c : cases) {
        m_clock.counter = 0;
        m_clock.sleeps.clear();
        m_clock.pumps = 0;
        Timing_Init();
        Timing_Wait(c.wait);
        EXPECT_EQ(m_clock.sleeps, c.sleeps) << c.wait;
        EXPECT_EQ(Timing_Time(), c.elapsed) << c.wait;
        EXPECT_EQ(m_clock.pumps > 0, c.wait > 0) << c.wait;
    }
}

TEST_F(TimingTest, WaitEndsWhenTheClockGoesBack) {
    m_clock.counter = 1000000;
    Timing_Init();
    m_clock.counter += 500;
    m_clock.pumpStep = -2000;
    Timing_Wait(1500);
    EXPECT_EQ(m_clock.pumps, 1);
}

} // namespace
