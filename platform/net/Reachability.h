// Tells whether the service's host can be reached: a TCP connection to its host and
// port opens. Never blocks the frame: each Sample() starts a non-blocking attempt
// or reads the one in flight; names are resolved on a short-lived background thread
// (numeric addresses at once), and an attempt pending for 5 s is dropped.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class Reachability {
public:
    Reachability(std::string host, int port);
    // Host and port of an http/https address (default ports 80 and 443).
    static Reachability ForUrl(const std::string& url);
    ~Reachability();
    Reachability(Reachability&& other) noexcept;
    Reachability& operator=(Reachability&&) = delete;
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    // True when the attempt in flight has connected (the next sample starts anew).
    bool Sample();
    // Attempts that have ended, connected or not.
    int FinishedAttempts() const { return finishedAttempts; }
    const std::string& Host() const { return host; }
    int Port() const { return port; }

private:
    struct Resolution;
    enum class Phase { Idle, Resolving, Connecting };

    static bool Resolve(const std::string& host, int port, bool numericOnly, Resolution& into);
    void StartAttempt();
    void StartConnects();
    bool ReadConnects();
    void EndAttempt();

    std::string host;
    int port = 0;
    Phase phase = Phase::Idle;
    std::shared_ptr<Resolution> resolution;
    std::vector<int> sockets;
    std::chrono::steady_clock::time_point attemptStart;
    int finishedAttempts = 0;
};
