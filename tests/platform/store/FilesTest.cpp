/*
 * Exercises the file helpers on a real file system, with a new temporary folder for each test that
 * touches the disk. Plain operations come first, from creating nested folders to deleting them
 * with their content, then listing, atomic writing and name handling. The last test goes through a
 * table of things that may stand at a path and checks both what a capped read returns and what it
 * logs.
 */
#include "platform/store/Files.h"
#include "platform/core/LogCapture.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

// The steps build on each other: the folder holds the file that is read and then moved, and
// deleting the top folder must take all of it along. ASSERT guards the steps that later ones need.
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
    // The path exists but is a folder, which does not count as a file.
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
    // Looked up by name, so the test does not depend on the order of the listing.
    auto sub = std::find_if(entries.begin(), entries.end(), [](const FolderEntry& e) { return e.name == "sub"; });
    ASSERT_NE(sub, entries.end());
    EXPECT_TRUE(sub->isFolder);
    EXPECT_EQ(sub->path, temp / "sub");
    // A missing folder lists as empty, the same answer an empty folder gives.
    EXPECT_TRUE(Files::List(temp / "missing").empty());
}

TEST(Files, AtomicWriteSetsTheModeAndLeavesNoTemporaryFile) {
    TempFolder temp;
    ASSERT_TRUE(Files::WriteAtomic(temp / "secret", "token", 0600));
    struct stat info {};
    ASSERT_EQ(::stat((temp / "secret").c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A temporary file left in this folder would be a second entry.
    EXPECT_EQ(Files::List(temp.Path()).size(), 1u);
    // The write fails when the folder is missing; it does not create it.
    EXPECT_FALSE(Files::WriteAtomic(temp / "missing-folder/x", "y"));
}

TEST(Files, EndingsIgnoringCase) {
    EXPECT_TRUE(Files::EndsWithIgnoringCase("course.JSON", ".json"));
    EXPECT_TRUE(Files::EndsWithIgnoringCase("a.json", ".json"));
    // The name is shorter than the ending, so there is nothing to compare the dot with.
    EXPECT_FALSE(Files::EndsWithIgnoringCase("json", ".json"));
    EXPECT_FALSE(Files::EndsWithIgnoringCase("a.jsonx", ".json"));
    // Join adds a slash only where the folder does not already end in one.
    EXPECT_EQ(Files::Join("/root", "x"), "/root/x");
    EXPECT_EQ(Files::Join("/root/", "x"), "/root/x");
}

// What stands where a stored file should be decides the read: only a regular file
// within the cap is read; anything else gives nothing at once (never a wait on a
// FIFO, never a read of a device without end) and a warning that names the path.
TEST(Files, ReadsOnlyRegularFilesWithinTheCap) {
    // One thing placed at the path, how it is read, and the outcome. The content tells an empty
    // file, which reads as an empty string, from a refused or missing one, which gives no value.
    struct Case {
        const char* what;
        std::function<void(const std::string& path, const TempFolder& temp)> make;
        ReadOptions options;
        std::optional<std::string> content;
        const char* warning; // empty: no warning
    };
    // Eight bytes and links not followed. The cap is inclusive: "12345678" is read and "123456789"
    // is refused.
    const ReadOptions small{8, false};
    const Case cases[] = {
        {"a regular file", [](const std::string& p, const TempFolder&) { Files::WriteText(p, "12345678"); }, small,
         "12345678", ""},
        {"an empty file", [](const std::string& p, const TempFolder&) { Files::WriteText(p, ""); }, small, "", ""},
        {"nothing", [](const std::string&, const TempFolder&) {}, small, std::nullopt, ""},
        {"a file over the cap", [](const std::string& p, const TempFolder&) { Files::WriteText(p, "123456789"); },
         small, std::nullopt, "longer than the 8 bytes it may hold"},
        {"a folder", [](const std::string& p, const TempFolder&) { Files::CreateFolders(p); }, small, std::nullopt,
         "it is a folder"},
        {"a FIFO", [](const std::string& p, const TempFolder&) { ::mkfifo(p.c_str(), 0600); }, small, std::nullopt,
         "it is a FIFO"},
        {"a link to /dev/zero",
         [](const std::string& p, const TempFolder&) { (void)::symlink("/dev/zero", p.c_str()); }, small, std::nullopt,
         "symbolic link"},
        {"a followed link to /dev/zero",
         [](const std::string& p, const TempFolder&) { (void)::symlink("/dev/zero", p.c_str()); }, ReadOptions{8, true},
         std::nullopt, "it is a device"},
        {"a link to a regular file",
         [](const std::string& p, const TempFolder& t) {
             // The target is an ordinary file within the cap, so when links are not followed the
             // refusal is due to the link alone.
             Files::WriteText(t / "real", "linked");
             (void)::symlink((t / "real").c_str(), p.c_str());
         },
         small, std::nullopt, "symbolic link"},
        {"a followed link to a regular file",
         [](const std::string& p, const TempFolder& t) {
             Files::WriteText(t / "real", "linked");
             (void)::symlink((t / "real").c_str(), p.c_str());
         },
         ReadOptions{8, true}, "linked", ""},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, as they all use the same file name and what one made
        // would be in the way of the next.
        TempFolder temp;
        const std::string path = temp / "stored.json";
        c.make(path, temp);
        // Starts after the path is set up, so it holds only what the reads log.
        LogCapture log;
        EXPECT_EQ(Files::ReadText(path, c.options), c.content) << c.what;
        // The byte read must accept and refuse the same things as the text read.
        EXPECT_EQ(Files::ReadBytes(path, c.options).has_value(), c.content.has_value()) << c.what;
        if (*c.warning) {
            // At least one, not exactly one, because the path has been read twice by now.
            EXPECT_GE(log.Count(LogLevel::Warning, c.warning), 1) << c.what << ": " << log.Joined();
            EXPECT_GE(log.Count(LogLevel::Warning, path), 1) << c.what << ": the warning names the file";
        } else {
            // A missing file is an ordinary answer and stays silent, as do the reads that succeed.
            EXPECT_EQ(log.Count(LogLevel::Warning, ""), 0) << c.what << ": " << log.Joined();
        }
    }
}
