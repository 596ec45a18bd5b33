/*
 * Checks that a file is replaced by way of a temporary file beside it, which is renamed over the
 * target. Write answers with an empty string on success and with the reason on failure, and the
 * tests then list the folder through Names to see what is left. The hook beforeRename is shared by
 * the whole process, so a test that sets it has to clear it again. Stale files are cleaned up by
 * name and by age, which AgeBy sets back.
 */
#include "platform/store/AtomicWriter.h"
#include "platform/store/Files.h"
#include "tests/TempFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>
#include <utime.h>

namespace {

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const FolderEntry& entry : Files::List(folder)) names.insert(entry.name);
    return names;
}

// Returns void because ASSERT needs it; a failure ends this helper, not the test that called it.
void AgeBy(const std::string& path, int seconds) {
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    utimbuf times{info.st_atime - seconds, info.st_mtime - seconds};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

} // namespace

TEST(AtomicWriter, ReplacesTheTargetWithTheModeAskedForWithOrWithoutSync) {
    for (WriteSync sync : {WriteSync::Synced, WriteSync::NotSynced}) {
        TempFolder temp;
        // The old content is longer than the new, so writing over it without truncating would
        // leave a visible tail.
        ASSERT_TRUE(Files::WriteText(temp / "target", "old content that is longer"));
        EXPECT_EQ(AtomicWriter::Write(temp / "target", "new", 0640, sync), "");
        EXPECT_EQ(Files::ReadText(temp / "target"), "new");
        struct stat info {};
        ASSERT_EQ(::stat((temp / "target").c_str(), &info), 0);
        // The mask drops the file type bits and leaves the permissions.
        EXPECT_EQ(info.st_mode & 0777, 0640u);
        EXPECT_EQ(Names(temp.Path()), std::set<std::string>{"target"}) << "no temporary file is left";
    }
}

TEST(AtomicWriter, SaysWhyAWriteFailedAndLeavesNothingBehind) {
    TempFolder temp;
    std::string missing = AtomicWriter::Write(temp / "missing-folder/x", "y");
    EXPECT_NE(missing.find("cannot create a temporary file beside " + temp / "missing-folder/x"), std::string::npos)
        << missing;
    EXPECT_NE(missing.find("No such file or directory"), std::string::npos) << missing;

    // A folder in the target's place: the rename fails, the folder stays as it was.
    ASSERT_TRUE(Files::CreateFolders(temp / "taken/inner"));
    std::string taken = AtomicWriter::Write(temp / "taken", "y");
    EXPECT_NE(taken.find("cannot rename"), std::string::npos) << taken;
    EXPECT_TRUE(Files::FolderExists(temp / "taken/inner"));
    // The temporary file already existed when the rename failed, so this shows that the failure
    // path removes it.
    EXPECT_EQ(Names(temp.Path()), std::set<std::string>{"taken"});

    EXPECT_NE(AtomicWriter::Write("", "y"), "");
}

TEST(AtomicWriter, EveryWriteHasATemporaryNameOfItsOwn) {
    TempFolder temp;
    // Static, so that the lambda below can reach it without a capture. It outlives the test body,
    // which is why it is cleared before use.
    static std::set<std::string> seen;
    seen.clear();
    AtomicWriter::beforeRename = [](const std::string& temporary) { seen.insert(temporary); };
    for (int i = 0; i < 5; ++i) EXPECT_EQ(AtomicWriter::Write(temp / "data.json", std::to_string(i)), "");
    // Without this reset, writes in later tests would still call the lambda.
    AtomicWriter::beforeRename = nullptr;
    EXPECT_EQ(seen.size(), 5u);
    for (const std::string& name : seen) {
        // rfind with position 0 tests for a prefix: the temporary file lies in the target's
        // folder, where a rename stays on one file system.
        EXPECT_EQ(name.rfind(temp / "data.json.tmp-", 0), 0u) << name;
        EXPECT_TRUE(AtomicWriter::IsTemporaryName(name.substr(name.find_last_of('/') + 1))) << name;
    }
}

TEST(AtomicWriter, KnowsItsOwnTemporaryNamesAndNoOthers) {
    // A name counts when something stands before ".tmp-" and exactly six letters or digits follow
    // it. "x.tmp-12345" has five, "x.tmp-1234567" seven, and ".tmp-abcdef" has nothing in front.
    struct Case {
        const char* name;
        bool temporary;
    } cases[] = {
        {"prefs.json.tmp-a1B2c3", true},
        {"auth.tmp-XXXXXX", true},
        {"x.tmp-12345", false},
        {"x.tmp-1234567", false},
        {"x.tmp-12_456", false},
        {".tmp-abcdef", false},
        {"notes.tmp", false},
        {"video.ovra.part", false},
        {"cover.png", false},
    };
    for (const Case& c : cases) EXPECT_EQ(AtomicWriter::IsTemporaryName(c.name), c.temporary) << c.name;
}

TEST(AtomicWriter, RemovesOnlyItsOwnStaleTemporaryFiles) {
    TempFolder temp;
    for (const char* name :
         {"auth.tmp-abc123", "prefs.json.tmp-ZZ99zz", "fresh.tmp-q1w2e3", "keep.tmp-12345", "data.json", "1.ovra.part"})
        ASSERT_TRUE(Files::WriteText(temp / name, "x"));
    // Its name fits the pattern and it is made old below, so being a folder is all that keeps it.
    ASSERT_TRUE(Files::CreateFolders(temp / "folder.tmp-abcdef"));
    for (const char* name : {"auth.tmp-abc123", "prefs.json.tmp-ZZ99zz", "keep.tmp-12345", "data.json", "1.ovra.part",
                             "folder.tmp-abcdef"})
        AgeBy(temp / name, 3600);

    // Two go: the auth and prefs.json files. "fresh" was not aged, and "keep.tmp-12345" is old but
    // has five characters after the dash.
    EXPECT_EQ(AtomicWriter::RemoveStaleTemporaries(temp.Path()), 2);
    EXPECT_EQ(Names(temp.Path()), (std::set<std::string>{"fresh.tmp-q1w2e3", "keep.tmp-12345", "data.json",
                                                         "1.ovra.part", "folder.tmp-abcdef"}))
        << "a write in flight, other names and folders stay";
    EXPECT_EQ(AtomicWriter::RemoveStaleTemporaries(temp / "missing"), 0);
}
