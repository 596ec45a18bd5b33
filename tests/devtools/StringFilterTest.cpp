// The escape filter of label texts: every escape it knows, and the texts it refuses.
#include "devtools/StringFilter.h"
#include "devtools/TextFilter.h"

#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/ManualClock.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Case {
    // A C string, so an input ends at its first zero byte; a zero can be asked for only by an
    // escape.
    const char* input;
    std::optional<std::string> expected; // none: the text is refused
};

// Backslashes are doubled for the compiler: the filter sees one. The zero byte's result is built
// by length, because a literal would end before it. The surrogate pair gives 0x10000 + 0x3D *
// 0x400 + 0x200 = U+1F600, four bytes in UTF-8. A control escape takes the letter's place in the
// alphabet in either case: M is 13, a carriage return, and j is 10, a line feed.
const Case kCases[] = {
    {"plain text, no escapes", "plain text, no escapes"},
    {"", ""},
    {"line\\nbreak", "line\nbreak"},
    {"\\a\\b\\t\\n\\v\\f\\r\\e", "\x07\x08\t\n\x0B\x0C\r\x1B"},
    {"\\0", std::string(1, '\0')},
    {"\\101\\102", "AB"},
    {"\\7", "\x07"},
    {"\\1018", "A8"},      // three octal digits at most
    {"\\777", "\xC3\xBF"}, // 511 modulo 256 = 255, U+00FF
    {"\\x41\\x7a", "Az"},
    {"\\xe9", "\xC3\xA9"},
    {"\\u00e9t\\u00C9", "\xC3\xA9t\xC3\x89"},
    {"\\u2022", "\xE2\x80\xA2"},
    {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"}, // a surrogate pair is one character
    {"\\ud83d", "\xEF\xBF\xBD"},            // a lone surrogate has no UTF-8 form
    {"\\cM\\cj\\c@x", std::nullopt},        // \c needs a letter
    {"\\cM\\cj", "\r\n"},
    {"\\\\ \\. \\* \\\" \\{", "\\ . * \" {"},
    {"caf\xC3\xA9 \\n", "caf\xC3\xA9 \n"},
    {"ends with \\", std::nullopt},
    {"\\q is no escape", std::nullopt},
    {"\\8", std::nullopt},
    {"\\x4", std::nullopt},
    {"\\xZZ", std::nullopt},
    {"\\u12", std::nullopt},
    {"\\u12G4", std::nullopt},
    {"\\c", std::nullopt},
    {"\\c1", std::nullopt},
};

} // namespace

TEST(StringFilter, TurnsEachEscapeIntoItsCharacterAndRefusesTheRest) {
    for (const Case& c : kCases) {
        std::string why;
        std::optional<std::string> result = StringFilter::FilterText(c.input, &why);
        // Compares the optionals, so a refused text and an accepted empty one are different
        // results.
        EXPECT_EQ(result, c.expected) << "input: " << c.input;
        if (!c.expected) EXPECT_FALSE(why.empty()) << "a refusal says why, for " << c.input;
    }
}

TEST(TextFilter, FiltersItsLabelAtFirstActivationAndLeavesABadOneAsItIs) {
    // Declared before the engine, so it is capturing for the engine's whole life.
    LogCapture log;
    Engine engine(std::make_unique<ManualClock>(1.0 / 60));
    SceneObject& good = engine.GetScene().CreateObject("Good");
    good.AddComponent<Text>("first\\nsecond");
    good.AddComponent<TextFilter>();
    SceneObject& bad = engine.GetScene().CreateObject("Bad");
    bad.AddComponent<Text>("broken \\q");
    bad.AddComponent<TextFilter>();
    engine.GetScene().CreateObject("NoLabel").AddComponent<TextFilter>();
    // The labels are filtered in this frame, not when the component is added.
    engine.RunFrame();
    EXPECT_EQ(good.GetComponent<Text>()->GetText(), "first\nsecond");
    EXPECT_EQ(bad.GetComponent<Text>()->GetText(), "broken \\q");
    EXPECT_EQ(log.Count(LogLevel::Error, "TextFilter on Bad"), 1);
    // Count matches part of a line, so the shorter text would also find errors about the other two
    // objects.
    EXPECT_EQ(log.Count(LogLevel::Error, "TextFilter"), 1) << "a good label and an object without one log nothing";
    engine.Shutdown();
}
