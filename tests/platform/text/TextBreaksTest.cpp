// Caret steps and word moves by what a reader sees as one character, and code points.
#include "platform/text/TextBreaks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::vector<std::size_t> Forward(const std::string& text) {
    TextBreaks breaks(text);
    // Offsets are bytes, and both ends of the text are stops. Next has to move forward each time,
    // or the loop would not end.
    std::vector<std::size_t> steps{0};
    while (steps.back() < text.size()) steps.push_back(breaks.Next(steps.back()));
    return steps;
}

// The same walk from the end; it has to visit the stops of Forward in reverse.
std::vector<std::size_t> Backward(const std::string& text) {
    TextBreaks breaks(text);
    std::vector<std::size_t> steps{text.size()};
    while (steps.back() > 0) steps.push_back(breaks.Previous(steps.back()));
    return steps;
}
} // namespace

TEST(TextBreaks, StepsByGraphemeClusterBothWays) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::size_t> forward;
    };
    const std::string e = "e\xCC\x81"; // e + combining acute
    // Three emoji of 4 bytes and two joiners of 3 make 18 bytes but one step, so with "a" and "b"
    // around it the stops are 0, 1, 19 and 20.
    const std::string family =
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"; // man ZWJ woman ZWJ girl
    const std::string jamo = "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB";                // hieut, a, nieun: one syllable
    const std::string flag = "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5";                    // regional indicators J P
    const Case cases[] = {
        {"plain", "ab", {0, 1, 2}},
        {"two-byte letter", "\xC3\xA9x", {0, 2, 3}},
        {"combining accent", "caf" + e, {0, 1, 2, 3, 3 + e.size()}},
        {"joined emoji", "a" + family + "b", {0, 1, 1 + family.size(), 2 + family.size()}},
        {"Hangul jamo", jamo + "x", {0, jamo.size(), jamo.size() + 1}},
        {"flag", flag, {0, flag.size()}},
        {"Hebrew with Latin digits", "\xD7\xAA\xD7\x90 24", {0, 2, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Forward(c.text), c.forward);
        std::vector<std::size_t> backward(c.forward.rbegin(), c.forward.rend());
        EXPECT_EQ(Backward(c.text), backward);
        TextBreaks breaks(c.text);
        // Tries each byte, also those inside a character, and wants a stop at or before it. In the
        // two-byte letter case offset 1 can only go back to 0.
        for (std::size_t offset = 0; offset <= c.text.size(); ++offset) {
            std::size_t snapped = breaks.Snap(offset);
            EXPECT_LE(snapped, offset);
            EXPECT_NE(std::find(c.forward.begin(), c.forward.end(), snapped), c.forward.end()) << "offset " << offset;
        }
    }
}

TEST(TextBreaks, WordMovesSkipWhiteSpaceAndStopAtWordEdges) {
    struct Case {
        std::string text;
        std::size_t from;
        std::size_t previous;
        std::size_t next;
    };
    // Back goes to the start of a word, forward to the start of the next word or the end of the
    // text. In "one two  three" the words start at 0, 4 and 9, so offset 5 gives 4 and 9.
    const Case cases[] = {
        {"one two  three", 14, 9, 14},         {"one two  three", 9, 4, 14},
        {"one two  three", 0, 0, 4},           {"one two  three", 5, 4, 9},              // inside a word
        {"one two  three", 7, 4, 9},                                                     // in the spaces
        {"caf\xC3\xA9 cr\xC3\xA8me", 0, 0, 6}, {"\xD7\xAA\xD7\x90\xD7\x95 24", 0, 0, 7}, // Hebrew then digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " from " + std::to_string(c.from));
        TextBreaks breaks(c.text);
        EXPECT_EQ(breaks.PreviousWord(c.from), c.previous);
        EXPECT_EQ(breaks.NextWord(c.from), c.next);
    }
}

TEST(TextBreaks, CountsCodePointsAndStepsOverBadBytesOneByOne) {
    // Six letters, a space, three characters, a space and four letters make 15, however many bytes
    // each takes.
    EXPECT_EQ(TextBreaks::CodePoints("Привет 日本語 café"), 15u);
    EXPECT_EQ(TextBreaks::OffsetOf("Привет", 2), 4u);
    // A count beyond the end stops at the text's size.
    EXPECT_EQ(TextBreaks::OffsetOf("ab", 9), 2u);
    EXPECT_EQ(TextBreaks::CodePointLength("日本", 0), 3u);
    // Split in two because a hex escape takes in all hex digits that follow, and "b" is one.
    const std::string bad = "a\xFF\xFE"
                            "b";
    // Each bad byte counts as one code point of length 1, so a walk over broken text still gets to
    // its end.
    EXPECT_EQ(TextBreaks::CodePoints(bad), 4u);
    EXPECT_EQ(TextBreaks::CodePointLength(bad, 1), 1u);
    EXPECT_EQ(Forward(bad), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
}
