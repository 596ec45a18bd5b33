// Draws the demo catalogue's pictures: a colour field with a number written on it
// in a built-in blocky digit font, saved as PNG. Only digits are drawn; other
// characters leave a gap.
#pragma once

#include <cstdint>
#include <string>

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

class CoverPainter {
public:
    static bool WritePng(const std::string& path, int width, int height, Rgb field, Rgb ink, const std::string& text);
};
