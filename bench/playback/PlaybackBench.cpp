// Playback in the window backend under Mesa on a private Xvfb: a 60 s 1080p30 video
// (made once by the clip encoder and kept beside the program) played in the
// foreground by a VideoSequence through PlayLesson, with the sound on SDL's dummy
// driver, frames paced at 60 per second by the wall clock. Prints:
// - pictures shown on time: the share of the video's pictures that were on the
//   screen within one picture's time of when they were due (goal >= 99 %);
// - the drift between the picture clock and the sound being heard at the end (goal
//   under 40 ms), read after the frame (so it holds the frame's own time, times the
//   speed), and read against the sound as each frame starts, the instant the frame's
//   clock belongs to: at the end, on average and at worst past the first 2 s;
//   and the frames that found no decoded picture waiting;
// - the time from PlayLesson to the first picture shown (goal under 150 ms), also
//   while the speed keys are pressed;
// - the peak memory the playback added over the open window (goal under 150 MiB);
// - the CPU time of the whole process per second of video played (user and system),
//   to set 2x against 1x on the same file (goal: 2x at most 1.25 times 1x);
// - the decoder's threads and whether the pictures were decoded by the hardware;
// - the longest frame (the main thread's time in one RunFrame) and the longest gap
//   between two frames, with the player's watch tracker keeping positions in a
//   state store beside the video, or without it (--watch off), side by side, with
//   the mean and 99th percentile frame; and the main thread's cost of one position
//   write (queued for the store's worker).
// --speed picks the speed with the player's own `]` and `[` keys; --threads sets the
// decoder's threads (0: the player's own choice); --hardware off decodes in software.
// Usage: bench_playback [--display] [--seconds N] [--file PATH] [--speed X] [--threads N] [--hardware auto|off]
//                       [--watch on|off]
#include "platform/core/Engine.h"
#include "platform/core/Platform.h"
#include "platform/core/RealClock.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/media/VideoPlayer.h"
#include "platform/render/Camera.h"
#include "platform/render/Transform.h"
#include "platform/store/StateStore.h"
#include "platform/window/WindowBackend.h"
#include "playback/VideoSequence.h"
#include "playback/WatchTracker.h"
#include "service/OVRA_ServiceLayer.h"
#include "service/WatchHistory.h"
#include "tests/fixtures/KeptClips.h"
#include "tests/platform/window/XvfbServer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {
using Steady = std::chrono::steady_clock;

// Kilobytes of a "VmHWM:"-style line of /proc/self/status.
long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

// Resets the peak so it counts from now (Linux 4.0 and later).
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// User and system CPU seconds of the whole process so far.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Presses `key` for one frame and lets it go in the next.
void Press(Engine& engine, const char* key) {
    Input::Feed().KeyDown(key);
    engine.RunFrame();
    Input::Feed().KeyUp(key);
    engine.RunFrame();
}
} // namespace

int main(int argc, char** argv) {
    bool ownDisplay = true;
    int seconds = 60;
    std::filesystem::path here = std::filesystem::path(argv[0]).parent_path();
    std::string clip;
    float speed = 1;
    int threads = 0;
    bool hardware = true;
    bool watch = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--display"))
            ownDisplay = false;
        else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::max(2, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--file") && i + 1 < argc)
            clip = argv[++i];
        else if (!std::strcmp(argv[i], "--speed") && i + 1 < argc)
            speed = static_cast<float>(std::atof(argv[++i]));
        else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc)
            threads = std::max(0, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--hardware") && i + 1 < argc)
            hardware = std::strcmp(argv[++i], "off") != 0;
        else if (!std::strcmp(argv[i], "--watch") && i + 1 < argc)
            watch = std::strcmp(argv[++i], "off") != 0;
    }
    if (clip.empty()) clip = KeptClips::KeptFullHd(here.string(), seconds);

    XvfbServer server;
    if (ownDisplay && !server.Start(1920, 1080)) {
        std::fprintf(stderr, "bench_playback: cannot start Xvfb: %s\n", server.Error().c_str());
        return 1;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    // The course: one video in a storage root of its own.
    std::filesystem::path root = std::filesystem::temp_directory_path() /
                                 ("ovra-bench-playback-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "bench");
    std::filesystem::copy_file(clip, root / "bench" / "bench_1.ovra",
                               std::filesystem::copy_options::overwrite_existing);
    PlatformFolders folders; // the storage root the player reads videos from
    folders.persistentData = root.string();
    Platform::Configure(folders);
    auto data = std::make_shared<OVRA::LessonData>();
    data->safetitle = "bench";

    Engine engine(std::make_unique<RealClock>(60));
    WindowBackend window(engine);
    WindowOptions options;
    options.width = 1920;
    options.height = 1080;
    options.vSyncCount = 0;
    if (!window.Open(options)) {
        std::fprintf(stderr, "bench_playback: no window: %s\n", window.OpenError().c_str());
        return 1;
    }
    Scene& scene = engine.GetScene();
    SceneObject& eye = scene.CreateObject("Video Camera");
    eye.tag = VideoSequence::kVideoCameraTag;
    eye.AddComponent<Transform>(Vector3(0, 0, -10));
    Camera& camera = eye.AddComponent<Camera>();
    camera.SetEnabled(false);
    SceneObject& object = scene.CreateObject("Video Player");
    VideoPlayer& player = object.AddComponent<VideoPlayer>([&](VideoPlayer& p) {
        p.targetCamera = &camera;
        p.decoderThreads = threads;
        p.hardwareDecoding = hardware ? VideoHardwareDecoding::Auto : VideoHardwareDecoding::Off;
    });
    VideoSequence& sequence = object.AddComponent<VideoSequence>();
    sequence.videoCanvas = &scene.CreateObject("Player screen");
    // The positions the player keeps, in a state store of the run's own.
    StateStore store((root / StateStore::kFileName).string());
    auto history = std::make_shared<OVRA::WatchHistory>(&store);
    history->SetAccount("bench@example.com");
    if (watch)
        object.AddComponent<WatchTracker>([&](WatchTracker& tracker) {
            tracker.sequence = &sequence;
            tracker.history = history;
        });
    for (int i = 0; i < 10; ++i) engine.RunFrame(); // first activation, window settled

    long baseline = StatusKb("VmRSS:");
    ResetPeak();
    auto asked = Steady::now();
    sequence.PlayLesson(data, 1, true);
    double firstShownMs = -1;
    std::set<std::int64_t> onTime;
    std::int64_t lastIndex = -1;
    double drift = 0;
    long frames = 0;
    double driftAtStart = 0, driftSum = 0, worstDrift = 0, media0 = -1;
    long driftSamples = 0;
    long starvedFrames = 0;
    // The speed, by the keys a learner uses, while the first pictures come.
    // The first picture counts from here, also when it comes during the presses.
    auto noteFirstPicture = [&] {
        if (firstShownMs < 0 && player.currentFrame)
            firstShownMs = std::chrono::duration<double, std::milli>(Steady::now() - asked).count();
    };
    for (int presses = 0; presses < 12 && std::abs(player.PlaybackSpeed() - speed) > 0.01f; ++presses) {
        Press(engine, player.PlaybackSpeed() < speed ? "]" : "[");
        noteFirstPicture();
    }
    const double cpuFrom = CpuSeconds(), mediaFrom = player.GetTime();
    double longestFrameMs = 0, longestGapMs = 0;
    std::vector<double> frameMs; // every frame's main-thread time but the first
    auto lastFrameEnd = Steady::now();
    while (sequence.isPlaying && player.GetTime() < seconds - 0.2) {
        // The sound as the frame starts: the clock moves by the frame's start time, so
        // that is the instant the picture chosen in the frame belongs to.
        std::optional<double> heardAtStart = player.HeardTime();
        auto frameStart = Steady::now();
        engine.RunFrame();
        auto frameEnd = Steady::now();
        if (frames > 0) {
            frameMs.push_back(std::chrono::duration<double, std::milli>(frameEnd - frameStart).count());
            longestFrameMs = std::max(longestFrameMs, frameMs.back());
            longestGapMs = std::max(longestGapMs,
                                    std::chrono::duration<double, std::milli>(frameEnd - lastFrameEnd).count());
        }
        lastFrameEnd = frameEnd;
        ++frames;
        if (!player.currentFrame) continue;
        // A frame that finds no picture waiting: the decoder has not kept up.
        if (player.BufferedFrames() == 0) ++starvedFrames;
        noteFirstPicture();
        const VideoFrame& shown = *player.currentFrame;
        // The picture on screen this frame is on time when the clock is within its slot.
        if (shown.index != lastIndex && std::abs(player.GetTime() - shown.time) <= 1.0 / 30.0)
            onTime.insert(shown.index);
        lastIndex = shown.index;
        if (auto heard = player.HeardTime()) drift = player.GetTime() - *heard;
        if (heardAtStart) {
            driftAtStart = player.GetTime() - *heardAtStart;
            if (media0 < 0) media0 = player.GetTime();
            if (player.GetTime() - media0 > 2.0) { // past the start's jump
                driftSum += driftAtStart;
                worstDrift = std::max(worstDrift, std::abs(driftAtStart));
                ++driftSamples;
            }
        }
    }
    long peak = StatusKb("VmHWM:");
    const double cpu = CpuSeconds() - cpuFrom, media = player.GetTime() - mediaFrom;
    // The pictures due in the seconds played (the whole clip unless --seconds is shorter).
    std::uint64_t total = std::min<std::uint64_t>(
        player.FrameCount(), static_cast<std::uint64_t>(std::llround(seconds * double(player.FrameRate()))));
    std::printf("renderer: %s\n", window.RendererName().c_str());
    std::printf("frames drawn: %ld, pictures presented: %llu, dropped: %llu\n", frames,
                static_cast<unsigned long long>(player.presentedFrames),
                static_cast<unsigned long long>(player.droppedFrames));
    std::printf("pictures shown on time: %zu of %llu (%.2f %%, goal >= 99 %%)\n", onTime.size(),
                static_cast<unsigned long long>(total), total ? 100.0 * double(onTime.size()) / double(total) : 0.0);
    std::printf("frames with no decoded picture waiting: %ld\n", starvedFrames);
    std::printf("audio-to-video drift at the end: %.1f ms (goal < 40 ms)\n", drift * 1000.0);
    std::printf("drift with the sound as each frame starts: %.1f ms at the end, %.1f ms on average, %.1f ms at "
                "worst (goal < 40 ms)\n",
                driftAtStart * 1000.0, driftSamples ? driftSum / double(driftSamples) * 1000.0 : 0.0,
                worstDrift * 1000.0);
    std::printf("PlayLesson to the first picture: %.1f ms (goal < 150 ms)\n", firstShownMs);
    std::printf("peak extra memory: %.1f MiB (goal < 150 MiB)\n", double(peak - baseline) / 1024.0);
    std::printf("speed: %gx; CPU per second of video: %.3f s (%.1f s of CPU over %.1f s of video)\n",
                static_cast<double>(player.PlaybackSpeed()), media > 0 ? cpu / media : 0.0, cpu, media);
    std::printf("decoder threads: %d; hardware decoding: %s\n", player.DecoderThreads(),
                player.IsHardwareDecoding() ? "yes" : "no");
    std::printf("watch tracker: %s; longest frame: %.2f ms; longest gap between frames: %.2f ms\n",
                watch ? "on" : "off", longestFrameMs, longestGapMs);
    // The longest frame on a shared machine is mostly the machine's; the mean and the
    // 99th percentile say more about what the frame itself does.
    std::sort(frameMs.begin(), frameMs.end());
    double sum = 0;
    for (double ms : frameMs) sum += ms;
    std::printf("frame time: mean %.2f ms, 99th percentile %.2f ms (%zu frames)\n",
                frameMs.empty() ? 0.0 : sum / double(frameMs.size()),
                frameMs.empty() ? 0.0 : frameMs[frameMs.size() * 99 / 100], frameMs.size());
    // The main thread's share of a position write: the row is queued, the worker writes.
    constexpr int kWrites = 1000;
    auto writesFrom = Steady::now();
    for (int i = 0; i < kWrites; ++i) history->Record("bench", 1 + i % 8, i * 0.5, 2400);
    double writeUs = std::chrono::duration<double, std::micro>(Steady::now() - writesFrom).count() / kWrites;
    store.Flush();
    std::printf("a position write on the main thread: %.2f us (goal < 1 ms)\n", writeUs);
    engine.Shutdown();
    window.Close();
    std::filesystem::remove_all(root);
    return 0;
}
