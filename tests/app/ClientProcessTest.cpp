// The client program as a user starts it: exit codes, messages and its log.
#include "platform/store/Files.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace {

struct Outcome {
    int exitCode;
    std::string output; // standard output and error together
};

// Runs the client through the shell and blocks until it ends. The arguments are pasted in
// unquoted, so the shell splits them at spaces and a path with a space would fall apart. There is
// no deadline here: each call relies on its options or script to end the client.
Outcome RunClient(const std::string& arguments) {
    std::string command = std::string(OVRA_CLIENT_BINARY) + " " + arguments + " 2>&1";
    Outcome outcome{-1, ""};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) outcome.output.append(buffer.data(), n);
    // pclose waits for the end and gives a wait status, not an exit code: exit code 2 arrives as
    // 512 on Linux and must be unpacked. An end by signal becomes -1.
    int status = ::pclose(pipe);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

} // namespace

// The log is read after RunClient has returned, so the client has ended and its last line can be
// expected there.
TEST(ClientProcess, RunsHeadlessForTheGivenTimeAndLogsItsStartAndEnd) {
    TempFolder profile;
    Outcome run = RunClient("--headless --quit-after 0.3 --profile " + profile.Path());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    auto log = Files::ReadText(profile / "ovra.log");
    ASSERT_TRUE(log);
    EXPECT_NE(log->find("OVRA client starting"), std::string::npos);
    EXPECT_NE(log->find("OVRA client stopped (exit code 0)"), std::string::npos);
    EXPECT_TRUE(Files::FolderExists(profile / "data"));
}

// A first start: the service listens at once, so the connection test passes while
// the demo catalogue is still being made in the cache.
TEST(ClientProcess, StartsTheEmbeddedServiceAndPassesTheConnectionTestWhileTheCatalogueIsMade) {
    TempFolder profile;
    Files::WriteText(profile / "ready.script", "wait-until-log the catalogue is ready 120\n"
                                               "quit\n");
    Outcome run = RunClient("--headless --script " + profile / "ready.script" + " --profile " + profile.Path());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    auto log = Files::ReadText(profile / "ovra.log");
    ASSERT_TRUE(log);
    EXPECT_NE(log->find("Course service: http://127.0.0.1:"), std::string::npos) << *log;
    std::size_t passed = log->find("Passed Connection Test!");
    std::size_t ready = log->find("the catalogue is ready");
    ASSERT_NE(passed, std::string::npos) << *log;
    ASSERT_NE(ready, std::string::npos) << *log;
    EXPECT_LT(passed, ready) << "the connection test waited for the catalogue";
    EXPECT_TRUE(Files::FolderExists(profile / "cache/catalogue")) << "the demo catalogue lives in the cache";
    // The client's own state store is all there is in the storage root.
    for (const FolderEntry& entry : Files::List(profile / "data"))
        EXPECT_EQ(entry.name.rfind("state.db", 0), 0u) << entry.name << ": nothing of the service in the storage root";
}

// Both cases must end by themselves with code 2: an option that is not known, and a configuration
// file that does not parse.
TEST(ClientProcess, BadOptionsAndConfigurationEndWithExitCodeTwo) {
    Outcome bogus = RunClient("--bogus");
    EXPECT_EQ(bogus.exitCode, 2);
    EXPECT_NE(bogus.output.find("unknown option \"--bogus\""), std::string::npos);
    EXPECT_NE(bogus.output.find("Usage: ovra"), std::string::npos);

    TempFolder profile;
    Files::WriteText(profile / "config.json", "{\"apiBase\": ");
    Outcome broken = RunClient("--headless --quit-after 0.1 --profile " + profile.Path());
    EXPECT_EQ(broken.exitCode, 2);
    EXPECT_NE(broken.output.find(profile / "config.json: line 1"), std::string::npos) << broken.output;
}

TEST(ClientProcess, RunsAScriptHeadlessAndEndsWithCodeThreeOnAFailedStep) {
    TempFolder profile;
    Files::WriteText(profile / "ok.script", "# waits for the service layer, then quits\n"
                                            "wait-until-log Passed Connection Test! 10\n"
                                            "screenshot " +
                                                profile / "shot.png" +
                                                "\n"
                                                "quit\n");
    Outcome ok = RunClient("--headless --script " + profile / "ok.script" + " --profile " + profile.Path());
    EXPECT_EQ(ok.exitCode, 0) << ok.output;
    EXPECT_FALSE(Files::Exists(profile / "shot.png")) << "no screenshot without a window";

    Files::WriteText(profile / "bad.script", "wait 0.1\npress NoSuchButton\nquit\n");
    Outcome bad = RunClient("--headless --script " + profile / "bad.script" + " --profile " + profile.Path());
    EXPECT_EQ(bad.exitCode, 3) << bad.output;
    EXPECT_NE(bad.output.find("script line 2: press NoSuchButton"), std::string::npos) << bad.output;

    Outcome missing = RunClient("--headless --script " + profile / "none.script" + " --profile " + profile.Path());
    EXPECT_EQ(missing.exitCode, 2) << missing.output;
}

TEST(ClientProcess, HelpPrintsTheUsage) {
    Outcome help = RunClient("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--quit-after=SECONDS"), std::string::npos);
    EXPECT_NE(help.output.find("--verbose"), std::string::npos);
}

// The developer scene runs its start-up tools: the video tool (from the assets
// beside the client) is run once with no paths and fails in the tool, the terminal
// launcher fails away from macOS; both are logged and the client goes on. F12 and
// F10 ask for the two captures.
TEST(ClientProcess, DeveloperSceneRunsItsStartUpToolsAndLogsThem) {
    TempFolder profile;
    Files::WriteText(profile / "dev.script",
                     "wait-until-log Failure. Search details above 20\nkey f12\nkey f10\nwait 0.2\nquit\n");
    Outcome run = RunClient("--headless --devtools --script " + profile / "dev.script" + " --profile " +
                            profile.Path());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    auto log = Files::ReadText(profile / "ovra.log");
    ASSERT_TRUE(log);
    EXPECT_NE(log->find("Executed video proc... -i \"\" -c:v copy"), std::string::npos) << *log;
    EXPECT_NE(log->find("DebugProc: cannot start /Applications/Utilities/Terminal.app"), std::string::npos) << *log;
    EXPECT_EQ(log->find("TextFilter"), std::string::npos) << "the help line's escapes are all known";
    // The capture keys reach their components; without a window neither can draw.
    EXPECT_NE(log->find("Screen capture skipped (no window): EditorScreenshot.png"), std::string::npos) << *log;
    EXPECT_NE(log->find("RenderOnStart: the camera's pixels cannot be read"), std::string::npos) << *log;
    EXPECT_NE(RunClient("--help").output.find("--devtools"), std::string::npos);
}

// The fields typed and Return pressed, as a person signs in: no press of the
// sign-in button.
TEST(ClientProcess, AScriptSignsInByTypingAndSubmitting) {
    TempFolder profile;
    Files::WriteText(profile / "sign-in.script", "wait-until-log Passed Connection Test! 15\n"
                                                 "press AccountButton\n"
                                                 "wait 0.4\n"
                                                 "type EmailInput demo@example.com\n"
                                                 "type PasswordInput demo-password\n"
                                                 "key Submit\n"
                                                 "wait-until-log Account: signed in 60\n"
                                                 "quit\n");
    Outcome run = RunClient("--headless --script " + profile / "sign-in.script" + " --profile " + profile.Path());
    EXPECT_EQ(run.exitCode, 0) << run.output;
}
