// The settings record: defaults and keys, the first start, apply and store, and the
// display's answers (a refused mode, an index from another monitor).
#include "SettingsFixture.h"

#include <vector>

namespace {
// Ties a preference key to the record field it belongs to. The pointer to member lets one loop
// read or write every listed field through data.*entry.field.
struct KeyCase {
    const char* key;
    std::int32_t AppSettingsData::*field;
};

// The library path is text and is checked separately. The download speed has its own test: a
// stored value outside its list loads as 0, so the arbitrary numbers used with this table would
// not survive there.
const std::vector<KeyCase> kIntegerKeys = {
    {"FirstRun", &AppSettingsData::firstRun},
    {"WindowMode", &AppSettingsData::windowMode},
    {"vSync", &AppSettingsData::vSync},
    {"Quality", &AppSettingsData::quality},
    {"Resolution", &AppSettingsData::resolution},
    {"AntiAliasing", &AppSettingsData::antiAliasing},
    {"AnisotropicFiltering", &AppSettingsData::anisotropicFiltering},
    {"ReduceMotion", &AppSettingsData::reduceMotion},
    {"Disable3D", &AppSettingsData::disable3D},
    {"HasLibraryLocation", &AppSettingsData::hasCustomLibraryLocation},
};
} // namespace

TEST_F(SettingsTest, EachFieldIsStoredUnderItsKeyAndReadBackAfterARestart) {
    AppSettingsData data;
    // Every field gets a different number, from 11 for FirstRun to 20 for HasLibraryLocation, so
    // two swapped keys would show up as wrong values.
    int value = 11;
    for (const KeyCase& entry : kIntegerKeys) data.*entry.field = value++;
    data.userSelectedLibraryLocation = "/home/user/Lessons";
    data.Save();
    // The default of -99 is none of the saved values, so a key that was never written cannot pass
    // for a stored one.
    for (const KeyCase& entry : kIntegerKeys)
        EXPECT_EQ(Preferences::GetInt(entry.key, -99), data.*entry.field) << entry.key;
    EXPECT_EQ(Preferences::GetString("LibraryLocation"), "/home/user/Lessons");

    Restart();
    AppSettingsData loaded;
    loaded.Load();
    for (const KeyCase& entry : kIntegerKeys) EXPECT_EQ(loaded.*entry.field, data.*entry.field) << entry.key;
    EXPECT_EQ(loaded.userSelectedLibraryLocation, "/home/user/Lessons");
}

TEST_F(SettingsTest, MissingKeysLoadAsZeroAndEmptyText) {
    AppSettingsData data;
    // The record starts with values that are not the defaults, so the test fails if Load leaves a
    // field alone when its key is missing.
    data.vSync = 5;
    data.userSelectedLibraryLocation = "left over";
    data.Load();
    for (const KeyCase& entry : kIntegerKeys) EXPECT_EQ(data.*entry.field, 0) << entry.key;
    EXPECT_EQ(data.userSelectedLibraryLocation, "");
}

TEST_F(SettingsTest, FirstStartRecordsTheDisplayOnceWithoutApplying) {
    // The display is given non-zero values first; with zeros, a record that copied nothing would
    // look the same as a correct one.
    display().SetVSyncCount(2);
    display().SetAntiAliasing(4);
    display().SetAnisotropicMode(2);
    display().SetQualityLevel(1);
    // The capture must exist before the settings are made, or messages from their start would be
    // missed.
    LogCapture log;
    AppSettings& settings = MakeSettings();
    Frames(1);
    EXPECT_EQ(settings.Data().firstRun, 1);
    EXPECT_EQ(Preferences::GetInt("FirstRun"), 1);
    EXPECT_EQ(settings.Data().vSync, 2);
    // The record holds the choice, not the sample count: the display's 4 samples become choice 2.
    EXPECT_EQ(settings.Data().antiAliasing, 2);
    EXPECT_EQ(settings.Data().anisotropicFiltering, 2);
    EXPECT_EQ(settings.Data().quality, 1);
    EXPECT_EQ(settings.Data().resolution, 0) << "1280 x 720 is the headless display's first mode";
    EXPECT_EQ(settings.Data().windowMode, 0);
    EXPECT_EQ(settings.Data().userSelectedLibraryLocation, Platform::PersistentDataPath());
    EXPECT_EQ(log.Count("AppSettings: Saved Settings!"), 1);
    EXPECT_EQ(log.Count("AppSettings: Applied Settings!"), 0);
    EXPECT_TRUE(log.Contains("Platform: Desktop"));

    // The next start applies what the first one stored and records nothing new.
    Restart();
    // The display is moved away from the stored value, so the 2 found at the end can only have
    // come from applying the record.
    display().SetVSyncCount(0);
    LogCapture second;
    AppSettings& again = MakeSettings();
    Frames(1);
    EXPECT_EQ(second.Count("AppSettings: Saved Settings!"), 0);
    EXPECT_EQ(second.Count("AppSettings: Applied Settings!"), 1);
    EXPECT_EQ(again.Data().vSync, 2);
    EXPECT_EQ(display().VSyncCount(), 2);
}

TEST_F(SettingsTest, AntiAliasingChoicesAndSampleCounts) {
    struct Case {
        int samples;
        std::int32_t choice;
    };
    // Counts above 8 fall into the highest choice, so 9 gives 3. The way back has just four
    // choices, and 3 gives 8 samples.
    for (Case c : std::vector<Case>{{0, 0}, {2, 1}, {4, 2}, {8, 3}, {9, 3}})
        EXPECT_EQ(AppSettingsData::AntiAliasingChoice(c.samples), c.choice) << c.samples;
    for (Case c : std::vector<Case>{{0, 0}, {2, 1}, {4, 2}, {8, 3}})
        EXPECT_EQ(AppSettingsData::AntiAliasingSamples(c.choice), c.samples) << c.choice;
}

TEST_F(SettingsTest, ApplySetsTheDisplayAndSkipsAnIndexThatNoLongerExists) {
    struct Case {
        std::int32_t resolution;
        std::int32_t windowMode;
        // Passed to Apply as its second argument; when true, the resolution and window mode are
        // left alone and the rest is still applied.
        bool mobile;
        int width, height;
        bool fullScreen;
    };
    const std::vector<Case> cases = {
        {2, 1, false, 1920, 1080, true},  {1, 0, false, 1600, 900, false},
        {7, 1, false, 1280, 720, false},  // another monitor's index: left as it is
        {-1, 1, false, 1280, 720, false}, // the current mode was not in the list
        {2, 1, true, 1280, 720, false},   // phones keep their screen
    };
    for (const Case& c : cases) {
        // Each row starts from 1280 x 720 in a window, so a skipped resolution shows up as exactly
        // that size and nothing carries over from the row before.
        display().SetResolution(1280, 720, false);
        AppSettingsData data;
        data.resolution = c.resolution;
        data.windowMode = c.windowMode;
        data.vSync = 2;
        data.quality = 0;
        data.antiAliasing = 3;
        data.anisotropicFiltering = 2;
        // Skipping an index that is not in the list is not a failure: Apply still returns true. A
        // mode that the display refuses is a different case, with its own test.
        EXPECT_TRUE(data.Apply(display(), c.mobile));
        EXPECT_EQ(display().Width(), c.width) << c.resolution;
        EXPECT_EQ(display().Height(), c.height) << c.resolution;
        EXPECT_EQ(display().IsFullScreen(), c.fullScreen) << c.resolution;
        // The rest is applied whatever happened to the resolution.
        EXPECT_EQ(display().VSyncCount(), 2);
        EXPECT_EQ(display().QualityLevel(), 0);
        // Choice 3 reaches the display as 8 samples.
        EXPECT_EQ(display().AntiAliasing(), 8);
        EXPECT_EQ(display().AnisotropicMode(), 2);
    }
}

TEST_F(SettingsTest, AModeTheDisplayRefusesIsReportedAndThePreviousOneStays) {
    AppSettings& settings = MakeSettings();
    Text& status = engine->GetScene().CreateObject("Status").AddComponent<Text>();
    settings.statusMessage = &status;
    Frames(1);
    // Index 2 in the mode list is 1920 x 1080, the mode chosen below, so the index is valid and
    // the refusal comes from the display itself.
    display().RefuseResolution(1920, 1080);
    LogCapture log;
    settings.SetOption(eSettingsType::Resolution, 2);
    settings.SetOption(eSettingsType::WindowMode, 1);
    settings.SetOption(eSettingsType::vSync, 0);
    settings.ApplyOptions();
    EXPECT_EQ(display().Width(), 1280);
    EXPECT_FALSE(display().IsFullScreen());
    // vSync is set along with the refused mode to show that a refusal does not end the apply
    // early.
    EXPECT_EQ(display().VSyncCount(), 0) << "the other settings still apply";
    EXPECT_NE(status.GetText(), "");
    EXPECT_EQ(log.Count(LogLevel::Warning, "refused"), 1);
}

TEST_F(SettingsTest, ApplyOptionsStoresTheShownLocationAndEveryChoice) {
    AppSettings& settings = MakeSettings();
    Frames(1);
    settings.SetOption(eSettingsType::Quality, 0);
    settings.SetOption(eSettingsType::Disable3D, 1);
    settings.SetOption(eSettingsType::ReduceMotion, 1);
    // SetOption changes the record in memory; the preferences are written by ApplyOptions.
    EXPECT_EQ(Preferences::GetInt("Disable3D"), 0) << "nothing is stored before the user confirms";
    // The folder is typed into the text field, with no SetOption call for it; ApplyOptions has to
    // pick up the field's text itself.
    location->SetText("/media/lessons");
    settings.ApplyOptions();
    EXPECT_EQ(display().QualityLevel(), 0);

    Restart();
    AppSettings& again = MakeSettings();
    Frames(1);
    EXPECT_EQ(again.Data().quality, 0);
    EXPECT_EQ(again.Data().disable3D, 1);
    EXPECT_EQ(again.Data().reduceMotion, 1);
    EXPECT_EQ(again.Data().userSelectedLibraryLocation, "/media/lessons");
    EXPECT_EQ(location->GetText(), "/media/lessons") << "the screen shows the stored folder from the start";
}

// A window whose size is none of the monitor's modes: the first start keeps the
// monitor's mode, so choosing full screen has a mode to go to, and the status line
// says the settings were applied.
TEST_F(SettingsTest, AWindowSizeOutsideTheModeListStoresTheMonitorsModeAndFullScreenApplies) {
    // 1000 x 700 matches no entry in the list, so the window's own size gives no index to store.
    // The monitor's 1920 x 1080 does, as index 2.
    display().SetResolution(1000, 700, false);
    display().SetDesktopResolution({1920, 1080, 60});
    AppSettings& settings = MakeSettings();
    Text& status = engine->GetScene().CreateObject("Status").AddComponent<Text>();
    settings.statusMessage = &status;
    Frames(1);
    EXPECT_EQ(settings.Data().resolution, 2) << "1920 x 1080, the monitor's mode";
    EXPECT_EQ(Preferences::GetInt("Resolution"), 2);
    settings.SetOption(eSettingsType::WindowMode, 1);
    settings.ApplyOptions();
    EXPECT_TRUE(display().IsFullScreen());
    EXPECT_EQ(display().Width(), 1920);
    EXPECT_EQ(status.GetText(), "Settings applied.");
    EXPECT_EQ(status.color, settings.confirmedColor) << "a confirmation, not a problem";
}

// The store cannot be written (its file's place is taken by a folder): the screen
// and the log say so, and nothing claims it was saved.
TEST_F(SettingsTest, AFailedSaveIsSaidAndNeverLoggedAsSaved) {
    AppSettings& settings = MakeSettings();
    Text& status = engine->GetScene().CreateObject("Status").AddComponent<Text>();
    settings.statusMessage = &status;
    Frames(1);
    // A folder under the file's name makes the write fail. It is put there after the first frame,
    // so the first start's own save is over, and the capture that follows counts only the messages
    // from ApplyOptions.
    std::filesystem::remove(folder / "prefs.json");
    std::filesystem::create_directory(folder / "prefs.json");
    LogCapture log;
    settings.SetOption(eSettingsType::vSync, 0);
    settings.ApplyOptions();
    EXPECT_EQ(status.GetText(), "The settings could not be saved.");
    // The colour tells the outcome as well as the text: a problem uses problemColor, a successful
    // apply confirmedColor.
    EXPECT_EQ(status.color, settings.problemColor);
    EXPECT_EQ(log.Count(LogLevel::Warning, "could not be saved"), 2) << "the store's and the screen's";
    EXPECT_EQ(log.Count("Saved Settings!"), 0);
}

// Full screen switched by a key (F11, the player's F) is the record's and the
// screen's choice too, so a later Apply keeps it.
TEST_F(SettingsTest, FullScreenSwitchedOutsideTheScreenIsKeptByTheNextApply) {
    AppSettings& settings = MakeSettings();
    SettingsDropdown& mode = MakeDropdown(settings, eSettingsType::WindowMode);
    Frames(2);
    ASSERT_EQ(mode.dropdown->CaptionText(), "Windowed");
    // The display is switched directly, without SetOption. The next frame has to carry the change
    // into both the record and the dropdown.
    display().SetFullScreen(true);
    Frames(1);
    EXPECT_EQ(settings.Data().windowMode, 1);
    EXPECT_EQ(mode.dropdown->CaptionText(), "Fullscreen");
    // If the record still said windowed, this apply would take the display out of full screen
    // again.
    settings.ApplyOptions();
    EXPECT_TRUE(display().IsFullScreen());
    // The same in the other direction, so leaving full screen is followed too and not only
    // entering it.
    display().SetFullScreen(false);
    Frames(1);
    EXPECT_EQ(settings.Data().windowMode, 0);
    EXPECT_EQ(mode.dropdown->CaptionText(), "Windowed");
}
