// A texture a camera draws into (its target texture) and that materials and raw
// images can show. Its pixels live on the GPU; ReadPixels of the RenderDevice copies
// them back. Resize raises the version so the backend recreates its target.
#pragma once

#include "platform/render/Texture.h"

class RenderTexture : public Texture {
public:
    RenderTexture(int width, int height, int depthBits = 24);

    static std::shared_ptr<RenderTexture> Create(int width, int height, int depthBits = 24);

    bool IsRenderTexture() const override { return true; }
    int DepthBits() const { return depthBits; }
    void Resize(int newWidth, int newHeight);

    int antiAliasing = 1; // samples per pixel

private:
    int depthBits;
};
