// A decoded picture in memory: 8-bit RGBA, rows top to bottom. Plain data shared by
// the HTTP client (decoded replies), the widget model (textures) and PNG encoding.
#pragma once

#include <cstdint>
#include <vector>

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4 bytes

    bool IsEmpty() const { return width <= 0 || height <= 0 || pixels.empty(); }
};
