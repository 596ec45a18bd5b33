/*
 * Looks up the backend's device in the current registry on each call and passes pixel reads to it,
 * answering false with a warning when none is installed.
 */
#include "platform/render/RenderDevice.h"

#include "platform/core/Log.h"
#include "platform/core/ServiceRegistry.h"

RenderDevice* RenderDevice::Current() { return ServiceRegistry::Current().Find<RenderDevice>(); }

bool RenderDevice::ReadTexturePixels(const RenderTexture& texture, Image& out) {
    RenderDevice* current = Current();
    if (!current) {
        Log::Warning("No renderer: render texture pixels cannot be read without a window");
        return false;
    }
    return current->ReadPixels(texture, out);
}
