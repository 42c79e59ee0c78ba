// The microsecond clock and the frame wait.
#pragma once

#include <cstdint>

// Where the clock reads its time and how it sleeps. The system source reads the monotonic
// clock; tests hand in a fake one so that nothing really sleeps.
struct TimingSource {
    int64_t (*counter)();          // raw reading
    int64_t (*frequency)();        // counts per second, asked on every reading
    void (*sleep)(uint32_t msecs); // blocks the calling thread
};

void Timing_SetSource(const TimingSource *source); // null restores the system clock
void Timing_SetMessagePump(void (*pump)());        // run while Timing_Wait spins; null for none

void Timing_Init();                  // times restart from 0
int64_t Timing_Time();               // microseconds since Timing_Init; any thread may call it
int64_t Timing_StartReading();       // the raw reading that Timing_Init took
void Timing_Wait(int64_t microsecs); // at most 3 seconds
