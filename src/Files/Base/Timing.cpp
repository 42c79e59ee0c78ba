// The clock behind frame pacing, `current_time` and `sleep`.
#include "Files/Base/Timing.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

int64_t SystemCounter() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t SystemFrequency() {
    return 1000000000;
}

void SystemSleep(uint32_t msecs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(msecs));
}

constexpr TimingSource kSystemSource{SystemCounter, SystemFrequency, SystemSleep};
constexpr int64_t kMaxWait = 3000000;
constexpr int64_t kSleepThreshold = 2000; // below this the wait only spins

// Stream threads read the clock; the source and start change only while they are quiet.
std::atomic<const TimingSource *> g_source{&kSystemSource};
std::atomic<int64_t> g_start{0};
std::atomic<void (*)()> g_pump{nullptr};

} // namespace

void Timing_SetSource(const TimingSource *source) {
    g_source.store(source != nullptr ? source : &kSystemSource);
}

void Timing_SetMessagePump(void (*pump)()) {
    g_pump.store(pump);
}

void Timing_Init() {
    g_start.store(g_source.load()->counter());
}

int64_t Timing_Time() {
    const TimingSource *source = g_source.load();
    int64_t elapsed = source->counter() - g_start.load();
    int64_t frequency = source->frequency();
    if (frequency <= 0)
        return 0;
    // Whole seconds and the remainder apart: elapsed × 1000000 would overflow after hours.
    return elapsed / frequency * 1000000 + elapsed % frequency * 1000000 / frequency;
}

int64_t Timing_StartReading() {
    return g_start.load();
}

void Timing_Wait(int64_t microsecs) {
    if (microsecs <= 0)
        return;
    if (microsecs > kMaxWait)
        microsecs = kMaxWait;
    int64_t start = Timing_Time();
    int64_t end = start + microsecs;
    // Sleep ends about a millisecond early; the spin makes up the rest precisely.
    if (microsecs >= kSleepThreshold)
        g_source.load()->sleep(static_cast<uint32_t>((microsecs - 1000) / 1000));
    for (;;) {
        if (void (*pump)() = g_pump.load())
            pump();
        int64_t now = Timing_Time();
        if (now < start || now >= end)
            return;
    }
}
