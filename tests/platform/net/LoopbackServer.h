// A cpp-httplib server on a free loopback port, run on its own thread for the
// length of one test. Routes are added to Routes() before Start().
#pragma once

#include <httplib.h>

#include "tests/Deadline.h"

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

class LoopbackServer {
public:
    explicit LoopbackServer(std::string host = "127.0.0.1") : host(std::move(host)) {
        // A client that goes away mid-reply must not kill the test process.
        std::signal(SIGPIPE, SIG_IGN);
    }
    ~LoopbackServer() { Stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& Routes() { return server; }

    // False when the server could not bind or did not come up within 5 s.
    bool Start() {
        port = server.bind_to_any_port(host);
        if (port <= 0) return false;
        thread = std::thread([this] { server.listen_after_bind(); });
        return WaitWithDeadline([this] { return server.is_running(); }, "the loopback server to run", {},
                                std::chrono::seconds(5));
    }
    void Stop() {
        if (!thread.joinable()) return;
        server.stop();
        thread.join();
    }

    int Port() const { return port; }
    // Address of a path on this server, under the given host name (default: the
    // address it is bound to).
    std::string Url(const std::string& path, const std::string& hostName = "") const {
        return "http://" + (hostName.empty() ? host : hostName) + ":" + std::to_string(port) + path;
    }

private:
    std::string host;
    httplib::Server server;
    std::thread thread;
    int port = 0;
};
