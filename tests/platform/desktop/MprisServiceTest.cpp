// The media controls on a private session bus, driven as the desktop drives them:
// with gdbus calls from another process. Method calls reach the commands on the main
// thread (through the completion queue), properties follow what the main thread says
// plays, changes are signalled, and SetPosition acts only on the current track.
#include "platform/desktop/MprisService.h"
#include "Deadline.h"
#include "PrivateSessionBus.h"
#include "TempFolder.h"
#include "TestProgram.h"
#include "platform/core/CompletionQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The pause between two looks at a condition in the waits below.
const auto kNap = [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); };
constexpr const char* kName = "org.mpris.MediaPlayer2.ovra";
constexpr const char* kPath = "/org/mpris/MediaPlayer2";

// Sets up a private bus, a connection to it and the service under test, with commands that only
// write down their name and argument. A test acts as the desktop through gdbus and as the main
// thread through Update, SetPosition, Seeked and Drain, then compares calls.
class MprisServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(privateBus.Up()) << "dbus-daemon did not start";
        std::string error;
        bus = SessionBus::Connect(error);
        ASSERT_TRUE(bus) << error;
        // The commands run inside queue->Drain() on the test's own thread, so calls needs no lock.
        MprisCommands commands;
        commands.playPause = [this] { calls.push_back("PlayPause"); };
        commands.play = [this] { calls.push_back("Play"); };
        commands.pause = [this] { calls.push_back("Pause"); };
        commands.stop = [this] { calls.push_back("Stop"); };
        commands.next = [this] { calls.push_back("Next"); };
        commands.previous = [this] { calls.push_back("Previous"); };
        commands.raise = [this] { calls.push_back("Raise"); };
        // The argument becomes part of the recorded text. std::to_string writes a double with six
        // decimals, so a volume of 0.65 is recorded as "SetVolume 0.650000".
        commands.seek = [this](std::int64_t offset) { calls.push_back("Seek " + std::to_string(offset)); };
        commands.setPosition = [this](std::int64_t at) { calls.push_back("SetPosition " + std::to_string(at)); };
        commands.setVolume = [this](double volume) { calls.push_back("SetVolume " + std::to_string(volume)); };
        commands.setRate = [this](double rate) { calls.push_back("SetRate " + std::to_string(rate)); };
        service = std::make_unique<MprisService>(*bus, commands, queue);
        // The bus grants the name some time after the service is built, and gdbus addresses the
        // service by that name, so no test may start before it is there.
        ASSERT_TRUE(WaitWithDeadline([&] { return !service->BusName().empty(); }, "the bus name", kNap));
        ASSERT_EQ(service->BusName(), kName);
    }

    // gdbus as another program on the bus; its output, or "failed: ..." when it failed.
    std::string Gdbus(const std::vector<std::string>& arguments) {
        // gdbus wants its subcommand first, so the first argument goes in front of the shared
        // options and the rest behind them: {"call", "--method", m} becomes call --session --dest
        // ... --object-path ... --method m. The list must therefore hold at least the subcommand.
        std::vector<std::string> all = {"--session", "--dest", kName, "--object-path", kPath};
        all.insert(all.begin(), arguments.front());
        all.insert(all.end(), arguments.begin() + 1, arguments.end());
        ProgramRun run = RunToEnd("/usr/bin/gdbus", all, folder.Path(), 10s);
        return run.exitCode == 0 ? run.output : "failed: " + run.output;
    }
    std::string Call(const std::string& method, const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> all = {"call", "--method", "org.mpris.MediaPlayer2.Player." + method};
        // Raise belongs to the root interface and not to Player; index 2 is the full method name
        // built just above.
        if (method == "Raise") all[2] = "org.mpris.MediaPlayer2.Raise";
        all.insert(all.end(), arguments.begin(), arguments.end());
        return Gdbus(all);
    }
    std::string Get(const std::string& property) {
        return Gdbus(
            {"call", "--method", "org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2.Player", property});
    }
    // The value is in GVariant text form, and its angle brackets make it the variant that
    // Properties.Set takes: "<0.65>" is a variant holding a double.
    std::string Set(const std::string& property, const std::string& value,
                    const std::string& interface = "org.mpris.MediaPlayer2.Player") {
        return Gdbus({"call", "--method", "org.freedesktop.DBus.Properties.Set", interface, property, value});
    }
    // The main thread's turn: what the calls posted runs now.
    void Drain() {
        // Waits for at least one posted command before draining. Where no command is expected,
        // call queue->Drain() directly instead, since this wait could then only run out.
        WaitWithDeadline([&] { return queue->PendingCount() > 0; }, "the posted command", kNap);
        queue->Drain();
    }

    // gdbus monitor prints its first line before the bus has its match rule, so a
    // signal sent at once can pass it by: a marker seek is signalled until the monitor
    // shows one. Returns where its output goes on after the marker.
    std::size_t ListeningFrom(TestProgram& monitor) {
        const std::string marker = "Seeked (int64 1,)";
        std::size_t at = std::string::npos;
        WaitWithDeadline(
            [&] {
                // The last marker printed so far is taken, so the earlier ones lie before the
                // returned position.
                at = monitor.Output().rfind(marker);
                if (at != std::string::npos) return true;
                service->Seeked(1);
                kNap();
                return false;
            },
            "gdbus monitor to listen", kNap);
        // If no marker showed up, the caller searches the whole output from its start.
        return at == std::string::npos ? 0 : at + marker.size();
    }

    // A lesson of 90 seconds, given in microseconds. Only the first lesson has nothing before it,
    // so canGoPrevious is false for number 1 and true from 2 on; volume and rate keep the defaults
    // of MprisState.
    static MprisState Lesson(int number, MprisState::Status status) {
        MprisState state;
        state.status = status;
        state.trackId = MprisService::TrackId("framewise-camera-moves-130", number);
        state.title = "Lesson " + std::to_string(number);
        state.album = "Framewise: Camera Moves";
        state.lengthMicroseconds = 90'000'000;
        state.artUrl = "file:///tmp/cover.png";
        state.canGoNext = true;
        state.canGoPrevious = number > 1;
        return state;
    }

    // Members are destroyed in reverse order, so the service goes before the connection it was
    // given by reference, and the connection before the private bus it talks to.
    PrivateBus privateBus;
    TempFolder folder;
    std::shared_ptr<CompletionQueue> queue = std::make_shared<CompletionQueue>();
    std::unique_ptr<SessionBus> bus;
    std::unique_ptr<MprisService> service;
    std::vector<std::string> calls;
};

TEST_F(MprisServiceTest, MethodCallsFromAnotherProgramReachTheCommandsOnTheMainThread) {
    service->Update(Lesson(2, MprisState::Status::Playing));
    struct Case {
        std::string method;
        std::vector<std::string> arguments;
        std::string expected;
    };
    // The "--" ends gdbus's option parsing; without it "-5000000" would be taken for an option and
    // not for the offset.
    const Case cases[] = {
        {"PlayPause", {}, "PlayPause"}, {"Play", {}, "Play"},
        {"Pause", {}, "Pause"},         {"Stop", {}, "Stop"},
        {"Next", {}, "Next"},           {"Previous", {}, "Previous"},
        {"Raise", {}, "Raise"},         {"Seek", {"--", "-5000000"}, "Seek -5000000"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the comparison below also catches a command that ran twice or
        // an extra one.
        calls.clear();
        // rfind with position 0 matches only at the very start, so this asks whether the answer
        // begins with "failed", the prefix Gdbus puts before a failed run.
        ASSERT_EQ(Call(c.method, c.arguments).rfind("failed", 0), std::string::npos) << c.method;
        EXPECT_TRUE(calls.empty()) << "a command runs only on the main thread's drain";
        Drain();
        EXPECT_EQ(calls, std::vector<std::string>{c.expected}) << c.method;
    }
}

TEST_F(MprisServiceTest, SetPositionActsOnlyOnTheCurrentTrackWithinItsLength) {
    service->Update(Lesson(2, MprisState::Status::Paused));
    const std::string current = MprisService::TrackId("framewise-camera-moves-130", 2);
    const std::string other = MprisService::TrackId("framewise-camera-moves-130", 3);
    // Of these four calls only the first may leave a command: the second names another track, the
    // third lies before the start and the fourth, at 95 seconds, past the 90 second length. Each
    // gdbus run ends before the next begins, so one drain afterwards covers them all.
    Call("SetPosition", {current, "30000000"});
    Call("SetPosition", {other, "30000000"});
    Call("SetPosition", {current, "--", "-1"});
    Call("SetPosition", {current, "95000000"});
    Drain();
    EXPECT_EQ(calls, std::vector<std::string>{"SetPosition 30000000"});
}

TEST_F(MprisServiceTest, PropertiesFollowTheLessonAndThePosition) {
    // Read before any Update, so this is the status the service starts with.
    EXPECT_NE(Get("PlaybackStatus").find("'Stopped'"), std::string::npos);
    service->Update(Lesson(2, MprisState::Status::Playing));
    // The position is given apart from the state, and Get must return it as it was set: 12,340,000
    // microseconds, or 12.34 seconds.
    service->SetPosition(12'340'000);
    EXPECT_NE(Get("PlaybackStatus").find("'Playing'"), std::string::npos);
    const std::string metadata = Get("Metadata");
    EXPECT_NE(metadata.find("'xesam:title': <'Lesson 2'>"), std::string::npos) << metadata;
    EXPECT_NE(metadata.find("'xesam:album': <'Framewise: Camera Moves'>"), std::string::npos) << metadata;
    EXPECT_NE(metadata.find("'mpris:length': <int64 90000000>"), std::string::npos) << metadata;
    EXPECT_NE(metadata.find("'mpris:artUrl': <'file:///tmp/cover.png'>"), std::string::npos) << metadata;
    // The hyphens of the course id come back as underscores, because an object path element may
    // hold only ASCII letters, digits and underscores.
    EXPECT_NE(metadata.find("/app/ovra/lesson/framewise_camera_moves_130/2"), std::string::npos) << metadata;
    EXPECT_NE(Get("Position").find("12340000"), std::string::npos);
    EXPECT_NE(Get("CanGoPrevious").find("true"), std::string::npos);

    // Moving to the first lesson must change the status, the metadata and canGoPrevious together.
    service->Update(Lesson(1, MprisState::Status::Paused));
    EXPECT_NE(Get("PlaybackStatus").find("'Paused'"), std::string::npos);
    EXPECT_NE(Get("Metadata").find("'Lesson 1'"), std::string::npos);
    EXPECT_NE(Get("CanGoPrevious").find("false"), std::string::npos);
    // Identity is on the root interface, so the call is written out; Get always asks Player.
    EXPECT_NE(Gdbus({"call", "--method", "org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2", "Identity"})
                  .find("'Ovra'"),
              std::string::npos);
}

TEST_F(MprisServiceTest, VolumeAndRateAreWrittenFromAnotherProgramAndOtherWritesAreRefused) {
    service->Update(Lesson(2, MprisState::Status::Playing));
    struct Case {
        std::string property;
        std::string value;
        std::string expected; // the command on the main thread; empty: refused
    };
    // Finite volumes pass on unchanged even outside 0 to 1, and a rate of 0 passes too. Refused
    // are a negative rate, text in place of a number, an infinite volume and properties that
    // cannot be written.
    const Case cases[] = {
        {"Volume", "<0.65>", "SetVolume 0.650000"},
        {"Volume", "<1.5>", "SetVolume 1.500000"}, // the player clamps it
        {"Volume", "<-0.5>", "SetVolume -0.500000"},
        {"Rate", "<1.6>", "SetRate 1.600000"},
        {"Rate", "<0.0>", "SetRate 0.000000"}, // a pause, as the interface wants
        {"Rate", "<-1.0>", ""},
        {"Rate", "<'fast'>", ""},
        {"Volume", "<inf>", ""},
        {"PlaybackStatus", "<'Paused'>", ""},
        {"Position", "<int64 5>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property + " = " + c.value);
        calls.clear();
        const std::string answer = Set(c.property, c.value);
        if (c.expected.empty()) {
            // A refusal must reach the writer as an error, not be dropped silently, so the answer
            // has to begin with "failed".
            EXPECT_EQ(answer.rfind("failed", 0), 0u) << answer;
            // Drained directly, because no command should be pending here and the fixture's Drain
            // waits for one.
            queue->Drain();
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(answer.rfind("failed", 0), std::string::npos) << answer;
        EXPECT_TRUE(calls.empty()) << "a write runs only on the main thread's drain";
        Drain();
        EXPECT_EQ(calls, std::vector<std::string>{c.expected});
    }
    // The root interface refuses writes as well; without the third argument this would go to
    // Player, which is not where Identity lives.
    EXPECT_EQ(Set("Identity", "<'Other'>", "org.mpris.MediaPlayer2").rfind("failed", 0), 0u);
}

TEST_F(MprisServiceTest, VolumeAndRateShowWhatTheMainThreadSaysAndTheirChangesAreSignalled) {
    // Volume and rate are set before the first Update, so the monitor started later sees only the
    // two changes that follow.
    MprisState state = Lesson(2, MprisState::Status::Playing);
    state.volume = 0.4;
    state.rate = 1.5;
    service->Update(state);
    EXPECT_NE(Get("Volume").find("0.4"), std::string::npos) << Get("Volume");
    EXPECT_NE(Get("Rate").find("1.5"), std::string::npos) << Get("Rate");

    TestProgram monitor("/usr/bin/gdbus", {"monitor", "--session", "--dest", kName}, folder.Path(), "monitor");
    ASSERT_TRUE(monitor.Started());
    const std::size_t from = ListeningFrom(monitor);
    // Each Update changes one property. The bus keeps the order of signals from one sender, so
    // once the new rate is seen the volume's signal has been printed too, and waiting for the rate
    // is enough.
    state.volume = 0.0; // muted
    service->Update(state);
    state.rate = 2.0;
    service->Update(state);
    std::string seen;
    WaitWithDeadline(
        [&] {
            // Output before the marker is cut off, so nothing printed earlier can satisfy the
            // checks.
            seen = monitor.Output().substr(from);
            return seen.find("'Rate': <2.0>") != std::string::npos;
        },
        "the rate's change", kNap);
    EXPECT_NE(seen.find("'Volume': <0.0>"), std::string::npos) << seen;
    EXPECT_NE(seen.find("'Rate': <2.0>"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("'Metadata'"), std::string::npos) << "only what changed is signalled";
}

TEST_F(MprisServiceTest, ChangesAreSignalledAsPropertiesChangedAndSeeksAsSeeked) {
    TestProgram monitor("/usr/bin/gdbus", {"monitor", "--session", "--dest", kName}, folder.Path(), "monitor");
    ASSERT_TRUE(monitor.Started());
    const std::size_t from = ListeningFrom(monitor);
    service->Update(Lesson(4, MprisState::Status::Playing));
    service->Update(Lesson(4, MprisState::Status::Playing)); // unchanged: nothing more
    // Sent last on purpose: when this signal shows up, everything the two updates signalled is
    // already in the output, so a second PropertiesChanged would be found. Its value differs from
    // the marker's 1, so the two cannot be confused.
    service->Seeked(42'000'000);
    std::string seen;
    WaitWithDeadline(
        [&] {
            seen = monitor.Output().substr(from);
            return seen.find("Seeked (int64 42000000,)") != std::string::npos;
        },
        "the Seeked signal", kNap);
    EXPECT_NE(seen.find("PropertiesChanged"), std::string::npos) << seen;
    EXPECT_NE(seen.find("'PlaybackStatus': <'Playing'>"), std::string::npos) << seen;
    EXPECT_NE(seen.find("'Lesson 4'"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Seeked (int64 42000000,)"), std::string::npos) << seen;
    // The second search starts one character after the first match, so it finds only another
    // signal and not the same one again.
    std::size_t first = seen.find("PropertiesChanged");
    EXPECT_EQ(seen.find("PropertiesChanged", first + 1), std::string::npos) << "an unchanged state is not signalled";
}

TEST_F(MprisServiceTest, ASecondClientTakesAnInstanceNameOfItsOwn) {
    std::string error;
    // A bus name is owned by a connection, so the second service needs its own to compete for the
    // name as another client would.
    std::unique_ptr<SessionBus> secondBus = SessionBus::Connect(error);
    ASSERT_TRUE(secondBus) << error;
    MprisService second(*secondBus, {}, queue);
    ASSERT_TRUE(WaitWithDeadline([&] { return !second.BusName().empty(); }, "the second name", kNap));
    // The plain name is taken by the fixture's service, so the second adds its process id to it,
    // and the first keeps what it had.
    EXPECT_EQ(second.BusName(), std::string(kName) + ".instance" + std::to_string(getpid()));
    EXPECT_EQ(service->BusName(), kName);
}

TEST(MprisTrackId, AnyTextBecomesAnObjectPath) {
    // Replacement goes byte by byte: the slash gives one underscore and "ä", two bytes in UTF-8,
    // gives two, which makes the three at the end.
    EXPECT_EQ(MprisService::TrackId("a-b c/ä", 3), "/app/ovra/lesson/a_b_c___/3");
    // An object path may not have an empty element, so empty text becomes a single underscore.
    EXPECT_EQ(MprisService::TrackId("", 1), "/app/ovra/lesson/_/1");
}

} // namespace
