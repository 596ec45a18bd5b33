// The service layer's first-activation scan over 1,000 course folders, each holding
// a course-data file of 40 videos, against reading and parsing the same files with
// nlohmann-json in a plain loop in the same run. Prints both times and the ratio
// (scan / plain loop); the goal is at most 1.5.
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/ManualClock.h"
#include "platform/core/Platform.h"
#include "platform/store/Files.h"
#include "service/JsonMapper.h"
#include "service/OVRA_ServiceLayer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kCourses = 1000;
// Split over 4 chapters of 2 sections, so dividing by 8 gives 5 videos a section. The numbering in
// MakeCourse has the strides 10 and 5 written out, so a change here needs them changed too, or
// video numbers repeat or skip.
constexpr int kVideosPerCourse = 40;
// Odd, so the median is a true middle sample: for 7 rounds it is index 3, the fourth smallest.
constexpr int kRounds = 7;

using Clock = std::chrono::steady_clock;

OVRA::LessonData MakeCourse(int index) {
    OVRA::LessonData data("C-" + std::to_string(1000 + index));
    data.id = index + 1;
    data.safetitle = "course-" + std::to_string(index);
    data.title = "Course number " + std::to_string(index) + ": techniques and workflow";
    data.blurb = "A short summary of what this course teaches, long enough to be typical.";
    data.description = std::string(600, 'd');
    data.difficulty = "Intermediate";
    data.cover = "https://media.example.com/covers/" + data.safetitle + ".jpg";
    data.app = {"Sculptor", "sculptor", "3D", "Modelling"};
    for (int c = 0; c < 4; ++c) {
        OVRA::Chapters chapter{"Chapter " + std::to_string(c + 1), {}};
        for (int s = 0; s < 2; ++s) {
            OVRA::Sections section{"Section " + std::to_string(s + 1), {}};
            for (int v = 0; v < kVideosPerCourse / 8; ++v) {
                // Runs from 1 to 40 without gaps inside a course: the first is 0 * 10 + 0 * 5 + 0
                // + 1 = 1, the last 3 * 10 + 1 * 5 + 4 + 1 = 40.
                int number = c * 10 + s * 5 + v + 1;
                std::string base = "https://media.example.com/" + data.safetitle + "/" + std::to_string(number);
                section.videos.push_back({number * 7, number, "Lesson video " + std::to_string(number), "12:34",
                                          base + "/a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6.mp4", base + ".mp4",
                                          base + "/thumb.jpg"});
            }
            chapter.sections.push_back(std::move(section));
        }
        data.chapters.push_back(std::move(chapter));
    }
    return data;
}

// Folder and file share the course's safetitle, as in course-0/course-0.json. The returned paths
// serve the plain loop and the size total; the scan is given only the root folder.
std::vector<std::string> WriteLibrary(const std::string& root) {
    std::vector<std::string> files;
    for (int i = 0; i < kCourses; ++i) {
        OVRA::LessonData data = MakeCourse(i);
        std::string folder = root + "/" + data.safetitle;
        Files::CreateFolders(folder);
        std::string file = folder + "/" + data.safetitle + ".json";
        Files::WriteText(file, OVRA::JsonMapper::ToText(data));
        files.push_back(file);
    }
    return files;
}

// Opening, reading and parsing all count towards the time. A file that cannot be read gives empty
// text, on which the parse throws and ends the run, so a missing file cannot pass as a fast one.
// The running total takes the number of chapter entries from each parsed document.
double PlainLoop(const std::vector<std::string>& files, std::size_t& videos) {
    auto start = Clock::now();
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        nlohmann::json parsed = nlohmann::json::parse(text);
        videos += parsed["chapters"].size();
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Each call builds a new layer, so every round measures a first activation and not a repeat on a
// filled one. OnStart is called directly to keep engine frames out of the time.
double Scan(Engine& engine, std::size_t& courses) {
    auto& layer = engine.GetScene().CreateObject("Service").AddComponent<OVRA::OVRA_ServiceLayer>();
    layer.baseURL = Platform::PersistentDataPath(); // the creation step waits for a frame
    auto start = Clock::now();
    layer.OnStart();
    // Taken before the count and the teardown, so neither is part of the result.
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    courses += layer.localLessons.size();
    engine.GetScene().DestroyImmediate(layer.Object());
    return ms;
}

// Takes the samples by value, so sorting leaves the caller's order alone. There must be at least
// one sample; for an even number it returns the upper of the two middle ones.
double Median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main() {
    Log::SetStandardOutput(false);
    // The process id keeps benchmarks running at the same time out of each other's folders; the
    // removal below clears what an earlier process with the same id may have left.
    std::string root =
        (std::filesystem::temp_directory_path() / ("ovra-scan-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(root);
    PlatformFolders folders;
    folders.persistentData = root;
    // Has to come before the first Scan, which takes the layer's baseURL from the configured
    // persistent data path.
    Platform::Configure(folders);
    std::vector<std::string> files = WriteLibrary(root);
    std::uintmax_t bytes = 0;
    for (const std::string& file : files) bytes += std::filesystem::file_size(file);

    Engine engine(std::make_unique<ManualClock>(1.0 / 60.0));
    std::size_t videos = 0, courses = 0;
    PlainLoop(files, videos); // warms the page cache for both
    std::vector<double> plain, scan;
    // The two measurements alternate, so a slow spell of the machine tends to touch both and not
    // just one side of the ratio.
    for (int round = 0; round < kRounds; ++round) {
        plain.push_back(PlainLoop(files, videos));
        scan.push_back(Scan(engine, courses));
    }
    std::filesystem::remove_all(root);
    // The count adds up over all rounds, so 7 rounds of 1000 courses must give 7000. Any other
    // total means the scan did different work from the plain loop, and no ratio is printed.
    if (courses != static_cast<std::size_t>(kCourses * kRounds)) {
        std::printf("scan found %zu courses, expected %d\n", courses / kRounds, kCourses);
        return 1;
    }
    double plainMs = Median(plain), scanMs = Median(scan);
    std::printf("course-data files: %d of %d videos, %.1f MB in all\n", kCourses, kVideosPerCourse,
                static_cast<double>(bytes) / 1e6);
    std::printf("plain read + nlohmann parse: %.1f ms (median of %d)\n", plainMs, kRounds);
    std::printf("first-activation scan:       %.1f ms (median of %d)\n", scanMs, kRounds);
    std::printf("ratio scan / plain loop:     %.2f (goal: at most 1.5)\n", scanMs / plainMs);
    return 0;
}
