/*
 * Picks the path by platform and passes it with the scale factor to the platform's capture call,
 * returning its request.
 */
#include "devtools/ScreenCap.h"

#include "platform/core/Platform.h"
#include "platform/render/ScreenCapture.h"

std::string ScreenCap::TargetPath() {
    return Platform::IsMobile() ? Platform::PersistentDataPath() + "/" + kFileName : std::string(kFileName);
}

std::shared_ptr<CaptureRequest> ScreenCap::Capture() {
    return ScreenCapture::CaptureScreenshot(TargetPath(), scalefactor);
}
