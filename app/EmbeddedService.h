// The embedded default of the course service: the reference service started in
// this process on a loopback port, serving the demo catalogue kept in the cache
// folder (made on first use, never inside the storage root). The port is kept in
// the cache folder ("service-port") and taken again at the next start when it is
// free, so the addresses a kept sign-in holds stay valid; when it is not free a
// free one is taken and PortChanged() says so.
#pragma once

#include <memory>
#include <optional>
#include <string>

class RefService;
struct RefServiceOptions;

class EmbeddedService {
public:
    EmbeddedService();
    ~EmbeddedService();

    // Makes the demo catalogue when it is missing and starts serving it; false (with
    // a log line) when either fails.
    bool Start(const std::string& cacheFolder);
    void Stop();
    std::string BaseUrl() const;
    // True when the port kept from the last start was taken and another was used.
    bool PortChanged() const { return portChanged; }

    static constexpr const char* kPortFileName = "service-port";

private:
    bool StartOnKeptPort(RefServiceOptions options, const std::string& portFile);
    static std::optional<int> ReadPort(const std::string& portFile);

    std::unique_ptr<RefService> service;
    bool portChanged = false;
};
