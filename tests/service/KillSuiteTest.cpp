// The download killed with SIGKILL at many moments (by bytes received), then started
// again: no partial file ever carries a final name, and each restart completes the
// course byte-identical to the service's files.
#include "ServiceFixture.h"

#include "platform/store/AtomicWriter.h"
#include "platform/store/Files.h"
#include "service/JsonMapper.h"
#include "service/StorageLayout.h"
#include "tests/Deadline.h"
#include "tests/TestFiles.h"
#include "tests/TestProgram.h"

#include <stb_image.h>

#include <csignal>
#include <thread>

using namespace OVRA;
using namespace std::chrono_literals;

namespace {

constexpr int kVideos = 4;
constexpr std::size_t kVideoBytes = 192 * 1024;
constexpr int kMoments = 20;
const char* kCourse = "course";

std::vector<std::string> ProbeArguments(const std::string& apiBase, const TempFolder& run) {
    return {apiBase, run.Path(), kCourse, kCatalogueUser.email, kCatalogueUser.password};
}

// Video bytes in the course folder, whole or partial.
std::uint64_t ReceivedBytes(const std::string& root) {
    std::uint64_t bytes = 0;
    for (int number = 1; number <= kVideos; ++number) {
        bytes += Files::FileSize(*StorageLayout::VideoFile(root, kCourse, number)).value_or(0);
        bytes += Files::FileSize(*StorageLayout::PartialVideoFile(root, kCourse, number)).value_or(0);
    }
    return bytes;
}

bool Decodes(const std::string& png) {
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()),
                                                  static_cast<int>(png.size()), &width, &height, &channels, 4);
    stbi_image_free(pixels);
    return pixels != nullptr;
}

} // namespace

class KillSuite : public ServiceFixture {
protected:
    // Every file under a final name is whole: the course-data file maps, the cover
    // decodes, each video equals the served one; anything else is a partial or a
    // temporary file.
    void ExpectOnlyWholeFilesUnderFinalNames(const std::string& root) {
        const std::string folder = *StorageLayout::CourseFolder(root, kCourse);
        for (const FolderEntry& entry : Files::List(folder)) {
            const std::string text = ReadWholeFile(entry.path);
            if (entry.path == *StorageLayout::CourseDataFile(root, kCourse)) {
                EXPECT_TRUE(JsonMapper::FromText<LessonData>(text)) << entry.name << " is torn";
            } else if (entry.path == *StorageLayout::CoverFile(root, kCourse)) {
                EXPECT_TRUE(Decodes(text)) << entry.name << " is torn";
            } else if (StorageLayout::IsVideoFileName(entry.name)) {
                bool known = false;
                for (int number = 1; number <= kVideos; ++number)
                    if (entry.path == *StorageLayout::VideoFile(root, kCourse, number)) {
                        known = true;
                        EXPECT_TRUE(text == ServedVideo(kCourse, number))
                            << entry.name << " holds " << text.size() << " bytes of " << kVideoBytes;
                    }
                EXPECT_TRUE(known) << entry.name;
            } else {
                EXPECT_TRUE(Files::EndsWithIgnoringCase(entry.name, StorageLayout::kPartialEnding) ||
                            AtomicWriter::IsTemporaryName(entry.name))
                    << "unexpected file " << entry.name;
            }
        }
    }
};

TEST_F(KillSuite, AKillAtAnyMomentLeavesNoPartialFileUnderAFinalNameAndARestartCompletesTheCourse) {
    StartService({{kCourse, "", 1, kVideos, kVideoBytes, true}}, true);
    FaultRule slow;
    slow.path = "*.mp4";
    slow.throttleBps = 3'000'000;
    ASSERT_TRUE(service.SetFaults({slow}));
    const std::uint64_t total = static_cast<std::uint64_t>(kVideos) * kVideoBytes;
    int resumed = 0;
    int killed = 0;

    for (int moment = 1; moment <= kMoments; ++moment) {
        // The last moment leaves a tenth of the course, so a busy machine's late look
        // at the bytes still kills inside the download.
        const std::uint64_t threshold = total * static_cast<std::uint64_t>(moment) / (kMoments + 3);
        SCOPED_TRACE("killed after " + std::to_string(threshold) + " of " + std::to_string(total) + " bytes");
        TempFolder run;
        const std::string root = run / "data";
        {
            TestProgram probe(OVRA_DOWNLOAD_PROBE, ProbeArguments(service.BaseUrl(), run), run.Path(), "killed");
            ASSERT_TRUE(probe.Started());
            // A probe that ends first, or is slow, is signalled as it is: the test reads what it left.
            WaitWithDeadline([&] { return !probe.Running() || ReceivedBytes(root) >= threshold; },
                             "the bytes to arrive", Nap(500us), 30s, AtDeadline::End);
            probe.Signal(SIGKILL);
            probe.Wait(10s);
            if (probe.TermSignal() == SIGKILL)
                ++killed;
            else // the download ended first: nothing to resume, but what it left is checked
                ASSERT_EQ(probe.Outcome(), "exit code 0");
        }
        ExpectOnlyWholeFilesUnderFinalNames(root);

        TestProgram again(OVRA_DOWNLOAD_PROBE, ProbeArguments(service.BaseUrl(), run), run.Path(), "restarted");
        ASSERT_TRUE(again.Wait(60s)) << "the restarted download did not end";
        ASSERT_EQ(again.Outcome(), "exit code 0") << ReadWholeFile(run / "probe.log");
        for (int number = 1; number <= kVideos; ++number)
            EXPECT_TRUE(ReadWholeFile(*StorageLayout::VideoFile(root, kCourse, number)) == ServedVideo(kCourse, number))
                << "video " << number;
        ExpectOnlyWholeFilesUnderFinalNames(root);
        for (int number = 1; number <= kVideos; ++number)
            EXPECT_FALSE(Files::Exists(*StorageLayout::PartialVideoFile(root, kCourse, number)));
        if (ReadWholeFile(run / "probe.log").find("OVRA: resuming ") != std::string::npos) ++resumed;
    }
    EXPECT_GE(killed, kMoments - 2) << "too few kills landed before the download ended";
    // Most kills land inside a video, whose part the restart resumes.
    EXPECT_GE(resumed, kMoments / 2);
}
