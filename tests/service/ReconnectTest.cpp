// The connection follows the service: one that is down at the start and comes up
// later is found by the probe that follows the connection test, the kept sign-in is
// restored and what was queued downloads; a service that goes away mid-download is
// "no connection" at once and the download finishes by itself once it is back.
#include "ServiceFixture.h"

#include "platform/core/Time.h"
#include "platform/store/Files.h"
#include "service/StorageLayout.h"

#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace OVRA;
using namespace std::chrono_literals;

namespace {

// A loopback port that was free a moment ago, for a service started later.
int FreePort() {
    // The family address starts zeroed, so port 0 is bound and the system chooses a free one.
    // getsockname then reads the choice back, and closing the socket frees the port for the
    // service.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Frames paced on the wall clock, so the seconds the client counts pass beside
// the service's real ones (a probe, a restart).
class Reconnect : public ServiceFixture {
protected:
    // Serves as both the clock's step and the real sleep per frame; the two have to stay equal for
    // the client's seconds to keep pace with the service's.
    static constexpr double kStep = 0.05;
    Reconnect() { clock->SetStep(kStep); }
    // The frame's own work comes on top of the sleep, so real time runs slightly ahead of the
    // client's time, not behind it.
    void PacedFrame() {
        engine->RunFrame();
        std::this_thread::sleep_for(std::chrono::duration<double>(kStep));
    }
    // Counts the client's seconds: RunFor(8) is about 160 frames of 0.05 s.
    void RunFor(double seconds) {
        const double until = Time::UnscaledTime() + seconds;
        while (Time::UnscaledTime() < until) PacedFrame();
    }
    // The condition is looked at before the first frame and again before the time limit, so one
    // met in the last frame still counts. On timeout the failure names what was awaited, and the
    // false result lets the caller's ASSERT_TRUE end the test.
    bool PacedUntil(const std::function<bool()>& condition, const std::string& what, double seconds = 30) {
        const double until = Time::UnscaledTime() + seconds;
        while (!condition()) {
            if (Time::UnscaledTime() > until) {
                ADD_FAILURE() << "no " << what << " within " << seconds << " s";
                return false;
            }
            PacedFrame();
        }
        return true;
    }
    // Both parts are needed: a course that is queued or waiting for the service still has its mark
    // and its task.
    bool Ended(const LessonSource& src) { return !src.isDownloading && src.request.IsEmpty(); }
    // Videos are numbered from 1. Comparing inside EXPECT_TRUE keeps the video bytes out of a
    // failure message.
    void ExpectVideosAsServed(const std::string& safetitle, int videos) {
        for (int number = 1; number <= videos; ++number)
            EXPECT_TRUE(ReadFile(*StorageLayout::VideoFile(Root(), safetitle, number)) == ServedVideo(safetitle, number))
                << safetitle << " video " << number;
    }
    // Handed to each start of the service within a test, so tokens issued before a stop are still
    // known after the restart.
    std::string TokenFile() const { return profile / "service-tokens.db"; }
};

} // namespace

TEST_F(Reconnect, AServiceThatComesUpLaterIsFoundTheKeptSignInRestoredAndTheQueueResumed) {
    struct Case {
        const char* name;
        std::chrono::seconds age; // of the kept sign-in: fresh, or to be refreshed
    };
    for (const Case& c : {Case{"fresh sign-in", 30min}, Case{"sign-in to refresh", 2h}}) {
        SCOPED_TRACE(c.name);
        ClearScene();
        // The row before has downloaded this course; its files must go, or there would be nothing
        // left to download.
        Files::Delete(Path("course"));
        const std::vector<CatalogueCourseSpec> courses = {{"course", "", 11, 2, 60000, true}};
        // The service runs briefly first only to settle on a port and issue tokens. It is then
        // stopped, so the layer starts with nobody answering.
        StartService(courses, false, 0, TokenFile());
        const int port = service.Port();
        const Tokens tokens = IssueTokens();
        service.Stop();
        WriteLoginFile(c.age, courses, tokens.access, tokens.refresh);
        SetLastLogState(1);
        log.Clear();

        OVRA_ServiceLayer& layer = AddService("http://127.0.0.1:" + std::to_string(port));
        // Longer than the 5.5 s the connection test needs to give up, so a connection found later
        // comes from the probe that follows.
        RunFor(8);
        EXPECT_FALSE(layer.IsConnected());
        EXPECT_EQ(log.Count(LogLevel::Error, "Error: No connection could be established."), 1)
            << "the connection test keeps its samples and gives up";
        // May be null: a sign-in that has to be refreshed cannot be restored while the service is
        // away, so its courses need not be listed yet. The download is then requested after the
        // sign-in.
        std::shared_ptr<LessonSource> src = Listed(layer, "course");
        if (src) layer.RequestLessonDownload(src); // queued while the service is away

        // The same port, because the layer keeps the address it was given, and the same token
        // file, so the kept sign-in is still accepted.
        StartService(courses, false, port, TokenFile());
        const double upAt = Time::UnscaledTime();
        ASSERT_TRUE(
            PacedUntil([&] { return layer.IsConnected(); }, "connection within 6 s of the service coming up", 6));
        EXPECT_LE(Time::UnscaledTime() - upAt, 6.0);
        ASSERT_TRUE(PumpUntil([&] { return layer.IsSignedIn(); }, "the kept sign-in"));
        // Only the sign-in aged 2 h is renewed; the one aged 30 min is used as it is.
        EXPECT_EQ(log.Count("OVRA: renewing the kept sign-in now that the service answers"), c.age > 1h ? 1 : 0);
        if (!src) {
            src = Listed(layer, "course");
            ASSERT_TRUE(src);
            layer.RequestLessonDownload(src);
        }
        ASSERT_TRUE(PumpUntil([&] { return Ended(*src); }, "the download"));
        EXPECT_EQ(src->downloadMessage, "Finished!");
        ExpectVideosAsServed("course", 2);
        service.Stop();
    }
}

TEST_F(Reconnect, AServiceThatGoesAwayMidDownloadIsNoConnectionAtOnceAndTheDownloadFinishesWhenItIsBack) {
    const std::size_t size = 400000;
    const std::vector<CatalogueCourseSpec> courses = {{"course", "", 11, 3, size, true}};
    StartService(courses, true, 0, TokenFile());
    const int port = service.Port();
    FaultRule slow;
    // Slows the videos down, so the service can be stopped while the second one is partly written.
    slow.path = "*.mp4";
    slow.throttleBps = 400000;
    ASSERT_TRUE(service.SetFaults({slow}));
    OVRA_ServiceLayer& layer = AddService(service.BaseUrl());
    Frames(1);
    SignInToService(layer);
    std::shared_ptr<LessonSource> src = Listed(layer, "course");
    ASSERT_TRUE(src);
    layer.RequestLessonDownload(src);
    const std::string part = *StorageLayout::PartialVideoFile(Root(), "course", 2);
    // Waits for more than 100000 of the 400000 bytes; a partial file that does not exist yet
    // counts as 0. Something must be on disk, or there would be nothing to resume.
    ASSERT_TRUE(PumpUntil([&] { return Files::FileSize(part).value_or(0) > size / 4; }, "part of the second video"));

    service.Stop();
    const double goneAt = Time::UnscaledTime();
    ASSERT_TRUE(PacedUntil([&] { return !layer.IsConnected(); }, "\"no connection\" within 5 s", 5));
    EXPECT_LE(Time::UnscaledTime() - goneAt, 5.0);
    EXPECT_EQ(layer.CurrentRequestSource(), src) << "the course stays queued";
    RunFor(7); // more than one wait between attempts
    // Going without a connection must not end the download: the course keeps its place and its
    // mark while the attempts fail.
    EXPECT_EQ(layer.CurrentRequestSource(), src);
    EXPECT_TRUE(src->isDownloading);

    StartService(courses, false, port, TokenFile());
    ASSERT_TRUE(PacedUntil([&] { return Ended(*src); }, "end of the download after the restart", 40));
    EXPECT_TRUE(layer.IsConnected());
    EXPECT_EQ(src->downloadMessage, "Finished!");
    ExpectVideosAsServed("course", 3);
    // Exactly one, since only the second video was cut off; the third starts from its beginning.
    EXPECT_EQ(log.Count(LogLevel::Info, "OVRA: resuming "), 1) << "the kept part of the second video is resumed";
    // A lower bound, because how often the loss is noticed depends on timing.
    EXPECT_GE(log.Count(LogLevel::Info, "OVRA: the service went away during "), 1);
}

TEST_F(Reconnect, ANetworkChangeProbesAtOnce) {
    const int port = FreePort();
    std::uint64_t changes = 0;
    OVRA_ServiceLayer& layer = AddService("http://127.0.0.1:" + std::to_string(port));
    // The layer asks for this count itself; a changed value is what tells it that the network is
    // different.
    layer.networkChanges = [&] { return changes; };
    layer.reconnectSeconds = 3600; // only a change makes it look again
    // Lets the connection test use up its samples, so it cannot be what finds the service started
    // next.
    RunFor(7);
    ASSERT_FALSE(layer.IsConnected());
    StartService({}, false, port);
    // With the next regular look an hour away, the running service must stay unnoticed; otherwise
    // the connection below would not prove that the change caused it.
    RunFor(2);
    EXPECT_FALSE(layer.IsConnected()) << "nothing looked yet";
    ++changes;
    ASSERT_TRUE(PacedUntil([&] { return layer.IsConnected(); }, "connection after the change", 2));
}
