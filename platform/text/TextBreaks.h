// Where a caret may stand in a UTF-8 text and where its words begin and end, by the
// Unicode rules Pango keeps (grapheme clusters: an "e" with a combining accent, an
// emoji joined with zero-width joiners, a Hangul syllable of jamo are each one step),
// and counting code points. Offsets are byte offsets into the text; a text that is
// not valid UTF-8 steps byte by byte from the first bad byte on.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

class TextBreaks {
public:
    explicit TextBreaks(std::string_view text);

    // The cursor position before / after this offset (the text's start / end at most).
    std::size_t Previous(std::size_t offset) const;
    std::size_t Next(std::size_t offset) const;
    // The offset itself when a caret may stand there, else the cursor position before it.
    std::size_t Snap(std::size_t offset) const;
    // Back over white space, then to the start of the word before it.
    std::size_t PreviousWord(std::size_t offset) const;
    // To the end of the word under or after the offset, then over the white space after it.
    std::size_t NextWord(std::size_t offset) const;

    // Whether the text's first paragraph reads right to left (its first strong letter
    // does; left to right without one).
    static bool ReadsRightToLeft(std::string_view text);
    static std::size_t CodePoints(std::string_view text);
    // Byte offset of the code point with this index (the text's size when beyond).
    static std::size_t OffsetOf(std::string_view text, std::size_t codePoint);
    // Bytes of the code point that starts at this offset (at least 1, within the text).
    static std::size_t CodePointLength(std::string_view text, std::size_t offset);

private:
    struct Place {
        std::size_t offset;
        bool cursor;
        bool wordStart;
        bool wordEnd;
        bool white; // the character starting here
    };
    // The place at or before this offset.
    std::size_t IndexOf(std::size_t offset) const;

    std::size_t size;
    std::vector<Place> places; // one per character, then one for the end
};
