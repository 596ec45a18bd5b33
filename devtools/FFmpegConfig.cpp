/*
 * Joins the assets folder with a suffix chosen at compile time, tests the resulting path on disk,
 * and hands out the settings object held by the current registry.
 */
#include "devtools/FFmpegConfig.h"

#include "platform/core/Platform.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/store/Files.h"

namespace FFmpeg {

namespace {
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

// Tests only that the file exists, not that it can be run.
bool FFmpegConfig::CheckAvailable() { return Files::FileExists(BinaryPath()); }

FFmpegConfig::Settings& FFmpegConfig::Current() { return ServiceRegistry::Current().Kept<Settings>(); }

} // namespace FFmpeg
