#include "platform/store/Files.h"
#include "platform/store/PreferenceStore.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

TEST(PreferenceStore, KeepsIntegersAndTextsAcrossAFlush) {
    TempFolder temp;
    PreferenceStore store(temp / "prefs.json");
    EXPECT_FALSE(store.Load());
    EXPECT_EQ(store.GetInt("LastLogState"), 0);
    store.SetInt("LastLogState", 1);
    store.SetString("Name", "Ünïcode \"quoted\"");
    ASSERT_TRUE(store.Flush());
    PreferenceStore again(temp / "prefs.json");
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetInt("LastLogState"), 1);
    EXPECT_EQ(again.GetString("Name"), "Ünïcode \"quoted\"");
    EXPECT_EQ(again.GetString("LastLogState", "fallback"), "fallback") << "an integer is not a text";
    EXPECT_EQ(again.GetInt("Name", -1), -1);
}

TEST(PreferenceStore, ABrokenFileReadsAsEmpty) {
    TempFolder temp;
    Files::WriteText(temp / "prefs.json", "{not json");
    PreferenceStore store(temp / "prefs.json");
    EXPECT_FALSE(store.Load());
    EXPECT_FALSE(store.HasKey("x"));
    Files::WriteText(temp / "prefs.json", R"({"a": 1.5, "b": [1], "c": 3, "d": "t"})");
    ASSERT_TRUE(store.Load());
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_EQ(store.GetInt("c"), 3);
    EXPECT_EQ(store.GetString("d"), "t");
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
        Files::beforeAtomicRename = [](const std::string&) { ::_exit(0); };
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
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the write was cut before its rename";

    PreferenceStore after(temp / "prefs.json");
    ASSERT_TRUE(after.Load());
    EXPECT_EQ(after.GetInt("LastLogState"), 1);
    EXPECT_FALSE(after.HasKey("Extra"));
}
