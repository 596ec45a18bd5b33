// The embedded default of the course service: the reference service started in
// this process on a free loopback port, serving the demo catalogue kept in the cache
// folder (made on first use, never inside the storage root).
#pragma once

#include <memory>
#include <string>

class RefService;

class EmbeddedService {
public:
    EmbeddedService();
    ~EmbeddedService();

    // Makes the demo catalogue when it is missing and starts serving it; false (with
    // a log line) when either fails.
    bool Start(const std::string& cacheFolder);
    void Stop();
    std::string BaseUrl() const;

private:
    std::unique_ptr<RefService> service;
};
