/*
 * Fills an in-memory RGB picture with one colour, stamps a centred row of blocky digits on it and
 * writes it out as PNG through stb_image_write. WritePng checks the size and then runs the steps
 * in order: the canvas is filled, DrawText works out scale and position, and Save encodes the
 * pixels. All drawing ends in Canvas::Put, which drops points outside the picture, so the layout
 * code may run over an edge.
 */
#include "refservice/CoverPainter.h"

#include <stb_image_write.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// One row per byte, the five low bits left to right.
constexpr std::uint8_t kDigitGlyphs[10][kGlyphHeight] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}, // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}, // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}, // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}, // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}, // 9
};

class Canvas {
public:
    Canvas(int width, int height, Rgb field) : width(width), height(height), pixels(std::size_t(width * height) * 3) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                Put(x, y, field);
            }
        }
    }

    void Put(int x, int y, Rgb colour) {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return;
        }
        // Rows are stored top to bottom without padding, three bytes to a pixel. On a 480 wide
        // canvas, x = 2, y = 1 starts at (480 + 2) * 3 = 1446.
        const std::size_t at = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
        pixels[at] = colour.r;
        pixels[at + 1] = colour.g;
        pixels[at + 2] = colour.b;
    }

    void Block(int left, int top, int size, Rgb colour) {
        for (int y = top; y < top + size; ++y) {
            for (int x = left; x < left + size; ++x) {
                Put(x, y, colour);
            }
        }
    }

    void Glyph(int digit, int left, int top, int scale, Rgb ink) {
        for (int row = 0; row < kGlyphHeight; ++row) {
            for (int column = 0; column < kGlyphWidth; ++column) {
                // The leftmost column is bit 4, so the shift falls from 4 to 0 as `column` grows.
                // The top row of the digit 1 is 0x04, which sets column 2 alone.
                if ((kDigitGlyphs[digit][row] >> (kGlyphWidth - 1 - column)) & 1) {
                    Block(left + column * scale, top + row * scale, scale, ink);
                }
            }
        }
    }

    bool Save(const std::string& path) const {
        // The last argument is the stride in bytes; it must match the unpadded rows that Put
        // writes. The library returns 0 on failure.
        return stbi_write_png(path.c_str(), width, height, 3, pixels.data(), width * 3) != 0;
    }

    const int width;
    const int height;

private:
    std::vector<std::uint8_t> pixels;
};

// The text fills about half the picture's height, or its width when long; a
// glyph cell is one column wider than the glyph for spacing.
void DrawText(Canvas& canvas, const std::string& text, Rgb ink) {
    if (text.empty()) {
        return;
    }
    const int cells = static_cast<int>(text.size());
    // For "101" on 480 x 270: byHeight is 135 / 7 = 19, byWidth is 384 / 18 = 21, so the scale is
    // 19 and the digits are 133 pixels high.
    const int byHeight = canvas.height / 2 / kGlyphHeight;
    const int byWidth = canvas.width * 8 / 10 / (cells * (kGlyphWidth + 1));
    // Long text or a tiny picture can bring either limit down to 0, which would draw nothing; at
    // scale 1 the overhang is clipped instead.
    const int scale = std::max(1, std::min(byHeight, byWidth));
    // The last cell's spacing column is left out, or the text would sit left of centre. Three
    // cells at scale 19 give 17 * 19 = 323 pixels, so `left` is 78 on a 480 wide picture.
    const int textWidth = (cells * (kGlyphWidth + 1) - 1) * scale;
    int left = (canvas.width - textWidth) / 2;
    const int top = (canvas.height - kGlyphHeight * scale) / 2;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            canvas.Glyph(c - '0', left, top, scale, ink);
        }
        // The step is taken for every byte, digit or not, which keeps the text in line with the
        // cell count used for centring.
        left += (kGlyphWidth + 1) * scale;
    }
}

} // namespace

bool CoverPainter::WritePng(const std::string& path, int width, int height, Rgb field, Rgb ink,
                            const std::string& text) {
    // Checked first because Canvas sizes its buffer from these values.
    if (width <= 0 || height <= 0) {
        return false;
    }
    Canvas canvas(width, height, field);
    DrawText(canvas, text, ink);
    return canvas.Save(path);
}
