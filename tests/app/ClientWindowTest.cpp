// The client in a real window on a private X server: its screens, as the
// screenshot step of a script writes them.
#include "platform/store/Files.h"
#include "tests/TempFolder.h"
#include "tests/fixtures/ScreenshotPicture.h"
#include "tests/platform/window/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

using Picture = ScreenshotPicture;

// Runs the client with a script of its own in the profile: a wait for the service,
// then `steps`, then quit. Empty when it ended with 0, else its status and output.
std::string RunScript(const TempFolder& profile, const std::string& steps) {
    Files::WriteText(profile / "shot.script", "wait-until-log Passed Connection Test! 15\n" + steps + "quit\n");
    std::string command = std::string(OVRA_CLIENT_BINARY) + " --script " + profile / "shot.script" + " --profile " +
                          profile.Path() + " > " + profile / "out.txt" + " 2>&1";
    int status = std::system(command.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    return "exit " + std::to_string(status) + ": " + Files::ReadText(profile / "out.txt").value_or("");
}

} // namespace

TEST(ClientWindow, TheMainMenuShowsItsTopBarOverTheThemedBackground) {
    if (!XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server;
    // A screen larger than the window: the first window takes at most 90 % of it.
    ASSERT_TRUE(server.Start(1600, 900)) << server.Error();
    TempFolder profile;
    std::string shot = profile / "start.png";
    ASSERT_EQ(RunScript(profile, "wait 0.2\nscreenshot " + shot + "\nwait-until-file " + shot + " 5\n"), "");

    Picture screen = Picture::Load(shot);
    ASSERT_EQ(screen.width, 1280);
    ASSERT_EQ(screen.height, 720);
    // The product title in white, bold, at the left of the top bar; the sign-in
    // button at its right.
    EXPECT_GT(screen.BrightPixels(32, 20, 100, 52), 150);
    // Behind the menus the first theme's room, not the plain background colour: most
    // of the grid's area is far from #0B1220.
    int scene = 0, sampled = 0;
    for (int y = 120; y < 600; y += 8)
        for (int x = 40; x < 1240; x += 8) {
            const unsigned char* p = screen.At(x, y);
            ++sampled;
            if (std::abs(p[0] - 0x0B) + std::abs(p[1] - 0x12) + std::abs(p[2] - 0x20) > 60) ++scene;
        }
    EXPECT_GT(scene, sampled / 2);
}

namespace {

// Runs the client on the new user's walk from the tests' script folder, in a fresh
// profile that is also the working folder (the script's paths are relative to it).
int RunWalk(const TempFolder& profile, bool headless) {
    std::string command = "cd " + profile.Path() + " && " + std::string(OVRA_CLIENT_BINARY) +
                          (headless ? " --headless" : "") + " --script " + OVRA_TEST_SCRIPTS + "/new-user-walk.script" +
                          " --profile . > out.txt 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The mean colour of a square of the stored cover picture and of the screen.
struct Rgb {
    int r, g, b;
};
Rgb Mean(const Picture& picture, int x0, int y0, int size) {
    long r = 0, g = 0, b = 0;
    for (int y = y0; y < y0 + size; ++y)
        for (int x = x0; x < x0 + size; ++x) {
            const unsigned char* p = picture.At(x, y);
            r += p[0], g += p[1], b += p[2];
        }
    long n = static_cast<long>(size) * size;
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

int GreenPixels(const Picture& picture, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (picture.At(x, y)[1] > 180 && picture.At(x, y)[0] < 90) ++count;
    return count;
}

} // namespace

TEST(ClientWindow, TheWalkShowsTheGridTheDetailsAndTheAccountPanel) {
    if (!XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server;
    // A screen larger than the window: the first window takes at most 90 % of it.
    ASSERT_TRUE(server.Start(1600, 900)) << server.Error();
    TempFolder profile;
    ASSERT_EQ(RunWalk(profile, false), 0) << Files::ReadText(profile / "out.txt").value_or("");

    // The signed-in grid: four columns of covers in the stored covers' colours, each
    // with its title in white below.
    Picture grid = Picture::Load(profile / "grid.png");
    ASSERT_EQ(grid.width, 1280);
    Picture cover = Picture::Load(profile / "data/framewise-camera-moves-130/cover.png");
    ASSERT_GT(cover.width, 0);
    Rgb stored = Mean(cover, 4, 4, 12);
    Rgb shown = Mean(grid, 40, 108, 8);
    EXPECT_NEAR(shown.r, stored.r, 12);
    EXPECT_NEAR(shown.g, stored.g, 12);
    EXPECT_NEAR(shown.b, stored.b, 12);
    for (int column = 0; column < 4; ++column)
        EXPECT_GT(grid.BrightPixels(50 + column * 304, 288, 250 + column * 304, 308), 40) << column;

    // The details: the large cover at left in the same colour, the course title at right.
    Picture details = Picture::Load(profile / "details.png");
    Rgb large = Mean(details, 40, 96, 12);
    EXPECT_NEAR(large.r, stored.r, 12);
    EXPECT_NEAR(large.g, stored.g, 12);
    EXPECT_NEAR(large.b, stored.b, 12);
    EXPECT_GT(details.BrightPixels(498, 110, 780, 134), 150);
    EXPECT_GT(details.BrightPixels(60, 30, 120, 56), 20); // the back control

    // The account panel over the dimmed grid: its heading and the green outcome.
    Picture account = Picture::Load(profile / "account.png");
    EXPECT_GT(account.BrightPixels(412, 172, 556, 198), 100);
    EXPECT_GT(GreenPixels(account, 412, 405, 860, 455), 100);
    EXPECT_EQ(account.BrightPixels(40, 300, 360, 330), 0); // the dimmed grid behind
}

TEST(ClientProcessWalk, TheNewUsersWalkRunsHeadlessFromTheTestsScript) {
    TempFolder profile;
    ASSERT_EQ(RunWalk(profile, true), 0) << Files::ReadText(profile / "out.txt").value_or("");
    std::string log = Files::ReadText(profile / "ovra.log").value_or("");
    EXPECT_NE(log.find("Account: signed in"), std::string::npos);
    EXPECT_NE(log.find("Deleting: 130"), std::string::npos);
    // Downloaded, then deleted: the course's data and videos are gone again.
    EXPECT_FALSE(Files::FileExists(profile / "data/framewise-camera-moves-130/framewise-camera-moves-130.json"));
    EXPECT_FALSE(Files::FileExists(profile / "data/framewise-camera-moves-130/framewise-camera-moves-130_8.ovra"));
}

// A screen smaller than the default window: the first window takes at most nine
// tenths of it, centred, so its top bar is on the screen.
TEST(ClientWindow, TheFirstWindowFitsASmallScreen) {
    if (!XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server;
    ASSERT_TRUE(server.Start(800, 600)) << server.Error();
    TempFolder profile;
    std::string shot = profile / "small.png";
    ASSERT_EQ(RunScript(profile, "screenshot " + shot + "\nwait-until-file " + shot + " 5\n"), "");
    Picture screen = Picture::Load(shot);
    EXPECT_EQ(screen.width, 720);
    EXPECT_EQ(screen.height, 540);
    const std::string log = Files::ReadText(profile / "ovra.log").value_or("");
    EXPECT_NE(log.find("Window: 720x540 at (40,30)"), std::string::npos) << log;
}
