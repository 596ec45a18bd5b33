// Counts the requests the service received, per request path (decoded, without the
// query), so tests can check what a client asked for. Thread-safe.
#pragma once

#include <map>
#include <mutex>
#include <string>

class RequestCounter {
public:
    void Count(const std::string& path);
    int CountOf(const std::string& path) const;
    std::map<std::string, int> All() const;
    void Reset();

private:
    mutable std::mutex mutex;
    std::map<std::string, int> counts;
};
