// A reply whose body runs past its Content-Length, from a raw server on loopback
// (an HTTP library would not send one): the client keeps exactly the declared
// bytes, in memory and in a file, and drops that connection, so the surplus is never
// read as the start of the next reply: the next request gets its own reply whole.
#include "CurlFixture.h"
#include "tests/TestFiles.h"

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const std::string kDeclared = "0123456789";
const std::string kSurplus = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nforged";

// Answers "/long" with 10 declared bytes followed by a forged reply, anything else
// with "next"; counts the connections it accepted. Keeps every connection open.
class RawServer {
public:
    RawServer() {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port = ntohs(address.sin_port);
        thread = std::thread([this] { Serve(); });
    }
    ~RawServer() {
        stopping = true;
        if (thread.joinable()) thread.join();
        for (int fd : connections) ::close(fd);
        ::close(listener);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    int Accepted() const { return accepted.load(); }

private:
    void Serve() {
        std::vector<std::string> pending;
        while (!stopping) {
            std::vector<pollfd> ready{{listener, POLLIN, 0}};
            for (int fd : connections) ready.push_back({fd, POLLIN, 0});
            if (::poll(ready.data(), ready.size(), 20) <= 0) continue;
            if (ready[0].revents & POLLIN) {
                connections.push_back(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
                pending.emplace_back();
                ++accepted;
            }
            for (std::size_t i = 1; i < ready.size(); ++i) {
                if (!(ready[i].revents & (POLLIN | POLLHUP))) continue;
                char chunk[4096];
                const ssize_t got = ::recv(ready[i].fd, chunk, sizeof chunk, 0);
                if (got <= 0) continue;
                std::string& request = pending[i - 1];
                request.append(chunk, static_cast<std::size_t>(got));
                const std::size_t end = request.find("\r\n\r\n");
                if (end == std::string::npos) continue;
                const bool overlong = request.rfind("GET /long", 0) == 0;
                request.erase(0, end + 4);
                const std::string reply =
                    overlong
                        ? "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 10\r\n\r\n" +
                              kDeclared + kSurplus
                        : std::string("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nnext");
                (void)!::send(ready[i].fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
        }
    }

    int listener = -1;
    int port = 0;
    std::vector<int> connections;
    std::atomic<int> accepted{0};
    std::atomic<bool> stopping{false};
    std::thread thread;
};

} // namespace

TEST_F(CurlFixture, ABodyLongerThanItsLengthIsCutThereAndItsConnectionDropped) {
    for (bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "into a file" : "in memory");
        RawServer raw;
        const std::string path = temp / "declared.bin";
        auto first = Finished(toFile ? Http::GetToFile(raw.Url("/long"), path) : Http::Get(raw.Url("/long")));
        EXPECT_EQ(first->Error(), "");
        EXPECT_EQ(toFile ? ReadWholeFile(path) : first->Text(), kDeclared) << "exactly the declared bytes";
        for (int i = 0; i < 2; ++i) {
            auto next = Finished(Http::Get(raw.Url("/next")));
            EXPECT_EQ(next->Error(), "") << "request " << i;
            EXPECT_EQ(next->Text(), "next") << "request " << i << ": the surplus was read as its reply";
        }
        EXPECT_EQ(raw.Accepted(), 2) << "the first connection dropped, the next one kept alive";
    }
}
