// The client's service layer on its own, as a program: it signs in, downloads one
// course and ends with 0 once the course has finished downloading (1 when it
// cannot, 2 for bad arguments). The kill suite ends it with SIGKILL in the middle
// of a download and starts it again on the same storage.
// With several courses (comma-separated) it queues them in order; with --kept it
// neither signs in nor queues: the kept sign-in and the kept queue must do it, and
// it ends when the queue has run empty.
// Usage: download_probe API_BASE PROFILE_DIR SAFETITLE[,SAFETITLE...] EMAIL PASSWORD [--kept]
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/core/RealClock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/Http.h"
#include "platform/store/Files.h"
#include "platform/store/Preferences.h"
#include "platform/store/StateStore.h"
#include "service/OVRA_ServiceLayer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace OVRA;

namespace {

// Runs frames until the condition holds; false when the deadline passes first.
bool RunUntil(Engine& engine, const std::function<bool()>& condition, const char* what) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) {
            Log::Error(std::string("download_probe: timed out waiting for ") + what);
            return false;
        }
        engine.RunFrame();
    }
    return true;
}

std::shared_ptr<LessonSource> Listed(const OVRA_ServiceLayer& layer, const std::string& safetitle) {
    for (const auto& src : layer.availableLessons)
        if (src && src->safetitle == safetitle) return src;
    return nullptr;
}

std::atomic<bool> quitAsked{false};

std::vector<std::string> Names(const std::string& list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        if (comma > start) names.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

// Signs in (unless a kept sign-in comes back), queues the courses in order (unless
// the kept queue brings them back) and waits until every one has finished. A
// SIGTERM ends it as a program's quit does, with 0 and "download_probe: quit".
int Download(Engine& engine, OVRA_ServiceLayer& layer, const std::vector<std::string>& safetitles,
             const std::string& email, const std::string& password, bool kept) {
    if (!RunUntil(
            engine, [&] { return quitAsked || (kept ? layer.IsSignedIn() : layer.IsConnected()); },
            "the connection test"))
        return 1;
    if (!kept && !quitAsked) {
        layer.SubmitCredentials(email, password);
        if (!RunUntil(
                engine, [&] { return quitAsked || layer.IsSignedIn(); }, "the sign-in"))
            return 1;
    }
    std::size_t finished = 0;
    std::vector<std::shared_ptr<LessonSource>> courses;
    for (const std::string& safetitle : safetitles) {
        std::shared_ptr<LessonSource> src = Listed(layer, safetitle);
        if (!src) {
            Log::Error("download_probe: the account has no course " + safetitle);
            return 1;
        }
        src->finishedDownloading += [&finished, safetitle](const std::shared_ptr<LessonData>&) {
            ++finished;
            Log::Info("download_probe: finished " + safetitle);
        };
        courses.push_back(src);
    }
    if (!kept)
        for (const auto& src : courses) layer.RequestLessonDownload(src);
    // Kept, the courses that finished in the run before are not queued again: the
    // queue running empty ends the downloads.
    if (!RunUntil(
            engine, [&] { return quitAsked || finished == courses.size() || (kept && layer.QueuedCourses().empty()); },
            "the downloads"))
        return 1;
    if (quitAsked) {
        Log::Info("download_probe: quit");
        return 0;
    }
    for (const auto& src : courses) Log::Info("download_probe: " + src->safetitle + ": " + src->downloadMessage);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const bool kept = argc == 7 && std::string(argv[6]) == "--kept";
    if (argc != 6 && !kept) {
        std::fprintf(stderr,
                     "usage: download_probe API_BASE PROFILE_DIR SAFETITLE[,SAFETITLE...] EMAIL PASSWORD [--kept]\n");
        return 2;
    }
    std::signal(SIGTERM, [](int) { quitAsked = true; });
    const std::string profile = argv[2];
    PlatformFolders folders;
    folders.persistentData = profile + "/data";
    folders.config = profile;
    folders.cache = profile + "/cache";
    Platform::Configure(folders);
    Log::OpenFile(profile + "/probe.log");
    PreferenceStore store(profile + "/prefs.json");
    store.Load();
    ServiceHandle preferencesHandle = ServiceRegistry::Process().InstallUnowned<PreferenceStore>(&store);
    ServiceHandle transportHandle = ServiceRegistry::Process().Install<HttpTransport>(
        std::make_shared<CurlTransport>());
    int code = 1;
    {
        Engine engine(std::make_unique<RealClock>(200));
        // The client state store keeps the queue, as the client's start installs it.
        Files::CreateFolders(profile + "/data");
        StateStore state(profile + "/data/" + StateStore::kFileName);
        ServiceHandle stateHandle = engine.Services().InstallUnowned<StateStore>(&state);
        SceneObject& object = engine.GetScene().CreateObject("Service");
        auto& layer = object.AddComponent<OVRA_ServiceLayer>([&](OVRA_ServiceLayer& l) { l.apiBase = argv[1]; });
        code = Download(engine, layer, Names(argv[3]), argv[4], argv[5], kept);
        engine.Shutdown();
    }
    transportHandle.Reset();
    preferencesHandle.Reset();
    Log::CloseFile();
    return code;
}
