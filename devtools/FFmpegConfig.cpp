#include "devtools/FFmpegConfig.h"

#include "platform/core/Platform.h"
#include "platform/store/Files.h"

#include <mutex>

namespace FFmpeg {

namespace {
std::mutex noticeMutex;
std::string notice = FFmpegConfig::kDefaultCopyrightNotice;

const char* PlatformFolder() {
#if defined(__APPLE__)
    return "/OSX/OvrasteadVideoProc";
#elif defined(__linux__)
    return "/Linux/OvrasteadVideoProc";
#else
    return "/Windows/OvrasteadVideoProc";
#endif
}
} // namespace

std::string FFmpegConfig::BinaryPath() { return Platform::AssetsPath() + PlatformFolder(); }

bool FFmpegConfig::CheckAvailable() { return Files::FileExists(BinaryPath()); }

// Set at start and read when a run begins; a copy under the lock, so a run never
// sees a half-changed text.
std::string FFmpegConfig::CopyrightNotice() {
    std::lock_guard lock(noticeMutex);
    return notice;
}

void FFmpegConfig::SetCopyrightNotice(std::string value) {
    std::lock_guard lock(noticeMutex);
    notice = std::move(value);
}

} // namespace FFmpeg
