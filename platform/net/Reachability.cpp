#include "platform/net/Reachability.h"
#include "platform/net/CurlUrlPart.h"

#include "platform/core/Log.h"

#include <cerrno>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

struct Reachability::Resolution {
    std::mutex mutex;
    bool done = false;
    std::vector<sockaddr_storage> addresses;
    std::vector<socklen_t> lengths;
};

namespace {

constexpr auto kAttemptTimeout = std::chrono::seconds(5);

} // namespace

// True when getaddrinfo answered (with addresses or a definite failure); false when
// only a numeric address was asked for and the host is a name.
bool Reachability::Resolve(const std::string& host, int port, bool numericOnly, Resolution& into) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = numericOnly ? AI_NUMERICHOST : AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    int result = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (numericOnly && result == EAI_NONAME) return false;
    std::lock_guard lock(into.mutex);
    for (addrinfo* item = found; result == 0 && item; item = item->ai_next) {
        sockaddr_storage address{};
        std::memcpy(&address, item->ai_addr, item->ai_addrlen);
        into.addresses.push_back(address);
        into.lengths.push_back(item->ai_addrlen);
    }
    if (found) ::freeaddrinfo(found);
    into.done = true;
    return true;
}

Reachability::Reachability(std::string host, int port) : host(std::move(host)), port(port) {}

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

Reachability::Reachability(Reachability&& other) noexcept
    : host(std::move(other.host)), port(other.port), phase(other.phase), resolution(std::move(other.resolution)),
      sockets(std::move(other.sockets)), attemptStart(other.attemptStart), finishedAttempts(other.finishedAttempts) {
    other.sockets.clear();
    other.phase = Phase::Idle;
}

Reachability::~Reachability() {
    for (int fd : sockets) ::close(fd);
}

bool Reachability::Sample() {
    if (phase != Phase::Idle && std::chrono::steady_clock::now() - attemptStart > kAttemptTimeout) EndAttempt();
    if (phase == Phase::Idle) StartAttempt();
    if (phase == Phase::Resolving) {
        std::lock_guard lock(resolution->mutex);
        if (!resolution->done) return false;
    }
    if (phase == Phase::Resolving) StartConnects();
    return phase == Phase::Connecting && ReadConnects();
}

void Reachability::StartAttempt() {
    attemptStart = std::chrono::steady_clock::now();
    phase = Phase::Resolving;
    resolution = std::make_shared<Resolution>();
    if (host.empty() || port <= 0 || port > 65535) {
        resolution->done = true; // nothing to reach: the attempt fails
        return;
    }
    if (Resolve(host, port, true, *resolution)) return;
    // A name may take the resolver seconds: resolve it beside the frame loop. The
    // thread owns its share of the result, so it may outlive this object.
    std::thread([name = host, number = port, result = resolution] { Resolve(name, number, false, *result); }).detach();
}

void Reachability::StartConnects() {
    phase = Phase::Connecting;
    std::lock_guard lock(resolution->mutex);
    for (std::size_t i = 0; i < resolution->addresses.size(); ++i) {
        const auto& address = resolution->addresses[i];
        int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), resolution->lengths[i]);
        if (result == 0 || errno == EINPROGRESS) sockets.push_back(fd);
        else ::close(fd);
    }
}

bool Reachability::ReadConnects() {
    std::vector<pollfd> polled;
    for (int fd : sockets) polled.push_back({fd, POLLOUT, 0});
    if (!polled.empty()) ::poll(polled.data(), polled.size(), 0);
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
    if (connected || sockets.empty()) EndAttempt();
    return connected;
}

void Reachability::EndAttempt() {
    for (int fd : sockets) ::close(fd);
    sockets.clear();
    resolution.reset();
    phase = Phase::Idle;
    ++finishedAttempts;
}
