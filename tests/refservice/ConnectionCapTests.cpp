// The connection cap under idle connections held open: the server runs in a child
// process (each side then holds 10,000 descriptors, within the usual limit of one
// process), the test holds 10,000 keep-alive connections that each got one reply
// and then wait, and a fresh client must still be served: the connection idle
// longest is closed for it, the others stay.
#include "RawConnection.h"

#include "refservice/HttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int kHeld = 10000;
const char* const kRequest = "GET /hello HTTP/1.1\r\nHost: test\r\n\r\n";

// The server in a child process; its port comes back through a pipe.
class ServerProcess {
public:
    explicit ServerProcess(HttpServer::Limits limits) {
        int channel[2];
        if (::pipe(channel) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(channel[0]);
            Serve(limits, channel[1]);
        }
        ::close(channel[1]);
        if (::read(channel[0], &port, sizeof port) != sizeof port) port = 0;
        ::close(channel[0]);
    }
    ~ServerProcess() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    int Port() const { return port; }

private:
    [[noreturn]] static void Serve(HttpServer::Limits limits, int channel) {
        HttpServer server(
            [](const ServerRequest&) {
                ServerReply reply;
                reply.contentType = "text/plain";
                reply.text = std::make_shared<const std::string>("hello");
                reply.length = 5;
                return reply;
            },
            4, limits);
        std::string problem;
        int port = server.Listen("127.0.0.1", 0, problem) ? server.Port() : 0;
        server.Run();
        (void)!::write(channel, &port, sizeof port);
        for (;;) ::pause();
    }

    pid_t pid = -1;
    int port = 0;
};

} // namespace

TEST(ConnectionCapTest, AtTheCapTheConnectionIdleLongestIsClosedForAFreshClient) {
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    if (files.rlim_cur < static_cast<rlim_t>(kHeld) + 100)
        GTEST_SKIP() << "holding " << kHeld << " connections needs " << kHeld + 100 << " open files; the limit is "
                     << files.rlim_cur;
    HttpServer::Limits limits;
    limits.maxConnections = kHeld;
    // Held idle for the whole test, whatever the machine's pace: only the cap closes them.
    limits.headerSeconds = 600;
    ServerProcess server(limits);
    ASSERT_GT(server.Port(), 0);

    std::vector<std::unique_ptr<RawConnection>> held;
    held.reserve(kHeld);
    for (int i = 0; i < kHeld; ++i) {
        auto connection = std::make_unique<RawConnection>(server.Port());
        ASSERT_TRUE(connection->Send(kRequest)) << "connection " << i;
        ASSERT_NE(connection->ReadUntil("hello", 1, 30s).find("200 OK"), std::string::npos) << "connection " << i;
        held.push_back(std::move(connection));
        // The server marks a connection idle once its reply is written, which may come
        // after the client has read it and opened the next one; the two that are to be
        // the oldest are given a clear lead over the rest.
        if (i == 1) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    // A fresh client is served at the cap, and so is a second one while the first
    // stays connected.
    std::vector<std::unique_ptr<RawConnection>> fresh;
    for (int i = 0; i < 2; ++i) {
        fresh.push_back(std::make_unique<RawConnection>(server.Port()));
        ASSERT_TRUE(fresh.back()->Send(kRequest));
        const std::string reply = fresh.back()->ReadUntil("hello", 1, 30s);
        EXPECT_NE(reply.find("HTTP/1.1 200 OK"), std::string::npos) << "fresh client " << i << ": " << reply;
    }
    // The two idle longest made room; the newest held ones are untouched.
    held[0]->ReadToClose(10s);
    held[1]->ReadToClose(10s);
    EXPECT_TRUE(held[0]->PeerClosed());
    EXPECT_TRUE(held[1]->PeerClosed());
    int closed = 0;
    for (std::size_t i = 2; i < held.size(); ++i) closed += held[i]->PeerClosedNow() ? 1 : 0;
    EXPECT_EQ(closed, 0) << "of the " << kHeld - 2 << " held connections idle less long";
    // A held connection is still served on its kept-alive connection.
    ASSERT_TRUE(held.back()->Send(kRequest));
    EXPECT_EQ(Occurrences(held.back()->ReadUntil("hello", 2, 30s), "200 OK"), 2);
}
