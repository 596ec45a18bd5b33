/*
 * Turns a label's text into lines of styled runs and lays them out in its screen rectangle.
 * Layout() joins the rules from LayoutRules() with the kept result of Lines().
 */
#include "platform/ui/Text.h"

#include "platform/text/TextMetrics.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextMarkup.h"

const std::vector<TextLine>& Text::Lines() const {
    bool bold = fontStyle == FontStyle::Bold;
    // The fields are public and change without notice, so the inputs of the last parse are
    // compared on each call.
    if (!parsed || parsedText != text || parsedRich != richText || parsedBold != bold) {
        lines = TextMarkup::Parse(text, richText);
        if (bold)
            for (auto& line : lines)
                for (auto& run : line.runs) run.bold = true;
        parsedText = text;
        parsedRich = richText;
        parsedBold = bold;
        parsed = true;
        static std::uint64_t parses = 0;
        // Counting starts at 1, which leaves 0 for a label not parsed yet.
        linesGeneration = ++parses;
    }
    return lines;
}

std::string Text::PlainText() const { return TextMarkup::Strip(text, richText); }

TextBoxRules Text::LayoutRules(float pixelSize) const {
    TextBoxRules rules;
    rules.pixelSize = pixelSize;
    rules.align = TextAlignOf(alignment);
    rules.wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    rules.truncate = verticalOverflow == VerticalWrapMode::Truncate;
    rules.maxLines = maxLines;
    rules.lineSpacing = lineSpacing;
    return rules;
}

TextLayout Text::Layout() const {
    Rect box;
    float scale = 1;
    if (RectTransform* rect = GetComponent<RectTransform>()) {
        box = rect->ScreenRect();
        // A rectangle 40 units high shown 60 pixels high scales by 1.5, so size 14 is laid out at
        // 21 pixels.
        if (rect->Height() > 0.0001f) scale = box.height / rect->Height();
    }
    TextLayoutSpec spec;
    spec.Fit(LayoutRules(static_cast<float>(fontSize) * scale), box.width, box.height);
    spec.SetLines(Lines());
    return TextMetrics::Current().Lay(spec);
}
