#include "platform/render/ScreenCapture.h"

#include "platform/core/Log.h"

#include <mutex>

namespace {
std::mutex mutex;
bool available = false;
std::vector<std::shared_ptr<CaptureRequest>> pending;
} // namespace

std::shared_ptr<CaptureRequest> ScreenCapture::CaptureScreenshot(const std::string& path, int superSize) {
    auto request = std::make_shared<CaptureRequest>();
    request->path = path;
    request->superSize = superSize < 1 ? 1 : superSize;
    if (path.empty()) {
        request->done = true;
        request->error = "no file name";
        Log::Warning("Screen capture refused: no file name");
        return request;
    }
    std::lock_guard lock(mutex);
    if (!available) {
        request->done = true;
        request->error = "no window to capture";
        Log::Info("Screen capture skipped (no window): " + path);
        return request;
    }
    pending.push_back(request);
    return request;
}

bool ScreenCapture::IsAvailable() {
    std::lock_guard lock(mutex);
    return available;
}

void ScreenCapture::SetAvailable(bool value) {
    std::vector<std::shared_ptr<CaptureRequest>> dropped;
    {
        std::lock_guard lock(mutex);
        available = value;
        if (!value) dropped.swap(pending);
    }
    for (auto& request : dropped) {
        request->done = true;
        request->error = "capture no longer available";
    }
}

bool ScreenCapture::HasPending() { return !pending.empty(); }

std::vector<std::shared_ptr<CaptureRequest>> ScreenCapture::TakePending() {
    std::lock_guard lock(mutex);
    std::vector<std::shared_ptr<CaptureRequest>> taken;
    taken.swap(pending);
    return taken;
}
