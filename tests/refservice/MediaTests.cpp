/*
 * Checks how the service delivers catalogue files: whole, by HEAD, by byte range and by If-Range,
 * and which requests it refuses. The fixture takes the first video of the catalogue and reads its
 * bytes from disk, so replies are compared with the real file. The swap test works differently: it
 * starts its own service on a copy of the catalogue, because it replaces files after the load.
 */
#include "ServiceFixture.h"
#include "tests/TestFiles.h"

#include "refservice/Catalogue.h"

#include "platform/core/LogCapture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class MediaTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        const Catalogue* catalogue = service.GetCatalogue();
        ASSERT_NE(catalogue, nullptr);
        // Both pointers refer into the catalogue held by the service and are valid while it keeps
        // that catalogue. The front calls need at least one course, chapter, section and video.
        course = &catalogue->Courses().front();
        video = &course->chapters.front().sections.front().videos.front();
        videoPath = Catalogue::VideoPath(*course, *video);
        fileBytes = ReadWholeFile(catalogue->Root() + "/" + video->file);
        // The range cases use offsets up to 100, which must lie well inside the file for the
        // expected numbers to hold.
        ASSERT_GT(fileBytes.size(), 1000u);
    }

    const CatalogueCourse* course = nullptr;
    const CatalogueVideo* video = nullptr;
    std::string videoPath;
    std::string fileBytes;
};

TEST_F(MediaTest, WholeFileComesWithLengthTypeAndRangeSupport) {
    const HttpResult result = Get(Url(videoPath));
    ASSERT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.Header("content-length"), std::to_string(fileBytes.size()));
    EXPECT_EQ(result.Header("content-type"), "video/mp4");
    EXPECT_EQ(result.Header("accept-ranges"), "bytes");
    EXPECT_TRUE(result.body == fileBytes);
}

TEST_F(MediaTest, HeadGivesTheLengthWithoutTheBody) {
    HttpRequest request;
    request.method = "HEAD";
    request.url = Url(videoPath);
    const HttpResult result = Http(request);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.Header("content-length"), std::to_string(fileBytes.size()));
    EXPECT_TRUE(result.body.empty());
}

TEST_F(MediaTest, RangeRequestsAreAnsweredPartiallyOrRefused) {
    const std::uint64_t size = fileBytes.size();
    const std::string sizeText = std::to_string(size);
    const struct {
        std::string range;
        long status;
        std::uint64_t first;
        std::uint64_t length;
        std::string contentRange;
    } cases[] = {
        {"bytes=0-99", 206, 0, 100, "bytes 0-99/" + sizeText},
        {"bytes=100-", 206, 100, size - 100, "bytes 100-" + std::to_string(size - 1) + "/" + sizeText},
        {"bytes=-50", 206, size - 50, 50,
         "bytes " + std::to_string(size - 50) + "-" + std::to_string(size - 1) + "/" + sizeText},
        {"bytes=10-99999999999", 206, 10, size - 10, "bytes 10-" + std::to_string(size - 1) + "/" + sizeText},
        {"bytes=" + std::to_string(size - 1) + "-", 206, size - 1, 1,
         "bytes " + std::to_string(size - 1) + "-" + std::to_string(size - 1) + "/" + sizeText},
        {"bytes=" + sizeText + "-", 416, 0, 0, "bytes */" + sizeText},
        {"bytes=99999999999-", 416, 0, 0, "bytes */" + sizeText},
        {"bytes=-0", 416, 0, 0, "bytes */" + sizeText},
        {"bytes=0-9,20-29", 200, 0, size, ""},
        // The unit is case-insensitive; another unit is ignored.
        {"BYTES=0-10", 206, 0, 11, "bytes 0-10/" + sizeText},
        {"Bytes=5-5", 206, 5, 1, "bytes 5-5/" + sizeText},
        {"items=0-5", 200, 0, size, ""},
        // A last byte past the end, however many digits, is clamped.
        {"bytes=0-99999999999999999999", 206, 0, size, "bytes 0-" + std::to_string(size - 1) + "/" + sizeText},
        {"bytes=-99999999999999999999", 206, 0, size, "bytes 0-" + std::to_string(size - 1) + "/" + sizeText},
        // What is not a byte range is refused.
        {"bytes=9-5", 416, 0, 0, "bytes */" + sizeText},
        {"bytes=abc", 416, 0, 0, "bytes */" + sizeText},
        {"bytes=1-x", 416, 0, 0, "bytes */" + sizeText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        const HttpResult result = Get(Url(videoPath), {"Range: " + c.range});
        ASSERT_EQ(result.code, CURLE_OK);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.Header("content-range"), c.contentRange);
        EXPECT_EQ(result.Header("content-length"), std::to_string(c.length));
        // For a 416 row this is an empty slice, so a refusal must come without a body.
        EXPECT_TRUE(result.body == fileBytes.substr(c.first, c.length));
    }
}

TEST_F(MediaTest, PathsThatClimbOutOfTheCatalogueFindNothing) {
    const std::string paths[] = {
        "/media/../catalogue.json",
        "/media/%2e%2e/catalogue.json",
        "/media/%2E%2E/%2E%2E/etc/passwd",
        "/media/" + course->safetitle + "/..%2f..%2fcatalogue.json",
        "/media/" + course->safetitle + "/%2e%2e/%2e%2e/catalogue.json",
        "/video/../../catalogue.json",
        "/../catalogue.json",
        "/catalogue.json",
        "/media/clips/clip-1.mp4",
        "/media//etc/passwd",
        "/media/" + course->safetitle + "/1.mp4%00.png",
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        HttpRequest request;
        request.url = Url(path);
        // curl would otherwise resolve the ".." segments itself, and the server would receive an
        // already shortened path.
        request.pathAsIs = true;
        const HttpResult result = Http(request);
        EXPECT_EQ(result.status, 404);
        // The body is checked as well as the status, so a 404 that still carried text from one of
        // the aimed-at files would fail.
        EXPECT_EQ(result.body.find("accounts"), std::string::npos);
        EXPECT_EQ(result.body.find("root:"), std::string::npos);
    }
}

// What the catalogue named at load may be swapped afterwards; only a regular file
// reached without any link, inside the folder, is served.
TEST(MediaSwapTest, AFileOrFolderSwappedForALinkAfterLoadIsRefused) {
    const struct {
        const char* name;
        // Gets the full path of the cover file and the folder outside the catalogue, and changes
        // the disk while the service is running.
        std::function<void(const std::string& cover, const std::string& outside)> swap;
    } cases[] = {
        {"the file for a link out",
         [](const std::string& cover, const std::string& outside) {
             fs::remove(cover);
             fs::create_symlink(outside + "/secret.png", cover);
         }},
        {"the file for a link to another catalogue file",
         [](const std::string& cover, const std::string&) {
             // Going up three levels from the cover must reach the catalogue folder, which holds
             // for a cover lying two folders deep. The link target is inside the catalogue, so
             // being inside is not enough to be served.
             const fs::path inside = fs::path(cover).parent_path().parent_path().parent_path() / "catalogue.json";
             fs::remove(cover);
             fs::create_symlink(inside, cover);
         }},
        {"its folder for a link out",
         [](const std::string& cover, const std::string& outside) {
             const fs::path folder = fs::path(cover).parent_path();
             // The outside folder gets a file with the cover's own name first. Otherwise the
             // linked folder would lack that file, and the 404 would come from a missing file
             // instead of the refused link.
             fs::copy_file(outside + "/secret.png", outside + "/" + fs::path(cover).filename().string());
             fs::remove_all(folder);
             fs::create_directory_symlink(outside, folder);
         }},
        {"the file for a pipe",
         [](const std::string& cover, const std::string&) {
             fs::remove(cover);
             // Opening a pipe for reading normally blocks until a writer appears, and none does
             // here, so the service has to answer 404 without waiting on it.
             ASSERT_EQ(::mkfifo(cover.c_str(), 0600), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string dir = folder.Path() + "/catalogue";
        const std::string outside = folder.Path() + "/outside";
        // The swaps delete and replace files, so each case works on a fresh copy and leaves the
        // demo catalogue untouched.
        fs::copy(DemoCatalogueDir(), dir, fs::copy_options::recursive);
        fs::create_directories(outside);
        // The text contains the word that the checks below look for, so delivering this file by
        // mistake would show in the body.
        WriteWholeFile(outside + "/secret.png", "root:x:0:0:secret outside the catalogue");

        RefService service;
        RefServiceOptions options;
        options.catalogueDir = dir;
        ASSERT_TRUE(service.Start(options));
        const CatalogueCourse& course = service.GetCatalogue()->Courses().front();
        const std::string url = service.BaseUrl() + Catalogue::CoverPath(course);
        // The cover is served before the swap. This shows that the URL is right and that the later
        // 404 is caused by the swap.
        ASSERT_EQ(Get(url).status, 200);

        c.swap(dir + "/" + course.cover, outside);
        // Capturing starts after the first request, so the single warning expected below belongs
        // to the request made after the swap.
        LogCapture log;
        const HttpResult result = Get(url);
        EXPECT_EQ(result.status, 404);
        EXPECT_EQ(result.body.find("secret"), std::string::npos);
        EXPECT_EQ(result.body.find("accounts"), std::string::npos);
        EXPECT_EQ(log.Count(LogLevel::Warning, "RefService: refused " + service.GetCatalogue()->Root()), 1)
            << log.Joined();
    }
}

TEST_F(MediaTest, OversizedRequestBodiesAreRefused) {
    // The body is 204800 bytes long. The expected status is 413 and not a sign-in error, so the
    // size decides before the content does.
    const HttpResult result = PostForm(Url("/apiv2/authenticate"), std::string(200 * 1024, 'x'));
    EXPECT_EQ(result.status, 413);
}

} // namespace

// Media carry a strong ETag and a Last-Modified date; a Range with If-Range is
// answered partially only for the version the client names, else with the whole.
TEST_F(MediaTest, IfRangeGivesThePartOnlyOfTheSameVersion) {
    const HttpResult whole = Get(Url(videoPath));
    const std::string tag = whole.Header("etag");
    ASSERT_FALSE(tag.empty());
    // With start position 0, rfind can match at the very beginning and nowhere else. A weak tag
    // starts with W/ before its quote and therefore fails here.
    EXPECT_NE(tag.rfind("\"", 0), std::string::npos) << "a strong tag: " << tag;
    ASSERT_FALSE(whole.Header("last-modified").empty());
    struct Case {
        std::string ifRange;
        long status;
    };
    // The tag and the date both come from the reply just received, so they name the current
    // version and allow a part. A foreign tag turns the same Range into a 200.
    const Case cases[] = {{tag, 206}, {whole.Header("last-modified"), 206}, {"\"another\"", 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ifRange);
        const HttpResult result = Get(Url(videoPath), {"Range: bytes=100-", "If-Range: " + c.ifRange});
        EXPECT_EQ(result.status, c.status);
        // "bytes=100-" skips the first 100 bytes, so a 206 must carry the rest of the file from
        // offset 100.
        EXPECT_TRUE(result.body == (c.status == 206 ? fileBytes.substr(100) : fileBytes));
    }
}
