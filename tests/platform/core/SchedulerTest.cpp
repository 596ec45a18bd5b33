/*
 * Pins down how tasks run on an engine's scheduler: where in a frame each kind of wait resumes, in
 * what order, and what happens to a task's locals when it is stopped. The tests start tasks from a
 * component, run frames by hand and compare the journal the tasks wrote with the expected order. A
 * first Frames(1) before the tasks start gets the component's creation out of the way. Task bodies
 * hold references to a test's locals, so whatever still runs has to be stopped before those locals
 * go.
 */
#include "EngineFixture.h"

#include "platform/core/Time.h"

#include <array>

namespace {

// Sets a flag when destroyed, so a test sees when a task's locals go.
struct Sentinel {
    // Points at a flag outside the task, which must outlive the task: the destructor writes to it
    // whenever the locals go, be that at the body's end or on a stop.
    bool* gone;
    explicit Sentinel(bool* gone) : gone(gone) {}
    ~Sentinel() { *gone = true; }
};

// Journals one entry per step and waits a frame after each. Steps(journal, 2) writes "step0" when
// started, "step1" one frame later and "done" the frame after that; with a count of 0 it writes
// "done" and ends without waiting.
Task<> Steps(Journal& journal, int count) {
    for (int i = 0; i < count; ++i) {
        journal.push_back("step" + std::to_string(i));
        co_await NextFrame();
    }
    journal.push_back("done");
}

} // namespace

TEST_F(EngineTest, StartRunsTheFirstStepBeforeItReturns) {
    auto& object = scene().CreateObject("host");
    auto& host = AddRecorder(object, "h");
    Frames(1);
    // Drops what the recorder wrote during the first frame, so that the checks below see the
    // task's entries alone.
    journal.clear();
    TaskHandle handle = host.StartTask(Steps(journal, 2), "steps");
    // No frame has run since StartTask, so "step0" can only have been written inside that call.
    EXPECT_EQ(journal, (Journal{"step0"}));
    EXPECT_TRUE(handle.IsRunning());
    EXPECT_EQ(handle.Name(), "steps");
    EXPECT_EQ(handle.WaitingFor(), "next frame");
}

// Where in the frame each kind of wait resumes, relative to the component steps.
TEST_F(EngineTest, WaitsResumeAtTheirPointsOfTheFrame) {
    auto& object = scene().CreateObject("host");
    auto& host = AddRecorder(object, "h");
    Frames(1);
    // The journal is passed as a parameter and not captured, because a coroutine's frame keeps its
    // parameters but not the captures of the lambda it came from.
    auto body = [](Journal& j) -> Task<> {
        co_await NextFrame();
        j.push_back("after next frame");
        co_await EndOfFrame();
        j.push_back("after end of frame");
        co_await EndOfFrame();
        j.push_back("after second end of frame");
    };
    journal.clear();
    host.StartTask(body(journal));
    Frames(2);
    // The first frame serves the next-frame wait between update and late, and the first
    // end-of-frame wait after the gui step. The second end-of-frame wait begins during that same
    // phase and must not be served in it again, so it takes a whole further frame.
    EXPECT_EQ(journal, (Journal{"h.update", "after next frame", "h.late", "h.gui", "after end of frame", "h.update",
                                "h.late", "h.gui", "after second end of frame"}));
}

TEST_F(EngineTest, NextFrameQueuedDuringAnUpdateWaitsForTheFollowingFrame) {
    auto& object = scene().CreateObject("host");
    auto& host = AddRecorder(object, "h");
    Frames(1);
    journal.clear();
    // Started outside the frame after frame 0: the wait queued now is served at frame 1.
    host.StartTask(Steps(journal, 1));
    Frames(1);
    EXPECT_EQ(journal, (Journal{"step0", "h.update", "done", "h.late", "h.gui"}));
}

// Seconds count scaled frame time; the task resumes at the first frame whose time
// reaches the wait's end, and not before.
TEST_F(EngineTest, WaitSecondsMeasuresScaledTimeOnBothSidesOfTheThreshold) {
    struct Case {
        float scale;
        double seconds;
        int framesBefore; // frames (of 0.25 s) that must not resume it
    };
    // A frame adds 0.25 s times the scale. At scale 1, both 1.0 s and 0.9 s are reached in the 4th
    // frame, as 0.75 s is short of either. At scale 0.5 a frame adds 0.125 s, so 1.0 s takes 8
    // frames; at scale 2 it takes 2. A wait of 0 s still takes one frame.
    const Case cases[] = {{1.0f, 1.0, 3}, {1.0f, 0.9, 3}, {0.5f, 1.0, 7}, {2.0f, 1.0, 1}, {1.0f, 0.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " seconds " << c.seconds);
        // A new engine for each case, so that no task or elapsed time from the case before has a
        // part in it.
        engine = std::make_unique<Engine>(std::make_unique<ManualClock>(0.25));
        Time::SetScale(c.scale);
        auto& host = scene().CreateObject("host").AddComponent<Recorder>();
        Frames(1);
        bool resumed = false;
        auto body = [](double s, bool& flag) -> Task<> {
            co_await WaitSeconds(s);
            flag = true;
        };
        host.StartTask(body(c.seconds, resumed));
        Frames(c.framesBefore);
        EXPECT_FALSE(resumed);
        Frames(1);
        EXPECT_TRUE(resumed);
        // Put back to normal so that the scale cannot carry over into whatever runs next.
        Time::SetScale(1.0f);
    }
}

// Sixtieths do not add up exactly in binary; 0.05 s is still three frames of 1/60 s.
TEST_F(EngineTest, WaitSecondsIsNotThrownOffByRoundingOfTheFrameTimes) {
    // Starting the wait after 1 to 6 frames gives the sum of frame times a different rounding
    // error on each round, so a comparison that is right by luck at one start fails at another.
    for (int start = 0; start < 6; ++start) {
        SCOPED_TRACE(start);
        engine = std::make_unique<Engine>(std::make_unique<ManualClock>(1.0 / 60));
        auto& host = scene().CreateObject("host").AddComponent<Recorder>();
        Frames(1 + start);
        bool resumed = false;
        auto body = [](bool& flag) -> Task<> {
            co_await WaitSeconds(0.05);
            flag = true;
        };
        host.StartTask(body(resumed));
        // Two frames make about 0.033 s, short of 0.05 s. The third lands on the threshold itself,
        // where the smallest rounding error downwards would cost one frame more.
        Frames(2);
        EXPECT_FALSE(resumed);
        Frames(1);
        EXPECT_TRUE(resumed);
    }
}

TEST_F(EngineTest, WaitUntilIsTestedEachFrameFromTheNextOn) {
    auto& host = scene().CreateObject("host").AddComponent<Recorder>();
    Frames(1);
    int tests = 0;
    bool open = false;
    bool passed = false;
    auto body = [](int& tests, bool& open, bool& passed) -> Task<> {
        // The condition refers to the body's parameters. They live in the coroutine's frame and so
        // last as long as the wait does.
        co_await WaitUntil([&] {
            ++tests;
            return open;
        });
        passed = true;
    };
    host.StartTask(body(tests, open, passed));
    EXPECT_EQ(tests, 1); // a condition that holds at once does not wait
    Frames(3);
    // One test when the wait began and one in each of the 3 frames. The frame after `open` is set
    // makes the fifth, and the task goes on in it.
    EXPECT_EQ(tests, 4);
    EXPECT_FALSE(passed);
    open = true;
    Frames(1);
    EXPECT_TRUE(passed);
}

TEST_F(EngineTest, AwaitingAHandleWaitsForThatTasksEnd) {
    auto& host = scene().CreateObject("host").AddComponent<Recorder>();
    Frames(1);
    // The worker writes "step0" here, "step1" in the first frame and "done" in the second.
    TaskHandle worker = host.StartTask(Steps(journal, 2), "worker");
    auto waiter = [](TaskHandle other, Journal& j) -> Task<> {
        co_await other;
        j.push_back("waiter saw the end");
    };
    host.StartTask(waiter(worker, journal));
    // More frames than the worker needs. The test fixes the order, the waiter after "done", but
    // leaves open in which frame the waiter goes on.
    Frames(4);
    EXPECT_EQ(journal, (Journal{"step0", "step1", "done", "waiter saw the end"}));
    EXPECT_TRUE(worker.HasEnded());
}

TEST_F(EngineTest, AChildTaskRunsToItsEndThenTheParentGoesOnInTheSameStep) {
    auto& host = scene().CreateObject("host").AddComponent<Recorder>();
    Frames(1);
    auto parent = [](Journal& j) -> Task<> {
        j.push_back("parent before");
        // Awaiting a task directly starts it as a part of the parent, so its first step runs at
        // once, still inside StartTask.
        co_await Steps(j, 2);
        j.push_back("parent after");
    };
    TaskHandle handle = host.StartTask(parent(journal), "parent");
    EXPECT_EQ(journal, (Journal{"parent before", "step0"}));
    // The parent names its child as what it waits for, and not the next frame that the child in
    // turn is waiting for.
    EXPECT_EQ(handle.WaitingFor(), "task child task");
    Frames(2);
    // "done" and "parent after" both fall in the second frame: the end of the child costs the
    // parent no extra frame.
    EXPECT_EQ(journal, (Journal{"parent before", "step0", "step1", "done", "parent after"}));
    EXPECT_TRUE(handle.HasEnded());
}

TEST_F(EngineTest, AChildThatEndsInItsFirstStepDoesNotSuspendTheParent) {
    auto& host = scene().CreateObject("host").AddComponent<Recorder>();
    Frames(1);
    auto parent = [](Journal& j) -> Task<> {
        // With a count of 0 the child has no wait at all, so the whole parent runs inside
        // StartTask and the handle it returns has already ended.
        co_await Steps(j, 0);
        j.push_back("parent after");
    };
    TaskHandle handle = host.StartTask(parent(journal));
    EXPECT_EQ(journal, (Journal{"done", "parent after"}));
    EXPECT_TRUE(handle.HasEnded());
}

// Stopping during each kind of wait: no further step runs and the locals are
// destroyed before Stop returns.
TEST_F(EngineTest, StopEndsATaskAtEachKindOfWait) {
    enum Kind { Next, End, Seconds, Condition, Child, OtherTask };
    for (Kind kind : {Next, End, Seconds, Condition, Child, OtherTask}) {
        SCOPED_TRACE(kind);
        engine = std::make_unique<Engine>(std::make_unique<ManualClock>(0.25));
        auto& host = scene().CreateObject("host").AddComponent<Recorder>();
        Frames(1);
        bool localGone = false, childLocalGone = false, ranOn = false;
        // Its condition is never true, so this task ends only when it is stopped. It serves both
        // as the awaited child and as the body of the separate task `forever`.
        auto child = [](bool& gone) -> Task<> {
            Sentinel s(&gone);
            co_await WaitUntil([] { return false; });
        };
        TaskHandle forever = host.StartTask(child(childLocalGone));
        // Unlike the other bodies, this one captures. That works because `body` and the locals it
        // refers to outlast the task, which is stopped within the same round.
        auto body = [&](Kind k) -> Task<> {
            Sentinel s(&localGone);
            switch (k) {
            case Next: co_await NextFrame(); break;
            case End: co_await EndOfFrame(); break;
            case Seconds: co_await WaitSeconds(10); break;
            case Condition: co_await WaitUntil([] { return false; }); break;
            case Child: co_await child(childLocalGone); break;
            case OtherTask: co_await forever; break;
            }
            ranOn = true;
        };
        // `forever` sets the same flag as the awaited child. It is stopped first and the flag
        // cleared after, so that a true value later can come only from the child.
        if (kind == Child) forever.Stop(), childLocalGone = false;
        TaskHandle handle = host.StartTask(body(kind));
        // The start ran the body up to its first wait, so this stops it while it is in just the
        // kind of wait chosen by `k`.
        handle.Stop();
        EXPECT_TRUE(localGone);
        EXPECT_TRUE(handle.HasEnded());
        if (kind == Child) {
            EXPECT_TRUE(childLocalGone) << "the awaited child stops with its parent";
        }
        // Frames that would resume the waits if their entries were still served after the stop.
        Frames(3);
        EXPECT_FALSE(ranOn);
        handle.Stop(); // harmless after the end
        // The locals of `forever` point at this round's childLocalGone, so the task must be over
        // before the round ends. For Child it is over already, and this call does nothing.
        forever.Stop();
    }
}

TEST_F(EngineTest, ATaskThatStopsItselfFinishesNoFurtherStep) {
    auto& host = scene().CreateObject("host").AddComponent<Recorder>();
    Frames(1);
    bool localGone = false;
    // Declared ahead of the body and passed by reference: the handle exists only once StartTask
    // has returned, and the body does not read it until a frame later.
    TaskHandle self;
    auto body = [](TaskHandle& me, bool& gone, Journal& j) -> Task<> {
        Sentinel s(&gone);
        co_await NextFrame();
        // Stop cannot destroy a coroutine that is running, so here it leaves the current step to
        // go on. The locals are destroyed when the step reaches its next wait.
        me.Stop();
        j.push_back("rest of the stopping step runs");
        EXPECT_FALSE(gone) << "locals stay until the step returns";
        co_await NextFrame();
        j.push_back("never");
    };
    self = host.StartTask(body(self, localGone, journal));
    Frames(3);
    EXPECT_EQ(journal, (Journal{"rest of the stopping step runs"}));
    EXPECT_TRUE(localGone);
}

TEST_F(EngineTest, ATaskCanStopAnotherTaskAndItsOwnOwnerFromInsideAStep) {
    auto& object = scene().CreateObject("host");
    auto& host = object.AddComponent<Recorder>();
    Frames(1);
    bool victimGone = false;
    auto victim = [](bool& gone) -> Task<> {
        Sentinel s(&gone);
        for (;;) co_await NextFrame();
    };
    // Started before the killer, so it is ahead in the queue: it is resumed once more in the first
    // frame and is waiting again when the killer stops it.
    TaskHandle victimHandle = host.StartTask(victim(victimGone));
    auto killer = [](TaskHandle target, Scene& scene, SceneObject& owner, Journal& j) -> Task<> {
        co_await NextFrame();
        target.Stop();
        // This destroys the component that the running task itself belongs to. The step must still
        // be able to finish, which the next entry shows, and `host` and `object` must not be used
        // after it.
        scene.DestroyImmediate(owner);
        j.push_back("killer step ends");
        co_await NextFrame();
        j.push_back("never");
    };
    host.StartTask(killer(victimHandle, scene(), object, journal));
    Frames(3);
    EXPECT_TRUE(victimGone);
    EXPECT_EQ(journal, (Journal{"killer step ends"}));
    // Counts the killer as well as the victim: a task that lost its owner in the middle of a step
    // must not stay behind in the scheduler.
    EXPECT_EQ(engine->GetScheduler().LiveCount(), 0u);
}

TEST_F(EngineTest, TasksStopWhenTheirOwnerIsDestroyedOrItsObjectDeactivated) {
    enum Way { DestroyAtEndOfFrame, DestroyNow, Deactivate, DeactivateParent, DisableOnly };
    for (Way way : {DestroyAtEndOfFrame, DestroyNow, Deactivate, DeactivateParent, DisableOnly}) {
        SCOPED_TRACE(way);
        engine = std::make_unique<Engine>(std::make_unique<ManualClock>(0.25));
        auto& parent = scene().CreateObject("parent");
        // The host sits under a parent so that one of the ways can switch off the parent alone,
        // leaving the object's own setting as it is.
        auto& object = scene().CreateObject("host", &parent);
        auto& host = object.AddComponent<Recorder>();
        Frames(1);
        int steps = 0;
        auto body = [](int& n) -> Task<> {
            for (;;) {
                ++n;
                co_await NextFrame();
            }
        };
        // The start runs the first step, so `steps` is 1 before the owner is touched.
        TaskHandle handle = host.StartTask(body(steps));
        switch (way) {
        case DestroyAtEndOfFrame: scene().Destroy(object); break;
        case DestroyNow: scene().DestroyImmediate(object); break;
        case Deactivate: object.SetActive(false); break;
        case DeactivateParent: parent.SetActive(false); break;
        case DisableOnly: host.SetEnabled(false); break;
        }
        Frames(2);
        if (way == DisableOnly) {
            EXPECT_TRUE(handle.IsRunning());
            // One step from the start and one from each of the two frames: disabling a component
            // does not stop its tasks.
            EXPECT_EQ(steps, 3);
        } else if (way == DestroyAtEndOfFrame) {
            EXPECT_FALSE(handle.IsRunning());
            EXPECT_EQ(steps, 2) << "runs in the frame of the Destroy call, then stops";
        } else {
            EXPECT_FALSE(handle.IsRunning());
            EXPECT_EQ(steps, 1);
        }
    }
}

TEST_F(EngineTest, HandlesCompareByTaskAndStayHarmlessAfterTheEnd) {
    auto& host = scene().CreateObject("host").AddComponent<Recorder>();
    Frames(1);
    TaskHandle a = host.StartTask(Steps(journal, 1));
    TaskHandle sameAsA = a;
    TaskHandle b = host.StartTask(Steps(journal, 1));
    EXPECT_TRUE(a == sameAsA);
    EXPECT_FALSE(a == b);
    // Two handles without a task count as equal.
    EXPECT_TRUE(TaskHandle() == TaskHandle());
    Frames(2);
    EXPECT_TRUE(a.HasEnded());
    a.Stop();
    // Starting a task that has ended must do no harm, and the handle goes on naming the same task
    // for comparison.
    a.Start();
    EXPECT_TRUE(a == sameAsA);
}

TEST_F(EngineTest, ACreatedTaskRunsOnlyWhenStartedAndStopBeforeStartDoesNothing) {
    auto& host = scene().CreateObject("host").AddComponent<Recorder>();
    Frames(1);
    // CreateTask runs nothing of the body. The frame that follows shows that the scheduler does
    // not pick the task up by itself.
    TaskHandle handle = host.CreateTask(Steps(journal, 1), "later");
    Frames(1);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(handle.IsStarted());
    // Stop on a task not yet started leaves it as it was, so the Start below still runs the first
    // step and the task is not taken for an ended one.
    handle.Stop();
    EXPECT_FALSE(handle.IsStarted());
    handle.Start();
    EXPECT_EQ(journal, (Journal{"step0"}));
    EXPECT_TRUE(handle.IsRunning());
}

TEST_F(EngineTest, LiveTasksReportTheirNamesAndWaits) {
    auto& host = scene().CreateObject("host").AddComponent<Recorder>();
    Frames(1);
    auto sleeper = []() -> Task<> { co_await WaitSeconds(2.5); };
    host.StartTask(sleeper(), "sleeper");
    host.StartTask(Steps(journal, 5), "stepper");
    auto live = engine->GetScheduler().LiveTasks();
    ASSERT_EQ(live.size(), 2u);
    // The tasks come back in the order in which they were started.
    EXPECT_EQ(live[0].Name(), "sleeper");
    // No frame has run since the start, so the full 2.5 seconds are reported.
    EXPECT_EQ(live[0].WaitingFor(), "2.5 s");
    EXPECT_EQ(live[1].WaitingFor(), "next frame");
}

// Within one frame's walk over the next-frame queue, a task stopped during a step
// is swept as soon as that step returns: the tasks resumed after it in the same walk
// already find its locals gone, and a stopped task later in the queue never runs.
TEST_F(EngineTest, ATaskStoppedDuringTheNextFrameWalkIsGoneBeforeTheNextResume) {
    enum Who { Itself, ALaterTask };
    for (Who who : {Itself, ALaterTask}) {
        SCOPED_TRACE(who == Itself ? "stops itself" : "stops a later task");
        auto& host = scene().CreateObject("host").AddComponent<Recorder>();
        Frames(1);
        bool stopperGone = false, laterGone = false, laterRan = false;
        // Both handles go into the stopping task by reference. That task starts before either has
        // been assigned, and it reads them when it resumes in the next frame.
        TaskHandle stopper, later;
        auto stopping = [](TaskHandle& me, TaskHandle& other, bool stopSelf, bool& gone) -> Task<> {
            Sentinel s(&gone);
            co_await NextFrame();
            (stopSelf ? me : other).Stop();
            // When a later task is the target, the stopper itself lives on and waits here until
            // its host is destroyed at the end of the round.
            co_await NextFrame();
        };
        auto watching = [](bool& stopperGone, bool& laterGone, bool stopSelf, Journal& j) -> Task<> {
            co_await NextFrame();
            j.push_back(std::string("watcher sees the stopped task's locals ") +
                        ((stopSelf ? stopperGone : laterGone) ? "gone" : "alive"));
        };
        auto waiting = [](bool& gone, bool& ran) -> Task<> {
            Sentinel s(&gone);
            co_await NextFrame();
            ran = true;
        };
        journal.clear();
        // The three starts set the order of the queue: stopper, watcher, later task. The watcher
        // has to stand between the other two to look after the stop and before the stopped task's
        // own turn.
        stopper = host.StartTask(stopping(stopper, later, who == Itself, stopperGone));
        host.StartTask(watching(stopperGone, laterGone, who == Itself, journal));
        later = host.StartTask(waiting(laterGone, laterRan));
        Frames(1);
        EXPECT_EQ(journal, (Journal{"watcher sees the stopped task's locals gone"}));
        // In the first round nobody stops the later task, so it has to run; in the second it must
        // not.
        EXPECT_EQ(laterRan, who == Itself) << "a task stopped further on in the queue ran";
        EXPECT_FALSE(engine->GetScheduler().InsideStep());
        // Ends whatever still waits while this round's flags exist, as the Sentinels write to them
        // when the tasks go.
        scene().DestroyImmediate(host.Object());
    }
}

// Many more tasks than one block of the next-frame queue holds: each frame resumes
// them all in the order they first waited, and tasks stopped anywhere in the queue
// (from outside a step, and from inside another's step during the walk) never run
// again and lose their locals, while the rest go on.
TEST_F(EngineTest, ThousandsOfNextFrameTasksKeepTheirOrderAndStopAnywhereInTheQueue) {
    constexpr int kTasks = 1500;
    auto& host = scene().CreateObject("host").AddComponent<Recorder>();
    Frames(1);
    std::vector<int> resumed;
    // A std::array because each task needs a real bool& to its own flag, which a std::vector<bool>
    // cannot give.
    std::array<bool, kTasks> gone{};
    std::vector<TaskHandle> tasks;
    TaskHandle stopFromInside; // stopped by task 10's step in the second frame
    auto looping = [](int index, std::vector<int>& resumed, bool& gone, TaskHandle& stopFromInside) -> Task<> {
        Sentinel s(&gone);
        // `frame` counts the task's own resumes: 0 in the first frame run below, 1 in the second.
        for (int frame = 0;; ++frame) {
            co_await NextFrame();
            resumed.push_back(index);
            if (index == 10 && frame == 1) stopFromInside.Stop();
        }
    };
    for (int i = 0; i < kTasks; ++i)
        tasks.push_back(host.StartTask(looping(i, resumed, gone[static_cast<std::size_t>(i)], stopFromInside)));
    // Set after the tasks have started but before the first frame. Task 10 holds a reference to
    // this handle and so sees the assignment.
    stopFromInside = tasks[1200];
    std::vector<int> all(kTasks);
    for (int i = 0; i < kTasks; ++i) all[static_cast<std::size_t>(i)] = i;
    Frames(1);
    EXPECT_EQ(resumed, all);

    // Stopped between frames, with no step running: one near the front of the queue, one in the
    // middle and the very last.
    for (int outside : {3, 700, kTasks - 1}) tasks[static_cast<std::size_t>(outside)].Stop();
    resumed.clear();
    Frames(1);
    std::vector<int> expected;
    // Task 1200 is missing from the second frame already, because task 10 comes before it in the
    // walk and stops it before its turn.
    for (int i : all)
        if (i != 3 && i != 700 && i != kTasks - 1 && i != 1200) expected.push_back(i);
    EXPECT_EQ(resumed, expected);
    for (int stopped : {3, 700, 1200, kTasks - 1}) {
        EXPECT_TRUE(gone[static_cast<std::size_t>(stopped)]) << "task " << stopped << "'s locals";
        EXPECT_FALSE(tasks[static_cast<std::size_t>(stopped)].IsRunning()) << "task " << stopped;
    }
    resumed.clear();
    // A third frame gives the same list, which shows that the gaps left by stopped tasks neither
    // upset the order nor bring a task back.
    Frames(1);
    EXPECT_EQ(resumed, expected);
    // Of 1500 tasks four were stopped, three from outside and one from inside, which leaves 1496.
    EXPECT_EQ(engine->GetScheduler().LiveCount(), static_cast<std::size_t>(kTasks - 4));
    scene().DestroyImmediate(host.Object()); // the tasks' locals point at this test's
}

// A frame run from inside a task's step (as a script or a test may do) is a frame of
// its own: the outer frame's walk still resumes each of its waiting tasks once, the
// inner frame resumes none of them again, and the next frame resumes them all.
TEST_F(EngineTest, AFrameRunInsideATaskStepResumesEveryWaitingTaskOncePerFrame) {
    scene().CreateObject("host").AddComponent<Recorder>();
    auto& host = *scene().FindObject("host")->GetComponent<Recorder>();
    Frames(1);
    auto nesting = [](Engine& engine, Journal& j) -> Task<> {
        co_await NextFrame();
        j.push_back("nester");
        // The whole inner frame runs while the outer one is still in its walk, with "b" and "c"
        // waiting for their turn in it.
        engine.RunFrame();
        j.push_back("nester back");
        for (;;) {
            co_await NextFrame();
            j.push_back("nester");
        }
    };
    // The name is taken by value, so the coroutine keeps its own copy. A reference would point at
    // a temporary string that is gone after the StartTask line.
    auto looping = [](std::string name, Journal& j) -> Task<> {
        for (;;) {
            co_await NextFrame();
            j.push_back(name);
        }
    };
    // Started first so that it is resumed first, which leaves the other two still waiting when it
    // runs the inner frame.
    host.StartTask(nesting(*engine, journal));
    host.StartTask(looping("b", journal));
    host.StartTask(looping("c", journal));
    Frames(1);
    // Had the inner frame resumed the waiting tasks, "b" and "c" would stand between "nester" and
    // "nester back", or appear twice.
    EXPECT_EQ(journal, (Journal{"nester", "nester back", "b", "c"}));
    journal.clear();
    Frames(1);
    // The nester waited again during the outer walk, and it keeps its place ahead of the others in
    // the next frame.
    EXPECT_EQ(journal, (Journal{"nester", "b", "c"}));
}

// A component's list of its tasks is pruned of ended ones as it grows: across many
// prunings every task still running stays the component's, so deactivating its
// object stops each of them; a component that never started one ends quietly too.
TEST_F(EngineTest, AComponentStopsEveryLiveTaskItStartedAfterManyHaveEnded) {
    auto& object = scene().CreateObject("host");
    auto& host = object.AddComponent<Recorder>();
    auto& idle = scene().CreateObject("idle").AddComponent<Recorder>();
    Frames(1);
    auto shortLived = []() -> Task<> { co_await NextFrame(); };
    auto longLived = [](bool& gone) -> Task<> {
        Sentinel s(&gone);
        for (;;) co_await NextFrame();
    };
    // One flag per long-lived task. With five short tasks beside each, 240 are started in all, of
    // which 40 should still run at the end.
    std::array<bool, 40> gone{};
    std::vector<TaskHandle> live;
    for (std::size_t i = 0; i < gone.size(); ++i) {
        for (int j = 0; j < 5; ++j) host.StartTask(shortLived());
        live.push_back(host.StartTask(longLived(gone[i])));
        Frames(1); // the short ones end, so the next growth prunes them
    }
    // Checked before the object is switched off, so that a task lost during the pruning is not
    // mistaken for one that was stopped properly.
    for (const TaskHandle& handle : live) ASSERT_TRUE(handle.IsRunning());
    // Reaches the tasks through the component's list. One pruned by mistake while still running
    // would be missed here and show up as running below.
    object.SetActive(false);
    for (std::size_t i = 0; i < gone.size(); ++i) {
        EXPECT_FALSE(live[i].IsRunning()) << "task " << i;
        EXPECT_TRUE(gone[i]) << "task " << i << "'s locals";
    }
    scene().DestroyImmediate(idle.Object());
    // The last round's short tasks ended in that round's own frame, so nothing but the 40 stopped
    // tasks could still have been counted.
    EXPECT_EQ(engine->GetScheduler().LiveCount(), 0u);
}
