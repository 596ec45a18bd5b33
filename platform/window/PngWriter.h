// Writes pictures as PNG files through stb_image_write: encoded in memory, then
// written whole under a temporary name and renamed, so a reader never sees half a
// file.
#pragma once

#include "platform/core/Image.h"

#include <string>

class PngWriter {
public:
    static bool Write(const Image& image, const std::string& path, std::string& error);
};
