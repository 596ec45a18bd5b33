// The screen answers with the display in force now: Screen keeps its last answer, so
// each way the display in force can change is asked here right after the change.
#include "platform/render/Screen.h"
#include "platform/core/Engine.h"
#include "platform/core/ManualClock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/render/HeadlessDisplay.h"
#include "platform/render/RenderSettings.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// The engine becomes the current one when it is built and stops being so when it is destroyed, so
// the life of the returned pointer decides which engine Screen asks.
std::unique_ptr<Engine> MakeEngine() { return std::make_unique<Engine>(std::make_unique<ManualClock>(0.25)); }
} // namespace

TEST(ScreenTest, FollowsTheDisplayInForceThroughInstallsHandlesAndEngines) {
    ServiceRegistry& process = ServiceRegistry::Process();
    Display* builtIn = &Screen::GetDisplay(); // with none installed

    HeadlessDisplay processOwn(640, 480);
    ServiceHandle processHandle = process.InstallUnowned<Display>(&processOwn);
    EXPECT_EQ(&Screen::GetDisplay(), &processOwn);
    EXPECT_EQ(Screen::Width(), 640);
    processOwn.SetResolution(800, 600, false);
    EXPECT_EQ(Screen::Height(), 600) << "the display's own size is read live";

    {
        auto outer = MakeEngine();
        EXPECT_EQ(&Screen::GetDisplay(), &processOwn) << "an engine without a display shows the process's";
        HeadlessDisplay engineOwn(320, 200);
        ServiceHandle handle = outer->Services().InstallUnowned<Display>(&engineOwn);
        EXPECT_EQ(&Screen::GetDisplay(), &engineOwn);
        {
            auto inner = MakeEngine();
            EXPECT_EQ(&Screen::GetDisplay(), &processOwn) << "the newest engine is current and has none";
        }
        EXPECT_EQ(&Screen::GetDisplay(), &engineOwn) << "the outer engine is current again";
        HeadlessDisplay replaced(100, 100);
        ServiceHandle replacedHandle = process.InstallUnowned<Display>(&replaced);
        EXPECT_EQ(&Screen::GetDisplay(), &engineOwn) << "the engine's display stays in front of the process's";
        handle.Reset();
        EXPECT_EQ(&Screen::GetDisplay(), &replaced);
        replacedHandle.Reset();
        EXPECT_EQ(&Screen::GetDisplay(), &processOwn) << "the process's earlier display shows again";
    }
    EXPECT_EQ(&Screen::GetDisplay(), &processOwn) << "with no engine, the process's";
    processHandle.Reset();
    EXPECT_EQ(&Screen::GetDisplay(), builtIn);
}

// With no display installed each engine has a headless one of its own, and so its
// own 3D lighting: what one engine sets is not what the next one starts with.
TEST(ScreenTest, EachEngineKeepsItsOwnBuiltInDisplayAndLighting) {
    auto first = MakeEngine();
    Screen::GetDisplay().SetResolution(800, 600, false);
    ServiceRegistry::Current().Kept<RenderSettings>().fog = true;
    {
        auto second = MakeEngine();
        EXPECT_EQ(Screen::Width(), 1280) << "a second engine's display starts at the headless default";
        EXPECT_FALSE(ServiceRegistry::Current().Kept<RenderSettings>().fog);
        Screen::GetDisplay().SetResolution(1024, 768, false);
    }
    EXPECT_EQ(Screen::Width(), 800) << "the first engine's display is as it left it";
    EXPECT_TRUE(ServiceRegistry::Current().Kept<RenderSettings>().fog);
    first.reset();
    auto third = MakeEngine();
    EXPECT_EQ(Screen::Height(), 720) << "an engine made after another ended starts fresh";
    EXPECT_FALSE(ServiceRegistry::Current().Kept<RenderSettings>().fog);
}
