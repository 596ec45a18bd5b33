// The client program against bad stored state and signals: it neither crashes nor
// hangs, keeps what the user had, and says what it found.
#include "platform/store/Files.h"
#include "platform/store/PreferenceStore.h"
#include "refservice/DemoCatalogue.h"
#include "tests/Deadline.h"
#include "tests/SmallTmpfs.h"
#include "tests/TempFolder.h"
#include "tests/TestFiles.h"
#include "tests/TestProgram.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

using namespace std::chrono_literals;

namespace {

// No course service: nothing slow at start, nothing reached.
const char* kOffline = R"({"apiBase": "http://127.0.0.1:9"})";

std::unique_ptr<TestProgram> StartClient(const TempFolder& profile, std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments{"--headless", "--profile", profile.Path()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return std::make_unique<TestProgram>(OVRA_CLIENT_BINARY, arguments, profile.Path(), "client");
}

std::string Log(const TempFolder& profile) { return ReadWholeFile(profile / "ovra.log"); }

// Runs frames until the log holds the text; false after the deadline.
bool WaitForLog(const TempFolder& profile, const std::string& text, std::chrono::milliseconds deadline = 20s) {
    return WaitWithDeadline([&] { return Log(profile).find(text) != std::string::npos; }, "\"" + text + "\" in the log",
                            Nap(10ms), deadline, AtDeadline::End);
}

void AgeBy(const std::string& path, int seconds) {
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
    utimbuf times{info.st_atime - seconds, info.st_mtime - seconds};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

} // namespace

// Folders, FIFOs, a link to an endless device and an oversized file where the
// client keeps its files: each is refused with a warning that names it, and the
// client ends on time with exit code 0 (never 134, never a hang past --quit-after).
TEST(ClientRobustness, HostileEntriesWhereStoredFilesShouldBeAreRefusedAndNamed) {
    struct Case {
        const char* what;
        const char* entry; // relative to the profile
        std::function<void(const std::string& path)> make;
        const char* warning;
    };
    auto folder = [](const std::string& p) { Files::CreateFolders(p); };
    auto fifo = [](const std::string& p) { ::mkfifo(p.c_str(), 0600); };
    auto zero = [](const std::string& p) { (void)::symlink("/dev/zero", p.c_str()); };
    const Case cases[] = {
        {"prefs.json is a folder", "prefs.json", folder, "it is a folder"},
        {"config.json is a folder", "config.json", folder, "it is a folder"},
        {"prefs.json is a FIFO", "prefs.json", fifo, "it is a FIFO"},
        {"config.json is a FIFO", "config.json", fifo, "it is a FIFO"},
        {"a course-data file is a FIFO", "data/course/course.json", fifo, "it is a FIFO"},
        {"a course-data file links to /dev/zero", "data/course/course.json", zero, "symbolic link"},
        {"config.json links to /dev/zero", "config.json", zero, "it is a device"},
        {"prefs.json is too long", "prefs.json",
         [](const std::string& p) { Files::WriteText(p, std::string(2 * 1024 * 1024, ' ') + "{}"); },
         "is longer than the 1048576 bytes"},
    };
    std::vector<std::unique_ptr<TempFolder>> profiles;
    std::vector<std::unique_ptr<TestProgram>> clients;
    for (const Case& c : cases) {
        profiles.push_back(std::make_unique<TempFolder>());
        const TempFolder& profile = *profiles.back();
        Files::CreateFolders(profile / "data/course");
        if (std::string(c.entry) != "config.json") Files::WriteText(profile / "config.json", kOffline);
        c.make(profile / c.entry);
        clients.push_back(StartClient(profile, {"--quit-after", "1"}));
    }
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const Case& c = cases[i];
        const TempFolder& profile = *profiles[i];
        ASSERT_TRUE(clients[i]->Started());
        EXPECT_TRUE(clients[i]->Wait(30s)) << c.what << ": still running after 30 s";
        EXPECT_EQ(clients[i]->Outcome(), "exit code 0") << c.what << "\n"
                                                        << clients[i]->Output() << clients[i]->Errors();
        const std::string log = Log(profile);
        EXPECT_NE(log.find(profile / c.entry), std::string::npos) << c.what << ": the warning names it\n" << log;
        EXPECT_NE(log.find(c.warning), std::string::npos) << c.what << "\n" << log;
        EXPECT_NE(log.find("OVRA client stopped (exit code 0)"), std::string::npos) << c.what;
    }
}

TEST(ClientRobustness, ACorruptPreferenceFileIsKeptBesideAndSaidOnStandardError) {
    TempFolder profile;
    Files::WriteText(profile / "config.json", kOffline);
    const std::string corrupt = R"({"LastLogState": 1, "Quality)";
    Files::WriteText(profile / "prefs.json", corrupt);
    auto client = StartClient(profile, {"--quit-after", "0.3"});
    ASSERT_TRUE(client->Wait(20s));
    EXPECT_EQ(client->Outcome(), "exit code 0") << client->Errors();

    std::string copy;
    for (const FolderEntry& entry : Files::List(profile.Path()))
        if (entry.name.rfind("prefs.json.corrupt-", 0) == 0) copy = entry.path;
    ASSERT_FALSE(copy.empty()) << "no copy of the corrupt file";
    EXPECT_EQ(ReadWholeFile(copy), corrupt);
    EXPECT_NE(client->Errors().find("ovra: the preference file " + profile / "prefs.json" +
                                    " was corrupt; it is kept as " + copy),
              std::string::npos)
        << client->Errors();
    EXPECT_NE(Log(profile).find("is truncated or not valid JSON; it is kept as " + copy), std::string::npos);
    PreferenceStore written(profile / "prefs.json");
    EXPECT_TRUE(written.Load()) << "the store written at exit is whole";
}

// The first signal runs the quit steps: the log says "stopped", the preferences are
// flushed, the exit code is 0.
TEST(ClientRobustness, AFirstSignalQuitsCleanly) {
    for (int signal : {SIGINT, SIGTERM}) {
        TempFolder profile;
        Files::WriteText(profile / "config.json", kOffline);
        auto client = StartClient(profile);
        ASSERT_TRUE(WaitForLog(profile, "Testing Connection...")) << "the frames never started";
        client->Signal(signal);
        ASSERT_TRUE(client->Wait(20s)) << "signal " << signal << " did not end the client";
        EXPECT_EQ(client->Outcome(), "exit code 0") << client->Errors();
        const std::string log = Log(profile);
        EXPECT_NE(log.find(signal == SIGINT ? "SIGINT received; quitting" : "SIGTERM received; quitting"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("OVRA client stopped (exit code 0)"), std::string::npos) << log;
        EXPECT_TRUE(Files::FileExists(profile / "prefs.json")) << "the preferences were flushed";
    }
}

TEST(ClientRobustness, ASecondSignalEndsAtOnce) {
    TempFolder profile;
    Files::WriteText(profile / "config.json", kOffline);
    auto client = StartClient(profile);
    ASSERT_TRUE(WaitForLog(profile, "Testing Connection..."));
    client->Signal(SIGINT);
    client->Signal(SIGTERM);
    ASSERT_TRUE(client->Wait(20s));
    // Whichever of the two the kernel hands over first is the first.
    EXPECT_TRUE(client->TermSignal() == SIGINT || client->TermSignal() == SIGTERM) << client->Outcome();
    EXPECT_EQ(Log(profile).find("OVRA client stopped"), std::string::npos) << "no quit steps after the second signal";
}

// SIGPIPE, as a write to a connection its peer closed raises, does not end the client.
TEST(ClientRobustness, ABrokenPipeDoesNotEndTheClient) {
    TempFolder profile;
    Files::WriteText(profile / "config.json", kOffline);
    auto client = StartClient(profile, {"--quit-after", "1"});
    ASSERT_TRUE(WaitForLog(profile, "Testing Connection..."));
    client->Signal(SIGPIPE);
    ASSERT_TRUE(client->Wait(20s));
    EXPECT_EQ(client->Outcome(), "exit code 0");
    EXPECT_NE(Log(profile).find("OVRA client stopped (exit code 0)"), std::string::npos);
}

// Writes cut short by a kill leave NAME.tmp-XXXXXX files; the next start removes
// those, in the folders the client writes, and nothing else.
TEST(ClientRobustness, StaleTemporaryFilesOfCutWritesAreRemovedAtStart) {
    TempFolder profile;
    Files::WriteText(profile / "config.json", kOffline);
    Files::CreateFolders(profile / "data/course");
    Files::CreateFolders(profile / "cache");
    const std::vector<std::string> stale = {"prefs.json.tmp-a1b2c3", "data/auth.tmp-Zz9Yy8", "cache/port.tmp-000000",
                                            "data/course/course.json.tmp-q1w2e3", "data/course/cover.png.tmp-XXXXXX"};
    const std::vector<std::string> kept = {"notes.tmp-a1b2c", "data/course/1.ovra.part", "data/course/1.ovra",
                                           "data/other.tmp-1234567", "data/course/fresh.json.tmp-aaaaaa"};
    for (const std::string& name : stale) Files::WriteText(profile / name, "x");
    for (const std::string& name : kept) Files::WriteText(profile / name, "x");
    for (const std::string& name : stale) AgeBy(profile / name, 600);
    for (const std::string& name : kept)
        if (name.find("fresh") == std::string::npos) AgeBy(profile / name, 600);

    auto client = StartClient(profile, {"--quit-after", "0.3"});
    ASSERT_TRUE(client->Wait(20s));
    EXPECT_EQ(client->Outcome(), "exit code 0") << client->Errors();
    for (const std::string& name : stale) EXPECT_FALSE(Files::Exists(profile / name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(Files::Exists(profile / name)) << name;
    EXPECT_NE(Log(profile).find("Removed 5 temporary files left by writes that never finished"), std::string::npos);
}

// A folder name with a newline and an escape sequence reaches the log as one line,
// escaped, in the file and on the terminal.
TEST(ClientRobustness, ControlCharactersFromFolderNamesAreEscapedInTheLog) {
    TempFolder profile;
    Files::WriteText(profile / "config.json", kOffline);
    const std::string evil = "evil\n[error] forged\x1b[2J";
    Files::CreateFolders(profile / ("data/" + evil));
    Files::WriteText(profile / ("data/" + evil + "/course.json"), "not json");
    auto client = StartClient(profile, {"--quit-after", "0.3"});
    ASSERT_TRUE(client->Wait(20s));
    EXPECT_EQ(client->Outcome(), "exit code 0");
    for (const std::string& text : {Log(profile), client->Output()}) {
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
        EXPECT_EQ(text.find("\n[error] forged"), std::string::npos) << text;
        EXPECT_NE(text.find("evil\\n[error] forged\\x1b[2J/course.json"), std::string::npos) << text;
    }
}

TEST(ClientRobustness, UnknownConfigurationKeysReachTheLogFile) {
    TempFolder profile;
    Files::WriteText(profile / "config.json", R"({"apiBase": "http://127.0.0.1:9", "apiBsae": "x"})");
    auto client = StartClient(profile, {"--quit-after", "0.2"});
    ASSERT_TRUE(client->Wait(20s));
    EXPECT_EQ(client->Outcome(), "exit code 0");
    EXPECT_NE(Log(profile).find("unknown key \"apiBsae\" ignored"), std::string::npos) << Log(profile);
    EXPECT_NE(client->Output().find("unknown key \"apiBsae\" ignored"), std::string::npos);
}

// A full disk under the cache: the demo catalogue cannot be made; the client says
// so on standard error with its prefix and ends with exit code 1.
TEST(ClientRobustness, ADemoCatalogueThatCannotBeMadeEndsWithExitCodeOne) {
    TempFolder profile;
    Files::CreateFolders(profile / "cache");
    SmallTmpfs disk(profile / "cache", 64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Problem();
    auto client = StartClient(profile, {"--quit-after", "5"});
    ASSERT_TRUE(client->Wait(60s));
    EXPECT_EQ(client->Outcome(), "exit code 1") << client->Output() << client->Errors();
    EXPECT_NE(client->Errors().find("ovra: The demo catalogue could not be made in " + profile / "cache/catalogue"),
              std::string::npos)
        << client->Errors();
    EXPECT_NE(Log(profile).find("The demo catalogue could not be made"), std::string::npos);
}

namespace {

int ServicePort(const std::string& log) {
    const std::string mark = "Course service: http://127.0.0.1:";
    std::size_t at = log.rfind(mark);
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + mark.size());
}

// Holds a loopback port so that nothing else can listen on it.
class PortHolder {
public:
    explicit PortHolder(int port) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        held = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               ::listen(fd, 1) == 0;
    }
    ~PortHolder() {
        if (fd >= 0) ::close(fd);
    }
    bool held = false;

private:
    int fd = -1;
};

} // namespace

// Cover and video addresses of a kept sign-in carry the embedded service's port, so
// it is kept across starts, and another is taken only when it is not free.
TEST(ClientRobustness, TheEmbeddedServiceKeepsItsPortAcrossStarts) {
    TempFolder profile;
    int ports[2] = {-1, -1};
    for (int& port : ports) {
        auto client = StartClient(profile, {"--quit-after", "0.5"});
        ASSERT_TRUE(client->Wait(60s));
        ASSERT_EQ(client->Outcome(), "exit code 0") << client->Errors();
        port = ServicePort(Log(profile));
    }
    ASSERT_GT(ports[0], 0);
    EXPECT_EQ(ports[1], ports[0]) << "the second start took the port of the first";
    EXPECT_EQ(ReadWholeFile(profile / "cache/service-port"), std::to_string(ports[0]) + "\n");

    PortHolder other(ports[0]);
    ASSERT_TRUE(other.held);
    auto client = StartClient(profile, {"--quit-after", "0.5"});
    ASSERT_TRUE(client->Wait(60s));
    ASSERT_EQ(client->Outcome(), "exit code 0") << client->Errors();
    const int moved = ServicePort(Log(profile));
    EXPECT_GT(moved, 0);
    EXPECT_NE(moved, ports[0]);
    EXPECT_NE(Log(profile).find("port " + std::to_string(ports[0]) + " is taken"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(profile / "cache/service-port"), std::to_string(moved) + "\n");
}

// The terminal shows what needs a look (warnings and errors); the log file keeps
// every line, and --verbose shows them all.
TEST(ClientRobustness, TheTerminalShowsWarningsAndErrorsUnlessVerbose) {
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "verbose" : "quiet");
        TempFolder profile;
        Files::WriteText(profile / "config.json", R"({"apiBase": "http://127.0.0.1:9", "apiBsae": "x"})");
        std::vector<std::string> extra{"--quit-after", "0.3"};
        if (verbose) extra.push_back("--verbose");
        auto client = StartClient(profile, extra);
        ASSERT_TRUE(client->Wait(20s));
        EXPECT_EQ(client->Outcome(), "exit code 0");
        const std::string output = client->Output();
        EXPECT_NE(output.find("[warning] Configuration"), std::string::npos) << output;
        EXPECT_EQ(output.find("[info] OVRA client starting") != std::string::npos, verbose) << output;
        EXPECT_EQ(output.find("[info]") != std::string::npos, verbose) << output;
        EXPECT_NE(Log(profile).find("[info] OVRA client starting"), std::string::npos);
    }
}

// One client per profile: a second start on it is refused with one line while the
// first runs on; a start on another profile is not held back; the lock of a client
// that was killed is taken over by the next start.
TEST(ClientRobustness, ASecondStartOnOneProfileIsRefusedWithOneLine) {
    TempFolder profile, other;
    Files::WriteText(profile / "config.json", kOffline);
    Files::WriteText(other / "config.json", kOffline);
    auto first = StartClient(profile);
    ASSERT_TRUE(WaitForLog(profile, "Testing Connection..."));

    ProgramRun second = RunToEnd(OVRA_CLIENT_BINARY, {"--headless", "--profile", profile.Path(), "--quit-after", "1"},
                                 other.Path(), 20s);
    EXPECT_EQ(second.exitCode, 2) << second.output;
    EXPECT_EQ(second.output, "ovra: the profile " + profile.Path() + " is in use by another client (process " +
                                 std::to_string(first->Pid()) + "); close it first, or start with another --profile\n");
    EXPECT_TRUE(first->Running()) << "the running client is left alone";
    EXPECT_EQ(Log(profile).find("OVRA client starting", Log(profile).find("OVRA client starting") + 1),
              std::string::npos)
        << "the second start wrote nothing to the profile's log";

    ProgramRun elsewhere = RunToEnd(
        OVRA_CLIENT_BINARY, {"--headless", "--profile", other.Path(), "--quit-after", "0.5"}, other.Path(), 20s);
    EXPECT_EQ(elsewhere.exitCode, 0) << elsewhere.output;

    first->Signal(SIGKILL);
    ASSERT_TRUE(first->Wait(10s));
    ProgramRun after = RunToEnd(OVRA_CLIENT_BINARY, {"--headless", "--profile", profile.Path(), "--quit-after", "0.5"},
                                other.Path(), 20s);
    EXPECT_EQ(after.exitCode, 0) << "the lock of the killed client is taken over: " << after.output;
}

// Without HOME there is no absolute place for the library: the start is refused
// instead of making folders relative to wherever the client was started.
TEST(ClientRobustness, WithoutHomeTheStartIsRefusedWithExitCodeTwo) {
    TempFolder work;
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    for (const char* home : {"", "relative/home"}) {
        if (*home)
            ::setenv("HOME", home, 1);
        else
            ::unsetenv("HOME");
        ::setenv("XDG_DATA_HOME", "relative/data", 1); // relative values are ignored, as XDG says
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) ::unsetenv(name);
        ProgramRun run = RunToEnd(OVRA_CLIENT_BINARY, {"--headless", "--quit-after", "0.5"}, work.Path(), 20s,
                                  work.Path());
        EXPECT_EQ(run.exitCode, 2) << "HOME '" << home << "': " << run.output;
        EXPECT_NE(run.output.find("ovra: HOME is not set to an absolute folder"), std::string::npos) << run.output;
        EXPECT_FALSE(Files::Exists(work / "relative")) << "nothing was made relative to the working folder";
        EXPECT_FALSE(Files::Exists(work / ".local"));
    }
    for (const Saved& entry : saved)
        if (entry.value)
            ::setenv(entry.name, entry.value->c_str(), 1);
        else
            ::unsetenv(entry.name);
}

// A FIFO where the demo catalogue's file should be (its marker beside it, so the
// folder looks like the client's own): a SIGTERM ends the client within 3 s of
// the signal, during the making that replaces the catalogue and after it, and so
// does --quit-after, within 3 s of its time. The catalogue is made anew.
TEST(ClientRobustness, AFifoCatalogueEndsTheClientWithinThreeSecondsOfTheQuit) {
    enum class End { SignalDuringMaking, SignalAfterMaking, QuitAfter };
    for (End end : {End::SignalDuringMaking, End::SignalAfterMaking, End::QuitAfter}) {
        SCOPED_TRACE(static_cast<int>(end));
        TempFolder profile;
        const std::string catalogue = profile / "cache/catalogue";
        Files::CreateFolders(catalogue);
        Files::WriteText(catalogue + "/" + DemoCatalogue::kMarkerFile,
                         "{\"format\": " + std::to_string(DemoCatalogue::kFormat) + "}\n");
        ASSERT_EQ(::mkfifo((catalogue + "/catalogue.json").c_str(), 0600), 0);

        const double quitAfter = 1.0;
        const auto started = std::chrono::steady_clock::now();
        auto client = StartClient(profile, end == End::QuitAfter ? std::vector<std::string>{"--quit-after", "1"}
                                                                 : std::vector<std::string>{});
        ASSERT_TRUE(client->Started());
        auto quitAt = started + std::chrono::milliseconds(static_cast<int>(quitAfter * 1000));
        if (end != End::QuitAfter) {
            ASSERT_TRUE(WaitForLog(
                profile,
                end == End::SignalDuringMaking ? "Testing Connection..." : "RefService: the catalogue is ready", 60s))
                << Log(profile);
            quitAt = std::chrono::steady_clock::now();
            client->Signal(SIGTERM);
        }
        // The frames start after the making has begun, so --quit-after's time
        // counts from later than `started`: the bound is if anything loose.
        const auto left = quitAt + 3s - std::chrono::steady_clock::now();
        EXPECT_TRUE(client->Wait(std::chrono::duration_cast<std::chrono::milliseconds>(std::max(left, left.zero()))))
            << "still running 3 s after the quit\n"
            << Log(profile);
        EXPECT_EQ(client->Outcome(), "exit code 0") << client->Errors();
        EXPECT_NE(Log(profile).find("OVRA client stopped (exit code 0)"), std::string::npos) << Log(profile);
        if (end == End::SignalAfterMaking) {
            struct stat info {};
            ASSERT_EQ(::stat((catalogue + "/catalogue.json").c_str(), &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode)) << "the FIFO was replaced by a made catalogue";
        }
    }
}
