// A developer command: Capture writes the screen as rendered at the end of the
// current frame to "EditorScreenshot.png" in the working folder (the persistent data
// folder on mobile systems), at the screen's resolution times scalefactor, over
// any file of that name. The request tells when it is done and how it went.
#pragma once

#include "platform/core/Component.h"
#include "platform/render/CaptureRequest.h"

#include <memory>
#include <string>

class ScreenCap : public Component {
public:
    static constexpr const char* kFileName = "EditorScreenshot.png";
    int scalefactor = 1;

    std::shared_ptr<CaptureRequest> Capture();
    static std::string TargetPath();
};
