// A thin wrapper over one worker thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

class CThread {
public:
    using Function = uint32_t (*)(CThread *thread); // returns the thread's exit code

    CThread() = default;
    ~CThread(); // waits for a thread that is still attached
    CThread(const CThread &) = delete;
    CThread &operator=(const CThread &) = delete;

    bool Start(Function function, void *argument); // false while one still runs or on failure
    void Wait();                                   // no time limit
    static void Sleep(uint32_t msecs);             // the calling thread

    void *Argument() const { return m_argument; }
    bool IsRunning() const { return m_running.load(); }
    uint32_t LastError() const { return m_lastError; } // errno value of a failed Start
    uint32_t ExitCode() const { return m_exitCode; }   // valid after Wait

private:
    std::thread m_thread;
    uint32_t m_lastError = 0;
    std::atomic<bool> m_running{false}; // written by the thread, read by the owner
    void *m_argument = nullptr;
    Function m_function = nullptr;
    uint32_t m_exitCode = 0;
};
