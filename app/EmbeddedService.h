// The embedded default of the course service: the reference service started in
// this process on a loopback port, serving the demo catalogue kept in the cache
// folder (made on first use, never inside the storage root). The port is kept in
// the cache folder ("service-port") and taken again at the next start when it is
// free, so the addresses a kept sign-in holds stay valid; when it is not free a
// free one is taken and PortChanged() says so.
// On the first start the catalogue is not there yet: the service listens at once
// and makes it behind the window (requests wait for it), and Making() tells how far
// it got, for the start screen.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class RefService;
struct RefServiceOptions;

// How the making of the demo catalogue goes; read from any thread.
struct CatalogueMakingState {
    std::atomic<bool> running{false};
    std::atomic<bool> failed{false};
    std::atomic<int> done{0};
    std::atomic<int> total{0};
};

class EmbeddedService {
public:
    EmbeddedService();
    ~EmbeddedService();

    // Starts serving the demo catalogue, made behind the window when it is missing;
    // false (with a log line) when the service cannot start. A making that fails
    // later is told by Making().
    bool Start(const std::string& cacheFolder);
    void Stop();
    std::string BaseUrl() const;
    bool Running() const { return service != nullptr; }
    // True when the port kept from the last start was taken and another was used.
    bool PortChanged() const { return portChanged; }
    const CatalogueMakingState& Making() const { return *making; }

    static constexpr const char* kPortFileName = "service-port";

private:
    std::function<bool(const std::atomic<bool>&)> MakerOfCatalogue();
    bool StartOnKeptPort(RefServiceOptions options, const std::string& portFile);
    static std::optional<int> ReadPort(const std::string& portFile);

    // Shared with the making's thread, which may still report while the service stops.
    std::shared_ptr<CatalogueMakingState> making = std::make_shared<CatalogueMakingState>();
    std::unique_ptr<RefService> service;
    std::string catalogueFolder;
    bool portChanged = false;
};
