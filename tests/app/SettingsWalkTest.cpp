// The settings walk as a user makes it, headless from a script file: every choice
// is stored on apply and is there again, applied, after a restart.
#include "platform/store/Files.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace {
struct Outcome {
    int exitCode;
    std::string output;
};

Outcome RunClient(const std::string& arguments) {
    std::string command = std::string(OVRA_CLIENT_BINARY) + " " + arguments + " 2>&1";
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

TEST(SettingsWalk, ChoicesAreAppliedStoredAndBackAfterARestart) {
    TempFolder profile;
    const std::string walk = std::string(OVRA_TESTS_SOURCE) + "/app/scripts/settings-walk.txt";
    Outcome first = RunClient("--headless --script " + walk + " --profile " + profile.Path());
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(Count(first.output, "AppSettings: Saved Settings!"), 2) << "the first start's record, then the apply";
    EXPECT_EQ(Count(first.output, "AppSettings: Applied Settings!"), 1);

    auto stored = nlohmann::json::parse(Files::ReadText(profile / "prefs.json").value_or("{}"));
    EXPECT_EQ(stored.value("FirstRun", -1), 1);
    EXPECT_EQ(stored.value("WindowMode", -1), 0);
    EXPECT_EQ(stored.value("vSync", -1), 2);
    EXPECT_EQ(stored.value("Quality", -1), 0);
    EXPECT_EQ(stored.value("AntiAliasing", -1), 2);
    EXPECT_EQ(stored.value("AnisotropicFiltering", -1), 2);
    EXPECT_EQ(stored.value("Disable3D", -1), 1);
    EXPECT_EQ(stored.value("ReduceMotion", -1), 1);
    EXPECT_EQ(stored.value("HasLibraryLocation", -1), 0) << "the cancelled folder dialog changed nothing";
    EXPECT_EQ(stored.value("LibraryLocation", std::string()), profile / "data");

    Outcome again = RunClient("--headless --quit-after 1 --profile " + profile.Path());
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(Count(again.output, "AppSettings: Applied Settings!"), 1) << "a later start applies what is stored";
    EXPECT_EQ(Count(again.output, "AppSettings: Saved Settings!"), 0);
    auto kept = nlohmann::json::parse(Files::ReadText(profile / "prefs.json").value_or("{}"));
    EXPECT_EQ(kept, stored);
}
