// Processes started from an argument vector: arguments arrive whole, both streams
// come back line by line whatever the line breaks, exit codes and signals, and the
// failures to start.
#include "platform/core/ChildProcess.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace {

struct Outcome {
    int exitCode = -1;
    std::vector<std::string> out, err;
};

// Runs /bin/sh with a script and its arguments, collecting both streams.
Outcome Shell(const std::string& script, std::vector<std::string> arguments = {}) {
    Outcome run;
    std::mutex mutex;
    ChildProcess process;
    process.onOutputLine = [&](const std::string& line) {
        std::lock_guard lock(mutex);
        run.out.push_back(line);
    };
    process.onErrorLine = [&](const std::string& line) {
        std::lock_guard lock(mutex);
        run.err.push_back(line);
    };
    arguments.insert(arguments.begin(), {"-c", script, "sh"});
    std::string error;
    EXPECT_TRUE(process.Start("/bin/sh", arguments, &error)) << error;
    run.exitCode = process.Wait();
    return run;
}

using Lines = std::vector<std::string>;

} // namespace

TEST(ChildProcess, SplitsEitherStreamAtEachKindOfLineBreak) {
    struct Case {
        const char* printed;
        Lines lines;
    } cases[] = {
        {"a\\nb\\n", {"a", "b"}},
        {"a\\r\\nb", {"a", "b"}}, // a last line without a break comes too
        {"frame=1\\rframe=2\\rdone\\n", {"frame=1", "frame=2", "done"}},
        {"a\\n\\nb\\n", {"a", "", "b"}}, // an empty line is a line
        {"", {}},
    };
    for (const Case& c : cases) {
        Outcome run = Shell(std::string("printf '") + c.printed + "'; printf '" + c.printed + "' >&2");
        EXPECT_EQ(run.out, c.lines) << c.printed;
        EXPECT_EQ(run.err, c.lines) << c.printed;
        EXPECT_EQ(run.exitCode, 0);
    }
}

TEST(ChildProcess, ArgumentsArriveWholeWithoutAShell) {
    Lines arguments{"two words", "quote\"d 'and' $(not run)", "; rm -rf x", ""};
    Outcome run = Shell("for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done", arguments);
    EXPECT_EQ(run.out, (Lines{"[two words]", "[quote\"d 'and' $(not run)]", "[; rm -rf x]", "[]"}));
}

TEST(ChildProcess, ReportsExitCodesSignalsAndFailuresToStart) {
    EXPECT_EQ(Shell("exit 3").exitCode, 3);
    EXPECT_EQ(Shell("kill -TERM $$").exitCode, 128 + 15);
    EXPECT_EQ(Shell("read line; echo \"got:$line\"").out, (Lines{"got:"})) << "standard input reads nothing";

    ChildProcess missing;
    std::string error;
    EXPECT_FALSE(missing.Start("/no/such/program", {}, &error));
    EXPECT_NE(error.find("cannot start /no/such/program"), std::string::npos) << error;
    EXPECT_EQ(missing.Wait(), -1);
    EXPECT_FALSE(ChildProcess::Launch("/no/such/program", {}, &error));
}

TEST(ChildProcess, TerminateEndsARunThatAnotherThreadWaitsFor) {
    ChildProcess process;
    ASSERT_TRUE(process.Start("/bin/sleep", {"30"}));
    int code = -2;
    std::thread waiter([&] { code = process.Wait(); });
    process.Terminate();
    waiter.join();
    EXPECT_EQ(code, 128 + 15);
}
