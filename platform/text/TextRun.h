// Text after markup: lines (split at the line breaks the text contains) of runs
// that share one style. Wrapping to the rectangle's width is left to the renderer,
// which knows the font.
#pragma once

#include <string>
#include <vector>

struct TextRun {
    std::string text; // UTF-8
    bool bold = false;
    bool operator==(const TextRun&) const = default;
};

struct TextLine {
    std::vector<TextRun> runs;
    bool operator==(const TextLine&) const = default;
};
