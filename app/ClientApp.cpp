#include "app/ClientApp.h"

#include "app/MainScene.h"
#include "app/QuitDeadline.h"
#include "app/QuitSignals.h"
#include "app/StaleTemporaries.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/RealClock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/desktop/InstanceChannel.h"
#include "platform/store/Files.h"
#include "platform/store/Preferences.h"
#include "platform/store/ProfileLock.h"
#include "platform/store/StateStore.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// How long a second start waits for the running client to say it raised its window.
constexpr std::chrono::milliseconds kRaiseAnswerTime{2000};

std::string FolderOf(const std::string& file) {
    auto slash = file.find_last_of('/');
    return slash == std::string::npos ? "." : file.substr(0, slash);
}

bool CreateFolders(const ProfileFolders& folders) {
    for (const std::string& folder :
         {folders.platform.persistentData, folders.platform.config, folders.platform.cache, FolderOf(folders.logFile)})
        if (!Files::CreateFolders(folder)) {
            std::fprintf(stderr, "ovra: cannot create the folder %s\n", folder.c_str());
            return false;
        }
    return true;
}

// Takes the profile's lock. When another client holds it, a start that would open a
// window asks that client to raise its own instead and ends there (code 0), as a
// second double-click on a desktop program does; other starts are refused (code 2).
// Returns -1 when the lock is ours.
int TakeProfileLock(const CommandLine& line, const ProfileFolders& folders, ProfileLock& lock) {
    ProfileLock::Result taken = lock.Acquire(folders.platform.config);
    if (taken.outcome == ProfileLock::Outcome::Held) return -1;
    if (taken.outcome == ProfileLock::Outcome::Busy && !line.headless && !line.script && !line.demo) {
        std::string why;
        if (InstanceChannel::AskToRaise(InstanceChannel::SocketPath(folders.platform.config), kRaiseAnswerTime, why)) {
            std::string who = taken.owner.pid ? " (process " + std::to_string(*taken.owner.pid) + ")" : "";
            std::printf("ovra: a client is already running on %s%s; its window was raised\n",
                        Log::EscapeControls(folders.profileFolder).c_str(), who.c_str());
            return 0;
        }
    }
    std::string message = taken.outcome == ProfileLock::Outcome::Busy
                              ? ProfileLock::BusyMessage(folders.profileFolder, taken.owner)
                              : "cannot lock the profile: " + taken.reason;
    std::fprintf(stderr, "ovra: %s\n", Log::EscapeControls(message).c_str());
    return 2;
}

} // namespace

ProfileFolders ProfileFolders::Resolve(const CommandLine& line) {
    ProfileFolders folders;
    folders.platform = Platform::DefaultFolders();
    if (line.profile) {
        // Absolute, so that addresses made from stored paths ("file://" + a cover)
        // stay valid whatever folder the client was started in.
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(*line.profile, error);
        std::string dir = error ? *line.profile : absolute.lexically_normal().string();
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        folders.platform.persistentData = dir + "/data";
        folders.platform.config = dir;
        folders.platform.cache = dir + "/cache";
        folders.logFile = dir + "/ovra.log";
        folders.profileFolder = dir;
    } else {
        std::string state = Platform::UserFolder("XDG_STATE_HOME", "/.local/state");
        folders.logFile = state.empty() ? "" : state + "/ovra.log";
        folders.profileFolder = folders.platform.config;
        for (const std::string& folder :
             {folders.platform.persistentData, folders.platform.config, folders.platform.cache, folders.logFile})
            if (folder.empty())
                folders.error = "HOME is not set to an absolute folder, so there is no place to keep the "
                                "library; set HOME or start with --profile DIR";
    }
    folders.preferencesFile = folders.platform.config + "/prefs.json";
    folders.configurationFile = folders.platform.config + "/config.json";
    return folders;
}

int ClientApp::Run(const CommandLine& line) {
    // Before anything slow (the window, the screens): a first signal waits for the
    // engine, a second one ends the start at once.
    QuitSignals signals;
    // Gone last, so the whole of the quit (down to the statics) stays under it.
    QuitDeadline quitDeadline;
    ProfileFolders folders = ProfileFolders::Resolve(line);
    if (!folders.error.empty()) {
        std::fprintf(stderr, "ovra: %s\n", folders.error.c_str());
        return 2;
    }
    if (!CreateFolders(folders)) return 2;
    // Before anything is written to the profile: its log, its temporaries, its library.
    ProfileLock lock;
    if (int ended = TakeProfileLock(line, folders, lock); ended >= 0) return ended;
    // The log file first, so what the configuration's check says is kept there too.
    Log::OpenFile(folders.logFile);
    if (line.demo) Log::SetStandardOutput(false); // the demo narrates on standard output
    // The terminal is for what needs a look; the log file keeps every line.
    Log::SetStandardOutputLevel(line.verbose ? LogLevel::Info : LogLevel::Warning);
    Configuration::LoadResult loaded = Configuration::Load(folders.configurationFile);
    if (!loaded.configuration) {
        std::fprintf(stderr, "ovra: %s\n", Log::EscapeControls(loaded.error).c_str());
        Log::CloseFile();
        return 2;
    }
    Log::SetDebug(loaded.configuration->logLevel == "debug");
    Platform::Configure(folders.platform);
    Log::Info(std::string("OVRA client starting (") + (line.headless ? "headless" : "window") + ", storage " +
              folders.platform.persistentData + ")");
    Log::Info("Read-only assets: " + folders.platform.assets);
    RemoveStaleTemporaries(folders);

    PreferenceStore preferences(folders.preferencesFile);
    preferences.Load();
    if (!preferences.CorruptCopy().empty())
        std::fprintf(stderr, "ovra: the preference file %s was corrupt; it is kept as %s\n",
                     Log::EscapeControls(folders.preferencesFile).c_str(),
                     Log::EscapeControls(preferences.CorruptCopy()).c_str());
    ServiceHandle preferencesHandle = ServiceRegistry::Process().InstallUnowned<PreferenceStore>(&preferences);

    Engine engine(std::make_unique<RealClock>(60));
    if (line.quitAfter > 0) engine.QuitAfter(line.quitAfter);
    signals.Attach(engine);
    // The watching state and the kept queue; its writes run on the store's own thread.
    StateStore state(folders.platform.persistentData + "/" + StateStore::kFileName);
    if (!state.DamagedCopy().empty())
        std::fprintf(stderr, "ovra: the state store %s was damaged; it is kept as %s\n",
                     Log::EscapeControls(state.Path()).c_str(), Log::EscapeControls(state.DamagedCopy()).c_str());
    ServiceHandle stateHandle = engine.Services().InstallUnowned<StateStore>(&state);

    MainScene scene;
    int code = scene.Build(engine, *loaded.configuration, line);
    if (code == 0) {
        while (!engine.QuitRequested()) engine.RunFrame();
        // The frames are over: what the user set is kept before any worker is
        // waited for, and the rest of the quit is bounded.
        Preferences::Save();
        quitDeadline.Arm(engine.ExitCode());
        code = engine.Run(); // only the quit steps are left
    } else {
        quitDeadline.Arm(code);
    }
    scene.TearDown();

    Preferences::Save();
    preferencesHandle.Reset();
    Log::Info("OVRA client stopped (exit code " + std::to_string(code) + ")");
    Log::CloseFile();
    return code;
}
