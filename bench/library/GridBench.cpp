// The library grid with an account of 2,000 courses whose covers are stored locally,
// in a 1280x720 window on a private Xvfb (Mesa's software renderer; vertical sync
// off): the time from RegenerateTiles to a full page of tiles with covers (and the
// longest frame meanwhile), and the frame time of the grid while a download runs
// against the same window with the screens' canvases deactivated (the empty scene:
// the turning background alone),
// rounds of each alternating. Prints the figures and the ratio; the goals are a full
// page in under 0.5 s, no frame over 8 ms while covers load, and a ratio under 2.
// Without Xvfb it runs headless (the frames' own work, without drawing). With
// --pages only the pages are measured (no download), for a profiler: a page's time
// is its frames times what a frame takes, so it prints both.
//   BUILD/bench/library/bench_library_grid [rounds] [--pages]
#include "app/LibraryScreens.h"
#include "app/Spinner.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/ManualClock.h"
#include "platform/core/Platform.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/Http.h"
#include "platform/net/Md5.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Transform.h"
#include "platform/store/Files.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/Preferences.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/window/WindowBackend.h"
#include "refservice/RefService.h"
#include "tests/platform/window/XvfbServer.h"

#include <nlohmann/json.hpp>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// The catalogue, the stored cover folders and the check after sign-in all count on this number.
constexpr int kCourses = 2000;
// Only the first course gets these files: 8 videos of 2,000,000 bytes make 16 MB to download.
constexpr int kDownloadVideos = 8;
constexpr std::size_t kVideoBytes = 2'000'000;
// Split evenly over the rounds, for each of the two scenes: 5 rounds give 120 frames a round,
// while 7 rounds give 85 by integer division, 595 in all.
constexpr int kMeasuredFrames = 600;
const char* const kEmail = "bench@example.com";
const char* const kPassword = "bench-password";

using WallClock = std::chrono::steady_clock;

// Keeps the fraction, as frames well under a millisecond must still compare.
double Ms(WallClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Writes one flat, opaque colour chosen by the shade, which must lie in 0 to 255 for the first two
// channels to fit a byte. Shade 90 gives 90, 165 and 118 (630 mod 256).
void WriteCover(const std::string& path, int shade) {
    const int width = 480, height = 270;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * 4));
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = static_cast<unsigned char>(shade);
        pixels[i + 1] = static_cast<unsigned char>(255 - shade);
        pixels[i + 2] = static_cast<unsigned char>((shade * 7) % 256);
        pixels[i + 3] = 255;
    }
    // The last argument is the length of a row in bytes, 480 * 4 = 1920.
    stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4);
}

// The key that ties the data together: the safetitle in the catalogue, the account's list of owned
// courses, the folder of the stored cover and the later search for the course to download all use
// it, so they must agree letter for letter.
std::string CourseName(int i) { return "course-" + std::to_string(i); }

// A catalogue of 2,000 courses owned by one account; the first has videos to download.
void WriteCatalogue(const std::string& dir) {
    std::filesystem::create_directories(dir + "/media");
    WriteCover(dir + "/media/cover.png", 90);
    std::mt19937 random(7);
    std::string bytes(kVideoBytes, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    const char* apps[] = {"Vectra", "Framewise", "Soundry", "Cutline", "Modelar", "Lumen"};
    nlohmann::ordered_json courses = nlohmann::ordered_json::array(), owned = nlohmann::ordered_json::array();
    for (int i = 0; i < kCourses; ++i) {
        nlohmann::ordered_json videos = nlohmann::ordered_json::array();
        for (int v = 1; v <= (i == 0 ? kDownloadVideos : 2); ++v) {
            nlohmann::ordered_json video = {{"id", v}, {"title", "Lesson " + std::to_string(v)}, {"duration", "1:00"}};
            if (i == 0) {
                std::string file = "media/v" + std::to_string(v) + ".mp4";
                std::ofstream(dir + "/" + file, std::ios::binary) << bytes;
                video["file"] = file;
            }
            videos.push_back(video);
        }
        const char* app = apps[i % 6];
        courses.push_back(
            {{"id", i + 1},
             {"safetitle", CourseName(i)},
             {"number", std::to_string(10000 + i)},
             {"title", std::string(app) + ": Topic " + std::to_string(i)},
             {"cover", "media/cover.png"},
             {"app", {{"name", app}, {"safename", app}, {"genre", "g"}, {"grouping", "x"}}},
             {"chapters", {{{"name", "Chapter"}, {"sections", {{{"name", "Part"}, {"videos", videos}}}}}}}});
        owned.push_back(CourseName(i));
    }
    nlohmann::ordered_json document = {
        {"courses", courses},
        {"accounts",
         {{{"id", 1}, {"email", kEmail}, {"password", Md5::PasswordDigest(kPassword)}, {"courses", owned}}}}};
    std::ofstream(dir + "/catalogue.json") << document.dump();
}

// Runs frames until the condition holds (or 30 s pass); the longest frame in ms.
double RunUntil(Engine& engine, const std::function<bool()>& done, int* frames = nullptr) {
    double longest = 0;
    // Passing the deadline is not reported: the loop ends and the longest frame so far is
    // returned, so a caller that depends on the condition has to test it again.
    auto deadline = WallClock::now() + std::chrono::seconds(30);
    int count = 0;
    // The condition is tested before each frame, so one that already holds runs no frame and gives
    // 0.
    while (!done() && WallClock::now() < deadline) {
        auto start = WallClock::now();
        engine.RunFrame();
        longest = std::max(longest, Ms(WallClock::now() - start));
        ++count;
    }
    if (frames) *frames = count;
    return longest;
}

// Both values are in milliseconds of wall time.
struct FrameFigures {
    double mean = 0, longest = 0;
};

// The count must be above zero, since the mean divides by it.
FrameFigures MeasureFrames(Engine& engine, int count) {
    FrameFigures figures;
    double total = 0;
    for (int i = 0; i < count; ++i) {
        auto start = WallClock::now();
        engine.RunFrame();
        double ms = Ms(WallClock::now() - start);
        total += ms;
        figures.longest = std::max(figures.longest, ms);
    }
    figures.mean = total / count;
    return figures;
}

// A camera and a turning cube: the 3D background moves every frame, so every frame
// is drawn, with the screens and without them.
void BuildStage(Scene& scene) {
    SceneObject& eye = scene.CreateObject("Main Camera");
    eye.tag = "MainCamera";
    eye.AddComponent<Transform>(Vector3(0, 0, -10));
    eye.AddComponent<Camera>();
    MeshRenderer& cube = MeshRenderer::CreatePrimitive(scene, PrimitiveType::Cube, "Cube");
    cube.GetComponent<Transform>()->SetLocalScale({2.5f, 2.5f, 2.5f});
    cube.Object().AddComponent<Spinner>();
}

// The screens' root canvases on or off: off is the empty scene of the same window.
void SetCanvasesActive(Scene& scene, bool active) {
    // A canvas that is not found is skipped.
    for (const char* name : {"Canvas", "FocusCanvas"})
        if (SceneObject* canvas = scene.FindObject(name, true)) canvas->SetActive(active);
}

// Takes a copy, so the caller's samples keep their order. The list must not be empty; with an even
// count the upper of the two middle values is taken, the third smallest of 4.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void MeasureDownloadFrames(Engine& engine, OVRA::OVRA_ServiceLayer& layer, int rounds, bool drawn, double pageMs,
                           int frames, double frameMs, double longestMs);

} // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    bool pagesOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--pages")
            pagesOnly = true;
        else
            rounds = std::max(1, std::atoi(argv[i]));
    }
    Log::SetStandardOutput(false);
    std::string root =
        (std::filesystem::temp_directory_path() / ("ovra-grid-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(root);
    WriteCatalogue(root + "/catalogue");
    PlatformFolders folders;
    folders.persistentData = root + "/data";
    folders.config = root;
    folders.cache = root + "/cache";
    Platform::Configure(folders);
    // Every course's cover is stored, so the grid reads them from the device.
    for (int i = 0; i < kCourses; ++i) {
        Files::CreateFolders(folders.persistentData + "/" + CourseName(i));
        WriteCover(folders.persistentData + "/" + CourseName(i) + "/cover.png", i % 256);
    }
    PreferenceStore store(root + "/prefs.json");
    ServiceHandle preferencesHandle = ServiceRegistry::Process().InstallUnowned<PreferenceStore>(&store);

    XvfbServer server;
    bool window = XvfbServer::IsInstalled() && server.Start(1280, 720);

    RefService service;
    RefServiceOptions options;
    options.catalogueDir = root + "/catalogue";
    options.enableFaults = true;
    if (!service.Start(options)) {
        std::fprintf(stderr, "bench: the reference service did not start\n");
        return 1;
    }
    FaultRule slow;
    slow.path = "*.mp4";
    slow.throttleBps = 1'000'000; // the download lasts through the measured frames
    service.SetFaults({slow});
    ServiceHandle transportHandle = ServiceRegistry::Process().Install<HttpTransport>(
        std::make_shared<CurlTransport>());
    {
        Engine engine(std::make_unique<ManualClock>(1.0 / 60.0));
        std::unique_ptr<FrameBackend> backend;
        if (window) {
            auto opened = std::make_unique<WindowBackend>(engine);
            WindowOptions options;
            options.title = "bench";
            options.vSyncCount = 0;
            if (opened->Open(options)) backend = std::move(opened);
        }
        if (!backend) backend = std::make_unique<HeadlessBackend>(engine);
        const bool drawn = dynamic_cast<WindowBackend*>(backend.get()) != nullptr;
        engine.AddHook(FrameHook::Input, [] { Http::PumpMainThread(); });
        engine.GetScene().CreateObject("EventSystem").AddComponent<EventSystem>();
        BuildStage(engine.GetScene());
        SceneObject& object = engine.GetScene().CreateObject("Service");
        object.SetActive(false);
        auto& layer = object.AddComponent<OVRA::OVRA_ServiceLayer>();
        layer.apiBase = service.BaseUrl();
        object.SetActive(true);
        LibraryScreens screens = LibraryScreens::Build(engine.GetScene(), layer, {service.BaseUrl(), "", ""});
        RunUntil(engine, [&] { return layer.IsConnected() && layer.IsPopulated(); });
        layer.SubmitCredentials(kEmail, kPassword);
        RunUntil(engine, [&] {
            return layer.IsSignedIn() && !screens.library->IsGenerating() && !screens.library->tiles.empty();
        });
        if (layer.availableLessons.size() != static_cast<std::size_t>(kCourses)) {
            std::fprintf(stderr, "bench: %zu courses listed, not %d\n", layer.availableLessons.size(), kCourses);
            return 1;
        }

        std::vector<double> pageMs, longestMs, frameMs;
        int frames = 0;
        for (int round = 0; round < rounds; ++round) {
            auto start = WallClock::now();
            screens.library->RegenerateTiles();
            longestMs.push_back(RunUntil(
                engine, [&] { return !screens.library->IsGenerating(); }, &frames));
            pageMs.push_back(Ms(WallClock::now() - start));
            frameMs.push_back(pageMs.back() / std::max(1, frames));
            if (screens.library->tiles.size() != 24)
                std::fprintf(stderr, "bench: %zu tiles\n", screens.library->tiles.size());
        }

        if (pagesOnly) {
            std::printf("full page of 24 tiles:          %.1f ms median of %d (%d frames of %.2f ms; goal < 500 ms)\n",
                        Median(pageMs), rounds, frames, Median(frameMs));
        } else {
            MeasureDownloadFrames(engine, layer, rounds, drawn, Median(pageMs), frames, Median(frameMs),
                                  Median(longestMs));
        }
        engine.Shutdown();
    }
    transportHandle.Reset();
    service.Stop();
    preferencesHandle.Reset();
    std::filesystem::remove_all(root);
    return 0;
}

namespace {
// The grid's frames while a download runs against the empty scene's, with the page
// figures before them.
void MeasureDownloadFrames(Engine& engine, OVRA::OVRA_ServiceLayer& layer, int rounds, bool drawn, double pageMs,
                           int frames, double frameMs, double longestMs) {
    {
        std::shared_ptr<OVRA::LessonSource> course;
        for (const auto& src : layer.availableLessons)
            if (src->safetitle == CourseName(0)) course = src;
        layer.RequestLessonDownload(course);
        RunUntil(engine, [&] { return layer.CurrentRequestSource() && layer.GetRequestProgress() > 0; });
        std::vector<double> grids, empties, gridLongest;
        for (int round = 0; round < rounds; ++round) {
            SetCanvasesActive(engine.GetScene(), false);
            MeasureFrames(engine, 10);
            empties.push_back(MeasureFrames(engine, kMeasuredFrames / rounds).mean);
            SetCanvasesActive(engine.GetScene(), true);
            MeasureFrames(engine, 10);
            FrameFigures figures = MeasureFrames(engine, kMeasuredFrames / rounds);
            grids.push_back(figures.mean);
            gridLongest.push_back(figures.longest);
        }
        bool stillDownloading = layer.CurrentRequestSource() != nullptr;
        FrameFigures grid{Median(grids), Median(gridLongest)};
        double empty = Median(empties);

        std::printf("backend:                        %s\n",
                    drawn ? "window on a private Xvfb, 1280x720, vertical sync off" : "headless (no Xvfb)");
        std::printf("courses listed:                 %d\n", kCourses);
        std::printf("full page of 24 tiles:          %.1f ms median of %d (%d frames of %.2f ms; goal < 500 ms)\n",
                    pageMs, rounds, frames, frameMs);
        std::printf("longest frame while covers load: %.2f ms median (goal <= 8 ms)\n", longestMs);
        std::printf("empty scene frame:              %.3f ms mean (the turning background alone)\n", empty);
        std::printf("grid frame during a download:   %.3f ms mean, %.2f ms longest%s\n", grid.mean, grid.longest,
                    stillDownloading ? "" : " (the download ended during the measure)");
        std::printf("ratio grid / empty:             %.2f (goal < 2)\n", grid.mean / empty);
    }
}
} // namespace
