// The settings walk as a user makes it, headless from a script file: every choice
// is stored on apply and is there again, applied, after a restart.
#include "platform/store/Files.h"
#include "tests/TempFolder.h"
#include "tests/TestFiles.h"
#include "tests/TestProgram.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

// Runs the client twice as a child process on one temporary profile, first with the scripted walk
// and then without a script, and judges both runs by their exit code, their log lines and the
// profile's prefs.json. The second run depends on the first one's file, so the order matters and
// the profile must outlive both.
TEST(SettingsWalk, ChoicesAreAppliedStoredAndBackAfterARestart) {
    TempFolder profile;
    const std::string walk = std::string(OVRA_TESTS_SOURCE) + "/app/scripts/settings-walk.txt";
    ProgramRun first = RunToEnd(OVRA_CLIENT_BINARY,
                                {"--headless", "--verbose", "--script", walk, "--profile", profile.Path()},
                                profile.Path(), std::chrono::seconds(60));
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(CountOccurrences(first.output, "AppSettings: Saved Settings!"), 2)
        << "the first start's record, then the apply";
    // One fewer than the saves: the first start's record is written without an apply being logged.
    EXPECT_EQ(CountOccurrences(first.output, "AppSettings: Applied Settings!"), 1);

    // A missing file becomes an empty object, so the checks below fail one by one instead of the
    // parse throwing.
    auto stored = nlohmann::json::parse(Files::ReadText(profile / "prefs.json").value_or("{}"));
    // The default of -1 is never an expected value, so an absent key fails even where 0 is
    // expected.
    EXPECT_EQ(stored.value("FirstRun", -1), 1);
    EXPECT_EQ(stored.value("WindowMode", -1), 0);
    EXPECT_EQ(stored.value("vSync", -1), 2);
    EXPECT_EQ(stored.value("Quality", -1), 0);
    EXPECT_EQ(stored.value("AntiAliasing", -1), 2);
    EXPECT_EQ(stored.value("AnisotropicFiltering", -1), 2);
    EXPECT_EQ(stored.value("Disable3D", -1), 1);
    EXPECT_EQ(stored.value("ReduceMotion", -1), 1);
    EXPECT_EQ(stored.value("DownloadSpeed", -1), 2);
    EXPECT_EQ(stored.value("TextSize", -1), 2);
    EXPECT_EQ(CountOccurrences(first.output, "AppSettings: downloads limited to 2 MB/s"), 1) << "at once, once";
    EXPECT_EQ(stored.value("HasLibraryLocation", -1), 0) << "the cancelled folder dialog changed nothing";
    EXPECT_EQ(stored.value("LibraryLocation", std::string()), profile / "data");

    // With no script, whatever is applied here can only come from the profile.
    ProgramRun again = RunToEnd(OVRA_CLIENT_BINARY,
                                {"--headless", "--verbose", "--quit-after", "1", "--profile", profile.Path()},
                                profile.Path(), std::chrono::seconds(60));
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(CountOccurrences(again.output, "AppSettings: Applied Settings!"), 1)
        << "a later start applies what is stored";
    EXPECT_EQ(CountOccurrences(again.output, "AppSettings: Saved Settings!"), 0);
    auto kept = nlohmann::json::parse(Files::ReadText(profile / "prefs.json").value_or("{}"));
    // Compares the whole document, so a key added, lost or changed by the restart fails even if it
    // is not checked above.
    EXPECT_EQ(kept, stored);
}
