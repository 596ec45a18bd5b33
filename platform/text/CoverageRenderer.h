// Lays a layout's glyphs, from their GlyphMasks, into an 8-bit coverage picture as
// PangoCairo draws white text on a cleared surface: Pango places the lines, runs and
// glyphs (a Pango renderer of its own), each glyph goes to the whole pixel nearest
// its position, and each run goes over what is there, a run whose glyphs' boxes
// overlap first added up and cut to their boxes, as cairo does. A layout it cannot
// draw so (a colour glyph, the box of a character no font has, an underline, a
// shape) is left to cairo: Draw says false. Main thread only, as the layouts are.
#pragma once

#include "platform/text/GlyphMasks.h"

#include <cstdint>
#include <vector>

class TextLayout;
typedef struct _PangoRenderer PangoRenderer;
typedef struct _PangoFont PangoFont;
typedef struct _PangoGlyphString PangoGlyphString;

class CoverageRenderer {
public:
    CoverageRenderer();
    ~CoverageRenderer();
    CoverageRenderer(const CoverageRenderer&) = delete;
    CoverageRenderer& operator=(const CoverageRenderer&) = delete;

    // coverage holds width x height bytes, rows from the top, cleared; the layout's
    // top-left is at the origin in it. False (coverage then undefined) when cairo
    // must draw the layout.
    bool Draw(const TextLayout& layout, double originX, double originY, int width, int height, std::uint8_t* coverage);
    const GlyphMasks& Masks() const { return masks; }

private:
    struct Placed {
        const GlyphMask* mask;
        int x, y; // the mask's first pixel in the picture
    };
    struct Box {
        std::int64_t x1, y1, x2, y2; // 1/256 pixel
    };
    struct Callbacks; // what Pango calls back
    friend struct Callbacks;
    void DrawRun(PangoFont* font, PangoGlyphString* glyphs, double x, double y);
    void Over(const Placed& glyph);
    void AddedUpOver(const Box& bounds);

    PangoRenderer* renderer = nullptr;
    GlyphMasks masks;
    std::vector<Placed> placed;
    std::vector<std::uint8_t> run;
    // The picture being drawn.
    std::uint8_t* coverage = nullptr;
    int width = 0, height = 0;
    double originX = 0, originY = 0;
    bool cairoNeeded = false;
};
