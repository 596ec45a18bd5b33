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
            guards.emplace_back(contexts.back()->get_executor());
        }
        acceptor = std::make_unique<tcp::acceptor>(*contexts.front());
        retry = std::make_unique<asio::steady_timer>(*contexts.front());
    }

    void Accept();
    void OnAccepted(boost::system::error_code error, tcp::socket socket);

    Handler handler;
    Limits limits;
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    std::vector<WorkGuard> guards;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<asio::steady_timer> retry;
    std::vector<std::thread> threads;
    std::atomic<int> open{0};
    std::size_t next = 0;
    int port = 0;
    bool reportedAcceptFailure = false;
};

void HttpServer::Impl::Accept() {
    asio::io_context& target = *contexts[next++ % contexts.size()];
    acceptor->async_accept(
        target, [this](boost::system::error_code error, tcp::socket socket) { OnAccepted(error, std::move(socket)); });
}

void HttpServer::Impl::OnAccepted(boost::system::error_code error, tcp::socket socket) {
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
    if (open.load() >= limits.maxConnections) {
        boost::system::error_code ignored;
        socket.close(ignored);
    } else {
        auto connection = std::make_shared<HttpConnection>(std::move(socket), handler, limits, open);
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
}
