// The headless backend's frame: input from the feed, cameras "rendered" in order,
// the GUI pass through the recorder, the fixed screen, refused screenshots.
#include "platform/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/ManualClock.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/Transform.h"

#include <gtest/gtest.h>

namespace {
// Writes camera and GUI callbacks into one list, so their relative order can be compared. The list
// is borrowed from the test, while the engine belongs to the fixture and lives longer: no frame
// may run once the list is gone.
class CameraLog : public Component {
public:
    std::vector<std::string>* journal = nullptr;
    explicit CameraLog(std::vector<std::string>* journal) : journal(journal) {}
    void OnCameraRendered(Component& camera) override { journal->push_back("after " + camera.Object().name); }
    void OnGui() override { journal->push_back("gui"); }
};

class DevPanel : public Component {
public:
    int clicks = 0;
    bool spaceSeen = false;
    // Key down lasts a single frame, so the flag latches it for the test to read afterwards.
    void OnUpdate() override { spaceSeen = spaceSeen || Input::GetKeyDown("space"); }
    void OnGui() override {
        // The label takes its width from the screen during the pass, which lets a test see which
        // screen size the GUI code was given.
        Gui::Label({0, 0, static_cast<float>(Screen::Width()), 20}, "16.7 ms (60 fps)");
        if (Gui::Button({10, 30, 100, 20}, "Capture")) ++clicks;
    }
};
} // namespace

class HeadlessBackendTest : public ::testing::Test {
protected:
    HeadlessBackendTest() : engine(std::make_unique<ManualClock>(1.0 / 60.0)) {}
    Engine engine;
};

TEST_F(HeadlessBackendTest, InstallsItsScreenAndTakesItOutAgain) {
    {
        // The size differs from the built-in 1280, so the width proves which screen answers. The
        // inner scope ends the backend before the checks that follow it.
        HeadlessBackend backend(engine, 800, 450);
        EXPECT_EQ(engine.Backend(), &backend);
        EXPECT_EQ(Screen::Width(), 800);
        EXPECT_EQ(Screen::Height(), 450);
        EXPECT_FALSE(ScreenCapture::IsAvailable());
    }
    EXPECT_EQ(engine.Backend(), nullptr);
    EXPECT_EQ(Screen::Width(), 1280) << "the built-in display answers again";
}

TEST_F(HeadlessBackendTest, CamerasRenderInDepthOrderBeforeTheGuiPass) {
    HeadlessBackend backend(engine);
    std::vector<std::string> journal;
    // Front is created first but has the greater depth, so creation order would give the wrong
    // journal; -1 must render before 2.
    for (auto [name, depth] : {std::pair{"Front", 2.0f}, std::pair{"Back", -1.0f}}) {
        SceneObject& object = engine.GetScene().CreateObject(name);
        object.AddComponent<Transform>();
        object.AddComponent<Camera>().depth = depth;
    }
    // The listener's object has no camera of its own, yet it is told about each camera that
    // rendered.
    engine.GetScene().CreateObject("Listener").AddComponent<CameraLog>(&journal);
    engine.RunFrame();
    EXPECT_EQ(journal, (std::vector<std::string>{"after Back", "after Front", "gui"}));
}

TEST_F(HeadlessBackendTest, GuiPassesGoThroughTheRecorder) {
    HeadlessBackend backend(engine);
    auto& panel = engine.GetScene().CreateObject("Panel").AddComponent<DevPanel>();
    engine.RunFrame();
    // The pointer is asserted first because the next line dereferences a fresh lookup of the same
    // label.
    ASSERT_NE(backend.Gui().Find(GuiControl::Label, "16.7 ms (60 fps)"), nullptr);
    EXPECT_EQ(backend.Gui().Find(GuiControl::Label, "16.7 ms (60 fps)")->rect.width, 1280);
    // The click waits for a pass, so a second frame must run before the panel can count it.
    backend.Gui().ClickNext("Capture");
    engine.RunFrame();
    EXPECT_EQ(panel.clicks, 1);
    EXPECT_EQ(Gui::Current(), nullptr) << "outside the pass no GUI is installed";
}

// The tap covers two frames. In the first the key goes down and still reads as held after RunFrame
// returns; in the second it is up, with the release edge showing.
TEST_F(HeadlessBackendTest, TappedKeysAreDownForOneFrame) {
    HeadlessBackend backend(engine);
    auto& panel = engine.GetScene().CreateObject("Panel").AddComponent<DevPanel>();
    backend.TapKey("space");
    engine.RunFrame();
    EXPECT_TRUE(panel.spaceSeen);
    EXPECT_TRUE(Input::GetKey("space"));
    engine.RunFrame();
    EXPECT_FALSE(Input::GetKey("space"));
    EXPECT_TRUE(Input::GetKeyUp("space"));
}

TEST_F(HeadlessBackendTest, ScreenshotsAreRefusedWithALogLine) {
    HeadlessBackend backend(engine);
    LogCapture log;
    // The request is only answered when a frame runs. A refusal still sets done, so code that
    // waits for done does not wait forever; succeeded tells the two outcomes apart.
    auto request = ScreenCapture::CaptureScreenshot("EditorScreenshot.png");
    engine.RunFrame();
    EXPECT_TRUE(request->done);
    EXPECT_FALSE(request->succeeded);
    EXPECT_TRUE(log.Contains("no window"));
}
