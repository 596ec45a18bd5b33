/*
 * Exercises PreferenceStore on real JSON files, a fresh temporary folder for each test or corrupt
 * case. Values pass through SetInt and SetString into the store, Flush puts them on disk, and a
 * second store on the same path calls Load, so the checks read the file and not the first object's
 * memory. Other tests put a file or folder in place first and check what Load returns and which
 * keys survive, with a LogCapture opened before the store wherever a warning is expected. The last
 * one forks a child that ends in the middle of a Flush.
 */
#include "platform/store/PreferenceStore.h"
#include "platform/core/LogCapture.h"
#include "platform/store/Files.h"
#include "tests/TempFolder.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

TEST(PreferenceStore, KeepsIntegersAndTextsAcrossAFlush) {
    TempFolder temp;
    PreferenceStore store(temp / "prefs.json");
    // With no file there yet Load answers false, and a missing integer reads as 0 unless the
    // caller gives a default.
    EXPECT_FALSE(store.Load());
    EXPECT_EQ(store.GetInt("LastLogState"), 0);
    store.SetInt("LastLogState", 1);
    store.SetString("Name", "Ünïcode \"quoted\"");
    ASSERT_TRUE(store.Flush());
    PreferenceStore again(temp / "prefs.json");
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetInt("LastLogState"), 1);
    EXPECT_EQ(again.GetString("Name"), "Ünïcode \"quoted\"");
    // The getters do not convert: a key held with the other type gives the caller's default, as if
    // it were missing.
    EXPECT_EQ(again.GetString("LastLogState", "fallback"), "fallback") << "an integer is not a text";
    EXPECT_EQ(again.GetInt("Name", -1), -1);
}

TEST(PreferenceStore, SkipsValuesOfOtherTypes) {
    TempFolder temp;
    // One unusable value costs its own key only, and Load still succeeds. 1.5 is a number but no
    // integer, and the 300 under "e" is more than a byte can hold.
    Files::WriteText(temp / "prefs.json",
                     R"({"a": 1.5, "b": [1], "c": 3, "d": "t", "e": {"bytes": [300], "subtype": null}})");
    PreferenceStore store(temp / "prefs.json");
    ASSERT_TRUE(store.Load());
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_FALSE(store.HasKey("e"));
    EXPECT_EQ(store.GetInt("c"), 3);
    EXPECT_EQ(store.GetString("d"), "t");
}

// A corrupt file is moved aside, never overwritten by the next flush, and the store
// starts from its defaults; the warning says what was wrong.
TEST(PreferenceStore, KeepsACorruptFileBesideAndStartsEmpty) {
    // A null content stands for the overlong text, which is built at run time because its length
    // depends on kSmallFileCap.
    struct Case {
        const char* content;
        const char* problem;
    } cases[] = {
        {R"({"LastLogState": 1, "Name": "cut sh)", "is truncated or not valid JSON"},
        {"{not json", "is truncated or not valid JSON"},
        {"[1, 2]", "is not a JSON object"},
        {"", "is truncated or not valid JSON"},
        {nullptr, "is longer than the 1048576 bytes it may hold"},
    };
    // Well-formed JSON of kSmallFileCap + 12 bytes, so its size is the only reason to refuse it.
    const std::string tooLong = "{\"Name\": \"" + std::string(Files::kSmallFileCap, 'x') + "\"}";
    for (const Case& c : cases) {
        TempFolder temp;
        const std::string content = c.content ? c.content : tooLong;
        Files::WriteText(temp / "prefs.json", content);
        LogCapture log;
        PreferenceStore store(temp / "prefs.json");
        EXPECT_FALSE(store.Load());
        // The first case holds a complete LastLogState before the cut; it must not be picked up
        // from a file that fails as a whole.
        EXPECT_FALSE(store.HasKey("LastLogState"));
        // rfind with position 0 can match at the very start only, so a result of 0 means "begins
        // with"; the rest of the name is left open.
        ASSERT_EQ(store.CorruptCopy().rfind(temp / "prefs.json.corrupt-", 0), 0u) << c.problem;
        EXPECT_EQ(ReadWholeFile(store.CorruptCopy()), content);
        EXPECT_TRUE(log.Contains(std::string(c.problem) + "; it is kept as " + store.CorruptCopy())) << log.Joined();
        store.SetInt("LastLogState", 0);
        ASSERT_TRUE(store.Flush());
        EXPECT_EQ(ReadWholeFile(store.CorruptCopy()), content) << "the flush leaves the copy alone";
    }
}

TEST(PreferenceStore, IntegersOutsideTheIntRangeCountAsMissing) {
    TempFolder temp;
    // Big and Low lie one step outside the int range, Max and Min exactly on its ends. Narrowed to
    // 32 bits, Big would come back as -2147483648, so it has to count as missing instead.
    Files::WriteText(
        temp / "prefs.json",
        R"({"Huge": 18446744073709551615, "Big": 2147483648, "Low": -2147483649, "Max": 2147483647, "Min": -2147483648})");
    LogCapture log;
    PreferenceStore store(temp / "prefs.json");
    ASSERT_TRUE(store.Load());
    EXPECT_FALSE(store.HasKey("Huge"));
    EXPECT_FALSE(store.HasKey("Big"));
    EXPECT_FALSE(store.HasKey("Low"));
    EXPECT_EQ(store.GetInt("Huge", 7), 7);
    EXPECT_EQ(store.GetInt("Max"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so the plain literal would
    // have a wider type.
    EXPECT_EQ(store.GetInt("Min"), -2147483647 - 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "out of range"), 3) << log.Joined();
    EXPECT_TRUE(log.Contains("18446744073709551615"));
}

// A Linux path is any bytes but "/" and NUL; it is kept exactly.
TEST(PreferenceStore, KeepsTextsThatAreNotUtf8) {
    TempFolder temp;
    // In UTF-8 the bytes F6 and E9 cannot stand before a plain letter, C3 needs a byte after it,
    // and FF and FE never occur.
    const std::string latin1Path = "/home/j\xf6rg/Vid\xe9os";
    const std::string cut = "caf\xc3";
    const std::string lone = "\xff\xfe\x80 and text";
    PreferenceStore store(temp / "prefs.json");
    store.SetString("LibraryFolder", latin1Path);
    store.SetString("Cut", cut);
    store.SetString("Lone", lone);
    store.SetString("Plain", "Ünïcode");
    ASSERT_TRUE(store.Flush());
    PreferenceStore again(temp / "prefs.json");
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetString("LibraryFolder"), latin1Path);
    EXPECT_EQ(again.GetString("Cut"), cut);
    EXPECT_EQ(again.GetString("Lone"), lone);
    EXPECT_EQ(again.GetString("Plain"), "Ünïcode");
    EXPECT_NE(Files::ReadText(temp / "prefs.json")->find("\"Plain\": \"Ünïcode\""), std::string::npos)
        << "UTF-8 texts stay plain strings";
}

TEST(PreferenceStore, AFolderInTheFilesPlaceReadsAsEmptyAndFailsToFlush) {
    TempFolder temp;
    Files::CreateFolders(temp / "prefs.json");
    LogCapture log;
    PreferenceStore store(temp / "prefs.json");
    EXPECT_FALSE(store.Load());
    EXPECT_TRUE(log.Contains("it is a folder"));
    store.SetInt("LastLogState", 1);
    // Unlike a corrupt file, the folder is not moved aside: it keeps its place and the flush
    // reports failure.
    EXPECT_FALSE(store.Flush());
    EXPECT_TRUE(Files::FolderExists(temp / "prefs.json"));
}

// A crash between writing the temporary file and renaming it over the store
// leaves the old store whole.
TEST(PreferenceStore, AWriteCutBeforeTheRenameLeavesTheOldContent) {
    TempFolder temp;
    PreferenceStore store(temp / "prefs.json");
    store.SetInt("LastLogState", 1);
    ASSERT_TRUE(store.Flush());

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The hook is set in the child's copy of the process, so the parent's writer is
        // unaffected. _exit runs no destructors, which also keeps the child from cleaning up the
        // parent's TempFolder.
        AtomicWriter::beforeRename = [](const std::string&) { ::_exit(0); };
        PreferenceStore crashing(temp / "prefs.json");
        crashing.Load();
        crashing.SetInt("LastLogState", 0);
        crashing.SetString("Extra", std::string(100000, 'x'));
        crashing.Flush();
        ::_exit(1); // not reached when the crash happens
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 0 comes from the hook alone; a Flush that returned would have led to status 1.
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the write was cut before its rename";

    PreferenceStore after(temp / "prefs.json");
    ASSERT_TRUE(after.Load());
    EXPECT_EQ(after.GetInt("LastLogState"), 1);
    // Extra was set in the child only, so finding it here would mean that part of the cut write
    // got through.
    EXPECT_FALSE(after.HasKey("Extra"));
}
