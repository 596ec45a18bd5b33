#include "platform/render/RenderDevice.h"

#include "platform/core/Log.h"

namespace {
RenderDevice* current = nullptr;
}

RenderDevice* RenderDevice::Current() { return current; }

void RenderDevice::Install(RenderDevice* device) { current = device; }

bool RenderDevice::ReadTexturePixels(const RenderTexture& texture, Image& out) {
    if (!current) {
        Log::Warning("No renderer: render texture pixels cannot be read without a window");
        return false;
    }
    return current->ReadPixels(texture, out);
}
