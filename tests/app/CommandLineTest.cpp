/*
 * Checks that CommandLine::Parse turns a list of arguments into settings, or into an error text
 * when it can't use them. Arguments are passed without a program name, and a good parse leaves the
 * error empty. The tests go from options with separate values, through the equals-sign and short
 * forms, to a table of rejected input with its exact messages.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, UnderstandsEveryOption) {
    CommandLine line = CommandLine::Parse(
        {"--headless", "--profile", "/tmp/p", "--quit-after", "1.5", "--script", "s.txt"});
    EXPECT_EQ(line.error, "");
    EXPECT_TRUE(line.headless);
    // value_or lets an option that was not set fail the comparison as an empty text, with no
    // access to an empty optional.
    EXPECT_EQ(line.profile.value_or(""), "/tmp/p");
    EXPECT_DOUBLE_EQ(line.quitAfter, 1.5);
    EXPECT_EQ(line.script.value_or(""), "s.txt");
    EXPECT_TRUE(CommandLine::Parse({"--help"}).help);
    EXPECT_TRUE(CommandLine::Parse({"--version"}).version);
    EXPECT_FALSE(CommandLine::Parse({"--help"}).version);
    EXPECT_TRUE(CommandLine::Parse({"--devtools", "--headless"}).devtools);
    EXPECT_FALSE(CommandLine::Parse({"--headless"}).devtools);
    EXPECT_NE(CommandLine::Usage().find("--devtools"), std::string::npos);
    // A valid option ahead of a bad one does not hide the error.
    EXPECT_EQ(CommandLine::Parse({"--version", "--bogus"}).error, "unknown option \"--bogus\"");
}

TEST(CommandLine, TakesValuesAfterAnEqualsSignAndEndsTheOptionsAtDoubleDash) {
    // The space in the profile path must survive, since each list entry is one whole argument. The
    // closing "--" with nothing after it is no error.
    CommandLine line = CommandLine::Parse({"--profile=/tmp/a b", "--quit-after=2", "--script=x.txt", "-v", "--"});
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.profile.value_or(""), "/tmp/a b");
    EXPECT_DOUBLE_EQ(line.quitAfter, 2);
    EXPECT_EQ(line.script.value_or(""), "x.txt");
    EXPECT_TRUE(line.verbose);
    EXPECT_TRUE(CommandLine::Parse({"--verbose"}).verbose);
    EXPECT_FALSE(CommandLine::Parse({"--headless"}).verbose);
    EXPECT_TRUE(CommandLine::Parse({"-h"}).help);
    // A second parse starts afresh (getopt keeps its place in globals).
    EXPECT_EQ(CommandLine::Parse({"--headless", "--"}).error, "");
    EXPECT_TRUE(CommandLine::Parse({"--headless", "--"}).headless);
}

TEST(CommandLine, RejectsWhatItDoesNotUnderstand) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    // A missing value and an empty one get different messages: "--profile" alone needs a value,
    // while "--profile=" needs a folder. "1x" shows that a number with trailing characters is
    // refused, and "--headless=yes" is reported without its "=yes". After "--" even a known option
    // is refused as a leftover argument.
    const Case cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"--profile"}, "--profile needs a value"},
        {{"--profile", ""}, "--profile needs a folder"},
        {{"--quit-after", "soon"}, "--quit-after needs a positive number of seconds, not \"soon\""},
        {{"--quit-after", "-1"}, "--quit-after needs a positive number of seconds, not \"-1\""},
        {{"--quit-after", "1x"}, "--quit-after needs a positive number of seconds, not \"1x\""},
        {{"--headless", "extra"}, "unknown option \"extra\""},
        {{"--", "--headless"}, "unknown option \"--headless\""},
        {{"--profile="}, "--profile needs a folder"},
        {{"--quit-after=soon"}, "--quit-after needs a positive number of seconds, not \"soon\""},
        {{"--headless=yes"}, "unknown option \"--headless\""},
        {{"-x"}, "unknown option \"-x\""},
        {{"--script"}, "--script needs a value"},
    };
    for (const Case& c : cases) EXPECT_EQ(CommandLine::Parse(c.arguments).error, c.error);
}
