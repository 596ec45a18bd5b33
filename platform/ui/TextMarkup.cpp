/*
 * Splits label text into lines of bold and plain runs in one pass, with a depth count of the open
 * bold tags. Parse feeds characters to Builder, which groups them into runs; Strip joins the runs
 * of the same parse, so both agree on what is a tag.
 */
#include "platform/ui/TextMarkup.h"

namespace {
bool StartsWithTag(std::string_view text, std::size_t at, std::string_view lower, std::string_view upper) {
    std::string_view rest = text.substr(at);
    return rest.starts_with(lower) || rest.starts_with(upper);
}

class Builder {
public:
    void Append(char c, bool bold) {
        TextLine& line = lines.back();
        // A run starts only when a character arrives in another style, so "a<b></b>b" stays one
        // run.
        if (line.runs.empty() || line.runs.back().bold != bold) line.runs.push_back({{}, bold});
        line.runs.back().text.push_back(c);
    }
    void Break() { lines.emplace_back(); }
    std::vector<TextLine> lines{TextLine{}};
};
} // namespace

std::vector<TextLine> TextMarkup::Parse(std::string_view text, bool richText) {
    Builder builder;
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (richText && c == '<') {
            if (StartsWithTag(text, i, "<b>", "<B>")) {
                ++depth;
                // The loop's own ++i passes the tag's last character.
                i += 2;
                continue;
            }
            if (depth > 0 && StartsWithTag(text, i, "</b>", "</B>")) {
                --depth;
                i += 3;
                continue;
            }
        }
        // Dropped only before "\n"; a lone "\r" stays in the run as text.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (c == '\n') {
            builder.Break();
            continue;
        }
        builder.Append(c, depth > 0);
    }
    return builder.lines;
}

std::string TextMarkup::Strip(std::string_view text, bool richText) {
    std::string plain;
    bool first = true;
    for (const TextLine& line : Parse(text, richText)) {
        if (!first) plain.push_back('\n');
        first = false;
        for (const TextRun& run : line.runs) plain += run.text;
    }
    return plain;
}
