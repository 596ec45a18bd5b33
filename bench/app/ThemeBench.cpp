// Frames per second of the client's main menu over each theme of the 3D background
// and over the backup camera (3D off), in the window backend at 1280 x 720 with
// vertical sync off, on a private Xvfb (Mesa's software renderer) unless --display
// is given; at the "High" and "Best" quality levels, and the main menu over the
// backup camera at 8x anti-aliasing against 0x. Rounds alternate and medians are
// printed, with the ratio of each theme to the backup camera and the goals (at least
// 60 fps at High, 30 at Best). Also the time an apply of the settings takes (a
// windowed size change), goal under 100 ms. With --screenshots DIR it writes instead a
// screenshot of each view (DIR/NAME.png) after the same frames of its animation, to
// compare two builds' pictures.
// Usage: bench_themes [--display] [--frames N] [--rounds N] [--screenshots DIR]
#include "app/CommandLine.h"
#include "app/Configuration.h"
#include "app/MainScene.h"
#include "platform/core/Engine.h"
#include "platform/core/ManualClock.h"
#include "platform/core/Platform.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/render/Screen.h"
#include "platform/render/ScreenCapture.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/Preferences.h"
#include "playback/ThemeController.h"
#include "tests/TempFolder.h"
#include "tests/platform/window/XvfbServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
using WallClock = std::chrono::steady_clock;

struct Options {
    bool display = false;
    int frames = 120;
    int rounds = 3;
    std::string screenshots;
};

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--display"))
            options.display = true;
        else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            options.frames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            options.rounds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--screenshots") && i + 1 < argc)
            options.screenshots = argv[++i];
    }
    return options;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

class Stage {
public:
    Stage(Engine& engine, ThemeController& controller) : engine(engine), controller(controller) {}

    // Shows one view: a theme by index, or the backup camera for -1.
    void Show(int view) {
        const auto& themes = controller.Object().Children();
        for (std::size_t i = 0; i < themes.size(); ++i) themes[i]->SetActive(static_cast<int>(i) == view);
        if (controller.backupCam) controller.backupCam->SetActive(view < 0);
    }
    // Every frame drawn: the window skips frames in which nothing changed, and the
    // backdrop and the menus alone change nothing.
    void DrawnFrame() {
        if (FrameBackend* backend = engine.Backend()) backend->RequestFrame();
        engine.RunFrame();
    }
    double FramesPerSecond(int frames) {
        for (int i = 0; i < 5; ++i) DrawnFrame();
        const auto start = WallClock::now();
        for (int i = 0; i < frames; ++i) DrawnFrame();
        const double seconds = std::chrono::duration<double>(WallClock::now() - start).count();
        return frames / seconds;
    }
    // Each view after the same frames from when it is shown, the clock being the
    // engine's manual one: the same picture from one build to the next.
    bool WriteScreenshots(const std::string& folder) {
        bool written = true;
        for (int view = -1; view < Themes(); ++view) {
            Show(view);
            for (int i = 0; i < 90; ++i) DrawnFrame();
            std::string path = folder + "/" + (view < 0 ? std::string("backup") : Name(view)) + ".png";
            auto request = ScreenCapture::CaptureScreenshot(path);
            for (int i = 0; i < 3 && !request->done; ++i) DrawnFrame();
            written = written && request->succeeded;
            std::printf("%s: %s\n", path.c_str(), request->succeeded ? "written" : request->error.c_str());
        }
        return written;
    }
    int Themes() const { return static_cast<int>(controller.Object().Children().size()); }
    std::string Name(int view) const { return view < 0 ? "backup camera" : controller.Object().Children()[view]->name; }

private:
    Engine& engine;
    ThemeController& controller;
};
} // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    XvfbServer server;
    if (!options.display) {
        // Screenshots at the window's own 1280 x 720: it is fitted into nine tenths of the screen.
        if (!(options.screenshots.empty() ? server.Start(1280, 720) : server.Start(1440, 810))) {
            std::fprintf(stderr, "bench_themes: %s\n", server.Error().c_str());
            return 1;
        }
        setenv("DISPLAY", server.Display().c_str(), 1);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TempFolder profile;
    PlatformFolders folders = Platform::DefaultFolders();
    folders.persistentData = profile / "data";
    folders.config = profile.Path();
    folders.cache = profile / "cache";
    Platform::Configure(folders);
    PreferenceStore store(profile / "prefs.json");
    ServiceHandle preferencesHandle = ServiceRegistry::Process().InstallUnowned<PreferenceStore>(&store);

    Engine engine(std::make_unique<ManualClock>(1.0 / 60.0));
    Configuration configuration;
    configuration.apiBase = "http://127.0.0.1:9"; // the screens without a service: nothing to wait for
    MainScene scene;
    if (scene.Build(engine, configuration, CommandLine{}) != 0) return 1;
    Display& display = Screen::GetDisplay();
    display.SetVSyncCount(0);
    for (int i = 0; i < 10; ++i) engine.RunFrame();
    ThemeController* controller = engine.GetScene().FindFirst<ThemeController>();
    if (!controller) {
        std::fprintf(stderr, "bench_themes: no theme controller in the main scene\n");
        return 1;
    }
    controller->StopAllTasks();
    Stage stage(engine, *controller);
    if (!options.screenshots.empty()) {
        bool written = stage.WriteScreenshots(options.screenshots);
        scene.TearDown();
        preferencesHandle.Reset();
        return written ? 0 : 1;
    }

    std::printf("main menu over the 3D background, 1280 x 720, vertical sync off, %d frames x %d rounds\n",
                options.frames, options.rounds);
    for (int quality : {1, 2}) {
        display.SetQualityLevel(quality);
        std::vector<std::vector<double>> rates(static_cast<std::size_t>(stage.Themes() + 1));
        for (int round = 0; round < options.rounds; ++round)
            for (int view = -1; view < stage.Themes(); ++view) {
                stage.Show(view);
                rates[static_cast<std::size_t>(view + 1)].push_back(stage.FramesPerSecond(options.frames));
            }
        const double backup = Median(rates[0]);
        const double goal = quality == 1 ? 60 : 30;
        std::printf("quality %s: backup camera %.1f fps\n", quality == 1 ? "High" : "Best", backup);
        for (int view = 0; view < stage.Themes(); ++view) {
            const double fps = Median(rates[static_cast<std::size_t>(view + 1)]);
            std::printf("  %-8s %6.1f fps  ratio to backup %.2f  goal >= %.0f fps: %s\n", stage.Name(view).c_str(), fps,
                        fps / backup, goal, fps >= goal ? "met" : "MISSED");
        }
    }

    stage.Show(-1);
    std::vector<double> plain, smooth;
    for (int round = 0; round < options.rounds; ++round) {
        display.SetAntiAliasing(0);
        plain.push_back(stage.FramesPerSecond(options.frames));
        display.SetAntiAliasing(8);
        smooth.push_back(stage.FramesPerSecond(options.frames));
    }
    display.SetAntiAliasing(0);
    std::printf("main menu, 3D off: 0x %.1f fps, 8x %.1f fps, ratio %.2f\n", Median(plain), Median(smooth),
                Median(smooth) / Median(plain));

    std::vector<double> applies;
    for (int round = 0; round < options.rounds; ++round)
        for (auto [width, height] : {std::pair{1024, 768}, std::pair{1280, 720}}) {
            const auto start = WallClock::now();
            display.SetResolution(width, height, false);
            stage.DrawnFrame();
            stage.DrawnFrame();
            applies.push_back(std::chrono::duration<double, std::milli>(WallClock::now() - start).count());
        }
    const double apply = Median(applies);
    std::printf("applying a windowed size, with the two frames after it: %.1f ms (goal < 100 ms: %s)\n", apply,
                apply < 100 ? "met" : "MISSED");
    scene.TearDown();
    preferencesHandle.Reset();
    return 0;
}
