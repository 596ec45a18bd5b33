/*
 * A token bucket per key: each attempt refills the key's bucket for the time passed, then takes
 * one token or returns the seconds to wait. One mutex guards all buckets.
 */
#include "refservice/SignInThrottle.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr std::size_t kKeptKeys = 10000;
constexpr auto kForgetAfter = std::chrono::minutes(1);
} // namespace

std::optional<int> SignInThrottle::Try(const std::string& key, Clock::time_point now) {
    if (perSecond <= 0) return std::nullopt;
    std::lock_guard lock(mutex);
    if (buckets.size() >= kKeptKeys) Forget(now);
    auto [entry, added] = buckets.try_emplace(key, Bucket{burst, now});
    Bucket& bucket = entry->second;
    const double elapsed = std::chrono::duration<double>(now - bucket.updated).count();
    // Capped at burst; a time earlier than the last update adds nothing.
    bucket.tokens = std::min(burst, bucket.tokens + std::max(0.0, elapsed) * perSecond);
    bucket.updated = now;
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        return std::nullopt;
    }
    // Rounded up to whole seconds, at least 1: with 0.5 tokens at 0.25 per second the wait is 2.
    return std::max(1, static_cast<int>(std::ceil((1 - bucket.tokens) / perSecond)));
}

void SignInThrottle::Forget(Clock::time_point now) {
    for (auto it = buckets.begin(); it != buckets.end();)
        it = now - it->second.updated > kForgetAfter ? buckets.erase(it) : std::next(it);
}
