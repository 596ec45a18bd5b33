// Screenshots of the rendered screen as PNG files. A request is served by the
// backend after the frame has been drawn (the window backend reads the frame and
// encodes it); where no backend can capture (headless), a request is refused at once
// with a log line, and done reads true with succeeded false. A backend that can
// capture provides a ScreenCapture::Queue in the service registry: SetAvailable(true)
// sets one in the process registry, or engine.Services().Install(queue) for an engine.
#pragma once

#include "platform/render/CaptureRequest.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ScreenCapture {
public:
    static std::shared_ptr<CaptureRequest> CaptureScreenshot(const std::string& path, int superSize = 1);
    static bool IsAvailable();

    // For backends: declare whether captures are served, and take the pending ones.
    static void SetAvailable(bool available);
    static std::vector<std::shared_ptr<CaptureRequest>> TakePending();
    // Whether a request waits (a backend that skips unchanged frames draws for it).
    static bool HasPending();

    // The requests waiting for the backend's next drawn frame.
    class Queue {
    public:
        void Add(std::shared_ptr<CaptureRequest> request);
        std::vector<std::shared_ptr<CaptureRequest>> Take();
        bool Empty();
        // Ends every waiting request with this error.
        void FailAll(const std::string& error);

    private:
        std::mutex mutex;
        std::vector<std::shared_ptr<CaptureRequest>> pending; // guarded by mutex
    };
};
