// The settings screen's controls: option lists, the stored choice shown without
// counting as a change, the user's changes reaching the record, the desktop-only
// rows and the library location's folder dialog.
#include "SettingsFixture.h"

#include "platform/core/ServiceRegistry.h"
#include "platform/dialog/FolderChooser.h"
#include "settings/SettingsSupportHandler.h"

#include <vector>

// Drives the settings component and its dropdowns through headless frames and reads each result
// back at three points: the control, the record and the preference store. A choice made on a
// dropdown goes into the record held by AppSettings, and ApplyOptions later writes the record to
// the store. Choosing a custom library location takes a longer path, because the component asks
// the process-wide folder chooser and takes up the answer in a later frame. Stored values have to
// be in place before the first frame, since the components are created there.
TEST_F(SettingsTest, OptionListsOfEveryKind) {
    AppSettings& settings = MakeSettings();
    Frames(1);
    using Texts = std::vector<std::string>;
    EXPECT_EQ(settings.GetOptions(eSettingsType::WindowMode), (Texts{"Windowed", "Fullscreen"}));
    EXPECT_EQ(settings.GetOptions(eSettingsType::vSync), (Texts{"Off", "Every Frame", "Every Other Frame"}));
    EXPECT_EQ(settings.GetOptions(eSettingsType::Quality), (Texts{"Low", "High", "Best"}));
    // Three modes make 0 to 2 the valid indices, which the stored 5 in the next test goes beyond.
    EXPECT_EQ(settings.GetOptions(eSettingsType::Resolution),
              (Texts{"1280 x 720 @ 60Hz", "1600 x 900 @ 60Hz", "1920 x 1080 @ 60Hz"}));
    EXPECT_EQ(settings.GetOptions(eSettingsType::AntiAliasing), (Texts{"Off", "2x", "4x", "8x"}));
    EXPECT_EQ(settings.GetOptions(eSettingsType::AnisotropicFiltering), (Texts{"Off", "Low", "High"}));
    EXPECT_EQ(settings.GetOptions(eSettingsType::Disable3D), (Texts{"Off", "On"}));
    EXPECT_EQ(settings.GetOptions(eSettingsType::ReduceMotion), (Texts{"Off", "On"}));
    EXPECT_EQ(settings.GetOptions(eSettingsType::LibraryLocation), (Texts{"Default", "Custom"}));
    EXPECT_EQ(settings.GetOptions(eSettingsType::DownloadSpeed),
              (Texts{"Unlimited", "1 MB/s", "2 MB/s", "5 MB/s", "10 MB/s"}));
    // 99 is no declared setting, so the cast tests the fallback: an empty list, and -1 as the
    // index.
    EXPECT_TRUE(settings.GetOptions(static_cast<eSettingsType>(99)).empty());
    // Starts at 0 so that the -1 below proves the call wrote to it.
    int i = 0;
    settings.GetOptionSetting(static_cast<eSettingsType>(99), i);
    EXPECT_EQ(i, -1);
    // The text form of the getter clears its output for a setting kept as an index; the "x" makes
    // that visible.
    std::string text = "x";
    settings.GetOptionSetting(eSettingsType::vSync, text);
    EXPECT_EQ(text, "");
}

TEST_F(SettingsTest, ADropdownShowsTheStoredChoiceWithoutCountingItAsAChange) {
    struct Case {
        eSettingsType type;
        std::int32_t stored;
        int shown; // the dropdown's value after its first activation
    };
    // Stored and shown differ only for the two values outside their lists: Resolution 5 and
    // Quality -1 both show 0, while the record must still hold 5 and -1.
    const std::vector<Case> cases = {
        {eSettingsType::vSync, 2, 2},        {eSettingsType::vSync, 0, 0},
        {eSettingsType::Resolution, 5, 0}, // another monitor's index: left on the first
        {eSettingsType::AntiAliasing, 3, 3}, {eSettingsType::Quality, -1, 0},
    };
    for (const Case& c : cases) {
        // Has to come before the SetInt calls, since it replaces the store they write to; it also
        // drops the controls of the previous case.
        Restart();
        Preferences::SetInt("FirstRun", 1);
        // Written before the components are created, so the stored value is there when they first
        // read it. The setting's name serves as its key.
        Preferences::SetInt(SettingsTypeName(c.type), c.stored);
        AppSettings& settings = MakeSettings();
        SettingsDropdown& binding = MakeDropdown(settings, c.type);
        Frames(2);
        // The helper sets only the settings and the type, so the binding must have found the
        // Dropdown on its own object. The lines below dereference it.
        ASSERT_TRUE(binding.dropdown);
        EXPECT_EQ(binding.dropdown->Value(), c.shown) << SettingsTypeName(c.type) << " " << c.stored;
        EXPECT_FALSE(binding.isSettingDefault);
        int recorded = 0;
        settings.GetOptionSetting(c.type, recorded);
        EXPECT_EQ(recorded, c.stored) << "showing the choice changed nothing";

        // A change by the user reaches the record, but not the store.
        binding.dropdown->SetValue(1);
        // The chosen 1 differs from the shown value in every case (2, 0, 0, 3, 0), so this reads
        // back a real change.
        settings.GetOptionSetting(c.type, recorded);
        EXPECT_EQ(recorded, 1);
        // Writing to the store waits for ApplyOptions, which is not called here.
        EXPECT_EQ(Preferences::GetInt(SettingsTypeName(c.type)), c.stored);
    }
}

// One row starts active and the other inactive, so the handler has to switch rows on for a desktop
// and off for the other kinds; leaving them alone would fail in either case.
TEST_F(SettingsTest, DesktopOnlyRowsFollowTheDeviceType) {
    for (DeviceKind kind : {DeviceKind::Desktop, DeviceKind::Handheld, DeviceKind::Console}) {
        Restart();
        // Set before the frame that creates the handler, as are the rows in its list.
        display().SetDeviceType(kind);
        SceneObject& rowA = engine->GetScene().CreateObject("Resolution Row");
        SceneObject& rowB = engine->GetScene().CreateObject("Window Row");
        rowB.SetActive(false);
        SettingsSupportHandler& handler =
            engine->GetScene().CreateObject("Support").AddComponent<SettingsSupportHandler>();
        handler.desktopOnly = {&rowA, &rowB};
        Frames(1);
        const bool desktop = kind == DeviceKind::Desktop;
        EXPECT_EQ(rowA.ActiveSelf(), desktop) << Display::DeviceTypeName(kind);
        EXPECT_EQ(rowB.ActiveSelf(), desktop) << Display::DeviceTypeName(kind);
    }
}

namespace {
// A dialog that answers when the test says so, recording what it was asked.
class HeldChooser : public FolderChooser {
public:
    // Hands out an unfinished choice and returns at once. The caller and the test share it, and
    // the test ends it through pending->Finish. A further call replaces pending, so a test that
    // needs an earlier choice must keep its own copy.
    std::shared_ptr<FolderChoice> Choose(const std::string& title, const std::string& initial) override {
        titles.push_back(title);
        initialFolders.push_back(initial);
        pending = std::make_shared<FolderChoice>();
        return pending;
    }
    // One entry is added per call, so the size also tells how many dialogs were opened.
    std::vector<std::string> titles, initialFolders;
    std::shared_ptr<FolderChoice> pending;
};
} // namespace

TEST_F(SettingsTest, TheLibraryLocationAsksTheFolderDialogWithoutHoldingFrames) {
    HeldChooser chooser;
    // The registry does not own the chooser, which lives on this stack, so the handle is reset at
    // the end while the chooser still exists.
    ServiceHandle chooserHandle = ServiceRegistry::Process().InstallUnowned<FolderChooser>(&chooser);
    AppSettings& settings = MakeSettings();
    SettingsDropdown& binding = MakeDropdown(settings, eSettingsType::LibraryLocation);
    Frames(2);

    binding.dropdown->SetValue(1);
    // No frame has run since the value was set: the dialog is asked for inside that call.
    ASSERT_EQ(chooser.titles.size(), 1u);
    EXPECT_EQ(chooser.titles[0], "Select Loacation: ");
    EXPECT_EQ(chooser.initialFolders[0], "");
    Frames(3);
    EXPECT_TRUE(settings.IsChoosingFolder());
    // The fixture gave this text "as laid out", so the path here was written by the component.
    EXPECT_EQ(location->GetText(), Platform::PersistentDataPath()) << "the stored folder shows until the answer";
    // The answer is picked up by the frames that follow, not inside Finish. Quotes and a space in
    // the path must come through unchanged.
    chooser.pending->Finish("/srv/Lessons \"2026\"");
    Frames(2);
    EXPECT_EQ(location->GetText(), "/srv/Lessons \"2026\"") << "shown as the dialog gave it";
    EXPECT_EQ(settings.Data().hasCustomLibraryLocation, 1);

    // A cancelled dialog changes nothing.
    binding.dropdown->SetValue(0);
    // Going back to Default needs no frame and no dialog.
    EXPECT_EQ(location->GetText(), Platform::PersistentDataPath()) << "Default shows the storage root";
    binding.dropdown->SetValue(1);
    // An empty path means the dialog was cancelled. This is the second choice, since selecting
    // Custom again called Choose again.
    chooser.pending->Finish("");
    Frames(2);
    EXPECT_EQ(location->GetText(), Platform::PersistentDataPath());
    EXPECT_EQ(settings.Data().hasCustomLibraryLocation, 0);
    // The dropdown was set to 1 for the dialog, so the cancel has to put it back to 0 to agree
    // with the record.
    EXPECT_EQ(binding.dropdown->Value(), 0);

    settings.ApplyOptions();
    EXPECT_EQ(Preferences::GetString("LibraryLocation"), Platform::PersistentDataPath());
    chooserHandle.Reset();
}

// A second press while the dialog is open neither opens another nor drops the open
// one's answer.
TEST_F(SettingsTest, PressesWhileTheFolderDialogIsOpenLeaveItsAnswerStanding) {
    HeldChooser chooser;
    ServiceHandle chooserHandle = ServiceRegistry::Process().InstallUnowned<FolderChooser>(&chooser);
    AppSettings& settings = MakeSettings();
    Frames(2);
    settings.SetOption(eSettingsType::LibraryLocation, 1);
    ASSERT_EQ(chooser.titles.size(), 1u);
    // Kept apart from pending, which a second Choose would replace; the answer below must go to
    // the first dialog.
    std::shared_ptr<FolderChoice> open = chooser.pending;
    settings.SetOption(eSettingsType::LibraryLocation, 1); // "Choose…" again
    settings.SetOption(eSettingsType::LibraryLocation, 0); // "Default"
    EXPECT_EQ(chooser.titles.size(), 1u);
    EXPECT_TRUE(settings.IsChoosingFolder());
    open->Finish("/srv/lessons");
    Frames(2);
    EXPECT_EQ(location->GetText(), "/srv/lessons");
    // The answer wins even over the Default pressed while the dialog was open.
    EXPECT_EQ(settings.Data().hasCustomLibraryLocation, 1);
    chooserHandle.Reset();
}
