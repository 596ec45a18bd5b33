// The whole client driven by keys alone, headless from its script file: sign-in,
// filter, search, course, download, playback with seeking, closing the player and a
// settings change applied, with no pointer press anywhere in the script; and the same
// in a window on a private X server, with the focus ring on every screen.
#include "platform/store/Files.h"
#include "tests/TempFolder.h"
#include "tests/TestFiles.h"
#include "tests/TestProgram.h"
#include "tests/platform/window/XvfbServer.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

TEST(KeyboardWalk, TheScriptUsesOnlyKeysForEveryAction) {
    std::ifstream file(std::string(OVRA_TESTS_SOURCE) + "/app/scripts/keyboard-walk.txt");
    ASSERT_TRUE(file);
    std::string line;
    int keys = 0;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::string command = line.substr(0, line.find(' '));
        EXPECT_NE(command, "press") << line;
        EXPECT_NE(command, "choose") << line;
        if (command == "type")
            EXPECT_TRUE(line.rfind("type EmailInput ", 0) == 0 || line.rfind("type PasswordInput ", 0) == 0 ||
                        line.rfind("type SearchInput ", 0) == 0)
                << line;
        keys += command == "key";
    }
    EXPECT_GT(keys, 20);
}

TEST(KeyboardWalk, SignsInDownloadsPlaysAndChangesASettingHeadless) {
    TempFolder profile;
    const std::string walk = std::string(OVRA_TESTS_SOURCE) + "/app/scripts/keyboard-walk.txt";
    ProgramRun run = RunToEnd(OVRA_CLIENT_BINARY, {"--headless", "--verbose", "--script", walk, "--profile", "."},
                              profile.Path(), std::chrono::seconds(200), profile.Path());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "Library filter StateFilter: Available"), 1);
    EXPECT_GE(CountOccurrences(run.output, "[VideoPlayer] Playing: framewise-camera-moves-130_6"), 1)
        << "a seek went on to the next video";
    EXPECT_EQ(CountOccurrences(run.output, "AppSettings: Saved Settings!"), 2)
        << "the first start's record, then the apply";
    EXPECT_TRUE(Files::Exists(profile / "data/framewise-camera-moves-130/framewise-camera-moves-130_8.ovra"));
}

namespace {
// Pixels of the focus ring's colour (the accent) in a box around a control.
int RingPixels(const std::string& path, int x0, int y0, int x1, int y1) {
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    if (!pixels) return -1;
    int count = 0;
    for (int y = y0; y < y1 && y < height; ++y)
        for (int x = x0; x < x1 && x < width; ++x) {
            const unsigned char* p = pixels + (static_cast<std::size_t>(y) * width + x) * 3;
            if (std::abs(p[0] - 59) <= 8 && std::abs(p[1] - 130) <= 8 && std::abs(p[2] - 246) <= 8) ++count;
        }
    stbi_image_free(pixels);
    return count;
}
} // namespace

TEST(KeyboardWalk, RunsInTheWindowWithTheFocusRingOnEachScreen) {
    if (!XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server;
    // A screen larger than the window: the first window takes at most 90 % of it.
    ASSERT_TRUE(server.Start(1600, 900)) << server.Error();
    TempFolder profile;
    const std::string walk = std::string(OVRA_TESTS_SOURCE) + "/app/scripts/keyboard-walk.txt";
    ProgramRun run = RunToEnd(OVRA_CLIENT_BINARY, {"--verbose", "--script", walk, "--profile", "."}, profile.Path(),
                              std::chrono::seconds(200), profile.Path());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Each screen's screenshot has the 2-pixel ring around the control the keys reached.
    struct Shot {
        const char* file;
        int x0, y0, x1, y1;
    };
    for (const Shot& shot : {Shot{"main.png", 1125, 5, 1260, 65},              // the account button
                             Shot{"account.png", 400, 270, 880, 335},          // the e-mail field
                             Shot{"filter.png", 424, 8, 600, 64},              // the state filter
                             Shot{"tile.png", 28, 96, 324, 346},               // the found course's tile
                             Shot{"details.png", 490, 215, 660, 272},          // download
                             Shot{"player.png", 24, 640, 104, 704},            // play/pause
                             Shot{"settings.png", 400, 156, 632, 216},         // the first setting
                             Shot{"settings-apply.png", 910, 560, 1056, 620}}) // apply
        EXPECT_GT(RingPixels(profile / shot.file, shot.x0, shot.y0, shot.x1, shot.y1), 300) << shot.file;
}
