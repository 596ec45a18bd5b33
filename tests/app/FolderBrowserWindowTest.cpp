// The program's own folder browser in a real window, driven by the keyboard only:
// it lists the folders of the starting place (hidden ones left out), Return on a
// folder opens it, and the keys reach "Choose this folder", which answers with the
// folder shown; Escape's "Cancel" answers with nothing.
#include "tests/platform/window/WindowFixture.h"

#include "app/FolderBrowser.h"
#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"

#include <filesystem>

namespace {
class FolderBrowserWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        for (const char* name : {"Alpha", "Beta/Inner", ".hidden"})
            std::filesystem::create_directories(*folder / "places" + "/" + name);
        events = &scene().CreateObject("EventSystem").AddComponent<EventSystem>();
        SceneObject& canvas = scene().CreateObject("Canvas");
        canvas.AddComponent<RectTransform>();
        canvas.AddComponent<Canvas>();
        CanvasScaler& scaler = canvas.AddComponent<CanvasScaler>();
        scaler.uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
        scaler.referenceResolution = {1280, 720};
        browser = &FolderBrowser::Build(scene(), canvas);
        Frames(2);
    }
    void Tap(const std::string& key) {
        backend->PostKey(key, true);
        Frames(2);
        backend->PostKey(key, false);
        Frames(2);
    }
    std::string Selected() const {
        SceneObject* selected = events->CurrentSelectedSceneObject();
        return selected ? selected->name : "";
    }
    std::string Places() const { return std::filesystem::weakly_canonical(*folder / "places").string(); }

    EventSystem* events = nullptr;
    FolderBrowser* browser = nullptr;
};
} // namespace

TEST_F(FolderBrowserWindowTest, TheKeyboardOpensAFolderAndChoosesIt) {
    auto choice = browser->Choose("Select Loacation: ", *folder / "places");
    Frames(20); // the panel fades in
    EXPECT_EQ(browser->Shown(), Places());
    EXPECT_EQ(FolderBrowser::Subfolders(Places()), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(Selected(), "Folder Alpha") << "the list starts with the focus";
    Tap("down");
    EXPECT_EQ(Selected(), "Folder Beta");
    Tap("return");
    Frames(2);
    EXPECT_EQ(browser->Shown(), Places() + "/Beta");
    EXPECT_EQ(Selected(), "Folder Inner");
    // Down from the last entry leaves the list for the buttons under it; right goes
    // along them to the primary one.
    for (int i = 0; i < 4 && Selected() != "FolderChooseButton"; ++i)
        Tap(Selected().rfind("Folder ", 0) == 0 ? "down" : "right");
    ASSERT_EQ(Selected(), "FolderChooseButton");
    EXPECT_FALSE(choice->IsDone());
    Tap("return");
    ASSERT_TRUE(choice->IsDone());
    EXPECT_EQ(choice->Path(), Places() + "/Beta");
    EXPECT_FALSE(browser->IsAsking());
}

TEST_F(FolderBrowserWindowTest, CancelAnswersWithNothingAndUpGoesToTheParent) {
    auto choice = browser->Choose("Select Loacation: ", *folder / "places/Beta/Inner");
    Frames(20);
    browser->Up();
    EXPECT_EQ(browser->Shown(), Places() + "/Beta");
    browser->Cancel();
    ASSERT_TRUE(choice->IsDone());
    EXPECT_EQ(choice->Path(), "");
}
