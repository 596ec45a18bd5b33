// One text laid out by Pango: shaped with HarfBuzz, in the fonts fontconfig picks for
// each script, ordered by the bidirectional algorithm, broken into lines at word
// boundaries (between characters for a word longer than the width) and cut with an
// ellipsis ("…") at a line limit or a height. Sizes and positions are pixels, from
// the layout's top-left, y downwards. Make one with TextMetrics::Lay; it is laid out
// once and only read after.
#pragma once

#include "platform/text/TextAlign.h"
#include "platform/text/TextRun.h"

#include <cstddef>
#include <string>
#include <vector>

typedef struct _PangoLayout PangoLayout;

// A byte range of the text [begin, end).
struct TextSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const TextSpan&) const = default;
};

// How a label's text fills its box: wrapped at word boundaries to the box's width or
// not; truncated (what does not fit the box's height is cut, the last line shown
// ending in "…") or not; at most maxLines lines, the last ending in "…" when cut.
struct TextBoxRules {
    float pixelSize = 14;
    TextAlign align = TextAlign::Left;
    bool wrap = true;
    bool truncate = true;
    int maxLines = 0;
    float lineSpacing = 1;
};

struct TextLayoutSpec {
    std::string text;           // UTF-8; "\n" starts a new line
    std::vector<TextSpan> bold; // ranges drawn bold
    float pixelSize = 14;
    float width = -1;                  // wrap to this width; negative: no wrapping
    float height = -1;                 // cut what does not fit this height, ending in "…"; negative: no cut
    int maxLines = 0;                  // at most this many lines, the last ending in "…" when cut; 0: no limit
    TextAlign align = TextAlign::Left; // as seen, whatever direction the text reads in
    float lineSpacing = 1;             // a factor of the font's line height

    // The runs of the lines, joined by line breaks, their bold runs as spans.
    void SetLines(const std::vector<TextLine>& lines);
    // Everything but the text, for a box of this many pixels by the rules.
    void Fit(const TextBoxRules& rules, float boxWidth, float boxHeight);
    bool operator==(const TextLayoutSpec&) const = default;
};

// A rectangle in layout pixels.
struct TextBox {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const TextBox&) const = default;
};

class TextLayout {
public:
    explicit TextLayout(PangoLayout* layout); // takes the reference
    ~TextLayout();
    TextLayout(TextLayout&& other) noexcept;
    TextLayout& operator=(TextLayout&& other) noexcept;
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // The logical extents (where lines sit; x > 0 when the lines are aligned inside a
    // wrap width) and the ink extents (where pixels are drawn, overhangs included).
    TextBox Logical() const;
    TextBox Ink() const;
    float Width() const { return Logical().width; }
    float Height() const { return Logical().height; }
    int LineCount() const;
    bool IsEllipsized() const;
    // Glyphs no installed font has (drawn as boxes).
    int UnknownGlyphs() const;
    // The text that was laid out (after any repair of bad UTF-8).
    const std::string& Text() const { return text; }

    // The caret at a byte offset: its x, its line's top and height.
    TextBox Caret(std::size_t offset) const;
    // The byte offset of the caret position nearest to a point.
    std::size_t OffsetAt(float x, float y) const;
    // The caret position one step to the left (direction -1) or right (+1) as seen,
    // which in right-to-left text is a step back or forward in the text; the offset
    // itself at the edge.
    std::size_t MoveVisually(std::size_t offset, int direction) const;
    // The boxes that show the bytes [begin, end) selected, one or more a line (a line
    // mixing directions may need several).
    std::vector<TextBox> Selection(std::size_t begin, std::size_t end) const;

    PangoLayout* Get() const { return layout; }

private:
    friend class TextMetrics;
    PangoLayout* layout = nullptr;
    std::string text;
};
