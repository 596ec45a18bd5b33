// A second start on a profile in use, with windows on a private X server: it asks the
// running client to raise its window and ends at once with code 0 and one line, the
// running client logs that it was raised; a client killed outright leaves a lock and
// a socket that the next start takes over; a headless second start is refused.
#include "platform/desktop/InstanceChannel.h"
#include "platform/store/Files.h"
#include "tests/Deadline.h"
#include "tests/TempFolder.h"
#include "tests/TestProgram.h"
#include "tests/platform/window/XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

class SecondStartWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server.Start()) << server.Error();
    }

    std::unique_ptr<TestProgram> StartClient(const std::string& name, std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments = {"--profile", profile.Path(), "--quit-after", "60"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return std::make_unique<TestProgram>(OVRA_CLIENT_BINARY, arguments, output.Path(), name);
    }

    // Until the running client listens for second starts (before it logs its open window).
    bool Listening() {
        const std::string socket = InstanceChannel::SocketPath(profile.Path());
        return WaitWithDeadline(
            [&] {
                return Files::Exists(socket) &&
                       Files::ReadText(profile / "ovra.log").value_or("").find("Window open") != std::string::npos;
            },
            "the client to listen for second starts", Nap(50ms), 30s, AtDeadline::End);
    }

    std::string Log() const { return Files::ReadText(profile / "ovra.log").value_or(""); }
    static int Count(const std::string& text, const std::string& what) {
        int count = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
        return count;
    }

    XvfbServer server;
    TempFolder profile;
    TempFolder output;
};

TEST_F(SecondStartWindowTest, ASecondStartRaisesTheRunningWindowAndEndsAtOnce) {
    auto first = StartClient("first");
    ASSERT_TRUE(Listening()) << Log();

    auto started = std::chrono::steady_clock::now();
    auto second = StartClient("second");
    ASSERT_TRUE(second->Wait(10s)) << "the second start did not end";
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(second->ExitCode(), 0) << second->Output() << second->Errors();
    EXPECT_NE(second->Output().find("already running"), std::string::npos) << second->Output();
    EXPECT_NE(second->Output().find("its window was raised"), std::string::npos) << second->Output();
    EXPECT_LT(took, 5s) << "it only asks and ends";
    WaitWithDeadline([&] { return Log().find("raised by a second start") != std::string::npos; }, "the raise",
                     Nap(50ms), 5s, AtDeadline::End);
    EXPECT_NE(Log().find("Window: raised by a second start"), std::string::npos) << Log();
    EXPECT_TRUE(first->Running()) << "the first client goes on";

    // A headless start on the same profile is refused rather than run beside it.
    auto headless = StartClient("headless", {"--headless"});
    ASSERT_TRUE(headless->Wait(10s));
    EXPECT_EQ(headless->ExitCode(), 2);
    EXPECT_NE(headless->Errors().find("in use"), std::string::npos) << headless->Errors();

    first->Signal(SIGTERM);
    ASSERT_TRUE(first->Wait(20s));
    EXPECT_EQ(first->ExitCode(), 0);
    EXPECT_FALSE(Files::Exists(InstanceChannel::SocketPath(profile.Path()))) << "the socket goes with its client";
}

TEST_F(SecondStartWindowTest, AClientKilledOutrightLeavesNothingThatStopsTheNext) {
    auto first = StartClient("first");
    ASSERT_TRUE(Listening()) << Log();
    first->Signal(SIGKILL);
    ASSERT_TRUE(first->Wait(10s));
    ASSERT_TRUE(Files::Exists(InstanceChannel::SocketPath(profile.Path()))) << "a kill leaves its socket";

    auto next = StartClient("next");
    // It took the lock and the socket over: once its window is open, a third start raises it.
    WaitWithDeadline([&] { return Count(Log(), "Window open") >= 2 || !next->Running(); }, "the next window", Nap(50ms),
                     30s, AtDeadline::End);
    ASSERT_TRUE(next->Running()) << next->Errors();
    ASSERT_EQ(Count(Log(), "Window open"), 2) << Log();
    auto third = StartClient("third");
    ASSERT_TRUE(third->Wait(10s));
    EXPECT_EQ(third->ExitCode(), 0) << third->Output() << third->Errors() << Log();
    next->Signal(SIGTERM);
    EXPECT_TRUE(next->Wait(20s));
}

} // namespace
