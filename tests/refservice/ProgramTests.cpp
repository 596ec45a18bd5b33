#include "ServiceFixture.h"

#include "refservice/DemoAccounts.h"
#include "refservice/DemoCatalogue.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The program as a child process with its standard output on a pipe.
class Program {
public:
    explicit Program(std::vector<std::string> arguments)
    {
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        arguments.insert(arguments.begin(), OVRA_REFSERVICE_PROGRAM);
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        output = fds[0];
    }

    ~Program()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (output >= 0) {
            ::close(output);
        }
    }

    // The first output line holding `text`, or empty when none came in time.
    std::string WaitForLine(const std::string& text, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            for (auto end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n')) {
                const std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                if (line.find(text) != std::string::npos) {
                    return line;
                }
            }
            pollfd ready{output, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (::poll(&ready, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) {
                continue;
            }
            char chunk[4096];
            const ssize_t got = ::read(output, chunk, sizeof(chunk));
            if (got <= 0) {
                break;
            }
            buffer.append(chunk, std::size_t(got));
        }
        return {};
    }

    // The exit status, or -1 when the program did not end in time.
    int WaitForExit(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            pollfd none{-1, 0, 0};
            ::poll(&none, 0, 10);
        }
        return -1;
    }

    void Signal(int signal) const { ::kill(pid, signal); }

private:
    pid_t pid = -1;
    int output = -1;
    std::string buffer;
};

TEST(ProgramTest, MakesTheDemoThenServesItUntilTerminated)
{
    TempFolder folder;
    const std::string dir = folder.Path() + "/demo";
    {
        Program make({"--make-demo", dir, "--seed", "3"});
        EXPECT_EQ(make.WaitForExit(std::chrono::seconds(30)), 0);
    }
    EXPECT_TRUE(IsDemoCatalogueComplete(dir));

    Program serve({"--catalogue", dir, "--port", "0"});
    const std::string line = serve.WaitForLine("Listening on ", std::chrono::seconds(10));
    ASSERT_FALSE(line.empty());
    const std::string base = line.substr(line.find("http://"));
    const HttpResult signIn =
        PostForm(base + "/apiv2/authenticate", "email=demo%40example.com&password=" + Md5Hex(DemoAccounts::demoPassword));
    EXPECT_EQ(signIn.status, 200);
    EXPECT_EQ(ParseJson(signIn.body)["status"], "success");
    serve.Signal(SIGTERM);
    EXPECT_EQ(serve.WaitForExit(std::chrono::seconds(10)), 0);
}

TEST(ProgramTest, WithATokenFileASignInOutlivesTheProgram)
{
    TempFolder folder;
    const std::string tokens = folder.Path() + "/tokens.json";
    std::string access;
    std::string course;
    {
        Program serve({"--catalogue", DemoCatalogueDir(), "--tokens", tokens});
        const std::string line = serve.WaitForLine("Listening on ", std::chrono::seconds(10));
        ASSERT_FALSE(line.empty());
        const std::string base = line.substr(line.find("http://"));
        const auto reply = ParseJson(PostForm(base + "/apiv2/authenticate",
                                              "email=demo%40example.com&password=" + Md5Hex(DemoAccounts::demoPassword))
                                         .body);
        ASSERT_EQ(reply["status"], "success");
        access = reply["data"]["tokens"]["access"];
        course = reply["data"]["course"][0]["safetitle"];
        serve.Signal(SIGTERM);
        EXPECT_EQ(serve.WaitForExit(std::chrono::seconds(10)), 0);
    }
    Program again({"--catalogue", DemoCatalogueDir(), "--tokens", tokens});
    const std::string line = again.WaitForLine("Listening on ", std::chrono::seconds(10));
    ASSERT_FALSE(line.empty());
    const std::string base = line.substr(line.find("http://"));
    EXPECT_EQ(Get(base + "/apiv2/course/" + course, {"X-Authorization: Bearer " + access}).status, 200);
    again.Signal(SIGTERM);
    EXPECT_EQ(again.WaitForExit(std::chrono::seconds(10)), 0);
}

TEST(ProgramTest, BadArgumentsAreRefusedWithUsage)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--catalogue"},
        {"--catalogue", "a", "--make-demo", "b"},
        {"--catalogue", "a", "--port", "70000"},
        {"--catalogue", "a", "--port", "12x"},
        {"--catalogue", "a", "--tokens"},
        {"--make-demo", "a", "--seed", "-1"},
        {"--frobnicate", "x"},
    };
    for (const auto& arguments : cases) {
        Program program(arguments);
        EXPECT_EQ(program.WaitForExit(std::chrono::seconds(10)), 2);
    }
}

TEST(ProgramTest, AMissingCatalogueEndsWithAnError)
{
    Program program({"--catalogue", "/nonexistent/catalogue"});
    EXPECT_EQ(program.WaitForExit(std::chrono::seconds(10)), 1);
}

}  // namespace
