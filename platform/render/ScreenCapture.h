// Screenshots of the rendered screen as PNG files. A request is served by the
// backend after the frame has been drawn (the window backend reads the frame and
// encodes it); where no backend can capture (headless), a request is refused at once
// with a log line, and done reads true with succeeded false.
#pragma once

#include "platform/render/CaptureRequest.h"

#include <memory>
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
};
