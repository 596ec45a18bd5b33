#include "platform/core/Log.h"
#include "platform/core/LogCapture.h"
#include "tests/TempFolder.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

TEST(Log, ControlCharactersAreEscapedAndOtherTextIsKept) {
    // The table holds the edges: a backslash already in the text is not doubled, U+009B is escaped
    // although UTF-8 writes it as two bytes, and U+00A0, just past the control range, is kept. The
    // nul case passes its length, 8, since a plain literal would end at the nul.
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
    // Closing the file first makes sure the entry has been written out before it is read back.
    Log::CloseFile();
    Log::SetStandardOutput(true);

    const std::string file = ReadWholeFile(temp / "ovra.log");
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 1) << file;
    EXPECT_NE(file.find("[warning] skipped the folder evil\\n[error] forged line \\x1b[2J\n"), std::string::npos)
        << file;
    EXPECT_EQ(file.find('\x1b'), std::string::npos);
    EXPECT_TRUE(capture.Contains("evil\n[error] forged line \x1b[2J"));
}

// A reply is logged once as a summary: status, size and the first 200 characters
// (never a UTF-8 sequence cut in two); the whole text only when debug logging is on.
TEST(Log, RepliesAreSummarisedAndWholeOnlyAtDebugLevel) {
    const std::string longBody = std::string(199, 'a') + "\xC3\xBC" + std::string(5000, 'b');
    EXPECT_EQ(Log::ReplySummary(200, longBody), "status 200, 5201 bytes: " + std::string(199, 'a') + "\xC3\xBC...");
    EXPECT_EQ(Log::ReplySummary(404, "missing"), "status 404, 7 bytes: missing");
    EXPECT_EQ(Log::ReplySummary(0, ""), "status 0, 0 bytes");

    Log::SetStandardOutput(false);
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug" : "info");
        LogCapture capture;
        Log::SetDebug(debug);
        Log::Reply("course data", 200, longBody);
        Log::Debug("only at debug level");
        Log::SetDebug(false);
        EXPECT_EQ(capture.Count(LogLevel::Info, "course data: status 200, 5201 bytes: aaa"), 1);
        EXPECT_EQ(capture.Count(LogLevel::Debug, longBody), debug ? 1 : 0);
        EXPECT_EQ(capture.Count(LogLevel::Debug, "only at debug level"), debug ? 1 : 0);
        EXPECT_EQ(capture.Count(LogLevel::Info, std::string(300, 'b')), 0) << "the info line is short";
    }
    Log::SetStandardOutput(true);
}

// At the size limit the file moves to FILE.1 (the earlier ones one number up, the
// oldest kept one dropped) and logging goes on in a new file; a file already over
// the limit when it is opened is rotated at once.
TEST(Log, TheFileIsRotatedAtItsLimitKeepingThreeEarlierFiles) {
    TempFolder temp;
    const std::string path = temp / "ovra.log";
    Log::SetStandardOutput(false);
    Log::SetRotation(1000, 3);
    ASSERT_TRUE(Log::OpenFile(path));
    const std::string line(96, 'x');
    for (int i = 0; i < 60; ++i) Log::Info(std::to_string(i) + " " + line);
    Log::CloseFile();
    for (const char* kept : {"", ".1", ".2", ".3"}) {
        SCOPED_TRACE(kept);
        auto size = std::filesystem::file_size(path + kept);
        EXPECT_LE(size, 1000u + 200u);
        EXPECT_GT(size, 0u);
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".4"));
    EXPECT_NE(ReadWholeFile(path).find("59 xxx"), std::string::npos) << "the last line is in the current file";
    EXPECT_EQ(ReadWholeFile(path + ".3").find("0 xxx"), std::string::npos) << "the oldest lines were dropped";

    // An over-long file from an earlier run is rotated when it is opened.
    std::filesystem::remove(path + ".1");
    { std::ofstream(path) << std::string(5000, 'o'); }
    ASSERT_TRUE(Log::OpenFile(path));
    Log::Info("after the rotation");
    Log::CloseFile();
    EXPECT_EQ(std::filesystem::file_size(path + ".1"), 5000u);
    EXPECT_NE(ReadWholeFile(path).find("after the rotation"), std::string::npos);
    Log::SetRotation(Log::kRotateBytes, Log::kKeptFiles);
    Log::SetStandardOutput(true);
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
