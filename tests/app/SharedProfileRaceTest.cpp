// Two clients on one profile, as real programs against the reference service (its
// own program, media throttled so a download lasts seconds): client A downloads a
// course with the demo walk; client B is started on the same profile at one of five
// moments of that download. B is refused by the profile lock each time, and every
// video A stored is byte for byte what the service serves.
#include "refservice/DemoCatalogue.h"
#include "tests/TempFolder.h"
#include "tests/TestFiles.h"
#include "tests/TestProgram.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Body bytes a second of each video reply: a demo course (about 1.7 MB) takes half
// a minute, so every second client comes while its first one still downloads, also
// on a slow machine.
constexpr int kThrottle = 60000;

// Waits until the file holds the text; false after the deadline.
bool WaitForText(const std::string& path, const std::string& text, std::chrono::seconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < until) {
        if (ReadWholeFile(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// The media file the service serves for each video number of a course, in order.
std::vector<std::string> ServedFiles(const std::string& catalogue, const std::string& safetitle) {
    const nlohmann::json document = nlohmann::json::parse(ReadWholeFile(catalogue + "/catalogue.json"));
    std::vector<std::string> files;
    for (const auto& course : document["courses"]) {
        if (course["safetitle"] != safetitle) continue;
        for (const auto& chapter : course["chapters"])
            for (const auto& section : chapter["sections"])
                for (const auto& video : section["videos"])
                    files.push_back(video.contains("file") ? catalogue + "/" + video["file"].get<std::string>() : "");
    }
    return files;
}

} // namespace

TEST(SharedProfileRace, ASecondClientOnTheProfileIsRefusedAtEveryMomentAndTheStoredVideosAreTheServedOnes) {
    TempFolder work;
    const std::string catalogue = work / "catalogue";
    ASSERT_TRUE(EnsureDemoCatalogue(catalogue));
    WriteWholeFile(work / "faults.json", R"([{"path": "*.mp4", "throttleBps": )" + std::to_string(kThrottle) + "}]");
    TestProgram service(OVRA_REFSERVICE_PROGRAM, {"--catalogue", catalogue, "--faults", work / "faults.json"},
                        work.Path(), "service");
    ASSERT_TRUE(WaitForText(work / "service.out", "Listening on http://", 30s)) << service.Errors();
    const std::string out = ReadWholeFile(work / "service.out");
    const std::string base = out.substr(out.find("http://"), out.find('\n', out.find("http://")) - out.find("http://"));

    // Moments after A's download began, in milliseconds.
    const int offsets[] = {0, 300, 1000, 2000, 3500};
    struct Run {
        std::unique_ptr<TempFolder> profile;
        std::unique_ptr<TestProgram> first;
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < std::size(offsets); ++i) {
        Run run{std::make_unique<TempFolder>(), nullptr};
        WriteWholeFile(*run.profile / "config.json", R"({"apiBase": ")" + base + "\"}");
        run.first = std::make_unique<TestProgram>(
            OVRA_CLIENT_BINARY, std::vector<std::string>{"--headless", "--demo", "--profile", run.profile->Path()},
            run.profile->Path(), "first");
        runs.push_back(std::move(run));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("second client " + std::to_string(offsets[i]) + " ms into the download");
        const TempFolder& profile = *runs[i].profile;
        ASSERT_TRUE(WaitForText(profile / "first.out", "Downloading its", 120s))
            << ReadWholeFile(profile / "first.out");
        std::this_thread::sleep_for(std::chrono::milliseconds(offsets[i]));
        EXPECT_TRUE(runs[i].first->Running()) << "the download ended before the second client came";
        TestProgram second(OVRA_CLIENT_BINARY, {"--headless", "--profile", profile.Path(), "--quit-after", "3"},
                           profile.Path(), "second");
        ASSERT_TRUE(second.Wait(60s));
        EXPECT_EQ(second.Outcome(), "exit code 2") << second.Errors();
        EXPECT_NE(second.Errors().find("is in use by another client"), std::string::npos) << second.Errors();
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("second client " + std::to_string(offsets[i]) + " ms into the download");
        const TempFolder& profile = *runs[i].profile;
        ASSERT_TRUE(runs[i].first->Wait(180s)) << ReadWholeFile(profile / "first.out");
        EXPECT_EQ(runs[i].first->Outcome(), "exit code 0") << ReadWholeFile(profile / "first.out");
        int compared = 0;
        for (const auto& folder : fs::directory_iterator(profile / "data")) {
            const std::string safetitle = folder.path().filename().string();
            // Only the downloaded course has its course-data file; the rest hold covers.
            if (!folder.is_directory() || !fs::exists(folder.path() / (safetitle + ".json"))) continue;
            const std::vector<std::string> served = ServedFiles(catalogue, safetitle);
            for (std::size_t number = 1; number <= served.size(); ++number) {
                const std::string stored = folder.path().string() + "/" + safetitle + "_" + std::to_string(number) +
                                           ".ovra";
                if (served[number - 1].empty()) continue;
                ASSERT_TRUE(fs::exists(stored)) << stored;
                EXPECT_TRUE(ReadWholeFile(stored) == ReadWholeFile(served[number - 1]))
                    << stored << " is not the served " << served[number - 1];
                ++compared;
            }
        }
        EXPECT_GT(compared, 0) << "no stored video to compare";
    }
    service.Signal(SIGTERM);
    EXPECT_TRUE(service.Wait(20s));
}
