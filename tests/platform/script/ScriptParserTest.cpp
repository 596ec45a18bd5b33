// Reading automation scripts: commands, argument splitting, comments, errors.
#include "platform/script/ScriptParser.h"

#include <gtest/gtest.h>

namespace {
// One script line and the step it must give. A field the command does not use is expected empty,
// or 0 for the seconds.
struct LineCase {
    const char* line;
    ScriptCommand command;
    const char* name;
    const char* text;
    double seconds;
};
} // namespace

// Press and key take the whole rest of the line as the name, while type and choose split it at the
// first space. The two wait-until steps take a closing number as their limit and fall back to 10
// seconds.
TEST(ScriptParser, SplitsArgumentsAsEachStepTakesThem) {
    // The odd rows mark the edges. Only one space after the command is dropped, so "press  Padded"
    // keeps the other. A lone "42" is the pattern, not a limit, since something must be left to
    // search for. A count of 1000 is still allowed, digits after an escaped backslash are no
    // back-reference, and a carriage return at the end is dropped.
    const LineCase cases[] = {
        {"press Play Button", ScriptCommand::Press, "Play Button", "", 0},
        {"press  Padded", ScriptCommand::Press, " Padded", "", 0},
        {"type User anna@example.com", ScriptCommand::Type, "User", "anna@example.com", 0},
        {"type Password two words here", ScriptCommand::Type, "Password", "two words here", 0},
        {"type Empty", ScriptCommand::Type, "Empty", "", 0},
        {"choose StateFilter All States", ScriptCommand::Choose, "StateFilter", "All States", 0},
        {"key Cancel", ScriptCommand::Key, "Cancel", "", 0},
        {"key page down", ScriptCommand::Key, "page down", "", 0},
        {"wait 0.5", ScriptCommand::Wait, "", "", 0.5},
        {"wait-until-log Download finished", ScriptCommand::WaitUntilLog, "", "Download finished", 10},
        {"wait-until-log Download finished 30", ScriptCommand::WaitUntilLog, "", "Download finished", 30},
        {"wait-until-log Took [0-9]+ s 2.5", ScriptCommand::WaitUntilLog, "", "Took [0-9]+ s", 2.5},
        {"wait-until-log 42", ScriptCommand::WaitUntilLog, "", "42", 10},
        {"wait-until-log x{2,1000} 5", ScriptCommand::WaitUntilLog, "", "x{2,1000}", 5},
        {"wait-until-log port \\d+ 33813 \\\\12345 2", ScriptCommand::WaitUntilLog, "", "port \\d+ 33813 \\\\12345", 2},
        {"wait-until-file out/cover.png", ScriptCommand::WaitUntilFile, "", "out/cover.png", 10},
        {"wait-until-file my file.txt 3", ScriptCommand::WaitUntilFile, "", "my file.txt", 3},
        {"screenshot shot.png", ScriptCommand::Screenshot, "", "shot.png", 0},
        {"quit", ScriptCommand::Quit, "", "", 0},
        {"press Play\r", ScriptCommand::Press, "Play", "", 0},
    };
    for (const auto& c : cases) {
        // Step and error are new for each row, so a field the parser failed to set cannot pass on
        // the row before's value.
        ScriptStep step;
        std::string error;
        // Stops the test on a refusal, because the fields below mean nothing without a parsed
        // step.
        ASSERT_TRUE(ScriptParser::ParseLine(c.line, 7, step, error)) << c.line << ": " << error;
        EXPECT_EQ(step.command, c.command) << c.line;
        EXPECT_EQ(step.name, c.name) << c.line;
        EXPECT_EQ(step.text, c.text) << c.line;
        EXPECT_DOUBLE_EQ(step.seconds, c.seconds) << c.line;
        EXPECT_EQ(step.lineNumber, 7);
    }
}

TEST(ScriptParser, RefusesBadLinesNamingTheLineAndTheFault) {
    // The twenty-digit numbers do not fit in 64 bits, so the limits must hold for digits that
    // cannot simply be converted. In the row with \c, the backslash right after it belongs to that
    // escape, so the next one does begin a back-reference.
    const std::pair<const char*, const char*> cases[] = {
        {"press", "press needs a name"},
        {"jump Play", "unknown step \"jump\""},
        {"wait soon", "wait needs a number of seconds"},
        {"wait -1", "wait needs a number of seconds"},
        {"choose Filter", "choose needs an option"},
        {"wait-until-log ([unclosed 5", "invalid regular expression"},
        {"wait-until-log a{2,55555555555555555555}", "a repetition count is above 1000"},
        {"wait-until-log a{1001}", "a repetition count is above 1000"},
        {"wait-until-log (a)\\33333333333333333333", "a back-reference number is too long"},
        {"wait-until-log (a)\\c\\\\33333333333333333333", "a back-reference number is too long"},
        {"wait-until-file", "wait-until-file needs a path"},
        {"screenshot", "screenshot needs a file name"},
        {"quit now", "quit takes no arguments"},
        {"Press Play", "unknown step \"Press\""},
    };
    for (const auto& [line, reason] : cases) {
        ScriptStep step;
        std::string error;
        EXPECT_FALSE(ScriptParser::ParseLine(line, 12, step, error)) << line;
        // An error has three parts: the line number passed in, the line as written and the reason.
        // Each is looked for on its own, so a failure shows which is absent.
        EXPECT_NE(error.find("line 12: "), std::string::npos) << error;
        EXPECT_NE(error.find(line), std::string::npos) << error;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

// The limit is inclusive: 1000 characters pass and 1001 are refused. Only the pattern counts, not
// the command before it.
TEST(ScriptParser, RefusesPatternsTooLongForTheRegexEngine) {
    ScriptStep step;
    std::string error;
    EXPECT_TRUE(ScriptParser::ParseLine("wait-until-log " + std::string(1000, 'a'), 1, step, error)) << error;
    EXPECT_FALSE(ScriptParser::ParseLine("wait-until-log " + std::string(1001, 'a'), 1, step, error));
    EXPECT_NE(error.find("the regular expression is longer than 1000 characters"), std::string::npos) << error;
}

TEST(ScriptParser, SkipsCommentsAndBlankLinesAndCountsEveryLine) {
    auto parsed = ScriptParser::Parse("# a demo\n\n   \npress Play\n  # indented comment\nbogus\nquit\n");
    // The size must be right before the steps are indexed.
    ASSERT_EQ(parsed.steps.size(), 2u);
    EXPECT_EQ(parsed.steps[0].lineNumber, 4);
    EXPECT_EQ(parsed.steps[0].line, "press Play");
    EXPECT_EQ(parsed.steps[1].lineNumber, 7);
    ASSERT_EQ(parsed.errors.size(), 1u);
    EXPECT_EQ(parsed.errors[0], "line 6: bogus: unknown step \"bogus\"");
    // One bad line makes the whole result not Ok, even though two steps were parsed.
    EXPECT_FALSE(parsed.Ok());
}
