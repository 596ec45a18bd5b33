/*
 * Drives an engine by hand, one Frames call at a time, to pin down when components are created,
 * which engine and registry count as current, and when posted work and hooks run. Several tests
 * replace or reset `engine` midway; the scene, services and queue reached through the old one go
 * with it, so they have to be fetched again from the new one. The process registry outlasts an
 * engine, so a test that puts something there takes it out again before it ends.
 */
#include "EngineFixture.h"

#include "platform/core/CompletionQueue.h"
#include "platform/core/LogCapture.h"
#include "platform/core/Platform.h"
#include "platform/core/ServiceRegistry.h"

#include <atomic>
#include <thread>

namespace {

// Notes what its fields held when its creation step ran.
class Configured : public Component {
public:
    // Three outcomes can be told apart in seenAtCreate: empty means the creation step has not run,
    // "unset" means it ran before configure, and the configured text means the order was right.
    std::string address = "unset";
    std::string seenAtCreate;
    void OnCreate() override { seenAtCreate = address; }
};

struct Greeter {
    std::string word;
};

} // namespace

// ---- Configure before create -------------------------------------------------------

TEST_F(EngineTest, ConfigureRunsBeforeTheCreationStepBeforeAndWhileFramesRun) {
    // The component is returned at once, though its creation step is still to come. That gap is
    // why seenAtCreate can be read as empty here and as "a" one frame later.
    auto& early = scene().CreateObject("early").AddComponent<Configured>([](Configured& c) { c.address = "a"; });
    EXPECT_EQ(early.seenAtCreate, "") << "before frames run, creation waits for the first frame";
    Frames(1);
    EXPECT_EQ(early.seenAtCreate, "a");

    // The scene has run a frame by now, so no Frames call stands between this line and the check:
    // AddComponent itself has to run configure and then OnCreate before it returns.
    auto& late = scene().CreateObject("late").AddComponent<Configured>([](Configured& c) { c.address = "b"; });
    EXPECT_EQ(late.seenAtCreate, "b") << "created at once, after configure";
    EXPECT_TRUE(late.HasObject());
}

TEST_F(EngineTest, AClonesConfigureRunsBeforeItsCreationSteps) {
    auto& original = scene().CreateObject("template").AddComponent<Configured>();
    // Set after AddComponent but before the first frame, so the original's creation step has yet
    // to run. The text differs from the clone's so that a mix-up between the two objects shows.
    original.address = "template";
    Frames(1);
    // The callback is given the copy, not the template. Had the copy's creation step run first,
    // seenAtCreate would hold something other than "copy"; had the callback been given the
    // original, the last check would fail.
    SceneObject& copy = scene().Clone(original.Object(), nullptr,
                                      [](SceneObject& object) { object.GetComponent<Configured>()->address = "copy"; });
    EXPECT_EQ(copy.GetComponent<Configured>()->seenAtCreate, "copy");
    EXPECT_EQ(original.address, "template");
}

// ---- Current engine ----------------------------------------------------------------

TEST_F(EngineTest, AReplacedEngineLeavesTheNewOneCurrentAndItsQuitHeard) {
    // The old engine has a task running: it is stopped on its own scheduler.
    auto& host = scene().CreateObject("host").AddComponent<Configured>();
    Frames(1);
    bool released = false;
    // The flag comes in as a parameter, not as a capture: a coroutine keeps its parameters in its
    // own frame, while captures stay in the lambda object.
    auto body = [](bool& gone) -> Task<> {
        struct Release {
            bool* gone;
            ~Release() { *gone = true; }
        } local{&gone};
        // The loop has no way out, so `local` can be destroyed only by the task being stopped from
        // outside.
        for (;;) co_await NextFrame();
    };
    // StartTask runs the body up to its first wait, so `local` already exists when the engine is
    // replaced below.
    host.StartTask(body(released), "old");
    Engine* first = engine.get();
    // The new engine is fully built before the assignment destroys the old one. For a moment both
    // live, and the old one is torn down while the new one is current, so its destructor must not
    // clear or take back the current engine.
    engine = std::make_unique<Engine>(std::make_unique<ManualClock>(0.25));
    // `first` dangles by now and may be compared but not followed. The addresses must differ
    // because both engines were alive at the same time.
    EXPECT_NE(engine.get(), first);
    EXPECT_TRUE(released) << "the old engine's task ended with it";
    EXPECT_EQ(Engine::Current(), engine.get());
    // Quit names no engine; the request has to reach the current one, whose Run then returns the
    // code 4.
    Platform::Quit(4);
    EXPECT_TRUE(engine->QuitRequested());
    EXPECT_EQ(engine->Run(), 4);
}

TEST_F(EngineTest, ANestedEngineIsCurrentWhileItLivesAndDuringItsFrames) {
    {
        Engine inner(std::make_unique<ManualClock>(0.25));
        EXPECT_EQ(Engine::Current(), &inner) << "the newest engine is current";
        engine->RunFrame();
        EXPECT_EQ(Engine::Current(), &inner) << "a frame of the outer engine leaves the current one";
        Engine* seen = nullptr;
        // The hook refers to `seen`, which lives in this block, and stays on the outer engine
        // after it. Run no further frame of that engine once the block has ended.
        engine->AddHook(FrameHook::Input, [&] { seen = Engine::Current(); });
        engine->RunFrame();
        EXPECT_EQ(seen, engine.get()) << "during its frame an engine is current";
    }
    EXPECT_EQ(Engine::Current(), engine.get()) << "the inner engine gone, the outer one is current again";
    Platform::Quit(2);
    EXPECT_TRUE(engine->QuitRequested());
}

// ---- Hooks -------------------------------------------------------------------------

TEST_F(EngineTest, ARemovedHookRunsNoMoreAndAHookMayRemoveItself) {
    int input = 0, end = 0, once = 0;
    HookId inputHook = engine->AddHook(FrameHook::Input, [&] { ++input; });
    engine->AddHook(FrameHook::EndOfFrame, [&] { ++end; });
    HookId selfRemoving = 0;
    // The lambda reads selfRemoving when it runs, not when it is made. The variable is therefore
    // declared first and captured by reference, and it holds the real id by the time a frame calls
    // the hook.
    selfRemoving = engine->AddHook(FrameHook::Input, [&] {
        ++once;
        engine->RemoveHook(selfRemoving);
    });
    EXPECT_NE(inputHook, selfRemoving);
    Frames(2);
    engine->RemoveHook(inputHook);
    engine->RemoveHook(inputHook); // twice: nothing
    // These two frames bring `end` to 4 while `input` stays at the 2 it had before its removal.
    // `once` stopped at 1 in the very first frame.
    Frames(2);
    EXPECT_EQ(input, 2);
    EXPECT_EQ(end, 4);
    EXPECT_EQ(once, 1);
}

// ---- Services ----------------------------------------------------------------------

TEST_F(EngineTest, AnInstallHandleRestoresThePreviousServiceWhenItGoes) {
    ServiceRegistry& services = engine->Services();
    EXPECT_EQ(&ServiceRegistry::Current(), &services);
    EXPECT_EQ(services.Get<Greeter>(), nullptr);
    // The service stays installed as long as this handle does, so the result must be kept:
    // dropping it would remove the service at the end of the statement.
    ServiceHandle process = ServiceRegistry::Process().Install(std::make_shared<Greeter>(Greeter{"process"}));
    EXPECT_EQ(services.Get<Greeter>()->word, "process") << "the process registry answers behind the engine's";
    {
        ServiceHandle first = services.Install(std::make_shared<Greeter>(Greeter{"first"}));
        EXPECT_EQ(services.Get<Greeter>()->word, "first");
        ServiceHandle second = services.Install(std::make_shared<Greeter>(Greeter{"second"}));
        EXPECT_EQ(services.Get<Greeter>()->word, "second");
        // Handles may go in another order than they came. "first" lies behind "second" here, so
        // its removal must take out that one entry and not whatever is in front.
        first.Reset();
        EXPECT_FALSE(first.IsInstalled());
        EXPECT_EQ(services.Get<Greeter>()->word, "second") << "removing one behind leaves the front one";
        // After the move just one handle stands for "second". If the emptied one still counted as
        // its owner, the service could be removed while `moved` holds it.
        ServiceHandle moved = std::move(second);
        EXPECT_TRUE(moved.IsInstalled());
        EXPECT_EQ(services.Get<Greeter>()->word, "second") << "a moved handle keeps its service";
    }
    // `moved` went at the end of the block and `first` was reset inside it, so the engine's
    // registry has no Greeter left and the lookup falls through to the process registry.
    EXPECT_EQ(services.Get<Greeter>()->word, "process");
    process.Reset();
    EXPECT_EQ(services.Get<Greeter>(), nullptr);
}

TEST_F(EngineTest, AHandleOutlivingItsEngineDoesNothingWhenItGoes) {
    ServiceHandle handle = engine->Services().Install(std::make_shared<Greeter>(Greeter{"gone"}));
    // The registry goes with the engine while the handle lives on. The handle has to notice this,
    // as its Reset would otherwise reach into a destroyed registry.
    engine.reset();
    EXPECT_FALSE(handle.IsInstalled());
    handle.Reset();
    // Current still gives a registry when no engine exists; the kept-state test below shows that
    // it is the process one.
    EXPECT_EQ(ServiceRegistry::Current().Get<Greeter>(), nullptr);
    engine = std::make_unique<Engine>(std::make_unique<ManualClock>(0.25));
}

TEST_F(EngineTest, KeptStateIsTheRegistrysOwnMadeOnceAndGoneWithIt) {
    ServiceRegistry::Process().Kept<Greeter>().word = "process";
    // Kept makes the object on first use and returns a reference into the registry, so `kept` must
    // not be used after engine.reset() below.
    Greeter& kept = engine->Services().Kept<Greeter>();
    EXPECT_EQ(kept.word, "") << "an engine's state is its own, never the process registry's";
    kept.word = "engine";
    EXPECT_EQ(&ServiceRegistry::Current().Kept<Greeter>(), &kept) << "made once, then the same";
    engine.reset();
    EXPECT_EQ(ServiceRegistry::Current().Kept<Greeter>().word, "process");
    engine = std::make_unique<Engine>(std::make_unique<ManualClock>(0.25));
    EXPECT_EQ(ServiceRegistry::Current().Kept<Greeter>().word, "") << "a new engine starts fresh";
    // The process registry's state is still there after this test, so the word is emptied for
    // tests that run later in the same process.
    ServiceRegistry::Process().Kept<Greeter>().word.clear();
}

// ---- Completion queue --------------------------------------------------------------

TEST_F(EngineTest, WorkPostedFromAWorkerRunsAtTheNextInputPhaseInOrder) {
    std::shared_ptr<CompletionQueue> queue = CompletionQueue::Current();
    ASSERT_EQ(queue, engine->Completions());
    Journal seen;
    // Added before the worker posts anything, so the order checked at the end comes from the
    // phases of the frame and not from who came first.
    engine->AddHook(FrameHook::Input, [&] { seen.push_back("hook"); });
    // The worker holds its own share of the queue. It refers to `seen` but does not touch it: the
    // posted functions do, and they run on the test's thread after the join.
    std::thread worker([queue, &seen] {
        for (const char* word : {"one", "two"}) queue->Post([&seen, word] { seen.push_back(word); });
    });
    worker.join();
    EXPECT_TRUE(seen.empty()) << "nothing runs on the worker";
    Frames(1);
    EXPECT_EQ(seen, (Journal{"one", "two", "hook"})) << "handed over before the input hooks";
}

TEST_F(EngineTest, WorkPostedDuringADrainWaitsAndThrowingWorkEndsOnlyItself) {
    std::shared_ptr<CompletionQueue> queue = engine->Completions();
    LogCapture log;
    int runs = 0, after = 0;
    // The function posts itself again each time it runs. If a drain went on until the queue was
    // empty, the first frame would not end; taking just what was there at its start gives one run
    // a frame, 3 in 3 frames.
    std::function<void()> again = [&] {
        ++runs;
        queue->Post(again);
    };
    queue->Post(again);
    // Placed between two other posts so that `after` shows the drain going on past the exception,
    // whose text ends up in the log.
    queue->Post([] { throw std::runtime_error("broken hand-over"); });
    queue->Post([&] { ++after; });
    Frames(3);
    EXPECT_EQ(runs, 3) << "a post made during a drain runs at the next one";
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(log.Contains("broken hand-over"));
}

TEST_F(EngineTest, ACoalescedPostRunsOncePerDrainAndPostsAgainAfterIt) {
    CoalescedPost post;
    int pumps = 0;
    // The first Raise queues the work and the other four find it already raised, so five calls
    // lead to one run.
    for (int i = 0; i < 5; ++i) post.Raise(engine->Completions(), [&] { ++pumps; });
    EXPECT_TRUE(post.IsRaised());
    Frames(1);
    EXPECT_EQ(pumps, 1);
    EXPECT_FALSE(post.IsRaised());
    post.Raise(engine->Completions(), [&] { ++pumps; });
    // The second frame is there to show that one Raise does not repeat: `pumps` goes from 1 to 2,
    // not to 3.
    Frames(2);
    EXPECT_EQ(pumps, 2);

    // A post left in the queue of an engine that is gone does not hold back the next.
    post.Raise(engine->Completions(), [&] { ++pumps; });
    // The raised post is dropped with the old engine's queue without having run. The Raise below
    // goes to the new queue and runs once, so `pumps` ends at 3.
    engine = std::make_unique<Engine>(std::make_unique<ManualClock>(0.25));
    post.Raise(engine->Completions(), [&] { ++pumps; });
    Frames(1);
    EXPECT_EQ(pumps, 3);
}
