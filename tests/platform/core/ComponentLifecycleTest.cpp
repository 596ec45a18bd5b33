/*
 * Checks when the engine runs the steps of a component's life, from creation to quitting, and how
 * objects are ordered and looked up. Most tests attach recorders, which append entries such as
 * "a.start" to the fixture's journal, run some frames and compare the whole journal, so a missing,
 * extra or misplaced step fails. The journal is cleared between stages to leave only the entries
 * that the next action causes. Time comes from a manual clock, which makes the frame counts exact.
 */
#include "EngineFixture.h"

#include <algorithm>
#include <functional>
#include <utility>

TEST_F(EngineTest, ComponentsOfTheStartingSceneAreAllCreatedBeforeAnyFirstActivation) {
    auto& a = scene().CreateObject("a");
    AddRecorder(a, "a");
    AddRecorder(scene().CreateObject("b"), "b");
    EXPECT_TRUE(journal.empty()) << "construction only, before the loop runs";
    Frames(1);
    // Create and enable run as a pair for one component before the next one's pair, whereas start,
    // update, late and gui each pass over both components before the following step begins.
    EXPECT_EQ(journal, (Journal{"a.create", "a.enable", "b.create", "b.enable", "a.start", "b.start", "a.update",
                                "b.update", "a.late", "b.late", "a.gui", "b.gui"}));
}

TEST_F(EngineTest, AComponentAddedWhileRunningIsCreatedAtOnceAndStartsNextFrame) {
    auto& object = scene().CreateObject("host");
    // A frame with the host still empty sets the loop running; before a first frame, adding a
    // recorder would journal nothing, as the test above shows.
    Frames(1);
    AddRecorder(object, "n");
    EXPECT_EQ(journal, (Journal{"n.create", "n.enable"}));
    journal.clear();
    Frames(1);
    EXPECT_EQ(journal, (Journal{"n.start", "n.update", "n.late", "n.gui"}));
}

TEST_F(EngineTest, AnInactiveObjectsComponentsWaitForItsFirstActivation) {
    auto& parent = scene().CreateObject("parent");
    auto& child = scene().CreateObject("child", &parent);
    // Switched off before the recorder is added, so the child is active by its own flag but not in
    // the hierarchy, and even creation is held back.
    parent.SetActive(false);
    AddRecorder(child, "c");
    Frames(2);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_TRUE(child.ActiveSelf());
    parent.SetActive(true);
    EXPECT_EQ(journal, (Journal{"c.create", "c.enable"}));
    journal.clear();
    // Creation happens once: switching off and on again yields only disable and enable, here
    // without a frame in between.
    parent.SetActive(false);
    parent.SetActive(true);
    EXPECT_EQ(journal, (Journal{"c.disable", "c.enable"}));
}

TEST_F(EngineTest, DisablingAComponentStopsItsStepsAndEnablingResumesThem) {
    auto& r = AddRecorder(scene().CreateObject("host"), "r");
    Frames(1);
    journal.clear();
    r.SetEnabled(false);
    // This frame leaves no entry, which is why r.enable directly follows r.disable below. No
    // second r.start appears either, since the component had already started.
    Frames(1);
    r.SetEnabled(true);
    Frames(1);
    EXPECT_EQ(journal, (Journal{"r.disable", "r.enable", "r.update", "r.late", "r.gui"}));
}

TEST_F(EngineTest, DestroyWaitsForTheEndOfTheFrameAndTheObjectReadsAsAbsent) {
    auto& object = scene().CreateObject("doomed");
    auto& r = AddRecorder(object, "d");
    Ref<SceneObject> objectRef(object);
    Ref<Recorder> componentRef(r);
    Frames(1);
    journal.clear();
    // Only queues the object: it still takes its update, late and gui steps in the coming frame,
    // and is disabled and destroyed after them.
    scene().Destroy(object);
    EXPECT_TRUE(objectRef) << "still there until the end of the frame";
    Frames(1);
    EXPECT_EQ(journal, (Journal{"d.update", "d.late", "d.gui", "d.disable", "d.destroy"}));
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(componentRef);
    EXPECT_EQ(scene().FindObject("doomed"), nullptr);
}

TEST_F(EngineTest, DestroyImmediateRemovesAtOnceEvenInsideAnUpdate) {
    class Killer : public Component {
    public:
        Ref<SceneObject> victim;
        void OnUpdate() override {
            if (victim) GetScene().DestroyImmediate(*victim);
        }
    };
    auto& victim = scene().CreateObject("victim");
    AddRecorder(victim, "v");
    // Created after the victim, so the victim has had its update by the time the killer's runs.
    // The journal therefore holds v.update but neither v.late nor v.gui.
    auto& killer = scene().CreateObject("killer").AddComponent<Killer>();
    killer.victim = &victim;
    Ref<SceneObject> ref(victim);
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(journal, (Journal{"v.create", "v.enable", "v.start", "v.update", "v.disable", "v.destroy"}));
}

// An update step that changes the components after it in the same walk: one it
// disables or destroys takes no step; the ones it adds (enough to move the step
// lists in memory) take theirs from the next frame on, and the walk goes on.
TEST_F(EngineTest, AnUpdateThatChangesLaterComponentsIsSeenByTheSameWalk) {
    class Changer : public Component {
    public:
        std::function<void()> change;
        void OnUpdate() override {
            // The exchange empties the member before the call, so the change runs in one update
            // only, and the function being run is a temporary that does not depend on the
            // component's storage.
            if (change) std::exchange(change, {})();
        }
    };
    enum Change { Disable, Destroy, AddMany };
    constexpr int kAdded = 200;
    for (Change change : {Disable, Destroy, AddMany}) {
        SCOPED_TRACE(change == Disable ? "disable" : change == Destroy ? "destroy" : "add many");
        // A new engine for each case keeps the objects of the case before out of the scene; the
        // journal belongs to the fixture and is cleared separately below.
        engine = std::make_unique<Engine>(std::make_unique<ManualClock>(0.25));
        auto& changer = scene().CreateObject("changer").AddComponent<Changer>();
        auto& later = AddRecorder(scene().CreateObject("later"), "later");
        Frames(1);
        journal.clear();
        changer.change = [&] {
            if (change == Disable) later.SetEnabled(false);
            if (change == Destroy) scene().DestroyImmediate(later.Object());
            if (change == AddMany)
                for (int i = 0; i < kAdded; ++i) AddRecorder(scene().CreateObject("added"), "added");
        };
        Frames(1);
        if (change == Disable) EXPECT_EQ(journal, (Journal{"later.disable"}));
        if (change == Destroy) EXPECT_EQ(journal, (Journal{"later.disable", "later.destroy"}));
        if (change == AddMany) {
            // The engine is already running, so all 200 are created and enabled inside the walk,
            // yet none updates in it. The count of one for "later" shows that growing the lists
            // neither skips nor repeats a component still to come.
            EXPECT_EQ(std::count(journal.begin(), journal.end(), "added.enable"), kAdded);
            EXPECT_EQ(std::count(journal.begin(), journal.end(), "added.update"), 0);
            EXPECT_EQ(std::count(journal.begin(), journal.end(), "later.update"), 1);
            journal.clear();
            Frames(1);
            EXPECT_EQ(std::count(journal.begin(), journal.end(), "added.update"), kAdded);
            EXPECT_EQ(std::count(journal.begin(), journal.end(), "later.update"), 1);
        }
    }
}

TEST_F(EngineTest, RemovedComponentGoesAtTheEndOfTheFrame) {
    auto& object = scene().CreateObject("host");
    auto& r = AddRecorder(object, "r");
    Frames(1);
    journal.clear();
    object.RemoveComponent(r);
    EXPECT_EQ(object.GetComponent<Recorder>(), &r);
    Frames(1);
    EXPECT_EQ(object.GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(journal, (Journal{"r.update", "r.late", "r.gui", "r.disable", "r.destroy"}));
}

TEST_F(EngineTest, QuitRunsEveryQuitStepThenDestroysEverything) {
    AddRecorder(scene().CreateObject("a"), "a");
    AddRecorder(scene().CreateObject("b"), "b");
    Frames(1);
    journal.clear();
    // Asked before Run, which hands back the code 3. Both quit steps come before the first
    // disable, then each component is disabled and destroyed before the next one is touched.
    engine->Quit(3);
    EXPECT_EQ(engine->Run(), 3) << "a quit asked between frames runs no further frame";
    EXPECT_EQ(journal, (Journal{"a.quit", "b.quit", "a.disable", "a.destroy", "b.disable", "b.destroy"}));
}

TEST_F(EngineTest, QuitAfterEndsTheLoopOnceThatMuchTimeHasPassedEvenWhenPaused) {
    for (float scale : {1.0f, 0.0f}) {
        SCOPED_TRACE(scale);
        engine = std::make_unique<Engine>(std::make_unique<ManualClock>(0.25));
        // At scale 0 scaled time stands still, so the loop could never end if the limit were
        // measured in it.
        Time::SetScale(scale);
        engine->QuitAfter(1.0);
        EXPECT_EQ(engine->Run(), 0);
        EXPECT_DOUBLE_EQ(Time::UnscaledTime(), 1.0);
        EXPECT_EQ(Time::FrameCount(), 4) << "frames at 0, 0.25, 0.5, 0.75 go on; the one at 1.0 is the last";
        // The scale is set through a static call rather than on the engine, so it is put back for
        // whatever runs next.
        Time::SetScale(1.0f);
    }
}

TEST_F(EngineTest, HierarchyLookupsAndSiblingOrder) {
    auto& root = scene().CreateObject("root");
    auto& a = scene().CreateObject("a", &root);
    auto& b = scene().CreateObject("b", &root);
    auto& c = scene().CreateObject("c", &root);
    auto& deep = scene().CreateObject("deep", &b);
    deep.tag = "Marker";
    EXPECT_EQ(root.Child(1), &b);
    EXPECT_EQ(root.Child(3), nullptr);
    EXPECT_EQ(root.FindChild("c"), &c);
    // A path with slashes is followed from the root, while the bare name on the next line is found
    // although it lies two levels down.
    EXPECT_EQ(root.FindDescendant("b/deep"), &deep);
    EXPECT_EQ(root.FindDescendant("deep"), &deep);
    EXPECT_EQ(scene().FindObjectWithTag("Marker"), &deep);
    // The children go from a, b, c to c, a, b here, and to c, b, a once a is moved last.
    c.SetAsFirstSibling();
    EXPECT_EQ(root.Child(0), &c);
    EXPECT_EQ(c.SiblingIndex(), 0);
    a.SetAsLastSibling();
    EXPECT_EQ(root.Child(2), &a);
    deep.SetParent(&a);
    EXPECT_EQ(deep.Parent(), &a);
    EXPECT_EQ(b.ChildCount(), 0u);
    b.SetActive(false);
    // An inactive object is passed over by name unless the second argument asks for inactive ones
    // too.
    EXPECT_EQ(scene().FindObject("b"), nullptr);
    EXPECT_EQ(scene().FindObject("b", true), &b);
}

TEST_F(EngineTest, FindsComponentsOnObjectsAndInTheScene) {
    class Other : public Component {};
    auto& a = scene().CreateObject("a");
    // A child of a, so a component held only by b is missing from a itself but found through a's
    // children.
    auto& b = scene().CreateObject("b", &a);
    auto& r1 = a.AddComponent<Recorder>();
    auto& r2 = b.AddComponent<Recorder>();
    b.AddComponent<Other>();
    EXPECT_EQ(a.GetComponent<Other>(), nullptr);
    EXPECT_EQ(a.GetComponentInChildren<Other>(), b.GetComponent<Other>());
    EXPECT_EQ(scene().FindFirst<Recorder>(), &r1);
    EXPECT_EQ(scene().FindAll<Recorder>(), (std::vector<Recorder*>{&r1, &r2}));
    b.SetActive(false);
    EXPECT_EQ(scene().FindAll<Recorder>().size(), 1u);
    EXPECT_EQ(scene().FindAll<Recorder>(true).size(), 2u);
}
