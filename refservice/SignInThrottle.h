// Limits sign-ins per key (an account's e-mail address, a peer's address): each key
// has a bucket of `burst` tries that refills at `perSecond`; a try on an empty bucket
// is refused with the seconds until the next one is allowed. Keys not seen for a
// minute are forgotten once many are kept, so the table stays small. Thread-safe.
#pragma once

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

class SignInThrottle {
public:
    using Clock = std::chrono::steady_clock;

    // perSecond 0: no limit.
    explicit SignInThrottle(double perSecond = 10, double burst = 10)
        : perSecond(perSecond), burst(std::max(1.0, burst)) {}

    // Nothing when the try is allowed (and counted); else the whole seconds to wait.
    std::optional<int> Try(const std::string& key, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };
    void Forget(Clock::time_point now);

    double perSecond;
    double burst;
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
};
