// A text layout rastered as PangoCairo draws it: white glyphs (colour emoji in their
// colours) with straight alpha in RGBA bytes, rows from the top, so a texture tinted
// with the label's colour shows it in that colour. The picture covers the layout's
// logical and ink extents and a margin; origin is where the layout's top-left lies
// in it. Plain text (most labels) is put together from glyph masks kept between
// pictures (CoverageRenderer), which cuts what a new label costs; what that cannot
// draw (emoji, the box of a character no font has) is drawn by cairo.
#pragma once

#include "platform/text/CoverageRenderer.h"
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

// Keeps the glyph masks, one cairo surface (grown to the largest picture so far) and
// its buffers between pictures, so rastering a page of labels allocates and sets up
// once.
class TextRaster {
public:
    TextRaster() = default;
    ~TextRaster();
    TextRaster(const TextRaster&) = delete;
    TextRaster& operator=(const TextRaster&) = delete;

    const TextPicture& Draw(const TextLayout& layout, int margin = 2);
    const GlyphMasks& Masks() const { return plain.Masks(); }

private:
    // A surface of at least this size, cleared over the picture's rectangle.
    void Prepare(int width, int height);
    void DrawWithCairo(const TextLayout& layout);

    TextPicture picture;
    CoverageRenderer plain;
    std::vector<std::uint8_t> coverage;
    cairo_surface_t* surface = nullptr; // cairo's premultiplied pixels
    cairo_t* cr = nullptr;
    int surfaceWidth = 0, surfaceHeight = 0;
};
