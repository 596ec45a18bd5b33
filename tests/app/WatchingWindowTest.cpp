// Where you left off, in the client's own window on a private X server, against the
// reference course service on loopback serving real 80-second lessons: a script plays
// lesson 1 to its end and lesson 2 to its middle, then photographs the player's title
// line, the details' marks, the tile's bar and, after Continue, the resume note.
#include "platform/store/Files.h"
#include "tests/TestFiles.h"
#include "tests/fixtures/ScreenshotPicture.h"
#include "tests/fixtures/TestClips.h"
#include "tests/platform/window/XvfbServer.h"
#include "tests/service/ServiceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

const char* kCourse = "watched-course";
constexpr int kVideos = 3;
constexpr int kSeconds = 80;

using Picture = ScreenshotPicture;
using Box = PictureBox;

const auto White = &ScreenshotPicture::IsBright;

// Near one of the palette's colours, as drawn opaque.
auto Colour(int r, int g, int b) {
    return [=](const unsigned char* p) { return std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b) < 60; };
}
const auto kSuccess = Colour(0x34, 0xD3, 0x99);
const auto kPartial = Colour(0xFB, 0xBF, 0x24);
const auto kAccent = Colour(0x3B, 0x82, 0xF6);

} // namespace

class WatchingWindow : public ServiceFixture {
protected:
    void SetUp() override {
        if (!XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server.Start(1600, 900)) << server.Error();
        StartService({{kCourse, "", 7, kVideos, 4096, true}});
        // The lessons the service hands out are real videos the player can decode.
        for (int number = 1; number <= kVideos; ++number)
            ASSERT_TRUE(TestClips::CopyTo(
                TestClips::Small(kSeconds, 10, number),
                catalogue / ("media/" + std::string(kCourse) + "-" + std::to_string(number) + ".mp4")));
        Files::WriteText(profile / "config.json", "{\"apiBase\": \"" + service.BaseUrl() + "\"}");
    }

    // The client in its window on the script; its exit code.
    int RunClient(const std::string& script) {
        Files::WriteText(profile / "watch.script", script);
        std::string command = "cd " + profile.Path() + " && " + std::string(OVRA_CLIENT_BINARY) +
                              " --script watch.script --profile . > out.txt 2>&1";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    XvfbServer server;
};

TEST_F(WatchingWindow, TheTitleLineTheMarksTheTileBarAndTheResumeNoteShow) {
    const std::string course(kCourse);
    const std::string script = "wait-until-log Passed Connection Test! 15\n"
                               "press AccountButton\n"
                               "wait 0.3\n"
                               "type EmailInput " +
                               std::string(kCatalogueUser.email) +
                               "\n"
                               "type PasswordInput " +
                               kCatalogueUser.password +
                               "\n"
                               "press SubmitButton\n"
                               "wait-until-log Account: signed in 15\n"
                               "wait-until-log Library: the page is shown 30\n"
                               "press Tile " +
                               course +
                               "\n"
                               "wait 1\n"
                               "press ResumeButton\n"
                               "wait-until-file data/" +
                               course + "/" + course +
                               "_3.ovra 30\n"
                               "wait 1\n"
                               // Lesson 1 from its last 5 s to its end, on to lesson 2.
                               "press Video 1\n"
                               "wait-until-log Prep completed! 10\n"
                               "wait 1\n"
                               "key end\n"
                               "wait-until-log Playing: .*_2 20\n"
                               "wait 1\n"
                               // Lesson 2 to its middle, the controls shown by the press.
                               "key left ctrl\n"
                               "wait 0.2\n"
                               "press TimeSlider\n"
                               "wait 0.3\n"
                               "screenshot player.png\n"
                               "key Cancel\n"
                               "wait 1.5\n"
                               "screenshot details.png\n"
                               "press BackButton\n"
                               "wait-until-log Library: the page is shown 30\n"
                               "wait 1\n"
                               "screenshot grid.png\n"
                               "press ContinueButton\n"
                               "wait 0.8\n"
                               "screenshot note.png\n"
                               "wait-until-file note.png 5\n"
                               "quit\n";
    ASSERT_EQ(RunClient(script), 0) << ReadWholeFile(profile / "out.txt");
    // To look at them: OVRA_TEST_SHOTS=FOLDER keeps a copy of the screenshots there.
    if (const char* keep = std::getenv("OVRA_TEST_SHOTS"))
        for (const char* shot : {"player.png", "details.png", "grid.png", "note.png"})
            std::filesystem::copy_file(profile / shot, std::string(keep) + "/" + shot,
                                       std::filesystem::copy_options::overwrite_existing);

    // The player at 1280 x 720: the title in white at the left above the time slider
    // (the controls' band from 540 to 610), the time label at the right of the slider.
    Picture player = Picture::Load(profile / "player.png");
    ASSERT_EQ(player.width, 1280) << "player.png";
    EXPECT_GT(player.Count(24, 550, 400, 585, White), 60) << "the lesson's title";

    // The details: the tick of lesson 1 (a glyph in the success colour, not a bar or a
    // box), lesson 2's bar in the partial colour at about half its button, and the
    // course's line at the top right.
    Picture details = Picture::Load(profile / "details.png");
    ASSERT_EQ(details.width, 1280) << "details.png";
    const Box tick = details.Bounds(480, 310, 1280, 720, kSuccess);
    ASSERT_GT(tick.Width(), 6) << "the tick";
    EXPECT_LT(tick.Width(), 30);
    EXPECT_LT(tick.Height(), 30);
    // A check mark, not the box of a glyph the font lacks: its stroke rises from the
    // bottom left to the top right and leaves the top left empty.
    const int halfX = tick.x0 + tick.Width() / 2, halfY = tick.y0 + tick.Height() / 2;
    EXPECT_EQ(details.Count(tick.x0, tick.y0, halfX - 1, halfY - 1, kSuccess), 0) << "the top left of the tick";
    EXPECT_GT(details.Count(halfX, tick.y0, tick.x1, halfY, kSuccess), 0) << "its top right";
    EXPECT_GT(details.Count(tick.x0, halfY, halfX, tick.y1, kSuccess), 0) << "its bottom left";
    const int bar = details.LongestRun(480, 310, 1280, 720, kPartial);
    EXPECT_GT(bar, 80) << "lesson 2's position bar";
    EXPECT_LT(bar, 200) << "about half of a button, not all of it";
    EXPECT_GT(details.Count(1000, 80, 1280, 115, kSuccess), 20) << "\"1 of 3 watched\"";

    // The grid: one of the three lessons watched is a bar a third of the cover's width
    // under the first tile's cover (the chip's dot and text are much shorter).
    Picture grid = Picture::Load(profile / "grid.png");
    ASSERT_EQ(grid.width, 1280) << "grid.png";
    const int tileBar = grid.LongestRun(30, 100, 330, 345, kSuccess);
    EXPECT_GT(tileBar, 70) << "the tile's bar";
    EXPECT_LT(tileBar, 130) << "a third of the cover";

    // After Continue: the note, white on the notice panel with its accent edge, near
    // the top of the picture.
    Picture note = Picture::Load(profile / "note.png");
    ASSERT_EQ(note.width, 1280) << "note.png";
    EXPECT_GT(note.Count(360, 100, 920, 150, White), 150) << "the note's text";
    EXPECT_GT(note.Count(355, 100, 370, 150, kAccent), 60) << "the notice's accent edge";
}
