// The loop's rest while nothing moves: only on a clock that sleeps in real time and
// while the backend allows it; it ends a frame before the first timed wait, at the
// quit time, and for a hand-over from a worker, which then runs in the frame after
// the one that ends the rest.
#include "EngineFixture.h"

#include <poll.h>

#include <cmath>
#include <thread>

namespace {

constexpr double kSlot = 1.0 / 60;

// A manual clock that says it sleeps out real time: the loop may rest on it, and a
// rest moves it instead of sleeping (as a real clock finds the next frame's time
// passed after a rest, the frame that ends it comes `seconds` after the last one).
class SleepingClock : public ManualClock {
public:
    SleepingClock() : ManualClock(kSlot) {}
    double RealTimeSlot() const override { return realTime ? Step() : 0; }
    bool realTime = true;
};

// Allows a rest of `allowance` seconds and records each one asked for.
class RestingBackend : public FrameBackend {
public:
    explicit RestingBackend(SleepingClock& clock) : clock(clock) {}
    double RestAllowance() override { return allowance; }
    bool Rest(double seconds, int wake) override {
        rests.push_back(seconds);
        wakeSeen = wake;
        if (duringRest) duringRest();
        clock.Move(seconds - clock.Step());
        return true;
    }
    double allowance = 0.2;
    std::vector<double> rests;
    int wakeSeen = -1;
    std::function<void()> duringRest;

private:
    SleepingClock& clock;
};

bool Readable(int descriptor) {
    pollfd watched{descriptor, POLLIN, 0};
    return poll(&watched, 1, 0) == 1;
}

} // namespace

class EngineRestTest : public ::testing::Test {
protected:
    EngineRestTest() {
        auto made = std::make_unique<SleepingClock>();
        clock = made.get();
        engine = std::make_unique<Engine>(std::move(made));
        backend = std::make_unique<RestingBackend>(*clock);
        engine->SetBackend(backend.get());
        engine->RunFrame(); // the first frame never rests
    }
    ~EngineRestTest() override { engine->SetBackend(nullptr); }
    Scene& scene() { return engine->GetScene(); }

    SleepingClock* clock = nullptr;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<RestingBackend> backend;
};

TEST_F(EngineRestTest, RestsOnlyOnARealTimeClockAndAsLongAsTheBackendAllows) {
    struct Case {
        const char* what;
        bool realTime;
        double allowance;
        std::vector<double> rests;
    } cases[] = {
        {"a manual clock", false, 0.2, {}},
        {"nothing allowed", true, 0, {}},
        {"less than a frame allowed", true, kSlot / 2, {}},
        {"a rest allowed", true, 0.2, {0.2}},
    };
    for (const Case& c : cases) {
        backend->rests.clear();
        clock->realTime = c.realTime;
        backend->allowance = c.allowance;
        engine->RunFrame();
        EXPECT_EQ(backend->rests, c.rests) << c.what;
    }
    EXPECT_GE(backend->wakeSeen, 0) << "the completion queue's wake descriptor";
}

// The frame that ends the rest comes a frame before the wait is due, so the wait is
// served by an ordinary frame (with an ordinary delta) at its time.
TEST_F(EngineRestTest, ARestEndsAFrameBeforeTheFirstTimedWaitAtTheTimeScale) {
    struct Case {
        float scale;
        double expected; // the rest asked for
    } cases[] = {{1, 0.1 - kSlot}, {0.5f, 0.2 - kSlot}, {0, 0.25}};
    for (const Case& c : cases) {
        SceneObject& host = scene().CreateObject("host");
        Component& owner = host.AddComponent<Component>();
        bool served = false;
        double servedAt = 0;
        auto wait = [](bool& served, double& at) -> Task<> {
            co_await WaitSeconds(0.1);
            served = true;
            at = Time::UnscaledTime();
        };
        Time::SetScale(c.scale);
        backend->allowance = 0.25;
        double startedAt = Time::UnscaledTime();
        owner.StartTask(wait(served, servedAt), "timer");
        backend->rests.clear();
        engine->RunFrame();
        ASSERT_EQ(backend->rests.size(), 1u) << c.scale;
        EXPECT_NEAR(backend->rests[0], c.expected, 1e-6) << c.scale;
        EXPECT_FALSE(served) << "the frame that ends the rest is before the wait's time";
        if (c.scale > 0) {
            engine->RunFrame();
            EXPECT_EQ(backend->rests.size(), 1u) << "no rest a frame before the wait";
            EXPECT_TRUE(served) << c.scale;
            EXPECT_NEAR(servedAt - startedAt, 0.1 / c.scale, 1e-6) << "served on time";
        }
        Time::SetScale(1);
        scene().Destroy(host);
        engine->RunFrame();
    }
}

TEST_F(EngineRestTest, AHandOverEndsTheRestAndRunsInTheFrameAfterIt) {
    int ran = 0;
    backend->duringRest = [&] {
        std::thread worker([queue = engine->Completions(), &ran] { queue->Post([&ran] { ++ran; }); });
        worker.join();
    };
    engine->RunFrame();
    ASSERT_EQ(backend->rests.size(), 1u);
    EXPECT_EQ(ran, 0) << "the frame that ends the rest takes up the time slept only";
    backend->duringRest = nullptr;
    engine->RunFrame();
    EXPECT_EQ(backend->rests.size(), 1u) << "no rest while a hand-over waits";
    EXPECT_EQ(ran, 1);
    engine->RunFrame();
    EXPECT_EQ(backend->rests.size(), 2u) << "resting again once it ran";
}

TEST_F(EngineRestTest, TheQuitTimeBoundsARest) {
    engine->QuitAfter(Time::UnscaledTime() + 0.05);
    engine->RunFrame();
    ASSERT_EQ(backend->rests.size(), 1u);
    EXPECT_NEAR(backend->rests[0], 0.05, 1e-6) << "the frame that ends it quits";
    engine->RunFrame();
    EXPECT_TRUE(engine->QuitRequested());
}

// Readable while work waits for a drain, from any thread; emptied by the drain.
TEST(CompletionQueueWakeTest, TheWakeDescriptorIsReadableWhileWorkWaits) {
    auto queue = std::make_shared<CompletionQueue>();
    queue->Post([] {});
    int wake = queue->WakeDescriptor();
    ASSERT_GE(wake, 0);
    EXPECT_TRUE(Readable(wake)) << "work posted before the descriptor was made";
    queue->Drain();
    EXPECT_FALSE(Readable(wake));
    std::thread worker([&queue] { queue->Post([] {}); });
    worker.join();
    EXPECT_TRUE(Readable(wake)) << "a post from a worker";
    EXPECT_EQ(queue->WakeDescriptor(), wake) << "one descriptor for the queue's life";
    queue->Drain();
    EXPECT_FALSE(Readable(wake));
}
