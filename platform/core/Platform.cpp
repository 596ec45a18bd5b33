/*
 * Works out the program's folders from the environment and the executable's location, checks and
 * opens web addresses, and passes a quit on to the running engine. DefaultFolders only computes a
 * set of folders; the path getters return what Configure last stored, which is empty strings
 * before the first call. OpenUrl lets only addresses that pass IsWebAddress reach the external
 * opener.
 */
#include "platform/core/Platform.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
// The getters return references into this object, so a later Configure changes the text behind
// references already handed out.
PlatformFolders folders;

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    // A variable set to the empty string counts as unset.
    return value && *value ? std::string(value) : fallback;
}

std::string ExecutableFolder() {
    std::error_code error;
    // The link names the running binary itself, so the result does not depend on the working
    // directory or on how the program was called.
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : path.parent_path().string();
}
} // namespace

void Platform::Configure(const PlatformFolders& value) { folders = value; }

std::string Platform::UserFolder(const char* variable, const char* underHome) {
    // A relative value is ignored, as the XDG rules say: a folder relative to
    // wherever the program happened to start would move with it.
    std::string value = EnvOr(variable, "");
    // For example, XDG_CACHE_HOME=/tmp/c gives /tmp/c/ovra, while a value of "c" falls through to
    // HOME and underHome, which must bring its own leading slash.
    if (!value.empty() && value.front() == '/') return value + "/ovra";
    std::string home = EnvOr("HOME", "");
    if (home.empty() || home.front() != '/') return "";
    return home + underHome + "/ovra";
}

PlatformFolders Platform::DefaultFolders() {
    PlatformFolders result;
    result.persistentData = UserFolder("XDG_DATA_HOME", "/.local/share");
    result.config = UserFolder("XDG_CONFIG_HOME", "/.config");
    result.cache = UserFolder("XDG_CACHE_HOME", "/.cache");
    result.assets = FindAssetsFolder();
    result.applicationData = ExecutableFolder();
    return result;
}

std::string Platform::FindAssetsFolder() { return FindAssetsFolder(ExecutableFolder(), OVRA_SOURCE_ASSETS); }

std::string Platform::FindAssetsFolder(const std::string& executableFolder, const std::string& sourceAssets) {
    std::filesystem::path executable(executableFolder);
    for (const std::filesystem::path& candidate : {executable / "assets", executable / ".." / "share" / "ovra"}) {
        // The overload with an error code reports a missing or unreadable candidate as false
        // instead of throwing, so the search moves on. Normalising turns /usr/bin/../share/ovra
        // into /usr/share/ovra.
        std::error_code error;
        if (std::filesystem::is_directory(candidate, error)) return candidate.lexically_normal().string();
    }
    return sourceAssets;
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
    // A negative value makes mktime work out from the time zone rules whether summer time applies.
    // The copy is needed because mktime rewrites the fields it is given.
    copy.tm_isdst = -1;
    std::time_t seconds = std::mktime(&copy);
    if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
}

// scheme "://" host [":" port] [path, query or fragment]; the host is a name of
// letters, digits, dots and dashes, or a bracketed IPv6 address.
bool Platform::IsWebAddress(const std::string& address) {
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7f) return false;
    std::string lower;
    // Only the scheme is compared in lower case; the copy has the same length, so positions found
    // in it hold for the original too.
    for (char c : address) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t at = 0;
    if (lower.rfind("http://", 0) == 0)
        at = 7;
    else if (lower.rfind("https://", 0) == 0)
        at = 8;
    else
        return false;
    std::size_t hostStart = at;
    if (at < address.size() && address[at] == '[') {
        std::size_t close = address.find(']', at);
        // Refuses an unclosed bracket and an empty "[]"; inside, only the characters are checked,
        // not the address's structure.
        if (close == std::string::npos || close == at + 1) return false;
        for (std::size_t i = at + 1; i < close; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(address[i])) && address[i] != ':' && address[i] != '.')
                return false;
        at = close + 1;
    } else {
        while (at < address.size() &&
               (std::isalnum(static_cast<unsigned char>(address[at])) || address[at] == '.' || address[at] == '-'))
            ++at;
        if (at == hostStart) return false;
    }
    if (at < address.size() && address[at] == ':') {
        std::size_t digits = ++at;
        while (at < address.size() && std::isdigit(static_cast<unsigned char>(address[at]))) ++at;
        if (at == digits || at - digits > 5) return false;
    }
    return at == address.size() || address[at] == '/' || address[at] == '?' || address[at] == '#';
}

bool Platform::OpenUrl(const std::string& address) {
    if (!IsWebAddress(address)) {
        Log::Warning("Not opening \"" + address + "\": not a web address");
        return false;
    }
    // The whole value is taken as one program name, looked up on PATH when it has no slash;
    // arguments in it are not split off.
    std::string opener = EnvOr("OVRA_BROWSER", "xdg-open");
    std::vector<char*> argv{opener.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t child = 0;
    // Returns an error number rather than setting errno. Success means that the opener was
    // started, not that a page was shown.
    if (posix_spawnp(&child, opener.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        Log::Warning("Cannot start " + opener + " to open " + address);
        return false;
    }
    // The opener hands the address to the browser and exits; reap it without waiting.
    std::thread([child] {
        // An exited child stays a zombie until it is waited for. The wait may last as long as the
        // opener runs, hence a thread of its own, holding the process id by value because OpenUrl
        // returns first.
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return true;
}

void Platform::Quit(int exitCode) {
    // Does nothing when there is no current engine.
    if (Engine* engine = Engine::Current()) engine->Quit(exitCode);
}
