#include "platform/store/Files.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

TEST(Files, WritesReadsMovesAndDeletesWithContent) {
    TempFolder temp;
    std::string folder = temp / "a/b/c";
    ASSERT_TRUE(Files::CreateFolders(folder));
    EXPECT_TRUE(Files::FolderExists(temp / "a/b"));
    ASSERT_TRUE(Files::WriteText(folder + "/x.json", "{}"));
    EXPECT_EQ(*Files::ReadText(folder + "/x.json"), "{}");
    EXPECT_EQ(*Files::FileSize(folder + "/x.json"), 2u);
    ASSERT_TRUE(Files::Move(folder + "/x.json", folder + "/y.json"));
    EXPECT_FALSE(Files::Exists(folder + "/x.json"));
    EXPECT_TRUE(Files::FileExists(folder + "/y.json"));
    EXPECT_FALSE(Files::FileExists(folder));
    ASSERT_TRUE(Files::Delete(temp / "a"));
    EXPECT_FALSE(Files::Exists(temp / "a"));
    EXPECT_FALSE(Files::ReadText(temp / "missing"));
}

TEST(Files, ListsEntriesWithTheirKind) {
    TempFolder temp;
    Files::CreateFolders(temp / "sub");
    Files::WriteText(temp / "file.txt", "x");
    auto entries = Files::List(temp.Path());
    ASSERT_EQ(entries.size(), 2u);
    auto sub = std::find_if(entries.begin(), entries.end(), [](const FolderEntry& e) { return e.name == "sub"; });
    ASSERT_NE(sub, entries.end());
    EXPECT_TRUE(sub->isFolder);
    EXPECT_EQ(sub->path, temp / "sub");
    EXPECT_TRUE(Files::List(temp / "missing").empty());
}

TEST(Files, AtomicWriteSetsTheModeAndLeavesNoTemporaryFile) {
    TempFolder temp;
    ASSERT_TRUE(Files::WriteAtomic(temp / "secret", "token", 0600));
    struct stat info {};
    ASSERT_EQ(::stat((temp / "secret").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Files::List(temp.Path()).size(), 1u);
    EXPECT_FALSE(Files::WriteAtomic(temp / "missing-folder/x", "y"));
}

TEST(Files, EndingsIgnoringCase) {
    EXPECT_TRUE(Files::EndsWithIgnoringCase("course.JSON", ".json"));
    EXPECT_TRUE(Files::EndsWithIgnoringCase("a.json", ".json"));
    EXPECT_FALSE(Files::EndsWithIgnoringCase("json", ".json"));
    EXPECT_FALSE(Files::EndsWithIgnoringCase("a.jsonx", ".json"));
    EXPECT_EQ(Files::Join("/root", "x"), "/root/x");
    EXPECT_EQ(Files::Join("/root/", "x"), "/root/x");
}
