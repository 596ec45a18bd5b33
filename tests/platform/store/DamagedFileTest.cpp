// Both stores set a damaged file aside through one move, on real files in a temporary
// folder: the copy keeps the damaged bytes under NAME.corrupt-<UTC time>, an earlier
// copy of the same second is never replaced, and the store's own warning names the copy.
#include "platform/store/DamagedFile.h"
#include "platform/core/LogCapture.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/StateStore.h"
#include "tests/TempFolder.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>

namespace {

struct StoreCase {
    const char* name;
    const char* fileName;
    // Opens the store on a damaged file at `path`; returns where it kept the copy.
    std::function<std::string(const std::string& path)> open;
    const char* warning; // what the store's warning says after the copy's name
};

const StoreCase kStores[] = {
    {"preferences", "prefs.json",
     [](const std::string& path) {
         PreferenceStore store(path);
         store.Load();
         return store.CorruptCopy();
     },
     " and the preferences start from their defaults"},
    {"state", StateStore::kFileName,
     [](const std::string& path) {
         StateStore store(path);
         return store.DamagedCopy();
     },
     " and a new one is started"},
};

} // namespace

TEST(DamagedFile, EachStoreKeepsTheDamagedBytesAndNeverReplacesAnEarlierCopy) {
    for (const StoreCase& store : kStores) {
        SCOPED_TRACE(store.name);
        TempFolder folder;
        const std::string path = folder / store.fileName;
        // Copies already taken this second and the next (the move may fall on either).
        const std::time_t now = std::time(nullptr);
        const std::string earlier = DamagedFile::CopyName(path, now);
        const std::string next = DamagedFile::CopyName(path, now + 1);
        WriteWholeFile(earlier, "first damaged file");
        WriteWholeFile(next, "first damaged file, a second later");
        WriteWholeFile(path, "{ damaged \x01\x02");

        LogCapture log;
        const std::string copy = store.open(path);

        ASSERT_FALSE(copy.empty());
        EXPECT_TRUE(copy == earlier + "-2" || copy == next + "-2") << copy;
        EXPECT_EQ(ReadWholeFile(copy), "{ damaged \x01\x02");
        EXPECT_EQ(ReadWholeFile(earlier), "first damaged file");
        EXPECT_EQ(ReadWholeFile(next), "first damaged file, a second later");
        EXPECT_TRUE(log.Contains("; it is kept as " + copy + store.warning)) << log.Joined();
    }
}

TEST(DamagedFile, CompanionsGoWithTheCopyOrAreRemoved) {
    TempFolder folder;
    const std::string path = folder / "data.db";
    WriteWholeFile(path, "damaged");
    WriteWholeFile(path + "-wal", "its journal");
    DamagedFile::Aside aside = DamagedFile::MoveAside(path, {"-wal", "-shm"});
    ASSERT_TRUE(aside);
    EXPECT_EQ(ReadWholeFile(aside.copy), "damaged");
    EXPECT_EQ(ReadWholeFile(aside.copy + "-wal"), "its journal");
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(aside.copy + "-shm")) << "a companion that was not there is not made";
}

TEST(DamagedFile, AFileThatCannotBeMovedSaysWhy) {
    TempFolder folder;
    DamagedFile::Aside aside = DamagedFile::MoveAside(folder / "missing.json");
    EXPECT_FALSE(aside);
    EXPECT_EQ(aside.tried.rfind(folder / "missing.json.corrupt-", 0), 0u) << aside.tried;
    EXPECT_EQ(DamagedFile::Reason(aside.error), "No such file or directory");
}
