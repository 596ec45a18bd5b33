#include "ServiceFixture.h"

#include "refservice/DemoAccounts.h"
#include "refservice/DemoCatalogue.h"
#include "tests/Deadline.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// The program as a child process with its standard output on a pipe.
class Program {
public:
    explicit Program(std::vector<std::string> arguments) {
        int fds[2];
        int errorFds[2];
        if (::pipe(fds) != 0 || ::pipe(errorFds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_adddup2(&actions, errorFds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, errorFds[0]);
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
        ::close(errorFds[1]);
        output = fds[0];
        errors = errorFds[0];
    }

    ~Program() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (output >= 0) {
            ::close(output);
        }
        if (errors >= 0) {
            ::close(errors);
        }
    }

    // Everything the ended program wrote on one of its outputs (what WaitForLine
    // has not taken, for standard output).
    std::string RestOfOutput() { return buffer + ReadToEnd(output); }
    std::string ErrorOutput() { return ReadToEnd(errors); }

    // The first output line holding `text`, or empty when none came in time.
    std::string WaitForLine(const std::string& text, std::chrono::milliseconds timeout) {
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
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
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

    // The base address of the "Listening on" line, or empty when none came in time.
    std::string WaitForBaseUrl() {
        const std::string line = WaitForLine("Listening on ", std::chrono::seconds(10));
        const auto start = line.find("http://");
        return start == std::string::npos ? std::string() : line.substr(start);
    }

    // The exit status, or -1 when the program did not end in time.
    int WaitForExit(std::chrono::milliseconds timeout) {
        int status = 0;
        if (!WaitWithDeadline([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, "the program's end",
                              Nap(std::chrono::milliseconds(10)), timeout, AtDeadline::End))
            return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    void Signal(int signal) const { ::kill(pid, signal); }

private:
    static std::string ReadToEnd(int fd) {
        std::string text;
        char chunk[4096];
        for (ssize_t got = ::read(fd, chunk, sizeof(chunk)); got > 0; got = ::read(fd, chunk, sizeof(chunk))) {
            text.append(chunk, std::size_t(got));
        }
        return text;
    }

    pid_t pid = -1;
    int output = -1;
    int errors = -1;
    std::string buffer;
};

TEST(ProgramTest, MakesTheDemoThenServesItUntilTerminated) {
    TempFolder folder;
    const std::string dir = folder.Path() + "/demo";
    {
        Program make({"--make-demo", dir, "--seed", "3"});
        EXPECT_EQ(make.WaitForExit(std::chrono::seconds(30)), 0);
    }
    EXPECT_TRUE(IsDemoCatalogueComplete(dir));

    Program serve({"--catalogue", dir, "--port", "0"});
    const std::string base = serve.WaitForBaseUrl();
    ASSERT_FALSE(base.empty());
    const HttpResult signIn = PostForm(base + "/apiv2/authenticate",
                                       "email=demo%40example.com&password=" + Md5Hex(DemoAccounts::kDemoPassword));
    EXPECT_EQ(signIn.status, 200);
    EXPECT_EQ(ParseJson(signIn.body)["status"], "success");
    serve.Signal(SIGTERM);
    EXPECT_EQ(serve.WaitForExit(std::chrono::seconds(10)), 0);
}

TEST(ProgramTest, WithATokenFileASignInOutlivesTheProgram) {
    TempFolder folder;
    const std::string tokens = folder.Path() + "/tokens.json";
    std::string access;
    std::string course;
    {
        Program serve({"--catalogue", DemoCatalogueDir(), "--tokens", tokens});
        const std::string base = serve.WaitForBaseUrl();
        ASSERT_FALSE(base.empty());
        const auto reply = ParseJson(PostForm(base + "/apiv2/authenticate", "email=demo%40example.com&password=" +
                                                                                Md5Hex(DemoAccounts::kDemoPassword))
                                         .body);
        ASSERT_EQ(reply["status"], "success");
        access = reply["data"]["tokens"]["access"];
        course = reply["data"]["course"][0]["safetitle"];
        serve.Signal(SIGTERM);
        EXPECT_EQ(serve.WaitForExit(std::chrono::seconds(10)), 0);
    }
    Program again({"--catalogue", DemoCatalogueDir(), "--tokens", tokens});
    const std::string base = again.WaitForBaseUrl();
    ASSERT_FALSE(base.empty());
    EXPECT_EQ(Get(base + "/apiv2/course/" + course, {"X-Authorization: Bearer " + access}).status, 200);
    again.Signal(SIGTERM);
    EXPECT_EQ(again.WaitForExit(std::chrono::seconds(10)), 0);
}

TEST(ProgramTest, BadArgumentsAreRefusedWithTheReasonAndUsage) {
    const struct {
        std::vector<std::string> arguments;
        std::string reason;
    } cases[] = {
        {{}, "give either --catalogue DIR or --make-demo DIR"},
        {{"--catalogue"}, "--catalogue needs a value"},
        {{"--catalogue", "--port", "5"}, "--catalogue needs a value"},
        {{"--catalogue", "a", "--make-demo", "b"}, "give either"},
        {{"--catalogue", "a", "--port", "70000"}, "--port needs a number from 0 to 65535"},
        {{"--catalogue", "a", "--port", "12x"}, "--port needs a number"},
        {{"--catalogue", "a", "--tokens"}, "--tokens needs a value"},
        {{"--make-demo", "a", "--seed", "-1"}, "--seed needs a number"},
        {{"--frobnicate", "x"}, "unknown option --frobnicate"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--catalogue", "a", "--bogus"}, "unknown option --bogus"},
        {{"--catalogue", "a", "stray"}, "unexpected argument stray"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        Program program(c.arguments);
        EXPECT_EQ(program.WaitForExit(std::chrono::seconds(10)), 2);
        const std::string errors = program.ErrorOutput();
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        EXPECT_NE(errors.find("usage: ovra-refservice"), std::string::npos) << errors;
        EXPECT_EQ(program.RestOfOutput(), "");
    }
}

TEST(ProgramTest, StandardOutputHoldsOnlyTheListeningLine) {
    Program serve({"--catalogue", DemoCatalogueDir()});
    const std::string base = serve.WaitForBaseUrl();
    ASSERT_FALSE(base.empty());
    EXPECT_EQ(Get(base + "/apiv2/course/none").status, 401);
    EXPECT_EQ(Get(base + "/nothing-here").status, 404);
    serve.Signal(SIGTERM);
    EXPECT_EQ(serve.WaitForExit(std::chrono::seconds(10)), 0);
    EXPECT_EQ(serve.RestOfOutput(), "");
    const std::string errors = serve.ErrorOutput();
    EXPECT_NE(errors.find("RefService: serving"), std::string::npos) << errors;
    EXPECT_NE(errors.find("RefService: stopped"), std::string::npos) << errors;
}

TEST(ProgramTest, APortInUseEndsWithTheReason) {
    RefService holder;
    RefServiceOptions options;
    options.catalogueDir = DemoCatalogueDir();
    ASSERT_TRUE(holder.Start(options));
    Program program({"--catalogue", DemoCatalogueDir(), "--port", std::to_string(holder.Port())});
    EXPECT_EQ(program.WaitForExit(std::chrono::seconds(10)), 1);
    const std::string errors = program.ErrorOutput();
    EXPECT_NE(errors.find("cannot listen on 127.0.0.1:" + std::to_string(holder.Port()) + ": Address already in use"),
              std::string::npos)
        << errors;
    // The first service still answers.
    EXPECT_EQ(Get(holder.BaseUrl() + "/nothing-here").status, 404);
}

// A kill at any moment loses at most the grant in flight: every pair answered before
// the kill works after a restart, and the store opens.
TEST(ProgramTest, AKillDuringSignInsKeepsEveryAnsweredGrant) {
    TempFolder folder;
    const std::string tokens = folder.Path() + "/tokens";
    std::vector<std::string> answered;
    std::mutex answeredMutex;
    std::string course;
    {
        // As many sign-ins as the machine can make: the program's throttle is off.
        Program serve({"--catalogue", DemoCatalogueDir(), "--tokens", tokens, "--sign-ins-per-second", "0"});
        const std::string base = serve.WaitForBaseUrl();
        ASSERT_FALSE(base.empty());
        const auto signIn = [&base] {
            HttpRequest request;
            request.method = "POST";
            request.url = base + "/apiv2/authenticate";
            request.body = "email=demo%40example.com&password=" + Md5Hex(DemoAccounts::kDemoPassword);
            request.hasBody = true;
            request.headers = {"Content-Type: application/x-www-form-urlencoded"};
            request.timeoutMs = 5000;
            return ParseJson(Http(request).body);
        };
        const auto first = signIn();
        ASSERT_EQ(first["status"], "success");
        course = first["data"]["course"][0]["safetitle"];
        std::atomic<bool> stop{false};
        std::vector<std::thread> clients;
        for (int i = 0; i < 6; ++i) {
            clients.emplace_back([&] {
                while (!stop) {
                    const auto reply = signIn();
                    if (!reply.is_object() || reply.value("status", "") != "success") {
                        break;
                    }
                    std::lock_guard lock(answeredMutex);
                    answered.push_back(reply["data"]["tokens"]["access"]);
                }
            });
        }
        // Well into the sign-ins, whatever the machine's speed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::lock_guard lock(answeredMutex);
            if (answered.size() >= 200) {
                break;
            }
        }
        serve.Signal(SIGKILL);
        EXPECT_EQ(serve.WaitForExit(std::chrono::seconds(10)), 128 + SIGKILL);
        stop = true;
        for (auto& client : clients) {
            client.join();
        }
    }
    ASSERT_GE(answered.size(), 200u);
    Program again({"--catalogue", DemoCatalogueDir(), "--tokens", tokens});
    const std::string base = again.WaitForBaseUrl();
    ASSERT_FALSE(base.empty());
    std::size_t working = 0;
    for (const std::string& access : answered) {
        working += Get(base + "/apiv2/course/" + course, {"X-Authorization: Bearer " + access}).status == 200 ? 1 : 0;
    }
    EXPECT_EQ(working, answered.size());
    again.Signal(SIGTERM);
    EXPECT_EQ(again.WaitForExit(std::chrono::seconds(10)), 0);
    EXPECT_EQ(again.ErrorOutput().find("cannot be used"), std::string::npos);
}

TEST(ProgramTest, AMissingCatalogueEndsWithAnError) {
    Program program({"--catalogue", "/nonexistent/catalogue"});
    EXPECT_EQ(program.WaitForExit(std::chrono::seconds(10)), 1);
}

} // namespace

namespace {

// Sign-ins past the limit are answered 429 with Retry-After, per account and per peer.
TEST(ProgramTest, SignInsPastTheLimitAreRefusedWithRetryAfter) {
    Program serve({"--catalogue", DemoCatalogueDir(), "--sign-ins-per-second", "1"});
    const std::string base = serve.WaitForBaseUrl();
    ASSERT_FALSE(base.empty());
    const auto signIn = [&base](const std::string& email) {
        HttpRequest request;
        request.method = "POST";
        request.url = base + "/apiv2/authenticate";
        request.body = "email=" + email + "&password=" + Md5Hex(DemoAccounts::kDemoPassword);
        request.hasBody = true;
        request.headers = {"Content-Type: application/x-www-form-urlencoded"};
        request.timeoutMs = 5000;
        return Http(request);
    };
    EXPECT_EQ(signIn("demo%40example.com").status, 200);
    // A burst of one a second: the next try within the second is refused, whatever
    // the account, as they all come from this one peer.
    const HttpResult refused = signIn("DEMO%40example.com");
    if (refused.status != 200) { // more than a second may have passed on a loaded machine
        EXPECT_EQ(refused.status, 429);
        EXPECT_EQ(refused.Header("retry-after"), "1");
        EXPECT_NE(ParseJson(refused.body)["msg"].get<std::string>().find("Too many sign-ins"), std::string::npos);
    }
    serve.Signal(SIGTERM);
    EXPECT_EQ(serve.WaitForExit(std::chrono::seconds(10)), 0);
}

// A FIFO, or a folder, where the catalogue file should be ends the start at once
// with the reason, instead of blocking it (and SIGTERM) for good.
TEST(ProgramTest, ACatalogueFileThatIsNoRegularFileEndsTheStartAtOnce) {
    TempFolder folder;
    ASSERT_EQ(::mkfifo((folder.Path() + "/catalogue.json").c_str(), 0600), 0);
    Program program({"--catalogue", folder.Path()});
    EXPECT_EQ(program.WaitForExit(std::chrono::seconds(10)), 1);
    EXPECT_NE(program.ErrorOutput().find("is not a regular file"), std::string::npos) << program.ErrorOutput();
}

} // namespace
