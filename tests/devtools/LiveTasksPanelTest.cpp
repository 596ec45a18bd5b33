// The developer scene's list of live frame tasks: what each waits for, read from
// the scheduler every frame and drawn as GUI labels.
#include "devtools/LiveTasksPanel.h"

#include "platform/core/Engine.h"
#include "platform/core/ManualClock.h"
#include "platform/core/Waits.h"
#include "platform/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// An empty component that serves just to start tasks, since a task is started through a component.
class TaskHost : public Component {};

class LiveTasks : public ::testing::Test {
protected:
    // Each frame advances the clock by 0.5 s, so a wait of 1.5 s spans three steps.
    LiveTasks() : engine(std::make_unique<ManualClock>(0.5)), backend(engine, 1280, 720) {}
    // Shutdown runs while both members are still alive; the backend was built on the engine and is
    // destroyed before it.
    ~LiveTasks() override { engine.Shutdown(); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine.RunFrame();
    }
    bool Drawn(const std::string& line) { return backend.Gui().Find(GuiControl::Label, line) != nullptr; }

    Engine engine;
    HeadlessBackend backend;
};

TEST_F(LiveTasks, EachLiveTaskIsListedWithItsWaitUntilItEnds) {
    auto& host = engine.GetScene().CreateObject("Host").AddComponent<TaskHost>();
    auto& panel = engine.GetScene().CreateObject("Panel").AddComponent<LiveTasksPanel>();
    bool signedIn = false;
    host.StartTask([]() -> Task<> { co_await WaitSeconds(1.5); }(), "sleeper");
    // The flag goes in as a parameter, not a capture. The lambda object is gone at the end of this
    // statement, while the coroutine keeps its own copy of its parameters.
    host.StartTask([](bool* flag) -> Task<> { co_await WaitUntil([flag] { return *flag; }, "the sign-in"); }(&signedIn),
                   "AuthRoutine");
    Frames(1);

    EXPECT_EQ(panel.Shown(), (std::vector<std::string>{"sleeper: 1.5 s", "AuthRoutine: the sign-in"}));
    EXPECT_TRUE(Drawn("sleeper: 1.5 s"));
    EXPECT_TRUE(Drawn("AuthRoutine: the sign-in"));

    signedIn = true;
    Frames(2);
    EXPECT_EQ(panel.Shown(), (std::vector<std::string>{"sleeper: 1.5 s"}));
    EXPECT_FALSE(Drawn("AuthRoutine: the sign-in"));
    Frames(2);
    EXPECT_TRUE(panel.Shown().empty()) << "1.5 s have passed";
}

TEST_F(LiveTasks, ALongListEndsWithHowManyAreLeftOut) {
    auto& host = engine.GetScene().CreateObject("Host").AddComponent<TaskHost>();
    for (int i = 0; i < 5; ++i)
        host.StartTask([]() -> Task<> { co_await WaitSeconds(10); }(), "wait " + std::to_string(i));
    // Started without a name, so it is listed under the plain word "task".
    host.StartTask([]() -> Task<> { co_await NextFrame(); }());
    // No frame has run yet, so both the tasks and what they wait for are known as soon as they are
    // started.
    std::vector<TaskHandle> live = engine.GetScheduler().LiveTasks();
    ASSERT_EQ(live.size(), 6u);

    struct Case {
        // The closing line is not counted in this limit. With 6 tasks and a limit of 2 there are
        // three lines, the last for the 6 - 2 = 4 left out; a limit of 0 leaves the closing line
        // alone.
        std::size_t maxLines;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {6, {"wait 0: 10 s", "wait 1: 10 s", "wait 2: 10 s", "wait 3: 10 s", "wait 4: 10 s", "task: next frame"}},
        {2, {"wait 0: 10 s", "wait 1: 10 s", "and 4 more"}},
        {0, {"and 6 more"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxLines);
        EXPECT_EQ(LiveTasksPanel::Lines(live, c.maxLines), c.lines);
    }
}

} // namespace
