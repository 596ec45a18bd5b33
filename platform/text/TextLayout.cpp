/*
 * Turns styled lines and box rules into a TextLayoutSpec, and reads positions back from a finished
 * PangoLayout. TextLayout owns one reference to the layout and keeps a copy of its text, which the
 * offset methods clamp to. Pango measures in its own integer units and in byte indexes, so results
 * pass through Pixels and points through Units. A moved-from object has no layout left to measure
 * and is fit only to be destroyed or assigned to.
 */
#include "platform/text/TextLayout.h"

#include <pango/pango.h>

#include <algorithm>
#include <utility>

namespace {
float Pixels(int units) { return static_cast<float>(units) / PANGO_SCALE; }
// At Pango's scale of 1024, 1.5 pixels are 1536 units. The half makes the cast round to the
// nearest unit from zero upwards.
int Units(float pixels) { return static_cast<int>(pixels * PANGO_SCALE + 0.5f); }

TextBox BoxOf(const PangoRectangle& r) { return {Pixels(r.x), Pixels(r.y), Pixels(r.width), Pixels(r.height)}; }
} // namespace

void TextLayoutSpec::SetLines(const std::vector<TextLine>& lines) {
    text.clear();
    bold.clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text.push_back('\n');
        for (const TextRun& run : lines[i].runs) {
            std::size_t begin = text.size();
            text += run.text;
            if (!run.bold) continue;
            // Bold runs that follow each other directly become one span, so "ab" and "c" give [0,
            // 3), and specs that look the same compare equal however their runs were split. A line
            // break adds a byte between them, so spans do not join across lines.
            if (!bold.empty() && bold.back().end == begin)
                bold.back().end = text.size();
            else
                bold.push_back({begin, text.size()});
        }
    }
}

void TextLayoutSpec::Fit(const TextBoxRules& rules, float boxWidth, float boxHeight) {
    pixelSize = rules.pixelSize;
    // An ellipsis needs a width to cut at.
    width = rules.wrap || rules.maxLines > 0 ? std::max(1.0f, boxWidth) : -1;
    // Held at 0 or more, because a negative height would mean no cut at all.
    height = rules.truncate && rules.wrap ? std::max(0.0f, boxHeight) : -1;
    maxLines = rules.maxLines;
    align = rules.align;
    lineSpacing = rules.lineSpacing;
}

TextLayout::TextLayout(PangoLayout* layout) : layout(layout) {
    // A null layout is accepted and leaves the text empty.
    if (layout) text = pango_layout_get_text(layout);
}

TextLayout::~TextLayout() {
    if (layout) g_object_unref(layout);
}

// layout starts as null by its member initialiser, so the assignment finds nothing to release.
TextLayout::TextLayout(TextLayout&& other) noexcept { *this = std::move(other); }

TextLayout& TextLayout::operator=(TextLayout&& other) noexcept {
    // Moving an object onto itself would otherwise release the layout it goes on using.
    if (this != &other) {
        if (layout) g_object_unref(layout);
        // Leaves the other without a layout, so its destructor does not release the reference a
        // second time.
        layout = std::exchange(other.layout, nullptr);
        text = std::move(other.text);
    }
    return *this;
}

TextBox TextLayout::Logical() const {
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    return BoxOf(logical);
}

TextBox TextLayout::Ink() const {
    PangoRectangle ink{};
    pango_layout_get_extents(layout, &ink, nullptr);
    return BoxOf(ink);
}

int TextLayout::LineCount() const { return pango_layout_get_line_count(layout); }

bool TextLayout::IsEllipsized() const { return pango_layout_is_ellipsized(layout) != 0; }

int TextLayout::UnknownGlyphs() const { return pango_layout_get_unknown_glyphs_count(layout); }

TextBox TextLayout::Caret(std::size_t offset) const {
    PangoRectangle strong{};
    // Asks for the strong caret, where text in the base direction would be inserted, and leaves
    // out the weak one, which can differ where directions meet.
    pango_layout_get_cursor_pos(layout, static_cast<int>(std::min(offset, text.size())), &strong, nullptr);
    return {Pixels(strong.x), Pixels(strong.y), 0, Pixels(strong.height)};
}

std::size_t TextLayout::OffsetAt(float x, float y) const {
    int index = 0, trailing = 0;
    // For a point outside the layout Pango still gives the closest position, so the returned flag
    // is not needed.
    pango_layout_xy_to_index(layout, Units(x), Units(y), &index, &trailing);
    // The trailing edge of a cluster is the position after it.
    const char* at = text.data() + index;
    // trailing counts characters, not bytes: for an "e" with a two-byte combining accent hit on
    // its far half, index 0 and trailing 2 lead to offset 3.
    for (; trailing > 0 && at < text.data() + text.size(); --trailing) at = g_utf8_next_char(at);
    return std::min(static_cast<std::size_t>(at - text.data()), text.size());
}

std::size_t TextLayout::MoveVisually(std::size_t offset, int direction) const {
    int index = 0, trailing = 0;
    pango_layout_move_cursor_visually(layout, TRUE, static_cast<int>(std::min(offset, text.size())), 0,
                                      direction < 0 ? -1 : 1, &index, &trailing);
    // Tested before the cast below, where -1 would become a huge number and be clamped to the end
    // of the text.
    if (index < 0 || index == G_MAXINT) return offset; // past the line's visual edge
    const char* at = text.data() + std::min(static_cast<std::size_t>(index), text.size());
    for (; trailing > 0 && at < text.data() + text.size(); --trailing) at = g_utf8_next_char(at);
    return static_cast<std::size_t>(at - text.data());
}

std::vector<TextBox> TextLayout::Selection(std::size_t begin, std::size_t end) const {
    std::vector<TextBox> boxes;
    if (end <= begin) return boxes;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        auto lineBegin = static_cast<std::size_t>(line->start_index);
        auto lineEnd = lineBegin + static_cast<std::size_t>(line->length);
        // continue goes to the loop's condition, so the iterator still moves to the next line.
        if (lineEnd < begin || lineBegin > end) continue;
        int top = 0, bottom = 0;
        // Pango shares the space between lines out among them, so the boxes of neighbouring lines
        // meet without a gap.
        pango_layout_iter_get_line_yrange(iter, &top, &bottom);
        int* ranges = nullptr;
        int count = 0;
        // Clamped to the line, since Pango stretches a range to the layout's edge when an index
        // lies outside the line.
        pango_layout_line_get_x_ranges(line, static_cast<int>(std::max(begin, lineBegin)),
                                       static_cast<int>(std::min(end, lineEnd)), &ranges, &count);
        for (int i = 0; i < count; ++i) {
            // The array holds start and end pairs, so count is half its length. Ranges without
            // width are left out.
            int x0 = ranges[2 * i], x1 = ranges[2 * i + 1];
            if (x1 > x0) boxes.push_back({Pixels(x0), Pixels(top), Pixels(x1 - x0), Pixels(bottom - top)});
        }
        // Pango allocates the array for each line and leaves it to the caller to free.
        g_free(ranges);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return boxes;
}
