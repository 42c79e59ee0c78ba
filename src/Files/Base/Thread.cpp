// CThread on std::thread.
#include "Files/Base/Thread.h"

#include <cerrno>
#include <chrono>
#include <system_error>

CThread::~CThread() {
    Wait();
}

bool CThread::Start(Function function, void *argument) {
    // Replacing a joinable std::thread would terminate the process: an ended thread is
    // collected first, and one still running refuses the start.
    if (m_running.load()) {
        m_lastError = EBUSY;
        return false;
    }
    Wait();
    m_function = function;
    m_argument = argument;
    m_running.store(true);
    try {
        m_thread = std::thread([this] {
            m_exitCode = m_function(this);
            m_running.store(false);
        });
    } catch (const std::system_error &error) {
        m_lastError = static_cast<uint32_t>(error.code().value());
        m_running.store(false);
        return false;
    }
    return true;
}

void CThread::Wait() {
    if (m_thread.joinable())
        m_thread.join();
}

void CThread::Sleep(uint32_t msecs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(msecs));
}
