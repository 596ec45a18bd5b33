// A video reply without a length whose body never ends, streamed into a file on a
// small tmpfs: the transfer stops while the reserve is still free, says why, and the
// disk still takes the program's own small files afterwards.
#include "CurlFixture.h"
#include "platform/net/HttpFileWriter.h"
#include "platform/store/Files.h"
#include "tests/SmallTmpfs.h"

#include <filesystem>
#include <memory>

TEST_F(CurlFixture, AnEndlessBodyOnASmallDiskStopsBeforeTheDiskIsFull) {
    // Room for one stretch between free-space checks and a little more.
    constexpr std::size_t kDisk = HttpFileWriter::kSpaceReserve + 32 * 1024 * 1024;
    const std::string mount = temp / "disk";
    std::filesystem::create_directories(mount);
    SmallTmpfs disk(mount, kDisk);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Problem();
    // Shared with the server's thread, which may still be sending after the test's
    // body has ended and its locals are gone.
    const auto block = std::make_shared<const std::string>(PatternBytes(256 * 1024));
    server.Routes().Get("/endless", [block](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("video/mp4", [block](std::size_t, httplib::DataSink& sink) {
            return sink.write(block->data(), block->size()); // never done
        });
    });
    StartServer();
    HttpRequest request;
    request.url = server.Url("/endless");
    request.outputPath = mount + "/video.ovra.part";
    request.maxFileBytes = 16ull << 30; // the default cap is far off: the disk's room stops it
    request.refuseDocuments = true;
    auto operation = Finished(Http::Send(request));

    EXPECT_NE(operation->Error().find("not enough free space"), std::string::npos) << operation->Error();
    EXPECT_EQ(operation->ExpectedLength(), -1);
    const auto written = std::filesystem::file_size(request.outputPath);
    EXPECT_LE(written, HttpFileWriter::kSpaceCheckBytes + block->size()) << "it stopped at the first check that failed";
    EXPECT_LT(written, kDisk);
    EXPECT_TRUE(Files::WriteAtomic(mount + "/prefs.json", std::string(4096, ' ') + "{}"))
        << "the preferences still fit beside it";
}
