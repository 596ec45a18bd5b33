// The two names of a stored video: the presence test counts the preparing name, and
// a left-over ".mp4" gets its ".ovra" name back unless that name is taken.
#include "service/VideoFileNames.h"
#include "platform/core/LogCapture.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using OVRA::VideoFileNames;

// Gives each test its own temporary folder and log capture, so files and messages from one test
// cannot reach another. Tests create files by bare name, call VideoFileNames on them, then compare
// what the folder holds.
class VideoFileNamesTest : public ::testing::Test {
protected:
    void Write(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }
    // Returns the first line only, which is enough for the one-line contents written here; a
    // missing file reads as empty text.
    std::string Read(const std::string& name) {
        std::ifstream in(folder / name);
        std::string text;
        std::getline(in, text);
        return text;
    }
    std::vector<std::string> Listing() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives no fixed order, so the names are sorted before being compared
        // with a literal list; "demo_1.mp4" therefore comes before "demo_1.ovra".
        std::sort(names.begin(), names.end());
        return names;
    }
    TempFolder folder;
    LogCapture log;
};

TEST_F(VideoFileNamesTest, NamesTurnBetweenTheStoredAndThePreparingEnding) {
    EXPECT_EQ(VideoFileNames::PreparingName("/r/c/c_1.ovra"), "/r/c/c_1.mp4");
    EXPECT_EQ(VideoFileNames::StoredName("/r/c/c_1.mp4"), "/r/c/c_1.ovra");
    // A name that doesn't carry the ending being converted from gives an empty result, even when
    // it already has the wanted ending.
    EXPECT_EQ(VideoFileNames::PreparingName("/r/c/c_1.mp4"), "");
    EXPECT_EQ(VideoFileNames::StoredName("/r/c/cover.png"), "");
    // An ending with nothing in front of it is not a video's name either.
    EXPECT_EQ(VideoFileNames::PreparingName(".ovra"), "");
}

TEST_F(VideoFileNamesTest, TheNameOfAPreparedVideoIsTheCoursesNumberedMp4) {
    struct Case {
        const char* name;
        bool preparing;
    };
    // Each refused name breaks one part of the pattern: no digits after the underscore, a letter
    // after the digit, another course, the stored ending, a hyphen for the underscore, or no
    // number at all.
    for (Case c : {Case{"demo_1.mp4", true}, Case{"demo_12.mp4", true}, Case{"demo_.mp4", false},
                   Case{"demo_1a.mp4", false}, Case{"other_1.mp4", false}, Case{"demo_1.ovra", false},
                   Case{"demo-1.mp4", false}, Case{"cover.mp4", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VideoFileNames::IsPreparingName(c.name, "demo"), c.preparing);
    }
}

TEST_F(VideoFileNamesTest, PresenceCountsEitherName) {
    Write("demo_1.ovra", "one");
    Write("demo_2.mp4", "two");
    EXPECT_TRUE(VideoFileNames::IsPresent(folder / "demo_1.ovra"));
    // The question is asked with the stored name although only demo_2.mp4 exists.
    EXPECT_TRUE(VideoFileNames::IsPresent(folder / "demo_2.ovra"));
    EXPECT_FALSE(VideoFileNames::IsPresent(folder / "demo_3.ovra"));
}

TEST_F(VideoFileNamesTest, RecoveryRenamesALeftOverButNeverOverAStoredFile) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        // What Recover must return: true whenever a stored file exists afterwards, including when
        // the left-over could not take its name.
        bool present;
        std::vector<std::string> after;
        bool warned;
    };
    const std::vector<Case> cases = {
        {{{"demo_1.mp4", "left"}}, true, {"demo_1.ovra"}, false},
        {{{"demo_1.ovra", "kept"}}, true, {"demo_1.ovra"}, false},
        {{{"demo_1.ovra", "kept"}, {"demo_1.mp4", "left"}}, true, {"demo_1.mp4", "demo_1.ovra"}, true},
        {{}, false, {}, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // The folder is emptied and the log cleared for each row, otherwise files or a warning
        // from the row before would decide this one.
        std::filesystem::remove_all(folder.Path());
        std::filesystem::create_directories(folder.Path());
        log.Clear();
        for (const auto& [name, text] : cases[i].files) Write(name, text);
        EXPECT_EQ(VideoFileNames::Recover(folder / "demo_1.ovra"), cases[i].present);
        EXPECT_EQ(Listing(), cases[i].after);
        // The warning must contain the left-over's full path, so a message about some other file
        // does not count.
        EXPECT_EQ(log.Count(LogLevel::Warning, folder / "demo_1.mp4") > 0, cases[i].warned);
        if (cases[i].warned) { // both kept as they were
            EXPECT_EQ(Read("demo_1.ovra"), "kept");
            EXPECT_EQ(Read("demo_1.mp4"), "left");
        }
    }
}

TEST_F(VideoFileNamesTest, AFolderIsRecoveredVideoByVideo) {
    Write("demo_1.mp4", "one");
    Write("demo_2.ovra", "two");
    Write("demo_2.mp4", "two again");
    Write("demo_3.mp4", "three");
    Write("notes.mp4", "not ours");
    // demo_1 and demo_3 are renamed, demo_2.mp4 stays because demo_2.ovra holds its name, and
    // notes.mp4 stays because it doesn't fit the "demo" pattern.
    VideoFileNames::RecoverFolder(folder.Path(), "demo");
    EXPECT_EQ(Listing(),
              (std::vector<std::string>{"demo_1.ovra", "demo_2.mp4", "demo_2.ovra", "demo_3.ovra", "notes.mp4"}));
    EXPECT_EQ(Read("demo_1.ovra"), "one");
}

} // namespace
