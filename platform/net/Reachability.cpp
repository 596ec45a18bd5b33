#include "platform/net/Reachability.h"
#include "platform/net/CurlUrlPart.h"

#include "platform/core/Log.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <curl/curl.h>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

struct Reachability::Probe {
    std::string host;
    int port = 0;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false; // guarded by mutex
    std::atomic<bool> reachable{false};
    std::atomic<int> finished{0};

    bool Stopped() {
        std::lock_guard lock(mutex);
        return stop;
    }
};

namespace {

constexpr auto kAttemptTimeout = std::chrono::seconds(5);
// Between attempts: the connection test samples every half second.
constexpr auto kRefresh = std::chrono::milliseconds(200);
constexpr int kPollSliceMs = 50;
constexpr auto kFirstAnswerWait = std::chrono::milliseconds(25);

std::vector<int> StartConnects(const std::string& host, int port) {
    std::vector<int> sockets;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return sockets;
    for (addrinfo* item = found; item; item = item->ai_next) {
        int fd = ::socket(item->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        int result = ::connect(fd, item->ai_addr, item->ai_addrlen);
        if (result == 0 || errno == EINPROGRESS)
            sockets.push_back(fd);
        else
            ::close(fd);
    }
    ::freeaddrinfo(found);
    return sockets;
}

// Closes the sockets that have answered; true when one of them connected.
bool ReadConnects(std::vector<int>& sockets, int waitMs) {
    std::vector<pollfd> polled;
    for (int fd : sockets) polled.push_back({fd, POLLOUT, 0});
    if (::poll(polled.data(), polled.size(), waitMs) <= 0) return false;
    std::vector<int> pending;
    bool connected = false;
    for (const pollfd& item : polled) {
        if (item.revents == 0) {
            pending.push_back(item.fd);
            continue;
        }
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(item.fd, SOL_SOCKET, SO_ERROR, &error, &length);
        connected = connected || (error == 0 && (item.revents & POLLOUT));
        ::close(item.fd);
    }
    sockets = pending;
    return connected;
}

} // namespace

Reachability::Reachability(std::string host, int port)
    : host(std::move(host)), port(port), probe(std::make_shared<Probe>()) {
    probe->host = this->host;
    probe->port = port;
    std::thread(Run, probe).detach();
}

Reachability Reachability::ForUrl(const std::string& url) {
    std::string host;
    int port = 0;
    if (CURLU* parsed = curl_url()) {
        if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
            host = CurlUrlPart(parsed, CURLUPART_HOST, 0);
            port = std::atoi(CurlUrlPart(parsed, CURLUPART_PORT, CURLU_DEFAULT_PORT).c_str());
        }
        curl_url_cleanup(parsed);
    }
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) Log::Warning("Reachability: no host in the address " + url);
    return Reachability(host, port);
}

Reachability::~Reachability() {
    if (!probe) return; // moved from
    {
        std::lock_guard lock(probe->mutex);
        probe->stop = true;
    }
    probe->wake.notify_all();
}

// Before any attempt has ended the sample waits a little for the first: a host that
// answers at once (loopback, the local network) is then seen by the first sample
// even when the probe was made just before it; a slow one costs that wait once.
bool Reachability::Sample() {
    if (!probe) return false;
    if (probe->finished.load() == 0) {
        std::unique_lock lock(probe->mutex);
        probe->wake.wait_for(lock, kFirstAnswerWait, [&] { return probe->finished.load() > 0; });
    }
    return probe->reachable.load();
}

int Reachability::FinishedAttempts() const { return probe ? probe->finished.load() : 0; }

void Reachability::Run(std::shared_ptr<Probe> probe) {
    while (!probe->Stopped()) {
        bool connected = Attempt(*probe);
        std::unique_lock lock(probe->mutex);
        probe->reachable = connected;
        ++probe->finished;
        probe->wake.notify_all(); // a sample waiting for the first answer
        probe->wake.wait_for(lock, kRefresh, [&] { return probe->stop; });
    }
}

// One attempt: every address of the host at once; the first to connect answers.
bool Reachability::Attempt(Probe& probe) {
    if (probe.host.empty() || probe.port <= 0 || probe.port > 65535) return false;
    std::vector<int> sockets = StartConnects(probe.host, probe.port);
    const auto deadline = std::chrono::steady_clock::now() + kAttemptTimeout;
    bool connected = false;
    while (!connected && !sockets.empty() && std::chrono::steady_clock::now() < deadline && !probe.Stopped())
        connected = ReadConnects(sockets, kPollSliceMs);
    for (int fd : sockets) ::close(fd);
    return connected;
}
