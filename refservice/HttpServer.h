// The service's HTTP/1.1 server: event-driven (Boost.Beast on Asio), a few I/O
// threads serve any number of connections, so idle or slow clients hold no thread
// and never keep a fresh client waiting. Requests on a connection are answered in
// order (pipelining included); replies leave with TCP_NODELAY, headers and small
// bodies in one write; delays and throttles wait on timers, not on threads.
// The handler runs on an I/O thread and must not block for long.
#pragma once

#include "refservice/ServerReply.h"
#include "refservice/ServerRequest.h"

#include <functional>
#include <memory>
#include <string>

class HttpServer {
public:
    using Handler = std::function<ServerReply(const ServerRequest&)>;

    // Limits of one connection; the defaults are the service's.
    struct Limits {
        std::size_t maxBodyBytes = 64 * 1024; // larger bodies get 413 before they are read
        std::size_t maxHeaderBytes = 16 * 1024;
        int headerSeconds = 5; // a keep-alive idle time, and the time a request's header may take
        int bodySeconds = 10;
        int writeStallSeconds = 30; // a reader that takes nothing for this long is dropped
        int maxConnections = 10000;
    };

    HttpServer(Handler handler, int threadCount, Limits limits);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens (connections wait in the backlog until Run); false with the
    // reason in `error`.
    bool Listen(const std::string& host, int port, std::string& error);
    int Port() const;
    // Starts the I/O threads.
    void Run();
    // Closes the listener and every connection (replies in flight end at once) and
    // joins the threads.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
