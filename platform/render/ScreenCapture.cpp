/*
 * Carries capture requests from callers to the backend through a mutex-guarded queue found in the
 * current registry. CaptureScreenshot returns a request in every case: a refused one is already
 * done with its error set, an accepted one is shared with the queue, so the caller can watch the
 * same object the backend takes through TakePending.
 */
#include "platform/render/ScreenCapture.h"

#include "platform/core/Log.h"
#include "platform/core/ServiceRegistry.h"

namespace {
std::shared_ptr<ScreenCapture::Queue> CurrentQueue() { return ServiceRegistry::Current().Get<ScreenCapture::Queue>(); }
} // namespace

void ScreenCapture::Queue::Add(std::shared_ptr<CaptureRequest> request) {
    std::lock_guard lock(mutex);
    pending.push_back(std::move(request));
}

// Swapping under the lock empties the queue in one step, so each request goes to one taker, and
// the caller works through the list without holding the mutex.
std::vector<std::shared_ptr<CaptureRequest>> ScreenCapture::Queue::Take() {
    std::lock_guard lock(mutex);
    std::vector<std::shared_ptr<CaptureRequest>> taken;
    taken.swap(pending);
    return taken;
}

bool ScreenCapture::Queue::Empty() {
    std::lock_guard lock(mutex);
    return pending.empty();
}

void ScreenCapture::Queue::FailAll(const std::string& error) {
    for (auto& request : Take()) {
        request->done = true;
        request->error = error;
    }
}

std::shared_ptr<CaptureRequest> ScreenCapture::CaptureScreenshot(const std::string& path, int superSize) {
    auto request = std::make_shared<CaptureRequest>();
    request->path = path;
    // Factors below 1 are raised to 1, so 0 and -2 both become 1.
    request->superSize = superSize < 1 ? 1 : superSize;
    if (path.empty()) {
        request->done = true;
        request->error = "no file name";
        Log::Warning("Screen capture refused: no file name");
        return request;
    }
    std::shared_ptr<Queue> queue = CurrentQueue();
    if (!queue) {
        request->done = true;
        request->error = "no window to capture";
        Log::Info("Screen capture skipped (no window): " + path);
        return request;
    }
    queue->Add(request);
    return request;
}

bool ScreenCapture::IsAvailable() { return CurrentQueue() != nullptr; }

bool ScreenCapture::HasPending() {
    // Holding the shared_ptr keeps the queue alive between the null check and the call, even if it
    // is withdrawn meanwhile.
    std::shared_ptr<Queue> queue = CurrentQueue();
    return queue && !queue->Empty();
}

std::vector<std::shared_ptr<CaptureRequest>> ScreenCapture::TakePending() {
    std::shared_ptr<Queue> queue = CurrentQueue();
    return queue ? queue->Take() : std::vector<std::shared_ptr<CaptureRequest>>{};
}
