// The bold markup of label texts: "<b>" or "<B>" opens bold, "</b>" or "</B>" closes
// it; bold nests (it ends with the last close) and an unclosed one runs to the end.
// A close without an open, and every other tag, is ordinary text. Line breaks
// ("\n", and "\r\n") split lines; runs never span lines and empty runs are dropped
// (an empty line has no runs).
#pragma once

#include "platform/text/TextRun.h"

#include <string>
#include <string_view>
#include <vector>

class TextMarkup {
public:
    static std::vector<TextLine> Parse(std::string_view text, bool richText = true);
    // The text without its bold tags, line breaks kept.
    static std::string Strip(std::string_view text, bool richText = true);
};
