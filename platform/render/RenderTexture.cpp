/*
 * Keeps the target's size at 1 x 1 or more, in the constructor and in Resize.
 */
#include "platform/render/RenderTexture.h"

#include <algorithm>

RenderTexture::RenderTexture(int w, int h, int depth) : depthBits(depth) {
    width = std::max(1, w);
    height = std::max(1, h);
}

std::shared_ptr<RenderTexture> RenderTexture::Create(int w, int h, int depth) {
    return std::make_shared<RenderTexture>(w, h, depth);
}

void RenderTexture::Resize(int newWidth, int newHeight) {
    newWidth = std::max(1, newWidth);
    newHeight = std::max(1, newHeight);
    // Compared after clamping, so Resize(0, 0) on a 1 x 1 texture doesn't call Touch either.
    if (newWidth == width && newHeight == height) return;
    width = newWidth;
    height = newHeight;
    Touch();
}
