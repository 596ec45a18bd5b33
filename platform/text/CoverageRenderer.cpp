/*
 * Registers a PangoRenderer subclass whose callbacks lead back to a CoverageRenderer, so that
 * Pango walks the layout and hands over its glyph runs. DrawRun turns a run into placed masks and
 * the union of their boxes; Over then blends them one by one, or AddedUpOver sums them first. The
 * picture, its size and the origin are members that Draw sets for one call, so the callbacks only
 * make sense inside it. What masks cannot show sets cairoNeeded, after which later runs are
 * skipped and Draw returns false.
 */
#include "platform/text/CoverageRenderer.h"

#include "platform/text/TextLayout.h"

#include <pango/pango.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// GObject and Pango use a pointer to this as a pointer to the parent, so parent has to stay the
// first member. owner is a plain back pointer that holds no reference.
struct RendererInstance {
    PangoRenderer parent;
    CoverageRenderer* owner;
};
struct RendererClass {
    PangoRendererClass parent;
};

// a * b / 255 as pixman rounds it.
std::uint8_t Times(unsigned a, unsigned b) {
    // Divides by 255 with shifts. For 255 * 128, t is 32640 + 128 = 32768, and (32768 + 128) >> 8
    // gives 128, so a full value leaves the other factor as it was.
    unsigned t = a * b + 0x80;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

// Cairo's rounding of a glyph's position to a whole pixel (halfway cases upwards).
int Nearest(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// Integer division cuts towards zero, which would round negative positions up, hence the second
// branch: -1 gives -(256 / 256) = -1 and -257 gives -(512 / 256) = -2. CeilPixel mirrors it, so 1
// gives 1.
int FloorPixel(std::int64_t fixed) { return static_cast<int>(fixed >= 0 ? fixed / 256 : -((-fixed + 255) / 256)); }
int CeilPixel(std::int64_t fixed) { return -FloorPixel(-fixed); }
} // namespace

struct CoverageRenderer::Callbacks {
    static CoverageRenderer& Owner(PangoRenderer* renderer) {
        return *reinterpret_cast<RendererInstance*>(renderer)->owner;
    }
    static void DrawGlyphs(PangoRenderer* renderer, PangoFont* font, PangoGlyphString* glyphs, int x, int y) {
        CoverageRenderer& owner = Owner(renderer);
        // As PangoCairo places a run: from where the layout's top-left is, in pixels.
        owner.DrawRun(font, glyphs, owner.originX + static_cast<double>(x) / PANGO_SCALE,
                      owner.originY + static_cast<double>(y) / PANGO_SCALE);
    }
    // Pango sends backgrounds, underlines and strikethroughs here. Nothing is drawn; the flag
    // alone makes Draw return false.
    static void Rectangle(PangoRenderer* renderer, PangoRenderPart, int, int, int, int) {
        Owner(renderer).cairoNeeded = true;
    }
    static void ErrorUnderline(PangoRenderer* renderer, int, int, int, int) { Owner(renderer).cairoNeeded = true; }
    static void Shape(PangoRenderer* renderer, PangoAttrShape*, int, int) { Owner(renderer).cairoNeeded = true; }
    static void Trapezoid(PangoRenderer* renderer, PangoRenderPart, double, double, double, double, double, double) {
        Owner(renderer).cairoNeeded = true;
    }
    static void InitClass(gpointer rendererClass, gpointer) {
        PangoRendererClass* base = PANGO_RENDERER_CLASS(rendererClass);
        base->draw_glyphs = DrawGlyphs;
        base->draw_rectangle = Rectangle;
        base->draw_error_underline = ErrorUnderline;
        base->draw_shape = Shape;
        base->draw_trapezoid = Trapezoid;
    }
    static GType Type() {
        // The static local registers the type once for the process, since GObject does not take a
        // second type of the same name.
        static GType type = g_type_register_static_simple(PANGO_TYPE_RENDERER, "OvraCoverageRenderer",
                                                          sizeof(RendererClass), InitClass, sizeof(RendererInstance),
                                                          nullptr, static_cast<GTypeFlags>(0));
        return type;
    }
};

CoverageRenderer::CoverageRenderer() {
    renderer = static_cast<PangoRenderer*>(g_object_new(Callbacks::Type(), nullptr));
    // The callbacks dereference owner, so it is set before anything is drawn. It stores this
    // object's address, which is why the object must stay where it is.
    reinterpret_cast<RendererInstance*>(renderer)->owner = this;
}

CoverageRenderer::~CoverageRenderer() { g_object_unref(renderer); }

bool CoverageRenderer::Draw(const TextLayout& layout, double x, double y, int pictureWidth, int pictureHeight,
                            std::uint8_t* picture) {
    coverage = picture;
    width = pictureWidth;
    height = pictureHeight;
    originX = x;
    originY = y;
    cairoNeeded = false;
    // Drawn at 0, 0 so that the callbacks get positions relative to the layout; DrawGlyphs adds
    // the origin as a double, which keeps its fraction of a pixel.
    pango_renderer_draw_layout(renderer, layout.Get(), 0, 0);
    coverage = nullptr;
    return !cairoNeeded;
}

void CoverageRenderer::DrawRun(PangoFont* font, PangoGlyphString* glyphs, double x, double y) {
    if (cairoNeeded) return;
    if (masks.IsColour(font)) {
        cairoNeeded = true;
        return;
    }
    // Where each glyph goes, and the union of the boxes of the glyphs before it (what
    // cairo tests a glyph against to find whether the run's glyphs overlap).
    placed.clear();
    // An inside-out box: the first glyph overlaps nothing, and the min and max below then take
    // over its edges.
    Box bounds{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    bool overlap = false;
    int position = 0;
    for (int i = 0; i < glyphs->num_glyphs; ++i) {
        const PangoGlyphInfo& info = glyphs->glyphs[i];
        // An empty glyph draws nothing, but its width still moves the position on below.
        if (info.glyph != PANGO_GLYPH_EMPTY) {
            if (info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) {
                cairoNeeded = true; // PangoCairo draws a box with the code in it
                return;
            }
            // position stays a sum in whole Pango units and is converted afresh for each glyph, so
            // rounding does not build up along the run.
            double gx = x + static_cast<double>(position + info.geometry.x_offset) / PANGO_SCALE;
            double gy = info.geometry.y_offset == 0 ? y : y + static_cast<double>(info.geometry.y_offset) / PANGO_SCALE;
            const GlyphMask& mask = masks.Of(font, info.glyph);
            std::int64_t fx = std::llround(gx * 256), fy = std::llround(gy * 256);
            Box box{fx + mask.x1, fy + mask.y1, fx + mask.x2, fy + mask.y2};
            // Boxes without area are not tested. The comparisons are strict, so a box that starts
            // at 2560 where the earlier ones end at 2560 only touches them and is no overlap.
            if (box.x1 != box.x2 && box.y1 != box.y2)
                overlap = overlap ||
                          (box.x2 > bounds.x1 && box.x1 < bounds.x2 && box.y2 > bounds.y1 && box.y1 < bounds.y2);
            // Widened after the test, or each glyph would be found to overlap itself.
            bounds = {std::min(bounds.x1, box.x1), std::min(bounds.y1, box.y1), std::max(bounds.x2, box.x2),
                      std::max(bounds.y2, box.y2)};
            if (mask.width > 0) placed.push_back({&mask, Nearest(gx) + mask.left, Nearest(gy) + mask.top});
        }
        position += info.geometry.width;
    }
    if (placed.empty()) return;
    if (!overlap) {
        for (const Placed& glyph : placed) Over(glyph);
        return;
    }
    AddedUpOver(bounds);
}

// One glyph over the picture: white with the mask's coverage over what is there.
void CoverageRenderer::Over(const Placed& glyph) {
    const GlyphMask& mask = *glyph.mask;
    // Clip to the picture, as a glyph may begin left of or above it; the source index below skips
    // the cut columns and rows.
    int x0 = std::max(glyph.x, 0), x1 = std::min(glyph.x + mask.width, width);
    int y0 = std::max(glyph.y, 0), y1 = std::min(glyph.y + mask.height, height);
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* from = &mask.alpha[static_cast<std::size_t>(y - glyph.y) * mask.width + (x0 - glyph.x)];
        std::uint8_t* to = coverage + static_cast<std::size_t>(y) * width + x0;
        // Coverage 128 over 128 gives 128 + Times(128, 127) = 128 + 64 = 192. The sum stays within
        // 255, because a full pixel below adds just what the mask leaves open.
        for (int x = 0; x < x1 - x0; ++x) to[x] = static_cast<std::uint8_t>(from[x] + Times(to[x], 255u - from[x]));
    }
}

// Overlapping glyphs: their coverage added up (at most full) inside the whole pixels
// of their boxes, then over the picture.
void CoverageRenderer::AddedUpOver(const Box& bounds) {
    // Rounded outwards, so a pixel the boxes cover only in part still belongs to the run.
    int bx0 = std::max(0, FloorPixel(bounds.x1)), by0 = std::max(0, FloorPixel(bounds.y1));
    int bx1 = std::min(width, CeilPixel(bounds.x2)), by1 = std::min(height, CeilPixel(bounds.y2));
    if (bx1 <= bx0 || by1 <= by0) return;
    int runWidth = bx1 - bx0;
    // Clears the buffer, which is kept between runs to reuse its memory.
    run.assign(static_cast<std::size_t>(runWidth) * (by1 - by0), 0);
    for (const Placed& glyph : placed) {
        const GlyphMask& mask = *glyph.mask;
        int x0 = std::max(glyph.x, bx0), x1 = std::min(glyph.x + mask.width, bx1);
        int y0 = std::max(glyph.y, by0), y1 = std::min(glyph.y + mask.height, by1);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* from = &mask.alpha[static_cast<std::size_t>(y - glyph.y) * mask.width + (x0 - glyph.x)];
            std::uint8_t* to = &run[static_cast<std::size_t>(y - by0) * runWidth + (x0 - bx0)];
            // Added, not blended: 100 and 100 give 200 here, where Over would give 161. Past full
            // it stays at 255.
            for (int x = 0; x < x1 - x0; ++x) to[x] = static_cast<std::uint8_t>(std::min(255, to[x] + from[x]));
        }
    }
    // The summed run goes over the picture once, as if it were a single glyph.
    for (int y = by0; y < by1; ++y) {
        const std::uint8_t* from = &run[static_cast<std::size_t>(y - by0) * runWidth];
        std::uint8_t* to = coverage + static_cast<std::size_t>(y) * width + bx0;
        for (int x = 0; x < runWidth; ++x) to[x] = static_cast<std::uint8_t>(from[x] + Times(to[x], 255u - from[x]));
    }
}
