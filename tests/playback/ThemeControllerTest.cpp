// The theme controller on the manual clock: each theme's span by its camera
// animator's speed (both sides of the change), the wrap to child 0, 3D off and
// hidden menus falling back to the backup camera and resuming with the next theme,
// the player screen hiding the theme and its closing moving on, and the open cases
// (no theme at all, a theme without its camera animator).
#include "playback/ThemeController.h"
#include "TempFolder.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/ManualClock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/Preferences.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
class ThemeControllerTest : public ::testing::Test {
protected:
    ThemeControllerTest() {
        store.Load();
        preferencesHandle = ServiceRegistry::Process().InstallUnowned<PreferenceStore>(&store);
        settings = &scene().CreateObject("Settings").AddComponent<AppSettings>();
        SceneObject& videoObject = scene().CreateObject("Video");
        video = &videoObject.AddComponent<VideoSequence>();
        playerCanvas = &scene().CreateObject("Player Canvas");
        playerCanvas->SetActive(false);
        video->videoCanvas = playerCanvas;
        menu = &scene().CreateObject("Main Menu");
        backup = &scene().CreateObject("Backup Camera");
        controllerObject = &scene().CreateObject("Themes");
    }
    ~ThemeControllerTest() override { preferencesHandle.Reset(); }

    Scene& scene() { return engine.GetScene(); }

    // A theme with its "Scene Camera" and that camera's animator.
    Animator& AddTheme(const std::string& name) {
        SceneObject& theme = scene().CreateObject(name, controllerObject);
        SceneObject& camera = scene().CreateObject("Scene Camera", &theme);
        return camera.AddComponent<Animator>();
    }

    ThemeController& Start() {
        ThemeController& controller = controllerObject->AddComponent<ThemeController>();
        controller.settings = settings;
        controller.video = video;
        controller.menus = {menu};
        controller.backupCam = backup;
        this->controller = &controller;
        return controller;
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine.RunFrame();
    }
    // The index of the only active theme, -1 when none is, -2 when several are.
    int Shown() const {
        int shown = -1;
        const auto& children = controllerObject->Children();
        for (std::size_t i = 0; i < children.size(); ++i)
            if (children[i]->ActiveSelf()) shown = shown == -1 ? static_cast<int>(i) : -2;
        return shown;
    }
    // Frames until the shown theme changes; the number of frames it took.
    int FramesUntilChange(int limit) {
        const int before = Shown();
        for (int frame = 1; frame <= limit; ++frame) {
            Frames(1);
            if (Shown() != before) return frame;
        }
        return -1;
    }

    TempFolder folder;
    PreferenceStore store{folder / "prefs.json"};
    Engine engine{std::make_unique<ManualClock>(1.0 / 60.0)};
    HeadlessBackend backend{engine, 1280, 720};
    AppSettings* settings = nullptr;
    VideoSequence* video = nullptr;
    SceneObject* playerCanvas = nullptr;
    SceneObject* menu = nullptr;
    SceneObject* backup = nullptr;
    SceneObject* controllerObject = nullptr;
    ThemeController* controller = nullptr;
    ServiceHandle preferencesHandle;
};
} // namespace

TEST_F(ThemeControllerTest, EachThemeLastsItsCycleTimeByItsAnimatorsSpeedThenTheNextFollows) {
    AddTheme("Study");
    Animator& skyline = AddTheme("Skyline");
    Animator& gallery = AddTheme("Gallery");
    skyline.SetSpeed(0.5f);
    Start();
    Frames(1);
    EXPECT_EQ(Shown(), 0);
    EXPECT_FALSE(backup->ActiveSelf());
    // 30 s at speed 1: the change comes at the end of the frame whose clock reaches 30.
    int frames = FramesUntilChange(4000);
    EXPECT_GE(frames, 1798);
    EXPECT_LE(frames, 1801);
    EXPECT_EQ(Shown(), 1);
    // Speed 0.5: about 60 s.
    frames = FramesUntilChange(8000);
    EXPECT_GE(frames, 3598);
    EXPECT_LE(frames, 3601);
    EXPECT_EQ(Shown(), 2);
    // Speed 0 holds the theme.
    gallery.SetSpeed(0);
    EXPECT_EQ(FramesUntilChange(6000), -1);
    gallery.SetSpeed(1);
    EXPECT_NE(FramesUntilChange(2000), -1);
    EXPECT_EQ(Shown(), 0) << "after the last child comes child 0";
}

TEST_F(ThemeControllerTest, TurningThreeDOffShowsTheBackupCameraAndOnAgainTheNextTheme) {
    AddTheme("Study");
    AddTheme("Skyline");
    Start();
    Frames(10);
    ASSERT_EQ(Shown(), 0);
    settings->SetOption(eSettingsType::Disable3D, 1);
    Frames(1);
    EXPECT_EQ(Shown(), -1) << "hidden within a frame";
    EXPECT_TRUE(backup->ActiveSelf());
    Frames(100);
    EXPECT_TRUE(backup->ActiveSelf());
    settings->SetOption(eSettingsType::Disable3D, 0);
    Frames(1);
    EXPECT_EQ(Shown(), 1) << "the next theme, not the same one";
    EXPECT_FALSE(backup->ActiveSelf());
}

TEST_F(ThemeControllerTest, HidingEveryWatchedMenuActsAs3DOff) {
    AddTheme("Study");
    AddTheme("Skyline");
    Start();
    Frames(10);
    menu->SetActive(false);
    Frames(2);
    EXPECT_EQ(Shown(), -1);
    EXPECT_TRUE(backup->ActiveSelf());
    EXPECT_FALSE(controller->viewable);
    menu->SetActive(true);
    Frames(2);
    EXPECT_EQ(Shown(), 1);
    EXPECT_TRUE(controller->viewable);
}

TEST_F(ThemeControllerTest, ThePlayerScreenHidesTheThemeAndClosingItMovesOn) {
    AddTheme("Study");
    AddTheme("Skyline");
    AddTheme("Gallery");
    Start();
    Frames(10);
    ASSERT_EQ(Shown(), 0);
    playerCanvas->SetActive(true);
    video->onChangePlayMode.Run(true);
    EXPECT_EQ(Shown(), -1);
    EXPECT_FALSE(controller->routine.IsRunning()) << "no cycle while the player shows";
    Frames(3000);
    EXPECT_EQ(Shown(), -1);
    playerCanvas->SetActive(false);
    video->onChangePlayMode.Run(false);
    EXPECT_EQ(Shown(), 1) << "closing moves on to the next theme";
    EXPECT_TRUE(controller->routine.IsRunning());
}

TEST_F(ThemeControllerTest, APlayerEventBeforeAnyThemeWasShownChangesNoTheme) {
    AddTheme("Study");
    AddTheme("Skyline");
    // Stored from an earlier start: 3D is off from the first frame.
    Preferences::SetInt("FirstRun", 1);
    Preferences::SetInt("Disable3D", 1);
    Start();
    Frames(5);
    ASSERT_EQ(controller->cycleIndex, -1);
    ASSERT_EQ(Shown(), -1);
    video->onChangePlayMode.Run(true);
    EXPECT_EQ(Shown(), -1);
    video->onChangePlayMode.Run(false);
    Frames(2);
    EXPECT_EQ(Shown(), -1) << "3D is still off";
    EXPECT_EQ(controller->cycleIndex, -1);
}

TEST_F(ThemeControllerTest, NoThemeKeepsTheBackupCameraAndWarnsOnce) {
    LogCapture log;
    Start();
    Frames(120);
    EXPECT_TRUE(backup->ActiveSelf());
    EXPECT_EQ(log.Count(LogLevel::Warning, "no themes"), 1);
}

TEST_F(ThemeControllerTest, AThemeWithoutItsCameraAnimatorRunsAtSpeedOneAndIsNamedOnce) {
    scene().CreateObject("Bare", controllerObject);
    AddTheme("Study");
    LogCapture log;
    Start();
    Frames(1);
    ASSERT_EQ(Shown(), 0);
    const int frames = FramesUntilChange(4000);
    EXPECT_GE(frames, 1798);
    EXPECT_LE(frames, 1802);
    EXPECT_EQ(Shown(), 1);
    FramesUntilChange(4000);
    EXPECT_EQ(Shown(), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning, "\"Bare\" has no \"Scene Camera\" animator"), 1);
}
