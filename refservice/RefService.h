// The reference course service: a small real HTTP server that speaks the course
// API from a catalogue folder, for the client's embedded default, the integration
// tests and the benchmarks. Listens on loopback by default (port 0 picks a free
// one); a few I/O threads serve every connection (event-driven, so idle or slow
// clients hold none) and every shared state is guarded. Fault
// injection and the admin routes exist only when enabled at Start.
#pragma once

#include "refservice/FaultRules.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Catalogue;

struct RefServiceOptions {
    std::string catalogueDir;
    std::string host = "127.0.0.1";
    int port = 0; // 0: a free port, read back with Port()
    // A fault rules file read at start; a non-empty name also enables faults.
    std::string faultsFile;
    // Enables faults and the admin routes without a file (in-process tests).
    bool enableFaults = false;
    // Where the token grants are kept across restarts (digests only, never the
    // tokens); empty keeps them in memory, so they end with the service.
    std::string tokenFile;
    std::chrono::seconds accessLifetime = std::chrono::hours(1);
    std::chrono::seconds refreshLifetime = std::chrono::hours(24 * 30);
    int threadCount = 8; // I/O threads; each serves any number of connections
    // Sign-ins allowed per account and per peer, after a burst of as many; more are
    // answered 429 with Retry-After. 0: no limit, for the service inside the client and
    // in tests; the program's default is kProgramSignInsPerSecond.
    static constexpr double kProgramSignInsPerSecond = 10;
    double signInsPerSecond = 0;
    // When set, the service listens at once and this makes the catalogue at
    // catalogueDir on a thread of its own (it should give up soon after `cancel`
    // turns true, as Stop sets it). Requests wait for it, up to catalogueWait, and
    // are then served from it; they are answered 503 when it could not be made.
    std::function<bool(const std::atomic<bool>& cancel)> prepareCatalogue;
    std::chrono::seconds catalogueWait = std::chrono::seconds(120);
};

class RefService {
public:
    RefService();
    ~RefService();
    RefService(const RefService&) = delete;
    RefService& operator=(const RefService&) = delete;

    // Loads the catalogue, binds and starts serving; returns once requests are
    // accepted. False (with a log line) on a bad catalogue, faults file or address.
    // With prepareCatalogue the catalogue is made and loaded after the start.
    bool Start(const RefServiceOptions& options);
    // Closes the listener and every connection at once (delayed and throttled replies
    // end there), joins the I/O threads and closes the token store.
    void Stop();
    bool IsRunning() const;
    int Port() const;
    // "http://HOST:PORT" of the running service; every address in its replies starts so.
    std::string BaseUrl() const;
    // Null until the catalogue is loaded.
    const Catalogue* GetCatalogue() const;
    // False while a catalogue made after the start is still being made.
    bool CatalogueReady() const;

    // Fault rules; false (and nothing changes) unless faults were enabled at Start.
    bool FaultsEnabled() const;
    bool SetFaults(std::vector<FaultRule> rules);
    bool SetFaultsJson(const std::string& text, std::string* error = nullptr);
    bool ClearFaults();
    std::vector<FaultRule> Faults() const;

    // Requests received per decoded request path (admin paths excluded); always kept.
    int RequestCount(const std::string& path) const;
    std::map<std::string, int> RequestCounts() const;
    void ResetRequestCounts();

    // Token lifetimes and the token clock, for tests of expiry without waiting. The
    // clock offset belongs to this run only: a token file stores wall-clock expiries.
    void SetTokenLifetimes(std::chrono::seconds access, std::chrono::seconds refresh);
    void AdvanceClock(std::chrono::seconds amount);

private:
    struct State;
    std::unique_ptr<State> state;
};
