// Frame tasks that wait for HTTP operations, on the headless frame loop with the
// manual clock and the transport pumped at the input phase as the program does.
#include "LoopbackServer.h"
#include "NetTestSupport.h"
#include "platform/core/Engine.h"
#include "platform/core/ManualClock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/core/Time.h"
#include "platform/net/Http.h"
#include "platform/net/HttpWait.h"
#include "platform/net/ScriptedTransport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// An empty component. Tasks are started on a component, so each test needs one to own them.
class Host : public Component {};

// What the routine saw when it went on. resumedAt stays -1 until the code after the co_await runs,
// which is how the tests tell a task that still waits, or was stopped, from one that resumed.
struct Outcome {
    std::int64_t resumedAt = -1;
    bool wasDone = false;
    float progressSeen = -1;
    std::string text;
};

// url is taken by value so that the coroutine keeps its own copy across the wait. outcome is a
// reference and must outlive the task. operation is a local of the coroutine, so it is released
// when the routine ends or is destroyed.
Task<> FetchRoutine(std::string url, Outcome& outcome) {
    auto operation = Http::Get(url);
    co_await operation;
    outcome.resumedAt = Time::FrameCount();
    outcome.wasDone = operation->IsDone();
    outcome.progressSeen = operation->Progress();
    outcome.text = operation->Text();
}

class HttpAwaitTest : public ::testing::Test {
protected:
    // A quarter is exact in binary floating point, so four frames add up to exactly 1.0 and the
    // timeout test does not hang on rounding.
    HttpAwaitTest() : engine(std::make_unique<ManualClock>(0.25)) {}
    ~HttpAwaitTest() override {
        // The engine goes down while the transport is still installed. Left to the members it
        // would be the other way round, since transportHandle is declared last and so destroyed
        // first.
        engine.Shutdown();
        transportHandle.Reset();
    }
    Host& MakeHost() { return engine.GetScene().CreateObject("host").AddComponent<Host>(); }

    // A reply that shows these steps of progress, one a frame, then its body.
    static HttpScript Stepped(std::vector<float> steps, std::string body) {
        // With n steps the operation is done at pump n + 1, so two steps mean a reply in the third
        // frame.
        HttpScript script;
        script.progressSteps = std::move(steps);
        script.body = std::move(body);
        return script;
    }

    Engine engine;
    ServiceHandle transportHandle;
};

} // namespace

TEST_F(HttpAwaitTest, TaskGoesOnInTheFrameWhosePumpFoundTheOperationDone) {
    auto transport = std::make_shared<ScriptedTransport>();
    // Http::Get looks for an installed transport, so this must come before the first request.
    transportHandle = ServiceRegistry::Process().Install<HttpTransport>(transport);
    transport->Script("http://service/course", Stepped({0.3f, 0.6f}, "course data"));
    Host& host = MakeHost();
    engine.RunFrame();
    std::int64_t started = Time::FrameCount();

    Outcome outcome;
    // The routine runs up to its first wait inside StartTask, so the request is already with the
    // transport when the next frame pumps.
    TaskHandle task = host.StartTask(FetchRoutine("http://service/course", outcome), "fetch");
    engine.RunFrame(); // pump 1: 0.3
    engine.RunFrame(); // pump 2: 0.6
    EXPECT_EQ(outcome.resumedAt, -1);
    EXPECT_EQ(task.WaitingFor(), "HTTP GET http://service/course");
    engine.RunFrame(); // pump 3: done

    EXPECT_FALSE(task.IsRunning());
    // Tasks resume after the pump within a frame, so the reply found by the third pump is used in
    // that frame and not one later.
    EXPECT_EQ(outcome.resumedAt, started + 3);
    EXPECT_TRUE(outcome.wasDone);
    EXPECT_FLOAT_EQ(outcome.progressSeen, 1.0f);
    EXPECT_EQ(outcome.text, "course data");
}

TEST_F(HttpAwaitTest, AnOperationAlreadyDoneDoesNotWait) {
    auto transport = std::make_shared<ScriptedTransport>();
    transportHandle = ServiceRegistry::Process().Install<HttpTransport>(transport);
    transport->Reply("http://service/a", "a");
    Host& host = MakeHost();
    engine.RunFrame();
    auto operation = Http::Get("http://service/a");
    engine.RunFrame();
    ASSERT_TRUE(operation->IsDone());

    bool after = false;
    // Captures would live in the lambda object, which is gone after this statement while a waiting
    // coroutine could still need them. Parameters are kept in the coroutine itself.
    host.StartTask([](std::shared_ptr<HttpOperation> op, bool& flag) -> Task<> {
        co_await WaitFor(op);
        flag = true;
    }(operation, after));

    // No frame has run since StartTask, so the flag can be set only if the wait did not suspend.
    EXPECT_TRUE(after);
}

TEST_F(HttpAwaitTest, StoppingTheWaitingTaskCancelsItsOperation) {
    auto transport = std::make_shared<ScriptedTransport>();
    transportHandle = ServiceRegistry::Process().Install<HttpTransport>(transport);
    HttpScript stalled;
    stalled.stall = true;
    transport->Script("http://service/video", stalled);
    Host& host = MakeHost();
    engine.RunFrame();
    Outcome outcome;
    TaskHandle task = host.StartTask(FetchRoutine("http://service/video", outcome));
    engine.RunFrame();
    ASSERT_EQ(transport->RunningCount(), 1u);

    // The routine holds the only reference to the operation. Ending the task lets go of it, and
    // the transport records a dropped transfer as cancelled. The code after the co_await must not
    // run on the way out.
    host.StopTask(task);
    engine.RunFrame();

    EXPECT_EQ(transport->RunningCount(), 0u);
    EXPECT_EQ(transport->Cancelled(), (std::vector<std::string>{"http://service/video"}));
    EXPECT_EQ(outcome.resumedAt, -1);
}

TEST_F(HttpAwaitTest, TaskAwaitsARealTransferOverLoopback) {
    LoopbackServer server;
    server.Routes().Get("/hello", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("hello from loopback", "text/plain");
    });
    ASSERT_TRUE(server.Start());
    auto transport = std::make_shared<CurlTransport>();
    transportHandle = ServiceRegistry::Process().Install<HttpTransport>(transport);
    Host& host = MakeHost();
    engine.RunFrame();

    Outcome outcome;
    TaskHandle task = host.StartTask(FetchRoutine(server.Url("/hello"), outcome));
    // Real I/O: frames run as the worker makes progress, up to a deadline.
    ASSERT_TRUE(PumpUntil(*transport, [&] {
        // PumpUntil drives only the transport. The routine resumes inside a frame, so the
        // condition has to run one before it looks at the task.
        engine.RunFrame();
        return !task.IsRunning();
    }));

    EXPECT_TRUE(outcome.wasDone);
    EXPECT_EQ(outcome.text, "hello from loopback");
    // Withdrawn here because the fixture's destructor runs only after the locals are gone, when
    // the server would already have stopped with the transport still installed.
    transportHandle.Reset();
}

// Frames come every 0.25 s: a reply in the third frame beats a 1 s timeout, a
// stalled one loses to it in the fourth, and the dropped operation is cancelled.
TEST_F(HttpAwaitTest, AnOperationAwaitedWithATimeoutEndsWithItsReplyOrTheTime) {
    auto transport = std::make_shared<ScriptedTransport>();
    transportHandle = ServiceRegistry::Process().Install<HttpTransport>(transport);
    transport->Script("http://service/slow", Stepped({0.5f, 0.9f}, "in time"));
    HttpScript stalled;
    stalled.stall = true;
    transport->Script("http://service/stalled", stalled);
    Host& host = MakeHost();
    engine.RunFrame();

    auto fetch = [](std::string url, std::optional<bool>& ended, std::string& text) -> Task<> {
        auto operation = Http::Get(url);
        // True when the operation ended first, false when the second ran out. The optional stays
        // empty until either happens, so it tells waiting from timed out.
        ended = co_await WithTimeout(WaitFor(operation), 1.0);
        text = operation->Text();
    };
    std::optional<bool> slowEnded, stalledEnded;
    std::string slowText, stalledText;
    host.StartTask(fetch("http://service/slow", slowEnded, slowText));
    host.StartTask(fetch("http://service/stalled", stalledEnded, stalledText));
    for (int frame = 1; frame <= 2; ++frame) engine.RunFrame();
    // An optional tested as a bool says whether it holds a value: this means "not ended yet". The
    // comparisons with == further down look at the value itself.
    EXPECT_FALSE(slowEnded);
    engine.RunFrame();
    EXPECT_EQ(slowEnded, true);
    EXPECT_EQ(slowText, "in time");
    EXPECT_FALSE(stalledEnded) << "0.75 s";
    engine.RunFrame();
    EXPECT_EQ(stalledEnded, false) << "1 s";
    EXPECT_EQ(stalledText, "");
    engine.RunFrame();
    EXPECT_EQ(transport->Cancelled(), (std::vector<std::string>{"http://service/stalled"}));
}
