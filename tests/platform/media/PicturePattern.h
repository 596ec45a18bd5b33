// Test helper: an RGBA picture in which every channel of every pixel differs from its
// neighbours, alpha included, so a picture that comes back changed in any way shows.
#pragma once

#include "platform/core/Image.h"

inline Image PicturePattern(int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>((i * 37 + i / 4 * 11) & 0xFF);
    return image;
}
