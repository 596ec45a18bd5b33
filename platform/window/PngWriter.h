// Writes pictures as PNG files through stb_image_write: encoded in memory, then
// written whole under a temporary name and renamed, so a reader never sees half a
// file. Enlarge gives the picture at a whole multiple of its size (each pixel
// repeated), for screenshots asked at a resolution multiplier.
#pragma once

#include "platform/core/Image.h"

#include <string>

class PngWriter {
public:
    static bool Write(const Image& image, const std::string& path, std::string& error);
    static Image Enlarge(const Image& image, int factor);
};
