// A full disk under the storage root and the preference file (a small tmpfs): a
// clear warning, nothing partial under a final name, the login file and the
// preferences as they were.
#include "ServiceFixture.h"

#include "platform/store/AtomicWriter.h"
#include "platform/store/Files.h"
#include "service/JsonMapper.h"
#include "service/StorageLayout.h"
#include "tests/SmallTmpfs.h"
#include "tests/TestFiles.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace OVRA;

namespace {

constexpr std::size_t kDiskBytes = 4 * 1024 * 1024;
constexpr std::size_t kVideoBytes = 512 * 1024;

// Writes to `path` until the file system has no room left, leaving `keep` bytes
// (rounded to its blocks) free.
void Fill(const std::string& path, std::size_t keep = 0) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    for (;;) {
        struct statvfs info {};
        ASSERT_EQ(::fstatvfs(fd, &info), 0);
        if (static_cast<std::size_t>(info.f_bavail) * info.f_frsize <= keep) break;
        if (::write(fd, block.data(), block.size()) <= 0) break;
    }
    ::close(fd);
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const FolderEntry& entry : Files::List(folder)) names.push_back(entry.name);
    return names;
}

} // namespace

class FullDisk : public ServiceFixture {
protected:
    bool Ended(const LessonSource& src) const { return !src.isDownloading && !layer->CurrentRequestSource(); }

    void Download(const std::shared_ptr<LessonSource>& src) {
        layer->RequestLessonDownload(src);
        PumpUntil([&] { return src->isDownloading; }, "the download to start");
        PumpUntil([&] { return Ended(*src); }, "the download to end", std::chrono::seconds(30));
    }

    // Every file under a final name in the course folder is whole.
    void ExpectNothingPartialUnderAFinalName() {
        const std::string folder = Path("course");
        for (const std::string& name : Names(folder)) {
            const std::string text = ReadWholeFile(folder + "/" + name);
            if (StorageLayout::IsVideoFileName(name)) {
                bool whole = false;
                for (int number = 1; number <= 3; ++number)
                    whole = whole || (folder + "/" + name == *StorageLayout::VideoFile(Root(), "course", number) &&
                                      text == ServedVideo("course", number));
                EXPECT_TRUE(whole) << name << " is partial";
            } else if (name == "course.json") {
                EXPECT_TRUE(JsonMapper::FromText<LessonData>(text)) << "the course-data file is torn";
            } else {
                EXPECT_FALSE(AtomicWriter::IsTemporaryName(name)) << "a temporary file is left: " << name;
            }
        }
    }

    OVRA_ServiceLayer* layer = nullptr;
};

TEST_F(FullDisk, AFullDiskWarnsLeavesNothingPartialAndKeepsTheLoginAndThePreferences) {
    SmallTmpfs disk(profile.Path(), kDiskBytes);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Problem();
    ASSERT_TRUE(Files::CreateFolders(Root()));
    StartService({{"course", "", 1, 3, kVideoBytes, true}});
    layer = &AddService(service.BaseUrl());
    Frames(1);
    SignInToService(*layer);
    ASSERT_TRUE(layer->IsSignedIn());
    ASSERT_TRUE(store.Flush());
    const std::string login = ReadWholeFile(Path("auth"));
    const std::string preferences = ReadWholeFile(profile / "prefs.json");
    ASSERT_FALSE(login.empty());
    std::shared_ptr<LessonSource> src = Listed(*layer, "course");
    ASSERT_TRUE(src);

    // No room at all: the course-data file cannot be written.
    Fill(profile / "filler");
    log.Clear();
    Download(src);
    EXPECT_GE(log.Count(LogLevel::Warning, "No space left on device"), 1) << log.Joined();
    EXPECT_GE(log.Count(LogLevel::Warning, "OVRA: not downloading course"), 1) << log.Joined();
    EXPECT_NE(src->downloadMessage, "Finished!");
    ExpectNothingPartialUnderAFinalName();

    // A sign-in and a flush of the preferences on the full disk leave both files as they were.
    log.Clear();
    layer->SubmitCredentials(kCatalogueUser.email, kCatalogueUser.password);
    PumpUntil([&] { return log.Contains("the sign-in could not be kept"); }, "the sign-in reply");
    EXPECT_EQ(ReadWholeFile(Path("auth")), login);
    store.SetString("Big", std::string(64 * 1024, 'x'));
    EXPECT_FALSE(store.Flush());
    EXPECT_EQ(ReadWholeFile(profile / "prefs.json"), preferences);
    EXPECT_GE(log.Count(LogLevel::Warning, "Cannot write " + profile / "prefs.json"), 1);

    // Room for the course data and the cover but not for a video: the space check,
    // or the write that finds the disk full, stops the download; the video never
    // reaches its name.
    ASSERT_EQ(::truncate((profile / "filler").c_str(), 0), 0);
    Fill(profile / "filler", 256 * 1024);
    log.Clear();
    Download(src);
    EXPECT_TRUE(log.Matches(std::regex("(not enough free space|No space left on device)"))) << log.Joined();
    EXPECT_TRUE(Files::FileExists(Path("course/course.json")));
    EXPECT_NE(src->downloadMessage, "Finished!");
    ExpectNothingPartialUnderAFinalName();
    EXPECT_EQ(ReadWholeFile(Path("auth")), login);
    EXPECT_EQ(ReadWholeFile(profile / "prefs.json"), preferences);
}
