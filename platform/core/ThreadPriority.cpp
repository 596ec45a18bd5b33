/*
 * Lowers the calling thread's priority on Linux through its nice value and scheduling class;
 * elsewhere it changes nothing and reports false.
 */
#include "platform/core/ThreadPriority.h"

#include <algorithm>

#if defined(__linux__)
#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#if defined(__linux__)
namespace {
// On Linux a nice value and a scheduling class belong to a thread, named by its id.
id_t ThisThread() { return static_cast<id_t>(::syscall(SYS_gettid)); }
} // namespace

bool ThreadPriority::MakeBackground(const std::string& name) {
    ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
    sched_param plain{};
    plain.sched_priority = 0;
    const bool batch = ::sched_setscheduler(0, SCHED_BATCH, &plain) == 0;
    // 19 is the weakest nice value: 0 becomes 10, but 12 becomes 19, not 22.
    const int nice = std::min(NiceOfThisThread() + kBackgroundNiceStep, 19);
    return ::setpriority(PRIO_PROCESS, ThisThread(), nice) == 0 && batch;
}

int ThreadPriority::NiceOfThisThread() {
    // -1 is a valid nice value as well as the error return, so only errno, cleared beforehand,
    // tells them apart.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, ThisThread());
    return errno == 0 ? nice : 0;
}
#else
bool ThreadPriority::MakeBackground(const std::string&) { return false; }

int ThreadPriority::NiceOfThisThread() { return 0; }
#endif
