// A text label: the text (with the bold markup of TextMarkup when richText), its
// colour, size in canvas units, style, alignment, wrapping, overflow and line limit.
// The window draws Lines() laid out by the text module by LayoutRules(); headless
// code lays it out the same way (Layout()), so both see the same line breaks.
// Lines() is parsed once per change of text.
#pragma once

#include "platform/text/TextLayout.h"
#include "platform/text/TextRun.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/TextAnchor.h"

#include <cstdint>
#include <string>
#include <vector>

enum class FontStyle { Normal, Bold };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

class Text : public Graphic {
public:
    Text() { color = Color(0.196f, 0.196f, 0.196f, 1); }
    explicit Text(std::string text, int fontSize = 14) : Text() {
        this->text = std::move(text);
        this->fontSize = fontSize;
    }

    std::string text;
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal; // Bold makes every run bold
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    float lineSpacing = 1;
    bool richText = true;
    // At most this many lines, the last ending in "…" when the text is cut (also
    // with horizontal overflow: the lines are then cut at the rectangle's width);
    // 0 for as many as the wrapping and overflow give.
    int maxLines = 0;

    void SetText(std::string value) { text = std::move(value); }
    const std::string& GetText() const { return text; }
    // The text as lines of runs, with the label's own style applied.
    const std::vector<TextLine>& Lines() const;
    // Moves whenever Lines() parses anew, and no two parses of any labels share it,
    // so a painter that kept a layout for the number knows the lines are the same.
    std::uint64_t LinesGeneration() const { return linesGeneration; }
    // The text without markup.
    std::string PlainText() const;
    // How the text fills its rectangle at this pixel size.
    TextBoxRules LayoutRules(float pixelSize) const;
    // The label laid out as the window draws it, in its rectangle on the screen
    // (pixels): its line breaks, size and cut.
    TextLayout Layout() const;
    UiDrawKind DrawKind() const override { return UiDrawKind::Text; }

private:
    mutable std::string parsedText;
    mutable bool parsedRich = true;
    mutable bool parsedBold = false;
    mutable bool parsed = false;
    mutable std::vector<TextLine> lines;
    mutable std::uint64_t linesGeneration = 0;
};
