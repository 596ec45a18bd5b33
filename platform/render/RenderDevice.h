// What the render layer asks of the backend that owns the GPU: draw one camera now
// (Camera::Render) and copy a render texture's pixels back. The window backend
// installs one; headless there is none, Camera::Render then only runs the
// camera-rendered steps and ReadPixels reports failure.
#pragma once

#include "platform/core/Image.h"

class Camera;
class RenderTexture;

class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    // Draws the camera into its target (texture or screen), then runs the scene's
    // camera-rendered steps for it.
    virtual void RenderCamera(Camera& camera) = 0;
    // Copies the texture's pixels (RGBA, rows top to bottom). False when it cannot.
    virtual bool ReadPixels(const RenderTexture& texture, Image& out) = 0;

    static RenderDevice* Current();
    // ReadPixels through the current device; false with a log line when there is none.
    static bool ReadTexturePixels(const RenderTexture& texture, Image& out);
};
