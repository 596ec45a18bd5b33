/*
 * Checks what comes out of frame tasks: results handed to an awaiting parent, exceptions,
 * timeouts, the first of several waits, and cleanup when a task ends early. A child's result
 * reaches the parent through its co_await, while a failure is logged under the task's name and
 * kept away from unrelated tasks. The small task functions at the top give a result or fail after
 * a known number of frames, and the tests count frames until the effect shows. Locals with
 * destructors show that a task's frame was really destroyed.
 */
#include "EngineFixture.h"

#include "platform/core/LogCapture.h"
#include "platform/core/UndoGuard.h"

#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// Sets its flag from the destructor, so as a local of a task it shows when the task's frame is
// destroyed.
struct Sentinel {
    bool* gone;
    explicit Sentinel(bool* gone) : gone(gone) {}
    ~Sentinel() { *gone = true; }
};

// With 0 frames it never suspends and the value is there at once; with 2 it is there in the second
// frame.
Task<int> Answer(int frames, int value) {
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    co_return value;
}

// The text is taken by value, so the frame owns a string that outlasts the wait; a reference could
// refer to a temporary gone by then.
Task<std::unique_ptr<std::string>> Boxed(std::string text) {
    co_await NextFrame();
    co_return std::make_unique<std::string>(std::move(text));
}

Task<int> Failing(int frames) {
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    throw std::runtime_error("no answer today");
}

Task<> FailingVoid() {
    co_await NextFrame();
    throw std::runtime_error("void child broke");
}

} // namespace

// ---- Results -----------------------------------------------------------------------

TEST_F(EngineTest, AChildTasksResultIsTheValueOfItsAwait) {
    auto& host = AddRecorder(scene().CreateObject("host"), "h");
    Frames(1);
    struct Case {
        const char* name;
        int frames;
        int framesUntilResult;
    };
    for (const Case& c : {Case{"at once", 0, 0}, Case{"after two frames", 2, 2}}) {
        SCOPED_TRACE(c.name);
        std::optional<int> seen;
        // The parent takes what it uses as parameters, which live with the coroutine. Captures
        // would live in the lambda object, which ends with this pass of the loop.
        auto parent = [](int frames, std::optional<int>& out) -> Task<> { out = co_await Answer(frames, 42); };
        host.StartTask(parent(c.frames, seen));
        for (int i = 0; i < c.framesUntilResult; ++i) {
            EXPECT_FALSE(seen) << "frame " << i;
            Frames(1);
        }
        EXPECT_EQ(seen, 42);
    }
}

TEST_F(EngineTest, AResultThatCanOnlyBeMovedReachesTheParentAndNestedResultsAddUp) {
    auto& host = AddRecorder(scene().CreateObject("host"), "h");
    Frames(1);
    std::string text;
    int sum = 0;
    auto parent = [](std::string& out, int& total) -> Task<> {
        std::unique_ptr<std::string> boxed = co_await Boxed("moved");
        out = *boxed;
        // Two waits of one frame each, one after the other, so middle takes two frames and gives 2
        // + 3. Together with the frame of Boxed that makes the three frames run below.
        auto middle = []() -> Task<int> { co_return (co_await Answer(1, 2)) + (co_await Answer(1, 3)); };
        total = co_await std::move(middle()).Named("middle");
    };
    host.StartTask(parent(text, sum));
    Frames(3);
    EXPECT_EQ(text, "moved");
    EXPECT_EQ(sum, 5);
}

// ---- Exceptions --------------------------------------------------------------------

TEST_F(EngineTest, AnExceptionInAStepEndsThatTaskOnlyAndIsLoggedWithItsName) {
    LogCapture log;
    auto& host = AddRecorder(scene().CreateObject("host"), "h");
    Frames(1);
    bool gone = false;
    int otherSteps = 0;
    auto failing = [](bool& released) -> Task<> {
        Sentinel local(&released);
        co_await NextFrame();
        throw std::runtime_error("step broke");
    };
    auto other = [](int& steps) -> Task<> {
        for (;;) {
            ++steps;
            co_await NextFrame();
        }
    };
    TaskHandle broken = host.StartTask(failing(gone), "breaker");
    TaskHandle going = host.StartTask(other(otherSteps), "steady");
    Frames(1);
    EXPECT_TRUE(broken.HasEnded());
    EXPECT_TRUE(gone) << "its locals are destroyed";
    EXPECT_TRUE(log.Contains("Frame task breaker failed: step broke"));
    Frames(2);
    EXPECT_TRUE(going.IsRunning());
    // One step at the start and one in each of three frames, the frame of the failure among them.
    EXPECT_EQ(otherSteps, 4);
}

TEST_F(EngineTest, AThrowingWaitConditionEndsThatTaskOnly) {
    LogCapture log;
    auto& host = AddRecorder(scene().CreateObject("host"), "h");
    Frames(1);
    bool gone = false, after = false, otherDone = false;
    auto waiting = [](bool& released, bool& reached) -> Task<> {
        Sentinel local(&released);
        // Tested once at the wait (it does not hold yet), then at each frame.
        int tests = 0;
        co_await WaitUntil([&tests]() -> bool {
            // The first test happens inside the co_await and has to return false: the throw is
            // meant to come from the test made during a frame, not from within a step of the task.
            if (++tests > 1) throw std::runtime_error("condition broke");
            return false;
        });
        reached = true;
    };
    auto other = [](bool& done) -> Task<> {
        // Holds at once, so this wait takes no frame and the next one ends in the very frame in
        // which watcher fails.
        co_await WaitUntil([] { return true; });
        co_await NextFrame();
        done = true;
    };
    TaskHandle broken = host.StartTask(waiting(gone, after), "watcher");
    host.StartTask(other(otherDone), "other");
    EXPECT_FALSE(gone) << "the condition is first tested at the next frame";
    Frames(2);
    EXPECT_TRUE(broken.HasEnded());
    EXPECT_TRUE(gone);
    EXPECT_FALSE(after) << "no further step runs";
    EXPECT_TRUE(otherDone);
    EXPECT_TRUE(log.Contains("Frame task watcher: its wait condition failed: condition broke"));
}

TEST_F(EngineTest, AFailedChildEndsAParentAwaitingItsResultButNotOneAwaitingNoResult) {
    LogCapture log;
    auto& host = AddRecorder(scene().CreateObject("host"), "h");
    Frames(1);
    bool valueParentWentOn = false, voidParentWentOn = false;
    auto valueParent = [](bool& wentOn) -> Task<> {
        // The failed child has no value to give here, so the await fails in the parent, which ends
        // as well and is logged under its own name.
        int value = co_await std::move(Failing(1)).Named("oracle");
        (void)value;
        wentOn = true;
    };
    auto voidParent = [](bool& wentOn) -> Task<> {
        // Nothing is expected back, so the parent goes on after the failed child and the failure
        // shows only in the log.
        co_await std::move(FailingVoid()).Named("helper");
        wentOn = true;
    };
    TaskHandle first = host.StartTask(valueParent(valueParentWentOn), "asker");
    TaskHandle second = host.StartTask(voidParent(voidParentWentOn), "caller");
    Frames(2);
    EXPECT_TRUE(first.HasEnded());
    EXPECT_FALSE(valueParentWentOn);
    EXPECT_TRUE(log.Contains("Frame task oracle failed: no answer today"));
    EXPECT_TRUE(log.Contains("Frame task asker failed: the child task oracle ended without its result"));
    EXPECT_TRUE(second.HasEnded());
    EXPECT_TRUE(voidParentWentOn);
    EXPECT_TRUE(log.Contains("Frame task helper failed: void child broke"));
}

// ---- Timeouts and the first of several waits ---------------------------------------

// Frames come every 0.25 s (t = 0.25, 0.5, 0.75, 1.0 after the start frame).
TEST_F(EngineTest, WithTimeoutEndsWithTheWaitOrTheTimeOnBothSidesOfTheThreshold) {
    auto& host = AddRecorder(scene().CreateObject("host"), "h");
    Frames(1);
    struct Case {
        const char* name;
        int conditionFrame; // the frame after the start at which the condition holds; 0: never
        int endFrame;       // the frame at which the wait ends
        bool ended;         // the wait's own end (true) or the timeout (false)
    };
    // The time runs out in frame 4, as 4 x 0.25 s = 1 s. A condition that first holds in frame 4
    // still counts as the wait's end; one that would hold in frame 5 is too late.
    const Case cases[] = {
        {"the wait ends a frame before the time", 3, 3, true},
        {"the wait ends in the frame the time runs out: the wait counts", 4, 4, true},
        {"the wait would end a frame after the time", 5, 4, false},
        {"the wait never ends", 0, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int frame = 0;
        std::optional<bool> result;
        auto body = [](int& now, int holdsAt, std::optional<bool>& out) -> Task<> {
            // The condition reads the frame number through a reference, so the loop below sets
            // what it sees in the coming frame.
            out = co_await WithTimeout(WaitUntil([&now, holdsAt] { return holdsAt > 0 && now >= holdsAt; }), 1.0);
        };
        host.StartTask(body(frame, c.conditionFrame, result), "timed");
        for (frame = 1; frame < c.endFrame; ++frame) {
            Frames(1);
            EXPECT_FALSE(result) << "frame " << frame;
        }
        Frames(1);
        ASSERT_TRUE(result) << "frame " << c.endFrame;
        EXPECT_EQ(*result, c.ended);
    }
}

TEST_F(EngineTest, WithTimeoutOfAWaitThatHoldsAlreadyDoesNotWaitAndSecondsCombine) {
    auto& host = AddRecorder(scene().CreateObject("host"), "h");
    Frames(1);
    std::optional<bool> atOnce, shorter, longer;
    auto body = [](std::optional<bool>& now, std::optional<bool>& shortWait, std::optional<bool>& longWait) -> Task<> {
        now = co_await WithTimeout(WaitUntil([] { return true; }), 1.0);
        shortWait = co_await WithTimeout(WaitSeconds(0.5), 1.0);
        // Starts in frame 2, when the wait before it ended, so its limit of 1 s is reached in
        // frame 6: after three more frames it is still open, and the fourth ends it with false.
        longWait = co_await WithTimeout(WaitSeconds(1.5), 1.0);
    };
    host.StartTask(body(atOnce, shorter, longer));
    EXPECT_EQ(atOnce, true);
    Frames(1);
    EXPECT_FALSE(shorter);
    Frames(1);
    EXPECT_EQ(shorter, true) << "0.5 s passed";
    Frames(3);
    EXPECT_FALSE(longer);
    Frames(1);
    EXPECT_EQ(longer, false) << "1 s passed before 1.5 s";
}

TEST_F(EngineTest, FirstOfGivesThePlaceOfTheFirstWaitToEnd) {
    auto& host = AddRecorder(scene().CreateObject("host"), "h");
    Frames(1);
    bool flag = false;
    auto runner = [](int frames) -> Task<> {
        for (int i = 0; i < frames; ++i) co_await NextFrame();
    };
    TaskHandle other = host.StartTask(runner(2), "runner");
    std::vector<std::size_t> seen;
    auto body = [](bool& f, TaskHandle h, std::vector<std::size_t>& out) -> Task<> {
        out.push_back(co_await FirstOf(WaitSeconds(1.0), WaitUntil([&f] { return f; }), h));
        // The other task has ended by now, so this choice is settled without a wait, in the same
        // step as the one before.
        out.push_back(co_await FirstOf(WaitSeconds(1.0), WaitUntil([&f] { return f; }), h));
        // Begun in frame 2 and settled in frame 3, where the end of frame and the next frame both
        // count as met; the lower place, 1, wins.
        out.push_back(co_await FirstOf(WaitSeconds(0.5), EndOfFrame(), NextFrame()));
        // Begun in frame 3, so its 0.5 s are over in frame 5, with one frame between in which
        // nothing is added.
        out.push_back(co_await FirstOf(WaitSeconds(0.5), WaitUntil([] { return false; })));
    };
    host.StartTask(body(flag, other, seen));
    Frames(1);
    EXPECT_TRUE(seen.empty());
    Frames(1);
    EXPECT_EQ(seen, (std::vector<std::size_t>{2, 2})) << "the other task ended; ended already, the second ends at once";
    Frames(1);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], 1u) << "two waits end in the same frame: the first of them in the list";
    Frames(1);
    EXPECT_EQ(seen.size(), 3u);
    Frames(1);
    EXPECT_EQ(seen, (std::vector<std::size_t>{2, 2, 1, 0}));
    (void)flag;
}

TEST_F(EngineTest, AStoppedTaskWaitingForTheFirstOfSeveralWaitsRunsNoMore) {
    auto& host = AddRecorder(scene().CreateObject("host"), "h");
    Frames(1);
    bool gone = false, after = false;
    auto body = [](bool& released, bool& reached) -> Task<> {
        Sentinel local(&released);
        co_await WithTimeout(WaitUntil([] { return false; }), 0.5);
        reached = true;
    };
    TaskHandle handle = host.StartTask(body(gone, after), "doomed");
    EXPECT_EQ(handle.WaitingFor(), "condition within 0.5 s");
    handle.Stop();
    EXPECT_TRUE(gone);
    // Four frames are 1 s, well past the limit of 0.5 s, so a timeout still pending would show
    // here.
    Frames(4);
    EXPECT_FALSE(after);
}

// ---- State tied to a task's life ---------------------------------------------------

TEST_F(EngineTest, AnUndoGuardUndoesItsMarksHoweverTheTaskEnds) {
    LogCapture log;
    enum class End { Returns, Throws, Stopped, OwnerDeactivated, OwnerDestroyed };
    for (End end : {End::Returns, End::Throws, End::Stopped, End::OwnerDeactivated, End::OwnerDestroyed}) {
        SCOPED_TRACE(static_cast<int>(end));
        auto& host = AddRecorder(scene().CreateObject("host"), "h");
        Frames(1);
        bool marked = false;
        auto body = [](bool& mark, bool fail) -> Task<> {
            mark = true;
            // The guard is a local of the coroutine, so destroying the frame undoes the mark
            // whether the task threw, was stopped or lost its owner. It follows directly on the
            // mark, with no wait between at which the task could end.
            UndoGuard marks([&mark] { mark = false; });
            co_await NextFrame();
            if (fail) throw std::runtime_error("broke while marked");
            co_await WaitSeconds(10);
        };
        TaskHandle task = host.StartTask(body(marked, end == End::Throws), "marker");
        EXPECT_TRUE(marked);
        switch (end) {
        case End::Returns: break;
        // The throw comes after a wait, so it needs a frame; the three ways below act at once,
        // without one.
        case End::Throws: Frames(1); break;
        case End::Stopped: task.Stop(); break;
        case End::OwnerDeactivated: host.Object().SetActive(false); break;
        case End::OwnerDestroyed: scene().DestroyImmediate(host.Object()); break;
        }
        if (end == End::Returns) {
            EXPECT_TRUE(marked) << "still running";
            task.Stop();
        }
        EXPECT_FALSE(marked);
        EXPECT_TRUE(task.HasEnded());
        if (host.HasObject() && !host.IsDestroyed()) scene().DestroyImmediate(host.Object());
    }
}

TEST(UndoGuard, UndoesOnceAndAReleasedGuardKeepsTheMarks) {
    int undone = 0;
    {
        UndoGuard guard([&] { ++undone; });
        // Spends the guard: neither its own destructor nor that of the guard moved from it runs
        // the action again.
        guard.Undo();
        EXPECT_EQ(undone, 1);
        UndoGuard moved = std::move(guard);
    }
    EXPECT_EQ(undone, 1) << "undone once, not again by the moved guard";
    {
        UndoGuard kept([&] { ++undone; });
        kept.Release();
    }
    EXPECT_EQ(undone, 1);
    {
        UndoGuard first([&] { ++undone; });
        UndoGuard second([&] { undone += 10; });
        // The move leaves first empty, so at the end of the block only second acts and adds 1,
        // which gives 12.
        second = std::move(first); // the marks second held are undone now
        EXPECT_EQ(undone, 11);
    }
    EXPECT_EQ(undone, 12);
}
