// Local "file://" reads and replies streamed into files, with Range resume.
#include "CurlFixture.h"
#include "platform/net/HttpFileWriter.h"

#include <filesystem>
#include <mutex>

namespace {

const std::string kContent = PatternBytes(1 << 20);

// Serves `content`; httplib answers a Range itself (206 and Content-Range).
void ServeContent(httplib::Server& routes, std::mutex& mutex, std::vector<std::string>& ranges) {
    // The handler keeps references to the caller's mutex and vector, so both must outlive the last
    // request to this route. The tests see to that by finishing each operation before they return.
    routes.Get("/video", [&](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard lock(mutex);
            ranges.push_back(request.get_header_value("Range"));
        }
        response.set_content(kContent, "application/octet-stream");
    });
    // A server that does not do ranges: the whole resource, always 200.
    routes.Get("/plain", [](const httplib::Request& request, httplib::Response& response) {
        // httplib applies a Range to any reply unless the parsed ranges are gone.
        const_cast<httplib::Request&>(request).ranges.clear();
        // A chunked reply carries no Content-Length, so the client cannot know the total
        // beforehand. The offset is what has been sent so far: 1048576 bytes go out as 16 blocks
        // of 65536, and the call after the last one ends the body.
        response.set_chunked_content_provider(
            "application/octet-stream", [](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= kContent.size()) {
                    sink.done();
                    return true;
                }
                std::size_t size = std::min<std::size_t>(64 * 1024, kContent.size() - offset);
                return sink.write(kContent.data() + offset, size);
            });
    });
    routes.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("no such video", "text/plain");
    });
}

} // namespace

TEST_F(CurlFixture, LocalFileReadGivesTheBytesAndFullProgress) {
    std::string path = temp / "a folder #1 100%";
    std::filesystem::create_directories(path);
    path += "/cover é.png";
    WriteWholeFile(path, kContent);

    auto operation = Finished(Http::GetLocalFile("file://" + path));

    EXPECT_EQ(operation->Error(), "");
    // No HTTP exchange takes place for a local file, so the status stays 0 even on success.
    EXPECT_EQ(operation->Status(), 0);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both megabyte strings.
    EXPECT_TRUE(operation->Text() == kContent);
    EXPECT_EQ(operation->ExpectedLength(), static_cast<std::int64_t>(kContent.size()));
    EXPECT_FLOAT_EQ(operation->Progress(), 1.0f);
}

TEST_F(CurlFixture, LocalFileThatDoesNotExistIsAnError) {
    auto operation = Finished(Http::GetLocalFile("file://" + (temp / "nothing.png")));
    EXPECT_NE(operation->Error(), "");
    EXPECT_FALSE(operation->HasBody());
}

TEST_F(CurlFixture, ReplyStreamsIntoAFileWithResumeAtAnOffset) {
    std::mutex mutex;
    std::vector<std::string> ranges;
    ServeContent(server.Routes(), mutex, ranges);
    StartServer();
    struct Case {
        const char* what;
        const char* path;
        std::uint64_t offset;
        std::string before; // the file before the request
        std::string range;  // Range header the server saw
        std::uint64_t resumedFrom;
    };
    // Resuming here leaves 1048576 - 300000 = 748576 bytes to fetch. In the "junk" case the file
    // starts with 300004 bytes, and the last four must be gone before the rest is appended.
    const std::size_t held = 300000;
    const Case cases[] = {
        {"fresh download", "/video", 0, "", "", 0},
        {"fresh download over an old file", "/video", 0, std::string(5000, 'z'), "", 0},
        {"resume drops the bytes past the offset", "/video", held, kContent.substr(0, held) + "junk", "bytes=300000-",
         held},
        {"server without ranges sends it all again", "/plain", held, kContent.substr(0, held), "", 0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        std::string path = temp / "video.part";
        // An empty `before` means no file at all, not an empty one. The cases share one path, so
        // the previous case's download has to be removed; removing a missing file is no error.
        if (item.before.empty())
            std::filesystem::remove(path);
        else
            WriteWholeFile(path, item.before);
        {
            // Cleared for each case, so that the count of one below also proves the transfer made
            // a single request.
            std::lock_guard lock(mutex);
            ranges.clear();
        }

        auto operation = Finished(Http::GetToFile(server.Url(item.path), path, item.offset));

        EXPECT_EQ(operation->Error(), "");
        EXPECT_FALSE(operation->HasBody());
        EXPECT_TRUE(ReadWholeFile(path) == kContent) << "file size " << std::filesystem::file_size(path);
        EXPECT_EQ(operation->ResumedFrom(), item.resumedFrom);
        // Counts only what this transfer brought: 748576 for the resumed case, but the full
        // 1048576 from /plain, where the held bytes are replaced and ResumedFrom falls back to 0.
        EXPECT_EQ(operation->BytesReceived(), kContent.size() - item.resumedFrom);
        EXPECT_FLOAT_EQ(operation->Progress(), 1.0f);
        // Only /video records ranges and announces a length. For a resume the expected length is
        // still that of the whole resource, not of the 748576 bytes in the partial reply.
        if (std::string(item.path) == "/video") {
            EXPECT_EQ(operation->ExpectedLength(), static_cast<std::int64_t>(kContent.size()));
            std::lock_guard lock(mutex);
            // ASSERT leaves the test here if no request was recorded, so ranges[0] is never read
            // from an empty vector.
            ASSERT_EQ(ranges.size(), 1u);
            EXPECT_EQ(ranges[0], item.range);
        }
    }
}

TEST_F(CurlFixture, FileReplyFailuresLeaveClearErrors) {
    std::mutex mutex;
    std::vector<std::string> ranges;
    ServeContent(server.Routes(), mutex, ranges);
    StartServer();

    std::string shortFile = temp / "short.part";
    WriteWholeFile(shortFile, "abc");
    // Resuming at 1000 in a 3-byte file would leave a hole of 997 bytes, so the transfer must fail
    // and leave the file as it was.
    auto gap = Finished(Http::GetToFile(server.Url("/video"), shortFile, 1000));
    EXPECT_NE(gap->Error().find("holds only 3 bytes"), std::string::npos) << gap->Error();
    EXPECT_EQ(ReadWholeFile(shortFile), "abc");

    std::string kept = temp / "kept.part";
    WriteWholeFile(kept, "earlier bytes");
    // Offset 0 would normally replace the file, but an error reply must not: its body goes to
    // Text() and the earlier bytes stay on disk.
    auto missing = Finished(Http::GetToFile(server.Url("/missing"), kept, 0));
    EXPECT_EQ(missing->Error(), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(missing->Text(), "no such video");
    EXPECT_EQ(ReadWholeFile(kept), "earlier bytes");

    // On Linux /dev/full opens normally and fails each write with ENOSPC, so this reaches the
    // write error and not the open error tested next.
    auto full = Finished(Http::GetToFile(server.Url("/video"), "/dev/full", 0));
    EXPECT_NE(full->Error().find("No space left on device"), std::string::npos) << full->Error();

    auto noFolder = Finished(Http::GetToFile(server.Url("/video"), temp / "no/such/folder/file", 0));
    EXPECT_NE(noFolder->Error().find("cannot open"), std::string::npos) << noFolder->Error();
}

TEST_F(CurlFixture, LocalFileStreamsIntoAFileWithResume) {
    std::string source = temp / "source.bin";
    WriteWholeFile(source, kContent);
    std::string target = temp / "copy.bin";
    // The target holds 1000 good bytes and four wrong ones. Resuming at 1000 has to drop the
    // "zzzz" and copy the source from byte 1000 on, just as a ranged download does.
    WriteWholeFile(target, kContent.substr(0, 1000) + "zzzz");

    auto operation = Finished(Http::Send([&] {
        HttpRequest request;
        request.url = "file://" + source;
        request.localFile = true;
        request.outputPath = target;
        request.resumeOffset = 1000;
        return request;
    }()));

    EXPECT_EQ(operation->Error(), "");
    EXPECT_TRUE(ReadWholeFile(target) == kContent);
    EXPECT_EQ(operation->ResumedFrom(), 1000u);
    EXPECT_FLOAT_EQ(operation->Progress(), 1.0f);
}

namespace {

// `tag` is the resource's version as its ETag says; httplib applies a Range to
// whatever it serves (it knows no If-Range), as a careless server would.
void ServeVersioned(httplib::Server& routes, std::mutex& mutex, std::string& tag, std::string& ifRange) {
    routes.Get("/versioned", [&](const httplib::Request& request, httplib::Response& response) {
        // One lock covers both reading the tag and storing the header, as the test changes the tag
        // between requests.
        std::lock_guard lock(mutex);
        ifRange = request.get_header_value("If-Range");
        response.set_header("ETag", tag);
        response.set_content(kContent, "video/mp4");
    });
}

} // namespace

// A file begun at 0 keeps the reply's validator beside it; a resume sends it as
// If-Range, and a ranged reply of another version is refused instead of being
// joined to bytes of the old one.
TEST_F(CurlFixture, AResumeCarriesTheValidatorAndAnotherVersionIsRefused) {
    std::mutex mutex;
    // The quotes belong to an ETag's value, so they must survive being saved and sent back.
    std::string tag = "\"v1\"", ifRange;
    ServeVersioned(server.Routes(), mutex, tag, ifRange);
    StartServer();
    const std::string path = temp / "video.part";
    auto whole = Finished(Http::GetToFile(server.Url("/versioned"), path));
    ASSERT_EQ(whole->Error(), "");
    EXPECT_EQ(HttpFileWriter::ReadValidator(path), "\"v1\"");
    // Kept under a name that ends as the file does: a transfer's temporary too.
    EXPECT_EQ(HttpFileWriter::ValidatorPath(path), temp / "video.validator.part");
    // The dot in the folder name is not an extension: only the last path component counts, and a
    // name without one gets the suffix at its end.
    EXPECT_EQ(HttpFileWriter::ValidatorPath("/a.b/file"), "/a.b/file.validator");

    const std::uint64_t held = 300000;
    struct Case {
        const char* what;
        const char* served;
        bool resumed;
    };
    // Both rounds rely on the full download above: it left the file and its "v1" validator. The
    // successful resume comes first and must keep that validator, since the second round expects
    // "v1" to be sent again.
    for (const Case& c : {Case{"same version", "\"v1\"", true}, Case{"changed on the server", "\"v2\"", false}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::resize_file(path, held);
        {
            std::lock_guard lock(mutex);
            // Only the tag changes while the bytes served stay the same, so a refusal can come
            // from nothing but the validator comparison.
            tag = c.served;
        }
        HttpRequest request;
        request.url = server.Url("/versioned");
        request.outputPath = path;
        request.resumeOffset = held;
        request.resumeValidator = HttpFileWriter::ReadValidator(path);
        auto operation = Finished(Http::Send(request));
        {
            std::lock_guard lock(mutex);
            EXPECT_EQ(ifRange, "\"v1\"");
        }
        if (c.resumed) {
            EXPECT_EQ(operation->Error(), "");
            EXPECT_TRUE(ReadWholeFile(path) == kContent);
        } else {
            EXPECT_NE(operation->Error().find("as another version"), std::string::npos) << operation->Error();
            EXPECT_EQ(std::filesystem::file_size(path), held) << "the old bytes are not cut or joined";
        }
    }
}

// Replies to a file are bounded: a body without a length stops at the file's cap, a
// web page or a JSON record is refused before anything is written, and a second
// transfer into a file another one is writing is refused without touching it.
TEST_F(CurlFixture, FileRepliesAreBoundedAndAFileHasOneWriter) {
    server.Routes().Get("/endless", [](const httplib::Request&, httplib::Response& response) {
        // The offset is ignored and the same 64 KiB is sent each time, so the body ends only when
        // the client hangs up. The 4 MiB cap is reached after 64 such blocks.
        response.set_chunked_content_provider("video/mp4", [](std::size_t, httplib::DataSink& sink) {
            return sink.write(kContent.data(), 64 * 1024); // never done
        });
    });
    server.Routes().Get("/page", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html>Sign in again</html>", "text/html; charset=utf-8");
    });
    server.Routes().Get("/record", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"status":"error"})", "application/problem+json");
    });
    StartServer();
    struct Case {
        const char* path;
        const char* error;
    };
    // The two refused types also check the matching: text/html arrives with a charset parameter,
    // and application/problem+json is JSON by its suffix only.
    const Case cases[] = {{"/endless", "would grow past the 4 MiB"},
                          {"/page", "the reply is text/html, not a file"},
                          {"/record", "the reply is application/problem+json, not a file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = temp / "bounded.part";
        std::filesystem::remove(path);
        HttpRequest request;
        request.url = server.Url(c.path);
        request.outputPath = path;
        request.maxFileBytes = 4 << 20;
        request.refuseDocuments = true;
        auto operation = Finished(Http::Send(request));
        EXPECT_NE(operation->Error().find(c.error), std::string::npos) << operation->Error();
        EXPECT_LE(std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0u, 4u << 20);
        // The endless reply may leave bytes up to the cap, whereas a refused document may leave at
        // most an empty file.
        if (std::string(c.path) != "/endless")
            EXPECT_FALSE(std::filesystem::exists(path) && std::filesystem::file_size(path) > 0);
    }

    const std::string shared = temp / "shared.part";
    WriteWholeFile(shared, "written by the first");
    HttpFileWriter first, second;
    // The text is exactly 20 bytes long, so opening at 20 keeps all of it and the next write
    // appends.
    ASSERT_EQ(first.Open(shared, 20), "");
    // Offset 0 would empty the file, so the refusal has to come before any truncation.
    EXPECT_NE(second.Open(shared, 0).find("another download is writing it"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(shared), "written by the first") << "the second writer cut nothing";
    EXPECT_EQ(first.Write(" and more", 9), "");
    EXPECT_EQ(first.Close(), "");
    EXPECT_EQ(second.Open(shared, 0), "") << "free once the first closed it";
    EXPECT_EQ(second.Close(), "");
}
