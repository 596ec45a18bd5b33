// Running scripts against a headless scene: presses, typing, choosing, keys, waits,
// and the failures that end the program with code 3.
#include "TempFolder.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/LogCapture.h"
#include "platform/core/ManualClock.h"
#include "platform/core/Time.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/input/Input.h"
#include "platform/script/ScriptDriver.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiImage.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {
// Counts the frames in which a logical button or key went down.
class DownCounter : public Component {
public:
    // The test sets both names before the first frame, because OnUpdate reads them afresh on each
    // update.
    std::string button, key;
    // Down counts and held frames are kept apart: one down with one held frame is a press that
    // lasted a single frame, while one down with several held frames would be a press left
    // hanging.
    int buttonDowns = 0, keyDowns = 0, buttonHeldFrames = 0;
    void OnUpdate() override {
        if (Input::GetButtonDown(button)) ++buttonDowns;
        if (Input::GetButton(button)) ++buttonHeldFrames;
        if (Input::GetKeyDown(key)) ++keyDowns;
    }
};
} // namespace

// Gives each test a headless engine with a canvas, an event system and a button named Play whose
// click writes a log line. A test adds its own objects, calls RunScript, checks the scene, and
// calls ExitCode last, since that destroys the objects its references point to.
class ScriptDriverTest : public ::testing::Test {
protected:
    // The clock's step is a sixtieth of a second, so the 0.1 s margins in the timing tests are
    // about six frames wide and do not depend on the machine's speed.
    ScriptDriverTest() : engine(std::make_unique<ManualClock>(1.0 / 60.0)), backend(engine) {
        Log::SetStandardOutput(false);
        SceneObject& canvas = engine.GetScene().CreateObject("Canvas");
        canvas.AddComponent<RectTransform>();
        canvas.AddComponent<Canvas>();
        canvasObject = &canvas;
        engine.GetScene().CreateObject("EventSystem").AddComponent<EventSystem>();
        SceneObject& play = engine.GetScene().CreateObject("Play", &canvas);
        play.AddComponent<RectTransform>();
        play.AddComponent<UiImage>();
        button = &play.AddComponent<Button>();
        // The log line is the trace a click leaves: wait-until-log steps look for it, and the
        // tests count it through the capture.
        button->onClick.Add([] { Log::Info("Playback started"); });
    }
    // The switch is static and outlives the fixture, so it is turned back on for the tests that
    // run later.
    ~ScriptDriverTest() override { Log::SetStandardOutput(true); }

    // Runs frames until the program quits or the frame-time deadline passes. The
    // scene is still there afterwards; ExitCode() shuts it down.
    void RunScript(const std::string& text, double deadline = 60) {
        // The first error is read only when there is one; a refusal that left the list empty would
        // otherwise index past its end.
        EXPECT_TRUE(driver.LoadText(text)) << (driver.Errors().empty() ? "" : driver.Errors()[0]);
        // Loading has to come first: the driver refuses to attach when its script had errors.
        EXPECT_TRUE(driver.Attach(engine));
        // Keeps a script without a quit step from looping for good. A deadline ends the program
        // with code 0 just as quit does, so tests that care which one ended it look at the frame
        // time.
        engine.QuitAfter(deadline);
        while (!engine.QuitRequested()) engine.RunFrame();
    }
    // The program's exit code (runs the quit steps and destroys the scene).
    int ExitCode() { return engine.Run(); }

    // Members are built in this order and destroyed in reverse. The backend is constructed from
    // the engine, so the engine must stay above it; it then also outlives the driver attached to
    // it.
    Engine engine;
    HeadlessBackend backend;
    ScriptDriver driver;
    SceneObject* canvasObject = nullptr;
    Button* button = nullptr;
    LogCapture log;
};

// Follows a press all the way through: the step clicks Play, the handler logs, and the wait finds
// that line and lets the script reach quit.
TEST_F(ScriptDriverTest, PressRunsTheButtonAndWaitUntilLogSeesItsLine) {
    // The closing 2 is the wait's limit in seconds, not part of the pattern. The anchors match
    // only if the text searched holds the message with nothing before or after it.
    RunScript("# press the play button\npress Play\nwait-until-log ^Playback started$ 2\nquit\n");
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_EQ(driver.Status(), ScriptStatus::Finished);
    EXPECT_EQ(log.Count("Playback started"), 1);
    EXPECT_LT(Time::FrameTime(), 1.0) << "the run ended at the quit step, not at the deadline";
}

TEST_F(ScriptDriverTest, UnknownObjectFailsWithCodeThreeNamingTheLine) {
    RunScript("wait 0.1\npress Nothing Here\nquit\n");
    EXPECT_EQ(ExitCode(), 3);
    EXPECT_EQ(driver.Status(), ScriptStatus::Failed);
    EXPECT_EQ(driver.ExitCode(), 3);
    EXPECT_EQ(driver.FailureMessage(), "script line 2: press Nothing Here: no active object named \"Nothing Here\"");
    EXPECT_TRUE(log.Contains("no active object named \"Nothing Here\""));
}

// The fixture's Play is created before Panel, so a search that ignored the active flag would click
// it and log "Playback started". The other Play sits one level down, so the search also has to go
// into children.
TEST_F(ScriptDriverTest, PressSkipsInactiveObjectsAndTakesTheFirstActiveInHierarchyOrder) {
    button->Object().SetActive(false);
    SceneObject& panel = engine.GetScene().CreateObject("Panel", canvasObject);
    SceneObject& second = engine.GetScene().CreateObject("Play", &panel);
    second.AddComponent<RectTransform>();
    second.AddComponent<Button>().onClick.Add([] { Log::Info("Second play"); });
    RunScript("press Play\nwait-until-log Second play 1\nquit\n");
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_FALSE(log.Contains("Playback started"));
}

// Drives the frames by hand instead of through RunScript, because it has to stop partway and look
// at the driver while the step is still waiting.
TEST_F(ScriptDriverTest, WaitUntilLogTimesOutAfterItsSeconds) {
    driver.LoadText("wait-until-log never written 1.5\nquit\n");
    driver.Attach(engine);
    engine.QuitAfter(60);
    while (!engine.QuitRequested() && Time::FrameTime() < 1.4) engine.RunFrame();
    EXPECT_EQ(driver.Status(), ScriptStatus::Running) << "still waiting before the timeout";
    while (!engine.QuitRequested()) engine.RunFrame();
    EXPECT_EQ(driver.Status(), ScriptStatus::Failed);
    // The failure may come no earlier than the limit and at most 0.1 s late, about six frames.
    EXPECT_GE(Time::FrameTime(), 1.5);
    EXPECT_LT(Time::FrameTime(), 1.6);
    EXPECT_NE(driver.FailureMessage().find("no log line matched \"never written\" within 1.5 s"), std::string::npos)
        << driver.FailureMessage();
    EXPECT_EQ(engine.Run(), 3);
}

// A match uses up its line. The single press writes one line, the first wait takes it, and the
// second finds nothing after it and fails when its 1 s is over.
TEST_F(ScriptDriverTest, WaitUntilLogMovesPastEachMatch) {
    // Two presses, two waits for the same line: the second must see the second line.
    RunScript("press Play\nwait-until-log Playback started 1\nwait-until-log Playback started 1\nquit\n");
    EXPECT_EQ(ExitCode(), 3) << "only one such line was written";
    EXPECT_NE(driver.FailureMessage().find("script line 3"), std::string::npos);
}

TEST_F(ScriptDriverTest, TypeAndChooseActLikeAUser) {
    SceneObject& userObject = engine.GetScene().CreateObject("User", canvasObject);
    userObject.AddComponent<RectTransform>();
    auto& user = userObject.AddComponent<InputField>();
    std::string ended;
    user.onEndEdit.Add([&](const std::string& text) { ended = text; });
    SceneObject& filterObject = engine.GetScene().CreateObject("StateFilter", canvasObject);
    filterObject.AddComponent<RectTransform>();
    auto& filter = filterObject.AddComponent<Dropdown>();
    filter.AddOptions({"All States", "Available", "Downloaded"});
    // No option has index -1, so a 2 afterwards shows that the handler ran.
    int chosen = -1;
    filter.onValueChanged.Add([&](int index) { chosen = index; });
    std::string submitted;
    user.onSubmit.Add([&](const std::string& text) { submitted = text; });
    RunScript("type User anna@example.com two\nchoose StateFilter Downloaded\nquit\n");
    // The field and the dropdown are read before ExitCode, which destroys them with the scene.
    EXPECT_EQ(user.GetText(), "anna@example.com two");
    // Typed text leaves the field being edited, as a user's typing does.
    EXPECT_TRUE(user.IsFocused());
    EXPECT_EQ(ended, "");
    // Indexes count from 0, so the third option is 2.
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(filter.CaptionText(), "Downloaded");
    EXPECT_EQ(ExitCode(), 0);
}

// Typing then Return (the Submit button's key) submits the field, as a form expects.
TEST_F(ScriptDriverTest, TypeThenSubmitEndsTheEditAsReturnDoes) {
    SceneObject& userObject = engine.GetScene().CreateObject("User", canvasObject);
    userObject.AddComponent<RectTransform>();
    auto& user = userObject.AddComponent<InputField>();
    std::string submitted, ended;
    user.onSubmit.Add([&](const std::string& text) { submitted = text; });
    user.onEndEdit.Add([&](const std::string& text) { ended = text; });
    // Submit is a logical button, not a key name. It reaches the field because the type step left
    // that field focused.
    RunScript("type User anna@example.com\nkey Submit\nquit\n");
    EXPECT_EQ(submitted, "anna@example.com");
    EXPECT_EQ(ended, "anna@example.com");
    EXPECT_FALSE(user.IsFocused());
    EXPECT_EQ(ExitCode(), 0);
}

// Without a window a script works the open list and the field's editing as a user
// would: a press opens the list, keys move its highlight and choose; in a field, keys
// move the caret and delete.
TEST_F(ScriptDriverTest, PressAndKeysWorkAnOpenListAndAFieldsCaret) {
    SceneObject& filterObject = engine.GetScene().CreateObject("StateFilter", canvasObject);
    filterObject.AddComponent<RectTransform>();
    auto& filter = filterObject.AddComponent<Dropdown>();
    filter.AddOptions({"All States", "Available", "Downloaded"});
    // Every change is collected, not just the last, so a highlight move that wrongly reported a
    // choice would show up as an extra entry.
    std::vector<int> chosen;
    filter.onValueChanged.Add([&](int index) { chosen.push_back(index); });
    SceneObject& userObject = engine.GetScene().CreateObject("User", canvasObject);
    userObject.AddComponent<RectTransform>();
    auto& user = userObject.AddComponent<InputField>();
    user.SetText("anna@example.com");
    RunScript("press StateFilter\nkey down\nkey down\nkey return\n"
              "press User\nkey home\nkey delete\nkey end\nkey backspace\nkey escape\nquit\n");
    EXPECT_EQ(chosen, std::vector<int>{2}) << "one choice, two rows down";
    EXPECT_FALSE(filter.IsExpanded());
    // Escape ends the edit but keeps what was edited; it does not bring back the text from before.
    EXPECT_EQ(user.GetText(), "nna@example.co");
    EXPECT_FALSE(user.IsFocused()) << "escape ended the edit";
    EXPECT_EQ(ExitCode(), 0);
}

TEST_F(ScriptDriverTest, ChoosingAMissingOptionListsTheOptions) {
    SceneObject& filterObject = engine.GetScene().CreateObject("StateFilter", canvasObject);
    filterObject.AddComponent<RectTransform>();
    filterObject.AddComponent<Dropdown>().AddOptions({"All States", "Available"});
    // No quit step is needed, since the failure itself ends the program.
    RunScript("choose StateFilter Gone\n");
    EXPECT_EQ(ExitCode(), 3);
    EXPECT_EQ(driver.FailureMessage(),
              "script line 1: choose StateFilter Gone: the dropdown \"StateFilter\" has no option "
              "\"Gone\" (options: \"All States\", \"Available\")");
}

// The counter polls input as any component would, so the counts are what a scene sees of a key
// step.
TEST_F(ScriptDriverTest, KeyPressesALogicalButtonOrAKeyForOneFrame) {
    auto& counter = engine.GetScene().CreateObject("Counter").AddComponent<DownCounter>();
    counter.button = "Cancel";
    counter.key = "space";
    // Two steps in a row for the same key must count as two downs, so the key has to come up
    // between them.
    RunScript("key Cancel\nkey space\nkey Space\nquit\n");
    EXPECT_EQ(counter.buttonDowns, 1);
    EXPECT_EQ(counter.buttonHeldFrames, 1) << "held for one frame only";
    EXPECT_EQ(counter.keyDowns, 2) << "key names are not case-sensitive";
    EXPECT_EQ(ExitCode(), 0);
}

TEST_F(ScriptDriverTest, UnknownKeyFails) {
    RunScript("key Warp\n");
    EXPECT_EQ(ExitCode(), 3);
    EXPECT_NE(driver.FailureMessage().find("no logical button or key named \"Warp\""), std::string::npos);
}

// The wait may end late by a few frames but never early.
TEST_F(ScriptDriverTest, WaitCountsFrameTime) {
    RunScript("wait 2\nquit\n");
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_GE(Time::FrameTime(), 2.0);
    EXPECT_LT(Time::FrameTime(), 2.1);
}

TEST_F(ScriptDriverTest, WaitUntilFileSeesAFileWrittenLater) {
    TempFolder folder;
    std::string path = folder / "done.txt";
    // The hook stays with the engine, which outlives this test's locals, so it holds its own copy
    // of the path.
    engine.AddHook(FrameHook::EndOfFrame, [path] {
        // The window is 0.02 s wide and a frame about 0.0167 s, so at least one frame falls inside
        // it. A second one would only write the same content again.
        if (Time::FrameTime() >= 0.5 && Time::FrameTime() < 0.52) std::ofstream(path) << "ok";
    });
    RunScript("wait-until-file " + path + " 2\nquit\n");
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_LT(Time::FrameTime(), 0.6);
}

// A skipped screenshot is not a failure: the script goes on to quit and the code stays 0.
TEST_F(ScriptDriverTest, ScreenshotIsSkippedWithoutAWindow) {
    RunScript("screenshot shot.png\nquit\n");
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_TRUE(log.Contains("screenshot skipped (no window): shot.png"));
    std::ifstream file("shot.png");
    EXPECT_FALSE(file.good());
}

// Finishing the script does not stop the program: the only step is done early, yet frames go on
// until the 3 s deadline.
TEST_F(ScriptDriverTest, TheRunGoesOnAfterTheLastStepUntilQuit) {
    RunScript("press Play\n", 3);
    EXPECT_EQ(ExitCode(), 0) << "the deadline ended it, not the script";
    EXPECT_EQ(driver.Status(), ScriptStatus::Finished);
    EXPECT_GE(Time::FrameTime(), 3.0);
}

// Errors are found while loading, so the good first line is not run either and the status stays
// NotStarted.
TEST_F(ScriptDriverTest, ScriptWithErrorsDoesNotStart) {
    EXPECT_FALSE(driver.LoadText("press Play\nfly away\n"));
    EXPECT_EQ(driver.Errors(), std::vector<std::string>{"line 2: fly away: unknown step \"fly\""});
    EXPECT_FALSE(driver.Attach(engine));
    EXPECT_EQ(driver.Status(), ScriptStatus::NotStarted);
    // A separate driver, so that its error list holds nothing but the unreadable file.
    ScriptDriver missing;
    EXPECT_FALSE(missing.Load("/nonexistent/script.txt"));
    EXPECT_EQ(missing.Errors(), std::vector<std::string>{"cannot read the script /nonexistent/script.txt"});
}

// A press lands where a pointer would: in the middle of the object, so a slider is
// set to its middle as a click there sets it.
TEST_F(ScriptDriverTest, APressOnASliderSetsItToItsMiddle) {
    SceneObject& object = engine.GetScene().CreateObject("TimeSlider", canvasObject);
    RectTransform& rect = object.AddComponent<RectTransform>();
    // With anchors and pivot in the same corner, the slider spans x from 100 to 500 and y from 40
    // to 60, so its middle is (300, 50), halfway along, which gives 60 of 120.
    rect.anchorMin = rect.anchorMax = {0, 0};
    rect.pivot = {0, 0};
    rect.anchoredPosition = {100, 40};
    rect.sizeDelta = {400, 20};
    auto& slider = object.AddComponent<Slider>();
    slider.maxValue = 120;
    // Starts below the slider's values, so 60 shows both that the release was reported and that
    // the value was already set by then.
    float seekedTo = -1;
    slider.onPointerUp.Add([&] { seekedTo = slider.Value(); });
    RunScript("press TimeSlider\nquit\n");
    EXPECT_NEAR(slider.Value(), 60, 0.01);
    EXPECT_NEAR(seekedTo, 60, 0.01);
    EXPECT_EQ(ExitCode(), 0);
}
