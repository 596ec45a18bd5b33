// A course download of the reference service's large video (300 MB and more, the
// demo catalogue's --large course) through the service layer's download queue, in a
// headless client paced at 60 frames a second, against the curl tool writing the
// same address into the same folder in the same run, in alternating rounds. The
// service runs as its own process, so the client's memory is its own. Prints per
// round and at the end:
//   throughput ratio: client speed / curl speed, best and median rounds (goal >= 0.9),
//           the client's time taken from the frame that sent the video request to
//           the frame that saw its end (and, for information, from queueing the
//           course to the end of its download)
//   memory: the client's peak resident memory during the download minus its
//           resident memory just before it                       (goal <= 32 MiB)
//   frames: the longest frame of the client during the downloads  (goal < 4 ms)
// Usage: bench_service_download [rounds] [catalogue folder]
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/ManualClock.h"
#include "platform/core/Platform.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/Http.h"
#include "platform/store/Files.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/Preferences.h"
#include "refservice/DemoAccounts.h"
#include "service/OVRA_ServiceLayer.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr const char* kLargeCourse = "large-sample";
constexpr const char* kLargeVideo = "media/large/large.mp4";

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

// Runs a program from an argument vector and waits; its exit status, -1 when it
// could not start or did not exit normally.
int Run(std::vector<std::string> args) {
    std::vector<char*> argv = Argv(args);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The reference service as a child process on a free loopback port.
class ServiceProcess {
public:
    bool Start(const std::string& catalogue) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        std::vector<std::string> args = {OVRA_REFSERVICE_PROGRAM, "--catalogue", catalogue};
        std::vector<char*> argv = Argv(args);
        int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        if (started != 0) {
            close(pipeEnds[0]);
            return false;
        }
        // Its log lines come first, then "Listening on http://HOST:PORT".
        const std::string prefix = "Listening on ";
        std::string line;
        char c = 0;
        while (read(pipeEnds[0], &c, 1) == 1) {
            if (c != '\n') {
                line += c;
                continue;
            }
            if (line.rfind(prefix, 0) == 0) break;
            line.clear();
        }
        if (line.rfind(prefix, 0) != 0) {
            close(pipeEnds[0]);
            return false;
        }
        baseUrl = line.substr(prefix.size());
        // Its later log lines are read and dropped, so a full pipe never holds it up.
        const int output = pipeEnds[0];
        drain = std::thread([output] {
            char buffer[4096];
            while (read(output, buffer, sizeof buffer) > 0) {}
            close(output);
        });
        return true;
    }
    ~ServiceProcess() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        if (drain.joinable()) drain.join();
    }
    std::string baseUrl;

private:
    pid_t pid = 0;
    std::thread drain;
};

long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return -1;
}

// Makes VmHWM start again from the current resident size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

bool SameFiles(const std::string& a, const std::string& b) {
    std::ifstream left(a, std::ios::binary), right(b, std::ios::binary);
    std::vector<char> x(1 << 20), y(1 << 20);
    while (left && right) {
        left.read(x.data(), static_cast<std::streamsize>(x.size()));
        right.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (left.gcount() != right.gcount() || !std::equal(x.begin(), x.begin() + left.gcount(), y.begin()))
            return false;
    }
    return left.eof() && right.eof();
}

// The headless client: an engine on a frame clock of its own, paced to 60 frames a
// second by sleeping out each frame's slot, the real HTTP client pumped each frame
// and the service layer. Frame times are the work of each frame, without the sleep.
class HeadlessClient {
public:
    explicit HeadlessClient(const std::string& profile, const std::string& apiBase) : store(profile + "/prefs.json") {
        PlatformFolders folders;
        folders.persistentData = profile + "/data";
        folders.config = profile;
        folders.cache = profile + "/cache";
        Platform::Configure(folders);
        Files::CreateFolders(folders.persistentData);
        preferencesHandle = ServiceRegistry::Process().InstallUnowned<PreferenceStore>(&store);
        transport = std::make_shared<CurlTransport>();
        transportHandle = ServiceRegistry::Process().Install<HttpTransport>(transport);
        engine = std::make_unique<Engine>(std::make_unique<ManualClock>(1.0 / 60.0));
        backend = std::make_unique<HeadlessBackend>(*engine);
        SceneObject& object = engine->GetScene().CreateObject("ServiceLayer");
        layer = &object.AddComponent<OVRA::OVRA_ServiceLayer>(
            [&](OVRA::OVRA_ServiceLayer& added) { added.apiBase = apiBase; });
    }
    ~HeadlessClient() {
        engine->Shutdown();
        backend.reset();
        engine.reset();
        transportHandle.Reset();
        preferencesHandle.Reset();
    }

    // Runs paced frames until the condition holds or the time is up; false then.
    bool FramesUntil(const std::function<bool()>& condition, double limitSeconds,
                     const std::function<void()>& eachFrame = {}) {
        const auto slot = std::chrono::nanoseconds(16'666'667);
        const auto end = Clock::now() +
                         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limitSeconds));
        auto next = Clock::now();
        while (!condition()) {
            if (Clock::now() > end) return false;
            auto start = Clock::now();
            engine->RunFrame();
            longestFrame = std::max(longestFrame, Clock::now() - start);
            if (eachFrame) eachFrame();
            next += slot;
            if (next < Clock::now()) next = Clock::now();
            std::this_thread::sleep_until(next);
        }
        return true;
    }

    OVRA::OVRA_ServiceLayer* layer = nullptr;
    Clock::duration longestFrame{};

private:
    PreferenceStore store;
    std::shared_ptr<CurlTransport> transport;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<HeadlessBackend> backend;
    ServiceHandle preferencesHandle;
    ServiceHandle transportHandle;
};

struct ClientRound {
    double seconds = -1;      // from queueing to the end of the download task
    double videoSeconds = -1; // from the frame that sent the video request to the frame that saw it end
    double peakDeltaMiB = 0;
    double longestFrameMs = 0;
};

ClientRound DownloadThroughClient(HeadlessClient& client, const std::shared_ptr<OVRA::LessonSource>& src,
                                  const std::string& courseFolder) {
    ClientRound round;
    Files::Delete(courseFolder);
    client.FramesUntil([] { return true; }, 1); // nothing pending from the deletion
    client.longestFrame = {};
    ResetPeak();
    const long before = StatusKiB("VmRSS");
    long peak = before;
    auto start = Clock::now();
    std::optional<Clock::time_point> videoSent;
    client.layer->RequestLessonDownload(src);
    // The progress leaves 0 in the step that sends the video request.
    bool ended = client.FramesUntil([&] { return src->request.IsEmpty(); }, 600,
                                    [&] {
                                        peak = std::max(peak, StatusKiB("VmRSS"));
                                        if (!videoSent && client.layer->GetRequestProgress() > 0)
                                            videoSent = Clock::now();
                                    });
    round.seconds = Seconds(Clock::now() - start);
    if (videoSent) round.videoSeconds = Seconds(Clock::now() - *videoSent);
    peak = std::max(peak, StatusKiB("VmHWM"));
    round.peakDeltaMiB = static_cast<double>(peak - before) / 1024.0;
    round.longestFrameMs = Seconds(client.longestFrame) * 1000.0;
    if (!ended || src->downloadMessage != "Finished!" || !videoSent) round.seconds = -1;
    return round;
}

double DownloadThroughCurl(const std::string& url, const std::string& path) {
    auto start = Clock::now();
    int status = Run({"curl", "--silent", "--show-error", "--fail", "--output", path, url});
    return status == 0 ? Seconds(Clock::now() - start) : -1;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string catalogue = argc > 2 ? argv[2] : OVRA_BENCH_LARGE_CATALOGUE;
    std::signal(SIGPIPE, SIG_IGN);
    Log::SetStandardOutput(false);

    if (!fs::exists(fs::path(catalogue) / kLargeVideo)) {
        std::printf("making the demo catalogue with the large course in %s\n", catalogue.c_str());
        if (Run({OVRA_REFSERVICE_PROGRAM, "--make-demo", catalogue, "--large"}) != 0) {
            std::fprintf(stderr, "cannot make the demo catalogue\n");
            return 1;
        }
    }
    const std::uintmax_t size = fs::file_size(fs::path(catalogue) / kLargeVideo);
    ServiceProcess service;
    if (!service.Start(catalogue)) {
        std::fprintf(stderr, "cannot start the reference service\n");
        return 1;
    }

    const std::string work = (fs::temp_directory_path() / ("ovra-bench-download-" + std::to_string(getpid()))).string();
    fs::create_directories(work);
    int exitCode = 0;
    {
        HeadlessClient client(work + "/profile", service.baseUrl);
        OVRA::OVRA_ServiceLayer& layer = *client.layer;
        client.FramesUntil([&] { return layer.IsConnected(); }, 10);
        layer.SubmitCredentials(DemoAccounts::kDemoEmail, DemoAccounts::kDemoPassword);
        std::shared_ptr<OVRA::LessonSource> src;
        client.FramesUntil(
            [&] {
                for (const auto& course : layer.availableLessons)
                    if (course->safetitle == kLargeCourse) src = course;
                return src != nullptr;
            },
            10);
        if (!src) {
            std::fprintf(stderr, "the demo account lists no course %s\n", kLargeCourse);
            return 1;
        }
        // The course data once before measuring, for the video's address.
        layer.RequestLessonData(src);
        client.FramesUntil([&] { return !layer.localLessons.empty(); }, 10);
        const std::string url = layer.localLessons.at(0)->GetVideoList().at(0).hashedUrl;
        const std::string courseFolder = work + "/profile/data/" + kLargeCourse;
        const std::string clientFile = courseFolder + "/" + kLargeCourse + "_1.ovra";
        const std::string curlFile = work + "/curl.bin";

        std::vector<double> clientTimes, wholeTimes, curlTimes;
        double peakMiB = 0, longestMs = 0;
        for (int round = 0; round < rounds && exitCode == 0; ++round) {
            ClientRound fetched;
            double curlSeconds = -1;
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn + round) % 2 == 0)
                    fetched = DownloadThroughClient(client, src, courseFolder);
                else
                    curlSeconds = DownloadThroughCurl(url, curlFile);
            }
            bool whole = fetched.seconds > 0 && curlSeconds > 0 && fs::exists(clientFile) &&
                         fs::file_size(clientFile) == size && fs::file_size(curlFile) == size;
            if (whole && round == 0) whole = SameFiles(clientFile, curlFile);
            Files::Delete(courseFolder);
            fs::remove(curlFile);
            if (!whole) {
                std::fprintf(stderr, "round %d: a download failed or differs\n", round + 1);
                exitCode = 1;
                break;
            }
            const double megabytes = static_cast<double>(size) / 1e6;
            std::printf("round %d: client video %.3f s (%.0f MB/s; whole course %.3f s), peak RSS +%.1f MiB, longest "
                        "frame %.2f ms; curl %.3f s (%.0f MB/s)\n",
                        round + 1, fetched.videoSeconds, megabytes / fetched.videoSeconds, fetched.seconds,
                        fetched.peakDeltaMiB, fetched.longestFrameMs, curlSeconds, megabytes / curlSeconds);
            clientTimes.push_back(fetched.videoSeconds);
            wholeTimes.push_back(fetched.seconds);
            curlTimes.push_back(curlSeconds);
            peakMiB = std::max(peakMiB, fetched.peakDeltaMiB);
            longestMs = std::max(longestMs, fetched.longestFrameMs);
        }
        if (exitCode == 0) {
            // The client sees the end at its next frame, so its times come in steps of
            // a frame; the medians show it as well as the best rounds.
            auto median = [](std::vector<double> times) {
                std::sort(times.begin(), times.end());
                return times[times.size() / 2];
            };
            double best = *std::min_element(curlTimes.begin(), curlTimes.end()) /
                          *std::min_element(clientTimes.begin(), clientTimes.end());
            std::printf("download of %.0f MB: throughput client/curl %.2f best, %.2f median (goal >= 0.9); whole "
                        "course (course data and frame steps included) %.2f median; peak RSS during the download "
                        "+%.1f MiB (goal <= 32); longest frame %.2f ms (goal < 4)\n",
                        static_cast<double>(size) / 1e6, best, median(curlTimes) / median(clientTimes),
                        median(curlTimes) / median(wholeTimes), peakMiB, longestMs);
        }
    }
    fs::remove_all(work);
    return exitCode;
}
