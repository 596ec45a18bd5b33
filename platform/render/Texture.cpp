/*
 * Replaces a texture's pixels by move or swap, keeping the cached size in step and raising the
 * version so that stale uploads are noticed.
 */
#include "platform/render/Texture.h"

#include <utility>

Texture::Texture(Image image) { SetPixels(std::move(image)); }

std::shared_ptr<Texture> Texture::FromImage(Image image) { return std::make_shared<Texture>(std::move(image)); }

void Texture::SetPixels(Image image) {
    // The size is read before the image is moved from.
    width = image.width;
    height = image.height;
    pixels = std::move(image);
    Touch();
}

void Texture::SwapPixels(Image& image) {
    std::swap(pixels, image);
    width = pixels.width;
    height = pixels.height;
    Touch();
}
