/*
 * Draws a glyph once through cairo into an 8-bit surface and trims it to the pixels that have
 * coverage. Of looks a mask up by font and glyph and calls Draw on a miss. The keys hold the
 * font's address, so Hold takes a reference that lasts as long as the entries do: without it
 * another font could come to live at that address and be given the wrong masks. Clear therefore
 * drops masks and fonts together.
 */
#include "platform/text/GlyphMasks.h"

#include <hb-ot.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

std::size_t GlyphMasks::KeyHash::operator()(const Key& key) const {
    return std::hash<const void*>()(key.font) * 31 + key.glyph;
}

GlyphMasks::~GlyphMasks() { Clear(); }

void GlyphMasks::Clear() {
    masks.clear();
    for (auto& [font, colour] : fonts) g_object_unref(font);
    fonts.clear();
    bytes = 0;
}

void GlyphMasks::Hold(PangoFont* font) {
    // One reference for each font, to match the one unref in Clear.
    if (fonts.count(font)) return;
    hb_face_t* face = hb_font_get_face(pango_font_get_hb_font(font));
    // Decided for the whole font: bitmap, layer or SVG colour tables count even if the glyph
    // wanted is a plain one.
    bool colour = hb_ot_color_has_png(face) || hb_ot_color_has_layers(face) || hb_ot_color_has_svg(face);
    fonts.emplace(static_cast<PangoFont*>(g_object_ref(font)), colour);
}

bool GlyphMasks::IsColour(PangoFont* font) {
    // Puts the font in the map first, so that at() finds it.
    Hold(font);
    return fonts.at(font);
}

const GlyphMask& GlyphMasks::Of(PangoFont* font, unsigned glyph) {
    if (auto found = masks.find({font, glyph}); found != masks.end()) return found->second;
    if (bytes > kMaxBytes) Clear();
    Hold(font);
    GlyphMask& mask = masks[{font, glyph}] = Draw(font, glyph);
    // Counts the entry's fixed sizes too, so blank glyphs, which are kept as well, also weigh
    // something.
    bytes += mask.alpha.size() + sizeof(GlyphMask) + sizeof(Key);
    return mask;
}

// The glyph alone at a whole pixel of a cleared surface: what cairo lays on the
// picture wherever the glyph is shown at a whole pixel.
GlyphMask GlyphMasks::Draw(PangoFont* font, unsigned glyph) {
    GlyphMask mask;
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    if (!scaled) return mask;
    cairo_glyph_t at{glyph, 0, 0};
    cairo_text_extents_t extents{};
    cairo_scaled_font_glyph_extents(scaled, &at, 1, &extents);
    // A bearing of 0.5 and a width of 7.25 give x1 = 128 and x2 = 1984. The box is set before the
    // early return below, so a blank glyph keeps its own.
    mask.x1 = std::llround(extents.x_bearing * 256);
    mask.y1 = std::llround(extents.y_bearing * 256);
    mask.x2 = std::llround((extents.x_bearing + extents.width) * 256);
    mask.y2 = std::llround((extents.y_bearing + extents.height) * 256);
    if (extents.width <= 0 || extents.height <= 0) return mask;
    // A margin for antialiased edges and hinting beyond the metrics.
    constexpr int kMargin = 4;
    // A whole-pixel origin that leaves the margin free before the box: a bearing of -1.3 floors to
    // -2, the origin is 6 and the box starts at 4.7.
    int originX = kMargin - static_cast<int>(std::floor(extents.x_bearing));
    int originY = kMargin - static_cast<int>(std::floor(extents.y_bearing));
    // The extra pixel is for a box that starts at a fraction and so reaches into one column or row
    // more than its rounded size.
    int width = static_cast<int>(std::ceil(extents.width)) + 2 * kMargin + 1;
    int height = static_cast<int>(std::ceil(extents.height)) + 2 * kMargin + 1;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_scaled_font(cr, scaled);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    at.x = originX;
    at.y = originY;
    cairo_show_glyphs(cr, &at, 1);
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels are read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // Inside-out bounds; x1 stays -1 when no pixel was drawn, and the mask then stays empty.
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (data[y * stride + x]) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 >= 0) {
        // With the origin at 6 and the first covered column at 4, left is -2.
        mask.left = x0 - originX;
        mask.top = y0 - originY;
        mask.width = x1 - x0 + 1;
        mask.height = y1 - y0 + 1;
        mask.alpha.resize(static_cast<std::size_t>(mask.width) * mask.height);
        // Copied row by row, because the surface's stride may be longer than its width while the
        // mask is packed.
        for (int y = 0; y < mask.height; ++y)
            std::memcpy(&mask.alpha[static_cast<std::size_t>(y) * mask.width], data + (y0 + y) * stride + x0,
                        static_cast<std::size_t>(mask.width));
    }
    cairo_surface_destroy(surface);
    return mask;
}
