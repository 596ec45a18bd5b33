// The least a 60 Hz frame loop can cost on this machine: a program that only sleeps
// to each frame's time and wakes, for the given seconds, then prints the share of one
// core it used ("floor: 0.150 % of a core"). The idle benchmark runs it beside the
// client, in the same seconds, as the machine's own measure of a wake's cost.
// Usage: bench_idle_floor [SECONDS]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 20;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: bench_idle_floor [SECONDS > 0]\n");
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    const auto slot = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (auto next = start + slot; next < end; next += slot) std::this_thread::sleep_until(next);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    double used = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("floor: %.3f %% of a core\n", 100 * used / elapsed);
    return 0;
}
