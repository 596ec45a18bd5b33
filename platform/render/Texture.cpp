/*
 * Replaces a texture's image and keeps its width, height and version in step with it, by copy or
 * move in SetPixels and by exchange in SwapPixels.
 */
#include "platform/render/Texture.h"

#include <atomic>
#include <utility>

std::uint64_t Texture::NextVersion() {
    static std::atomic<std::uint64_t> last{0};
    // fetch_add returns the old count, so the first version handed out is 1.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

Texture::Texture(Image image) { SetPixels(std::move(image)); }

std::shared_ptr<Texture> Texture::FromImage(Image image) { return std::make_shared<Texture>(std::move(image)); }

void Texture::SetPixels(Image image) {
    // The size is read before the move, after which image is no longer relied on.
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
