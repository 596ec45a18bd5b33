// Helpers for tests of the HTTP client: pumping with a deadline instead of a frame
// loop, loopback ports that refuse or never answer, and test data.
#pragma once

#include "platform/net/CurlTransport.h"
#include "platform/net/HttpOperation.h"
#include "tests/TestFiles.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// Pumps the transport until the condition holds; false when the deadline passed.
bool PumpUntil(CurlTransport& transport, const std::function<bool()>& condition,
               std::chrono::seconds deadline = std::chrono::seconds(20));
bool PumpUntilDone(CurlTransport& transport, const std::shared_ptr<HttpOperation>& operation,
                   std::chrono::seconds deadline = std::chrono::seconds(20));

// Holds server handlers back until the test opens it (or 15 s pass).
class Gate {
public:
    void Open();
    // True when opened, false when the wait ran out.
    bool Wait();

private:
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};

// A loopback port on which nothing listens (connections are refused).
int ClosedLoopbackPort();

// A socket that listens on a loopback port and never accepts: connections open
// (the kernel completes them) but no byte ever comes back.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int Port() const { return port; }

private:
    int fd = -1;
    int port = 0;
};

// Deterministic bytes that differ from offset to offset (so a misplaced block shows).
std::string PatternBytes(std::size_t size);
