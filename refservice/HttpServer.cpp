#include "refservice/HttpServer.h"

#include "refservice/HttpConnection.h"

#include "platform/core/Log.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <thread>
#include <vector>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

constexpr int kListenBacklog = 1024;
// When accepting fails (no descriptor left), the next attempt waits this long
// instead of spinning.
constexpr auto kAcceptRetry = std::chrono::milliseconds(50);

using WorkGuard = asio::executor_work_guard<asio::io_context::executor_type>;

} // namespace

// One single-threaded context per I/O thread: a connection lives on one of them,
// so its steps never need a lock. The listener runs on the first.
struct HttpServer::Impl {
    Impl(Handler handler, int threadCount, Limits limits) : handler(std::move(handler)), limits(limits) {
        for (int i = 0; i < std::max(1, threadCount); ++i) {
            contexts.push_back(std::make_unique<asio::io_context>(1));
            idle.push_back(std::make_unique<IdleConnections>());
            guards.emplace_back(contexts.back()->get_executor());
        }
        acceptor = std::make_unique<tcp::acceptor>(*contexts.front());
        retry = std::make_unique<asio::steady_timer>(*contexts.front());
    }

    void Accept();
    void OnAccepted(boost::system::error_code error, tcp::socket socket, std::size_t context);
    bool CloseLongestIdle();

    Handler handler;
    Limits limits;
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    std::vector<std::unique_ptr<IdleConnections>> idle; // one per context
    std::vector<WorkGuard> guards;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<asio::steady_timer> retry;
    std::vector<std::thread> threads;
    std::atomic<int> open{0};
    std::size_t next = 0;
    int port = 0;
    bool reportedAcceptFailure = false;
    bool reportedCap = false;
};

void HttpServer::Impl::Accept() {
    const std::size_t context = next++ % contexts.size();
    acceptor->async_accept(*contexts[context], [this, context](boost::system::error_code error, tcp::socket socket) {
        OnAccepted(error, std::move(socket), context);
    });
}

// At the cap, the connection that has waited longest for a request (across the
// threads) is closed to make room. False when none waits: every one is busy.
bool HttpServer::Impl::CloseLongestIdle() {
    IdleConnections* longest = nullptr;
    std::optional<std::chrono::steady_clock::time_point> since;
    for (auto& list : idle) {
        const auto oldest = list->Oldest();
        if (oldest && (!since || *oldest < *since)) {
            since = oldest;
            longest = list.get();
        }
    }
    std::shared_ptr<HttpConnection> picked = longest ? longest->PickOldest() : nullptr;
    if (!picked) return false;
    asio::post(picked->Executor(), [picked] { picked->CloseIfPicked(); });
    return true;
}

void HttpServer::Impl::OnAccepted(boost::system::error_code error, tcp::socket socket, std::size_t context) {
    if (error == asio::error::operation_aborted || !acceptor->is_open()) {
        return;
    }
    if (error) {
        if (!reportedAcceptFailure) {
            Log::Warning("RefService: accepting a connection failed: " + error.message());
            reportedAcceptFailure = true;
        }
        retry->expires_after(kAcceptRetry);
        retry->async_wait([this](boost::system::error_code waited) {
            if (!waited) {
                Accept();
            }
        });
        return;
    }
    reportedAcceptFailure = false;
    const bool atCap = open.load() >= limits.maxConnections;
    if (atCap && !reportedCap) {
        Log::Warning("RefService: " + std::to_string(limits.maxConnections) +
                     " connections are open; the ones idle longest are closed for new ones");
    }
    if (atCap) {
        reportedCap = true;
    } else if (open.load() < limits.maxConnections * 9 / 10) {
        reportedCap = false; // said again only after a real ebb, not at every new one
    }
    // The room an idle connection leaves comes once its thread has closed it: the
    // new one is taken meanwhile, a moment over the cap.
    if (atCap && !CloseLongestIdle()) {
        boost::system::error_code ignored;
        socket.close(ignored);
    } else {
        auto connection = std::make_shared<HttpConnection>(std::move(socket), handler, limits, open, *idle[context]);
        // The connection's steps run on its own context's thread from the start.
        asio::post(connection->Executor(), [connection] { connection->Start(); });
    }
    Accept();
}

HttpServer::HttpServer(Handler handler, int threadCount, Limits limits)
    : impl(std::make_unique<Impl>(std::move(handler), threadCount, limits)) {}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Listen(const std::string& host, int port, std::string& error) {
    boost::system::error_code code;
    // A host name is looked up and its first address taken.
    tcp::resolver resolver(*impl->contexts.front());
    const auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::passive, code);
    if (code || found.empty()) {
        error = "\"" + host + "\" is not an address of this machine (" + code.message() + ")";
        return false;
    }
    const tcp::endpoint endpoint = found.begin()->endpoint();
    tcp::acceptor& acceptor = *impl->acceptor;
    // Address reuse keeps quick restarts working; port reuse is not set, so a port
    // already in use is refused instead of silently shared.
    acceptor.open(endpoint.protocol(), code);
    if (!code) {
        acceptor.set_option(tcp::acceptor::reuse_address(true), code);
    }
    if (!code) {
        acceptor.bind(endpoint, code);
    }
    if (!code) {
        acceptor.listen(kListenBacklog, code);
    }
    if (!code) {
        impl->port = acceptor.local_endpoint(code).port();
    }
    if (code) {
        error = code.message();
        acceptor.close(code);
        return false;
    }
    impl->Accept();
    return true;
}

int HttpServer::Port() const { return impl->port; }

void HttpServer::Run() {
    for (auto& context : impl->contexts) {
        impl->threads.emplace_back([&context] {
            // sendfile to a peer that has gone may raise SIGPIPE, which would end the
            // whole process; blocked on this thread, the call just fails with EPIPE.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            context->run();
        });
    }
}

// Stopping the contexts ends every operation where it stands; destroying them then
// releases every connection with its socket and open file.
void HttpServer::Stop() {
    if (impl->contexts.empty()) {
        return;
    }
    for (auto& context : impl->contexts) {
        context->stop();
    }
    for (auto& thread : impl->threads) {
        thread.join();
    }
    impl->threads.clear();
    impl->guards.clear();
    impl->retry.reset();
    impl->acceptor.reset();
    impl->contexts.clear();
    impl->idle.clear();
}
