/*
 * Opens one VA-API device on first request and hands out counted references to it. The outcome of
 * that single attempt, device or failure text, is kept in globals under the mutex and answers
 * later calls.
 */
#include "platform/media/HardwareDevice.h"

#include <cstdint> // before FFmpeg's headers: their C++ check wants the constant macros

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/error.h>
#include <libavutil/hwcontext.h>
}

#include <filesystem>
#include <mutex>

namespace {
std::mutex mutex;
bool tried = false;
AVBufferRef* device = nullptr; // kept for the process once opened
std::string failure;
} // namespace

bool HardwareDevice::HasRenderNode() {
    std::error_code error;
    // With the error code, a missing /dev/dri gives an empty range instead of an exception, hence
    // false.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}

AVBufferRef* HardwareDevice::Vaapi(std::string& why, bool& first) {
    std::lock_guard lock(mutex);
    first = !tried;
    if (!tried) {
        // Set before the attempt, so a failure is final as well.
        tried = true;
        if (!HasRenderNode()) {
            failure = "no render node in /dev/dri";
        } else {
            int result = av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0);
            if (result < 0) {
                char text[AV_ERROR_MAX_STRING_SIZE] = {};
                av_strerror(result, text, sizeof(text));
                failure = std::string("the device does not open: ") + text;
                device = nullptr;
            }
        }
    }
    if (!device) {
        why = failure;
        return nullptr;
    }
    // The global keeps its own reference, so a caller's unref never closes the device.
    return av_buffer_ref(device);
}
