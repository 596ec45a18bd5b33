#include "platform/core/Platform.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
PlatformFolders folders;

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

std::string ExecutableFolder() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : path.parent_path().string();
}
} // namespace

void Platform::Configure(const PlatformFolders& value) { folders = value; }

PlatformFolders Platform::DefaultFolders() {
    std::string home = EnvOr("HOME", ".");
    PlatformFolders result;
    result.persistentData = EnvOr("XDG_DATA_HOME", home + "/.local/share") + "/ovra";
    result.config = EnvOr("XDG_CONFIG_HOME", home + "/.config") + "/ovra";
    result.cache = EnvOr("XDG_CACHE_HOME", home + "/.cache") + "/ovra";
    result.assets = FindAssetsFolder();
    result.applicationData = ExecutableFolder();
    return result;
}

std::string Platform::FindAssetsFolder() {
    std::error_code error;
    std::string beside = ExecutableFolder() + "/assets";
    if (std::filesystem::is_directory(beside, error)) return beside;
    return OVRA_SOURCE_ASSETS;
}

const std::string& Platform::PersistentDataPath() { return folders.persistentData; }
const std::string& Platform::AssetsPath() { return folders.assets; }
const std::string& Platform::ApplicationDataPath() { return folders.applicationData; }
const std::string& Platform::ConfigPath() { return folders.config; }
const std::string& Platform::CachePath() { return folders.cache; }

bool Platform::IsDebugBuild() {
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

std::optional<Platform::TimePoint> Platform::LocalToUtc(const std::tm& local) {
    std::tm copy = local;
    copy.tm_isdst = -1;
    std::time_t seconds = std::mktime(&copy);
    if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
}

bool Platform::IsWebAddress(const std::string& address) {
    static const std::regex pattern(R"(^https?://[A-Za-z0-9.\-]+(\[[0-9A-Fa-f:.]+\])?(:[0-9]{1,5})?([/?#][^\s]*)?$)",
                                    std::regex::icase);
    for (unsigned char c : address)
        if (c < 0x20 || c == 0x7f) return false;
    return std::regex_match(address, pattern);
}

bool Platform::OpenUrl(const std::string& address) {
    if (!IsWebAddress(address)) {
        Log::Warning("Not opening \"" + address + "\": not a web address");
        return false;
    }
    std::string opener = EnvOr("OVRA_BROWSER", "xdg-open");
    std::vector<char*> argv{opener.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, opener.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        Log::Warning("Cannot start " + opener + " to open " + address);
        return false;
    }
    // The opener hands the address to the browser and exits; reap it without waiting.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return true;
}

void Platform::Quit(int exitCode) {
    if (Engine* engine = Engine::Current()) engine->Quit(exitCode);
}
