// The client's service layer on its own, as a program: it signs in, downloads one
// course and ends with 0 once the course has finished downloading (1 when it
// cannot, 2 for bad arguments). The kill suite ends it with SIGKILL in the middle
// of a download and starts it again on the same storage.
// Usage: download_probe API_BASE PROFILE_DIR SAFETITLE EMAIL PASSWORD
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/core/RealClock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/Http.h"
#include "platform/store/Files.h"
#include "platform/store/Preferences.h"
#include "service/OVRA_ServiceLayer.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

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

int Download(Engine& engine, OVRA_ServiceLayer& layer, const std::string& safetitle, const std::string& email,
             const std::string& password) {
    if (!RunUntil(
            engine, [&] { return layer.IsConnected(); }, "the connection test"))
        return 1;
    layer.SubmitCredentials(email, password);
    if (!RunUntil(
            engine, [&] { return layer.IsSignedIn(); }, "the sign-in"))
        return 1;
    std::shared_ptr<LessonSource> src = Listed(layer, safetitle);
    if (!src) {
        Log::Error("download_probe: the account has no course " + safetitle);
        return 1;
    }
    bool finished = false;
    src->finishedDownloading += [&](const std::shared_ptr<LessonData>&) { finished = true; };
    layer.RequestLessonDownload(src);
    if (!RunUntil(
            engine, [&] { return finished; }, "the download"))
        return 1;
    Log::Info("download_probe: " + safetitle + ": " + src->downloadMessage);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: download_probe API_BASE PROFILE_DIR SAFETITLE EMAIL PASSWORD\n");
        return 2;
    }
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
        SceneObject& object = engine.GetScene().CreateObject("Service");
        auto& layer = object.AddComponent<OVRA_ServiceLayer>([&](OVRA_ServiceLayer& l) { l.apiBase = argv[1]; });
        code = Download(engine, layer, argv[3], argv[4], argv[5]);
        engine.Shutdown();
    }
    transportHandle.Reset();
    preferencesHandle.Reset();
    Log::CloseFile();
    return code;
}
