#include "app/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, UnderstandsEveryOption) {
    CommandLine line = CommandLine::Parse(
        {"--headless", "--profile", "/tmp/p", "--quit-after", "1.5", "--script", "s.txt"});
    EXPECT_EQ(line.error, "");
    EXPECT_TRUE(line.headless);
    EXPECT_EQ(line.profile.value_or(""), "/tmp/p");
    EXPECT_DOUBLE_EQ(line.quitAfter, 1.5);
    EXPECT_EQ(line.script.value_or(""), "s.txt");
    EXPECT_TRUE(CommandLine::Parse({"--help"}).help);
    EXPECT_TRUE(CommandLine::Parse({"--version"}).version);
    EXPECT_FALSE(CommandLine::Parse({"--help"}).version);
    EXPECT_TRUE(CommandLine::Parse({"--devtools", "--headless"}).devtools);
    EXPECT_FALSE(CommandLine::Parse({"--headless"}).devtools);
    EXPECT_NE(CommandLine::Usage().find("--devtools"), std::string::npos);
    EXPECT_EQ(CommandLine::Parse({"--version", "--bogus"}).error, "unknown option \"--bogus\"");
}

TEST(CommandLine, RejectsWhatItDoesNotUnderstand) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"--profile"}, "--profile needs a value"},
        {{"--profile", ""}, "--profile needs a folder"},
        {{"--quit-after", "soon"}, "--quit-after needs a positive number of seconds, not \"soon\""},
        {{"--quit-after", "-1"}, "--quit-after needs a positive number of seconds, not \"-1\""},
        {{"--quit-after", "1x"}, "--quit-after needs a positive number of seconds, not \"1x\""},
        {{"--headless", "extra"}, "unknown option \"extra\""},
    };
    for (const Case& c : cases) EXPECT_EQ(CommandLine::Parse(c.arguments).error, c.error);
}
