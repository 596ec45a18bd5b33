/*
 * Keeps a label's parsed lines and rebuilds them when the text, richText or boldness differs from
 * the last parse.
 */
#include "platform/ui/Text.h"

#include "platform/ui/TextMarkup.h"

const std::vector<TextLine>& Text::Lines() const {
    bool bold = fontStyle == FontStyle::Bold;
    if (!parsed || parsedText != text || parsedRich != richText || parsedBold != bold) {
        lines = TextMarkup::Parse(text, richText);
        if (bold)
            for (auto& line : lines)
                for (auto& run : line.runs) run.bold = true;
        parsedText = text;
        parsedRich = richText;
        parsedBold = bold;
        parsed = true;
        // One counter for all labels, starting at 1, so 0 marks a label not parsed yet.
        static std::uint64_t parses = 0;
        linesGeneration = ++parses;
    }
    return lines;
}

std::string Text::PlainText() const { return TextMarkup::Strip(text, richText); }
