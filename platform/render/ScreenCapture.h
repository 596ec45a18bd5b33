// Screenshots of the rendered screen as PNG files. A request is served by the
// backend after the frame has been drawn (the window backend reads the frame and
// encodes it); where no backend can capture (headless), a request is refused at once
// with a log line, and done reads true with succeeded false. A backend that can
// capture installs a ScreenCapture::Queue in its engine's registry and holds the
// handle (engine.Services().Install(queue)); withdrawing it, it fails what waits.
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

    // For backends: take the pending requests.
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
