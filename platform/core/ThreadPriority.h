// Background work that must not slow the frames: the calling thread gives way to the
// rest of the process and the desktop (a nice value ten above the process's, and the
// scheduler's batch class, so it never preempts a waking thread). It still gets a
// whole core when nobody else wants one.
#pragma once

#include <string>

class ThreadPriority {
public:
    static constexpr int kBackgroundNiceStep = 10;

    // Lowers the calling thread for good and names it (as `top -H` and the debugger
    // show it; at most 15 characters are kept). False when the system refused the
    // lower priority (the work then runs at the usual one).
    static bool MakeBackground(const std::string& name);
    // The calling thread's nice value.
    static int NiceOfThisThread();
};
