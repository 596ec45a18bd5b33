// The receive speed cap of downloads written to files: held over seconds, changed on
// a running transfer at once, and never applied to replies kept in memory.
#include "CurlFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A decimal megabyte, unlike the binary unit used for memory limits; the rates and body sizes
// below are counted in it.
constexpr std::size_t kMB = 1'000'000;
using Clock = std::chrono::steady_clock;

// A body of `size` bytes sent in 64 KiB pieces, each after `pause` (none: as fast
// as the socket takes them).
void ServePieces(httplib::Response& response, std::size_t size, std::chrono::microseconds pause) {
    // The provider is called again until size bytes are out, so pause spaces the pieces and sets
    // the server's top speed.
    response.set_content_provider(size, "application/octet-stream",
                                  [pause](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      if (pause.count() > 0) std::this_thread::sleep_for(pause);
                                      // length is what remains, so the last piece is cut to fit:
                                      // 20 MB is 305 full pieces and one of 11,520 bytes.
                                      std::string block(std::min<std::size_t>(length, 64 * 1024), 's');
                                      (void)offset;
                                      return sink.write(block.data(), block.size());
                                  });
}

class SpeedLimit : public CurlFixture {
protected:
    // Returns early if the operation finishes, so callers must not assume that the whole span has
    // passed.
    void PumpFor(const std::shared_ptr<HttpOperation>& operation, Clock::duration span) {
        const auto until = Clock::now() + span;
        while (Clock::now() < until && !operation->IsDone()) {
            // Waiting first keeps the loop from spinning, and the short limit keeps the overrun
            // past the deadline small.
            transport->WaitForActivity(std::chrono::milliseconds(10));
            transport->PumpMainThread();
        }
    }
    // Lets the measurements start once data flows, leaving out the time to connect. Gives up after
    // 10 s, or when the operation ends without a byte.
    bool PumpUntilFirstByte(const std::shared_ptr<HttpOperation>& operation) {
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < until && !operation->IsDone() && operation->BytesReceived() == 0) {
            transport->WaitForActivity(std::chrono::milliseconds(5));
            transport->PumpMainThread();
        }
        return operation->BytesReceived() > 0;
    }
    // The rate over `window`, from the moment it is called.
    double RateOver(const std::shared_ptr<HttpOperation>& operation, Clock::duration window) {
        const std::uint64_t before = operation->BytesReceived();
        const auto start = Clock::now();
        PumpFor(operation, window);
        // Divides by the time really spent, since PumpFor can run slightly over the window or stop
        // early.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return static_cast<double>(operation->BytesReceived() - before) / seconds;
    }
};

} // namespace

// The 20 MB body needs about 20 s at the limit, so it is still running when the 10 s window
// closes. The accepted range is 9 to 11 MB received.
TEST_F(SpeedLimit, AOneMegabyteLimitHoldsWithinATenthOverTenSeconds) {
    server.Routes().Get("/big", [](const httplib::Request&, httplib::Response& response) {
        ServePieces(response, 20 * kMB, std::chrono::microseconds(0));
    });
    StartServer();
    transport->SetReceiveLimit(kMB);
    auto operation = Http::GetToFile(server.Url("/big"), temp / "big.part");
    ASSERT_TRUE(PumpUntilFirstByte(operation)) << operation->Error();
    const double rate = RateOver(operation, std::chrono::seconds(10));
    EXPECT_FALSE(operation->IsDone()) << "20 MB arrived within 10 s at a 1 MB/s limit";
    EXPECT_GT(rate, 0.9 * kMB);
    EXPECT_LT(rate, 1.1 * kMB);
}

TEST_F(SpeedLimit, ALimitSetOrLiftedDuringATransferTakesHoldAtOnce) {
    // About 4 MB/s from the server, so an unlimited transfer runs for a while.
    server.Routes().Get("/big", [](const httplib::Request&, httplib::Response& response) {
        // 65,536 bytes every 16 ms is about 4.1 MB/s at most. 60 MB then lasts nearly 15 s, longer
        // than the three windows of 2, 4 and 2 s together.
        ServePieces(response, 60 * kMB, std::chrono::microseconds(16'000));
    });
    StartServer();
    auto operation = Http::GetToFile(server.Url("/big"), temp / "big.part");
    ASSERT_TRUE(PumpUntilFirstByte(operation)) << operation->Error();
    const double unlimited = RateOver(operation, std::chrono::seconds(2));
    // Guards the test itself: if the server were slow anyway, a low rate later would prove
    // nothing.
    EXPECT_GT(unlimited, 2.0 * kMB) << "the server was too slow to tell a limit";

    // Measuring starts right after the change, so a burst at the old speed counts. Over 4 s the
    // bound leaves room for only about 0.4 MB above the limit.
    transport->SetReceiveLimit(kMB);
    const double limited = RateOver(operation, std::chrono::seconds(4));
    EXPECT_LT(limited, 1.1 * kMB);
    EXPECT_GT(limited, 0.7 * kMB) << "the limit stalled the transfer";

    // Zero lifts the limit.
    transport->SetReceiveLimit(0);
    const double lifted = RateOver(operation, std::chrono::seconds(2));
    EXPECT_GT(lifted, 2.0 * kMB);
    EXPECT_TRUE(operation->Error().empty()) << operation->Error();
}

TEST_F(SpeedLimit, RepliesKeptInMemoryAreNotLimited) {
    server.Routes().Get("/page", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(8 * kMB, 'm'), "application/octet-stream");
    });
    StartServer();
    transport->SetReceiveLimit(kMB);
    auto operation = Http::Get(server.Url("/page"));
    // Half the time the limit would need, so finishing within it shows the limit was not applied.
    PumpFor(operation, std::chrono::seconds(4));
    // At 1 MB/s the 8 MB would take 8 s.
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->Text().size(), 8 * kMB);
}
