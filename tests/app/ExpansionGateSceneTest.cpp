// The main scene's expansion gate on a copy of the shipped assets folder: with the
// marker it passes at start; without it the error menu is in front with the retry
// button selected, and once the marker is back the retry's poll finds it and the
// menu goes.
#include "app/ExpansionGate.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/ManualClock.h"
#include "platform/core/Platform.h"
#include "platform/core/Scene.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
class ExpansionGateSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy(OVRA_SOURCE_ASSETS, assets.Path(), std::filesystem::copy_options::recursive);
        PlatformFolders folders = Platform::DefaultFolders();
        folders.assets = assets.Path();
        Platform::Configure(folders);
        engine.GetScene().CreateObject("EventSystem").AddComponent<EventSystem>();
        SceneObject& canvas = engine.GetScene().CreateObject("Canvas");
        canvas.AddComponent<RectTransform>();
        gate = ExpansionGate::Build(engine.GetScene(), canvas, "configured-key");
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine.RunFrame();
    }
    std::string Marker() const { return assets / "publisher"; }

    TempFolder assets;
    Engine engine{std::make_unique<ManualClock>(1.0 / 60.0)};
    HeadlessBackend backend{engine, 1280, 720};
    ExpansionGate gate;
    LogCapture log;
};
} // namespace

TEST_F(ExpansionGateSceneTest, TheShippedMarkerLetsTheGatePassAtStart) {
    ASSERT_TRUE(std::filesystem::exists(Marker()));
    Frames(2);
    EXPECT_TRUE(gate.handler->isReady);
    EXPECT_FALSE(gate.handler->isMissing);
    EXPECT_FALSE(gate.errorMenu->Object().ActiveSelf());
    EXPECT_EQ(gate.handler->key, "configured-key");
    EXPECT_EQ(log.Count("[OBBLoader] Found OBB!"), 1);
}

TEST_F(ExpansionGateSceneTest, AMissingMarkerShowsTheMenuAndRetryingFindsItOnceRestored) {
    const std::string kept = assets / "publisher.kept";
    std::filesystem::rename(Marker(), kept);
    Frames(15); // the menu's fade-in, after which its controls take presses
    ASSERT_TRUE(gate.handler->isMissing);
    SceneObject& menu = gate.errorMenu->Object();
    EXPECT_TRUE(menu.ActiveInHierarchy());
    SceneObject* retry = menu.FindDescendant("RetryButton");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(EventSystem::Current()->CurrentSelectedSceneObject(), retry) << "the keyboard starts on retry";

    EventSystem::PressNow(*retry);
    EXPECT_EQ(log.Count("[OBBLoader] Couldn't find external assets! Waiting..."), 1);
    Frames(130);
    EXPECT_EQ(log.Count("Couldn't find external assets"), 3) << "polled once a second";
    EXPECT_TRUE(menu.ActiveSelf()) << "still waiting";

    std::filesystem::rename(kept, Marker());
    Frames(62);
    EXPECT_TRUE(gate.handler->isReady);
    EXPECT_FALSE(gate.handler->isMissing);
    EXPECT_EQ(log.Count("[OBBLoader] Ready with request returning: "), 1);
    Frames(1);
    EXPECT_FALSE(menu.ActiveSelf()) << "the menu goes once the files are there";
}

// Files back before the press: the press finds them and the menu goes.
TEST_F(ExpansionGateSceneTest, RetryingAfterTheFilesCameBackHidesTheMenu) {
    const std::string kept = assets / "publisher.kept";
    std::filesystem::rename(Marker(), kept);
    Frames(15);
    ASSERT_TRUE(gate.handler->isMissing);
    SceneObject& menu = gate.errorMenu->Object();
    ASSERT_TRUE(menu.ActiveInHierarchy());
    std::filesystem::rename(kept, Marker());
    EventSystem::PressNow(*menu.FindDescendant("RetryButton"));
    Frames(2);
    EXPECT_TRUE(gate.handler->isReady);
    EXPECT_FALSE(gate.handler->isMissing);
    EXPECT_FALSE(menu.ActiveSelf());
}
