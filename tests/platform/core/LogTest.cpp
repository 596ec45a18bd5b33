#include "platform/core/Log.h"
#include "platform/core/LogCapture.h"
#include "tests/TempFolder.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(Log, ControlCharactersAreEscapedAndOtherTextIsKept) {
    struct Case {
        std::string given;
        std::string printed;
    } cases[] = {
        {"plain text, Ünïcode and a \\ backslash", "plain text, Ünïcode and a \\ backslash"},
        {"two\nlines", "two\\nlines"},
        {"cr\rtab\t", "cr\\rtab\\t"},
        {"colour \x1b[31mred\x1b[0m", "colour \\x1b[31mred\\x1b[0m"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"bell\x07 del\x7f", "bell\\x07 del\\x7f"},
        {"c1 csi \xc2\x9b"
         "31m",
         "c1 csi \\x9b31m"},
        {"not c1 \xc2\xa0 (no-break space)", "not c1 \xc2\xa0 (no-break space)"},
        {"cut at the end \xc2", "cut at the end \xc2"},
    };
    for (const Case& c : cases) EXPECT_EQ(Log::EscapeControls(c.given), c.printed) << c.printed;
}

// A folder name with a newline stays one line in the file and cannot forge a second
// entry; sinks (the script driver's waits, tests) get the text as given.
TEST(Log, AValueWithANewlineStaysOneLineInTheFile) {
    TempFolder temp;
    ASSERT_TRUE(Log::OpenFile(temp / "ovra.log"));
    Log::SetStandardOutput(false);
    LogCapture capture;
    Log::Warning("skipped the folder evil\n[error] forged line \x1b[2J");
    Log::CloseFile();
    Log::SetStandardOutput(true);

    const std::string file = ReadWholeFile(temp / "ovra.log");
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 1) << file;
    EXPECT_NE(file.find("[warning] skipped the folder evil\\n[error] forged line \\x1b[2J\n"), std::string::npos)
        << file;
    EXPECT_EQ(file.find('\x1b'), std::string::npos);
    EXPECT_TRUE(capture.Contains("evil\n[error] forged line \x1b[2J"));
}

// A whole reply on one line is cut for the terminal at 300 characters (not bytes,
// so no character is split) and ends in "…"; shorter lines are untouched.
TEST(Log, LongLinesAreCutForTheTerminalAtWholeCharacters) {
    const std::string accented = [] {
        std::string text;
        for (int i = 0; i < 400; ++i) text += "\xC3\xA9";
        return text;
    }();
    std::string firstAccented;
    for (int i = 0; i < 300; ++i) firstAccented += "\xC3\xA9";
    struct Case {
        std::string given;
        std::string shown;
    } cases[] = {
        {std::string(300, 'a'), std::string(300, 'a')},
        {std::string(3000, 'b'), std::string(300, 'b') + "\xE2\x80\xA6"},
        {accented, firstAccented + "\xE2\x80\xA6"},
        {"short", "short"},
    };
    for (const Case& c : cases) EXPECT_EQ(Log::CutForTerminal(c.given), c.shown) << c.given.size();
}
