#include "platform/store/DamagedFile.h"

#include "platform/store/Files.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <system_error>

namespace {
// Copies of one file within one second; past this the move is given up.
constexpr int kMostCopiesPerSecond = 100;

// Anything at all at `path`, a dangling link too.
bool PresentAt(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}
} // namespace

std::string DamagedFile::CopyName(const std::string& path, std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return path + ".corrupt-" + stamp;
}

std::string DamagedFile::Reason(int error) { return std::generic_category().message(error); }

DamagedFile::Aside DamagedFile::MoveAside(const std::string& path, std::initializer_list<const char*> companions) {
    Aside aside;
    const std::string name = CopyName(path, std::time(nullptr));
    for (int attempt = 1; attempt <= kMostCopiesPerSecond; ++attempt) {
        aside.tried = attempt == 1 ? name : name + "-" + std::to_string(attempt);
        if (Files::MoveNoReplace(path, aside.tried, aside.error)) {
            aside.copy = aside.tried;
            aside.error = 0;
            break;
        }
        if (aside.error != EEXIST) break;
    }
    // A companion belongs to the old file: it must not meet the new one.
    for (const char* suffix : companions) {
        const std::string side = path + suffix;
        if (!PresentAt(side)) continue;
        int error = 0;
        if (!Files::MoveNoReplace(side, aside.tried + suffix, error)) std::remove(side.c_str());
    }
    return aside;
}
