// A text layout rastered by PangoCairo: white glyphs (colour emoji in their colours)
// with straight alpha in RGBA bytes, rows from the top, so a texture tinted with the
// label's colour shows it in that colour. The picture covers the layout's logical
// and ink extents and a margin; origin is where the layout's top-left lies in it.
#pragma once

#include "platform/text/TextLayout.h"

#include <cstdint>
#include <vector>

struct TextPicture {
    int width = 0;
    int height = 0;
    float originX = 0;
    float originY = 0;
    std::vector<std::uint8_t> rgba;
};

// Keeps its buffers between pictures, so rastering a page of labels allocates once.
class TextRaster {
public:
    const TextPicture& Draw(const TextLayout& layout, int margin = 2);

private:
    TextPicture picture;
    std::vector<std::uint32_t> canvas; // cairo's premultiplied pixels
};
