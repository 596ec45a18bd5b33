/*
 * Drives real transfers from a test that has no frame loop, and supplies the awkward servers: a
 * gate that holds a handler back, a port that refuses and one that stays silent. PumpUntil pumps
 * once, then alternates a short wait for activity with another pump until its condition holds or
 * the deadline passes. Both kinds of port get their number from BindLoopback.
 */
#include "NetTestSupport.h"

#include "tests/Deadline.h"

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int BindLoopback(int fd) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname then tells which one it was.
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 0;
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

} // namespace

bool PumpUntil(CurlTransport& transport, const std::function<bool()>& condition, std::chrono::seconds deadline) {
    transport.PumpMainThread();
    return WaitWithDeadline(
        condition, "the transfer",
        [&transport] {
            // Waits 50 ms at most, so the condition and the deadline are looked at regularly even
            // when nothing arrives.
            transport.WaitForActivity(std::chrono::milliseconds(50));
            transport.PumpMainThread();
        },
        deadline, AtDeadline::End);
}

bool PumpUntilDone(CurlTransport& transport, const std::shared_ptr<HttpOperation>& operation,
                   std::chrono::seconds deadline) {
    return PumpUntil(
        transport, [&] { return operation->IsDone(); }, deadline);
}

void Gate::Open() {
    {
        std::lock_guard lock(mutex);
        open = true;
    }
    opened.notify_all();
}

bool Gate::Wait() {
    std::unique_lock lock(mutex);
    // The predicate covers a gate opened before the wait began as well as spurious wakeups. open
    // is never cleared, so later waits return at once.
    return opened.wait_for(lock, std::chrono::seconds(15), [this] { return open; });
}

int ClosedLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int port = BindLoopback(fd);
    ::close(fd);
    return port;
}

SilentListener::SilentListener() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    port = BindLoopback(fd);
    ::listen(fd, 8);
}

SilentListener::~SilentListener() {
    if (fd >= 0) ::close(fd);
}

std::string PatternBytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (auto& byte : bytes) {
        // The fixed seed gives the same bytes on each call. The top byte is used because the low
        // bits of such a generator repeat quickly: the lowest byte has a period of 256 at most.
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}
