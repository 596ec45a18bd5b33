// The kept queue across a kill: two courses queued, the program ended with SIGKILL or
// a clean quit (SIGTERM) at ten byte offsets of the running video, then started
// again without anything pressed: each restart finishes both courses, in order,
// byte-identical to the service's files.
#include "ServiceFixture.h"

#include "platform/store/Files.h"
#include "service/StorageLayout.h"
#include "tests/Deadline.h"
#include "tests/TestFiles.h"
#include "tests/TestProgram.h"

#include <csignal>
#include <thread>

using namespace OVRA;
using namespace std::chrono_literals;

namespace {

constexpr int kVideos = 2;
constexpr std::size_t kVideoBytes = 160 * 1024;
constexpr int kOffsets = 10;
const std::vector<std::string> kCourses = {"first", "second"};

// The course list goes in as one comma-joined argument and must name the same courses as kCourses,
// in the same order, since the checks read files and log lines by that list. A first run and its
// restart differ only in the trailing "--kept".
std::vector<std::string> ProbeArguments(const std::string& apiBase, const TempFolder& run, bool kept) {
    std::vector<std::string> arguments = {apiBase, run.Path(), "first,second", kCatalogueUser.email,
                                          kCatalogueUser.password};
    if (kept) arguments.push_back("--kept");
    return arguments;
}

// Adds up the sizes under the final and the partial name of every video, so the sum covers
// finished and running downloads alike. A file that does not exist yet counts as 0, which lets the
// wait poll this before the probe has written anything.
std::uint64_t ReceivedBytes(const std::string& root) {
    std::uint64_t bytes = 0;
    for (const std::string& course : kCourses)
        for (int number = 1; number <= kVideos; ++number) {
            bytes += Files::FileSize(*StorageLayout::VideoFile(root, course, number)).value_or(0);
            bytes += Files::FileSize(*StorageLayout::PartialVideoFile(root, course, number)).value_or(0);
        }
    return bytes;
}

} // namespace

class KeptQueueKill : public ServiceFixture {};

TEST_F(KeptQueueKill, ARestartFinishesBothQueuedCoursesInOrderWithNothingPressed) {
    StartService({{"first", "", 1, kVideos, kVideoBytes, true}, {"second", "", 2, kVideos, kVideoBytes, true}}, true);
    FaultRule slow;
    slow.path = "*.mp4";
    // Slows the videos so that the polling below can catch a run part-way through.
    slow.throttleBps = 2'000'000;
    ASSERT_TRUE(service.SetFaults({slow}));
    const std::uint64_t total = kCourses.size() * kVideos * kVideoBytes;
    for (int signal : {SIGKILL, SIGTERM}) {
        int interrupted = 0;
        for (int offset = 1; offset <= kOffsets; ++offset) {
            // Dividing by kOffsets + 2 keeps even the last threshold well short of the end: of
            // 655360 bytes in total, offset 1 waits for 54613 and offset 10 for 546133, which
            // leaves a sixth still to come.
            const std::uint64_t threshold = total * static_cast<std::uint64_t>(offset) / (kOffsets + 2);
            SCOPED_TRACE(std::string(signal == SIGKILL ? "SIGKILL" : "SIGTERM") + " after " +
                         std::to_string(threshold) + " of " + std::to_string(total) + " bytes");
            // A new folder for each offset, so no round finds videos or a queue left by the one
            // before.
            TempFolder run;
            const std::string root = run / "data";
            bool ended = false;
            {
                TestProgram probe(OVRA_DOWNLOAD_PROBE, ProbeArguments(service.BaseUrl(), run, false), run.Path(),
                                  "ended");
                ASSERT_TRUE(probe.Started());
                // A probe that ends first, or is slow, is signalled as it is: the test reads what it left.
                WaitWithDeadline([&] { return !probe.Running() || ReceivedBytes(root) >= threshold; },
                                 "the bytes to arrive", Nap(500us), 30s, AtDeadline::End);
                probe.Signal(signal);
                ASSERT_TRUE(probe.Wait(10s));
                if (signal == SIGTERM) EXPECT_EQ(probe.Outcome(), "exit code 0");
                // Tells a run cut short from one that had already finished. A killed process shows
                // SIGKILL as its end, but after SIGTERM the exit code is 0 either way, so only the
                // quit line in the log tells them apart.
                ended = signal == SIGKILL
                            ? probe.TermSignal() == SIGKILL
                            : ReadWholeFile(run / "probe.log").find("download_probe: quit") != std::string::npos;
            }
            const std::string firstRun = ReadWholeFile(run / "probe.log");
            if (!ended) continue; // both finished before the signal: nothing to resume
            ++interrupted;
            // The log is already held in firstRun. Deleting it makes the next read hold the
            // restart's lines alone, which the check for the resuming line depends on.
            Files::Delete(run / "probe.log");

            TestProgram again(OVRA_DOWNLOAD_PROBE, ProbeArguments(service.BaseUrl(), run, true), run.Path(),
                              "restarted");
            ASSERT_TRUE(again.Wait(60s)) << "the restart did not finish";
            const std::string restart = ReadWholeFile(run / "probe.log");
            ASSERT_EQ(again.Outcome(), "exit code 0") << restart;
            for (const std::string& course : kCourses)
                for (int number = 1; number <= kVideos; ++number)
                    EXPECT_TRUE(ReadWholeFile(*StorageLayout::VideoFile(root, course, number)) ==
                                ServedVideo(course, number))
                        << course << " video " << number;
            // In order: the first course ends before the second in whichever run ends it.
            const std::string both = firstRun + restart;
            const std::size_t first = both.find("download_probe: finished first");
            const std::size_t second = both.find("download_probe: finished second");
            // Both lines must be found before they are compared: npos is the largest value, so a
            // missing second line would otherwise pass as coming after the first.
            ASSERT_NE(first, std::string::npos);
            ASSERT_NE(second, std::string::npos);
            EXPECT_LT(first, second);
            EXPECT_NE(restart.find("resuming the download queue of the last run"), std::string::npos);
        }
        // Rounds that finished before their signal are skipped above, so without this check a test
        // that interrupted nothing would pass. At least 8 of the 10 offsets must land, counted
        // separately for each signal.
        EXPECT_GE(interrupted, kOffsets - 2) << "too few signals landed before the downloads ended";
    }
}
