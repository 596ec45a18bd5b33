// The whole client driven by keys alone, headless from its script file: sign-in,
// filter, search, course, download, playback with seeking, closing the player and a
// settings change applied, with no pointer press anywhere in the script.
#include "platform/store/Files.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {
struct Outcome {
    int exitCode;
    std::string output;
};

Outcome RunClientIn(const std::string& folder, const std::string& arguments) {
    std::string command = "cd '" + folder + "' && " + std::string(OVRA_CLIENT_BINARY) + " " + arguments + " 2>&1";
    Outcome outcome{-1, ""};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) outcome.output.append(buffer.data(), n);
    int status = ::pclose(pipe);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}
} // namespace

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
    Outcome run = RunClientIn(profile.Path(), "--headless --script " + walk + " --profile .");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Count(run.output, "Library filter StateFilter: Available"), 1);
    EXPECT_GE(Count(run.output, "[VideoPlayer] Playing: framewise-camera-moves-130_6"), 1) << "a seek went on to the next video";
    EXPECT_EQ(Count(run.output, "AppSettings: Saved Settings!"), 2) << "the first start's record, then the apply";
    EXPECT_TRUE(Files::Exists(profile / "data/framewise-camera-moves-130/framewise-camera-moves-130_8.ovra"));
}
