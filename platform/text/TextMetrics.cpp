/*
 * Lays out a text spec with Pango and measures single lines through the same route, so a measured
 * width agrees with a laid-out one. The constructor sets up the font map, the context and the
 * face's em factor; Lay reads them and changes none, making a new PangoLayout for each call. Text
 * is repaired before anything is derived from it, because bold ranges and reading direction must
 * refer to the bytes Pango receives.
 */
#include "platform/text/TextMetrics.h"

#include "platform/text/TextBreaks.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace {
int Units(float pixels) { return static_cast<int>(std::lround(pixels * PANGO_SCALE)); }

// Pango takes only valid UTF-8: bad bytes become U+FFFD.
std::string Repaired(const std::string& text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    // Embedded zero bytes fail validation too and are replaced, so this copy, which stops at the
    // first zero, keeps the whole text.
    std::string repaired(valid);
    g_free(valid);
    return repaired;
}

PangoAlignment AlignmentOf(TextAlign align, bool rightToLeft) {
    // Pango mirrors left and right for a paragraph that reads right to left; the
    // label's alignment is where it is seen, so it is mirrored back.
    switch (align) {
    case TextAlign::Center: return PANGO_ALIGN_CENTER;
    case TextAlign::Right: return rightToLeft ? PANGO_ALIGN_LEFT : PANGO_ALIGN_RIGHT;
    case TextAlign::Left: break;
    }
    // Left ends here: a right-to-left paragraph is given RIGHT, which Pango mirrors back to the
    // left.
    return rightToLeft ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
}

// Pango's height: in units the most the lines may take, negative the most lines. With a
// limit and a box, the lines of the face's height that fit (always one), at most the
// limit, so one pass lays it out.
int HeightOf(const TextLayoutSpec& spec) {
    // Lay calls this with no line limit only when height is zero or more, so the result cannot
    // turn into a negative line count.
    if (spec.maxLines <= 0) return Units(spec.height);
    if (spec.height < 0) return -spec.maxLines;
    float line = std::max(1.0f, spec.pixelSize * std::max(spec.lineSpacing, 0.1f));
    // Size 20 at spacing 1.5 gives 30 pixel lines; a height of 89.6 plus the half pixel still fits
    // 3, and maxLines 2 then returns -2.
    int fit = std::max(1, static_cast<int>((spec.height + 0.5f) / line));
    return -std::min(fit, spec.maxLines);
}

void AddBold(PangoAttrList* attrs, const TextLayoutSpec& spec, std::size_t size) {
    for (const TextSpan& span : spec.bold) {
        if (span.begin >= span.end || span.begin >= size) continue;
        PangoAttribute* bold = pango_attr_weight_new(PANGO_WEIGHT_BOLD);
        bold->start_index = static_cast<guint>(span.begin);
        // Offsets are bytes. With size 10, a span 4 to 20 is cut to 4 to 10, and one starting at
        // 10 was skipped above.
        bold->end_index = static_cast<guint>(std::min(span.end, size));
        // The list takes ownership of the attribute, so it is not freed here.
        pango_attr_list_insert(attrs, bold);
    }
}
} // namespace

TextMetrics::TextMetrics(std::string family) : family(std::move(family)) {
    fontMap = pango_cairo_font_map_new();
    context = pango_font_map_create_context(fontMap);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    // Comes last because it measures through the finished context.
    MeasureEm();
}

void TextMetrics::MeasureEm() {
    constexpr double kProbe = 1000;
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, family.c_str());
    pango_font_description_set_absolute_size(font, kProbe * PANGO_SCALE);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, font, nullptr);
    int line = pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
    // A line of 1250 pixels for the 1000 pixel probe gives 0.8, so Lay turns pixelSize 20 into an
    // em of 16. Without usable metrics the factor stays 1.
    if (line > 0) emPerSize = static_cast<float>(kProbe * PANGO_SCALE / line);
    pango_font_metrics_unref(metrics);
    pango_font_description_free(font);
}

TextMetrics::~TextMetrics() {
    if (context) g_object_unref(context);
    if (fontMap) g_object_unref(fontMap);
}

TextMetrics& TextMetrics::Current() {
    // Looked up on every call, so a stored reference would miss a later Install.
    if (TextMetrics* installed = ServiceRegistry::Current().Find<TextMetrics>()) return *installed;
    static TextMetrics builtIn;
    return builtIn;
}

ServiceHandle TextMetrics::Install(std::shared_ptr<TextMetrics> metrics) {
    return ServiceRegistry::Current().Install(std::move(metrics));
}

TextLayout TextMetrics::Lay(const TextLayoutSpec& spec) const {
    PangoLayout* layout = pango_layout_new(context);
    std::string text = Repaired(spec.text);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));

    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, family.c_str());
    // An absolute size keeps the context's resolution out of the result.
    pango_font_description_set_absolute_size(font, std::max(1.0f, spec.pixelSize) * emPerSize * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    PangoAttrList* attrs = pango_attr_list_new();
    AddBold(attrs, spec, text.size());
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);

    if (spec.width >= 0) {
        // A negative width means unwrapped to Pango, and zero is raised to one unit so that it
        // still wraps.
        pango_layout_set_width(layout, std::max(1, Units(spec.width)));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    if (spec.maxLines > 0 || spec.height >= 0) {
        // Pango heeds the height only while ellipsizing is on and a width is set.
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        pango_layout_set_height(layout, HeightOf(spec));
    }
    if (spec.lineSpacing > 0 && std::fabs(spec.lineSpacing - 1) > 0.001f)
        pango_layout_set_line_spacing(layout, spec.lineSpacing);
    pango_layout_set_alignment(layout, AlignmentOf(spec.align, TextBreaks::ReadsRightToLeft(text)));
    // The layout is not released here; it passes to the returned TextLayout.
    return TextLayout(layout);
}

float TextMetrics::Width(std::string_view line, float pixelSize, bool bold) const {
    // Skips building a layout, which every other call pays for.
    if (line.empty()) return 0;
    TextLayoutSpec spec;
    spec.text.assign(line);
    if (bold) spec.bold.push_back({0, spec.text.size()});
    spec.pixelSize = pixelSize;
    return Lay(spec).Width();
}
