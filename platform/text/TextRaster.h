// A text layout rastered by PangoCairo: white glyphs (colour emoji in their colours)
// with straight alpha in RGBA bytes, rows from the top, so a texture tinted with the
// label's colour shows it in that colour. The picture covers the layout's logical
// and ink extents and a margin; origin is where the layout's top-left lies in it.
#pragma once

#include "platform/text/TextLayout.h"

#include <cstdint>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

struct TextPicture {
    int width = 0;
    int height = 0;
    float originX = 0;
    float originY = 0;
    std::vector<std::uint32_t> pixels; // a word a pixel, its bytes R, G, B, A in memory

    const std::uint8_t* Rgba() const { return reinterpret_cast<const std::uint8_t*>(pixels.data()); }
};

// Keeps one drawing surface (grown to the largest picture so far) and its buffers
// between pictures, so rastering a page of labels allocates and sets up once.
class TextRaster {
public:
    TextRaster() = default;
    ~TextRaster();
    TextRaster(const TextRaster&) = delete;
    TextRaster& operator=(const TextRaster&) = delete;

    const TextPicture& Draw(const TextLayout& layout, int margin = 2);

private:
    // A surface of at least this size, cleared over the picture's rectangle.
    void Prepare(int width, int height);

    TextPicture picture;
    cairo_surface_t* surface = nullptr; // cairo's premultiplied pixels
    cairo_t* cr = nullptr;
    int surfaceWidth = 0, surfaceHeight = 0;
};
