// Tells when the machine's network changed (an interface came up or went down, a
// new route, another network joined), from GIO's GNetworkMonitor. GIO's monitor is
// one per process and delivers its signal in the main context of the thread that
// made it, so the first Changes() starts one thread for the rest of the run that
// owns that context; the count is read from any thread. Where GIO has no monitor
// the count simply never moves.
#pragma once

#include <cstdint>

class NetworkMonitor {
public:
    // How many changes GIO has reported since the monitor started.
    static std::uint64_t Changes();
};
