// Thread priority as Linux nice values: each thread has its own.
#include "Host/Host_Priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// The nice value of the thread that first asks: "normal" for the rest of the run.
int NormalNice() {
    static const int normal = [] {
        errno = 0;
        int nice = getpriority(PRIO_PROCESS, 0);
        return errno == 0 ? nice : 0;
    }();
    return normal;
}

id_t ThisThread() {
    return static_cast<id_t>(syscall(SYS_gettid));
}

} // namespace

void HostPriority_Set(int level) {
    // Idle, lowest and below normal as nice steps; nothing ever goes above normal (a raise
    // needs privileges a game should not use). Going back up after a lowering may be refused
    // by the system; the thread then stays low.
    int offset = level == -3 ? 19 : level == -2 ? 10 : level == -1 ? 5 : 0;
    int nice = std::min(NormalNice() + offset, 19);
    setpriority(PRIO_PROCESS, ThisThread(), nice);
}

int HostPriority_Get() {
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, ThisThread());
    return errno == 0 ? nice : 0;
}
