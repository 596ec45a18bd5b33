/*
 * Keeps one counter per path behind a mutex. All returns a copy made under the lock, so a caller
 * can read it while other threads go on counting.
 */
#include "refservice/RequestCounter.h"

void RequestCounter::Count(const std::string& path) {
    std::lock_guard lock(mutex);
    ++counts[path];
}

int RequestCounter::CountOf(const std::string& path) const {
    std::lock_guard lock(mutex);
    const auto found = counts.find(path);
    return found != counts.end() ? found->second : 0;
}

std::map<std::string, int> RequestCounter::All() const {
    std::lock_guard lock(mutex);
    return counts;
}

void RequestCounter::Reset() {
    std::lock_guard lock(mutex);
    counts.clear();
}
