// Tells whether the service's host can be reached: a TCP connection to its host and
// port opens. Probing starts when the object is made and goes on beside the frame
// loop on a thread of its own (name resolution, then a connect to every address, an
// attempt pending for 5 s given up), one attempt after another a short while apart,
// so Sample() reads an answer at most that old (it waits up to 25 ms for the very
// first answer, never longer, and not at all afterwards). Make it as soon as
// the address is known: the first sample then already sees a host that answers at
// once. The thread ends soon after the object goes (it may finish a slow name
// lookup first; it owns its share of the state).
#pragma once

#include <memory>
#include <string>

class Reachability {
public:
    Reachability(std::string host, int port);
    // Host and port of an http/https address (default ports 80 and 443).
    static Reachability ForUrl(const std::string& url);
    ~Reachability();
    Reachability(Reachability&& other) noexcept = default;
    Reachability& operator=(Reachability&&) = delete;
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    // The answer of the latest attempt that ended: true when it connected.
    bool Sample();
    // Attempts that have ended, connected or not.
    int FinishedAttempts() const;
    const std::string& Host() const { return host; }
    int Port() const { return port; }

private:
    struct Probe;
    static void Run(std::shared_ptr<Probe> probe);
    static bool Attempt(Probe& probe);

    std::string host;
    int port = 0;
    std::shared_ptr<Probe> probe;
};
