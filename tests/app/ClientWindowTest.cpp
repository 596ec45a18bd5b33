// The client in a real window on a private X server: its screens, as the
// screenshot step of a script writes them.
#include "platform/store/Files.h"
#include "tests/TempFolder.h"
#include "tests/platform/window/XvfbServer.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    // Rows from the top, as the file has them.
    const unsigned char* At(int x, int yFromTop) const { return &rgba[static_cast<std::size_t>((yFromTop * width + x) * 4)]; }
    int BrightPixels(int x0, int y0, int x1, int y1) const {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (At(x, y)[0] > 200 && At(x, y)[1] > 200 && At(x, y)[2] > 200) ++count;
        return count;
    }
};

Picture Load(const std::string& path) {
    Picture picture;
    int channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 4);
    if (!pixels) return picture;
    picture.rgba.assign(pixels, pixels + picture.width * picture.height * 4);
    stbi_image_free(pixels);
    return picture;
}

} // namespace

TEST(ClientWindow, TheMainMenuShowsItsTopBarOverTheThemedBackground) {
    if (!XvfbServer::IsInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server;
    ASSERT_TRUE(server.Start()) << server.Error();
    TempFolder profile;
    std::string shot = profile / "start.png";
    Files::WriteText(profile / "shot.script", "wait-until-log Passed Connection Test! 15\n"
                                              "wait 0.2\n"
                                              "screenshot " + shot + "\n"
                                              "wait-until-file " + shot + " 5\n"
                                              "quit\n");
    std::string command = std::string(OVRA_CLIENT_BINARY) + " --script " + profile / "shot.script" + " --profile " +
                          profile.Path() + " > " + profile / "out.txt" + " 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << Files::ReadText(profile / "out.txt").value_or("");

    Picture screen = Load(shot);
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
