/*
 * Talks to the service over a raw socket, so that requests can be pipelined, cut short or
 * malformed and the replies checked byte by byte. The WireTest fixture builds request text and
 * keeps the path and contents of one cover as a known answer; each test sends such text through a
 * RawConnection and reads until a marker, a close or a time limit. The last test stands apart from
 * the fixture, because it needs a catalogue of its own in which it can replace a video with a huge
 * file.
 */
#include "RawConnection.h"
#include "ServiceFixture.h"
#include "tests/TestFiles.h"

#include "refservice/Catalogue.h"
#include "refservice/DemoAccounts.h"

#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;

class WireTest : public ServiceTest {
protected:
    void SetUp() override {
        // Comes first because the catalogue is then asked of the service.
        ServiceTest::SetUp();
        const Catalogue* catalogue = service.GetCatalogue();
        ASSERT_NE(catalogue, nullptr);
        const CatalogueCourse& course = catalogue->Courses().front();
        coverPath = Catalogue::CoverPath(course);
        coverBytes = ReadWholeFile(catalogue->Root() + "/" + course.cover);
        // An empty cover would make the pipelining test pass without proof, since a search for an
        // empty string succeeds everywhere.
        ASSERT_FALSE(coverBytes.empty());
    }

    // Only builds text, and hides the helper of the same name that performs a request. The extra
    // headers must be whole lines, each with its own line end, because the blank line that closes
    // the head follows directly.
    static std::string Get(const std::string& path, const std::string& extra = {}) {
        return "GET " + path + " HTTP/1.1\r\nHost: test\r\n" + extra + "\r\n";
    }
    // Adds no length header of its own, so a caller can announce a length that differs from the
    // body it sends.
    static std::string SignInRequest(const std::string& headers, const std::string& body) {
        return "POST /apiv2/authenticate HTTP/1.1\r\nHost: test\r\n"
               "Content-Type: application/x-www-form-urlencoded\r\n" +
               headers + "\r\n" + body;
    }

    std::string coverPath;
    std::string coverBytes;
};

TEST_F(WireTest, PipelinedRequestsAreAnsweredInOrder) {
    RawConnection connection(service.Port());
    ASSERT_TRUE(connection.IsOpen());
    // The four requests go out in one send and earn four different statuses, 200, 404, 206 and
    // 401, so the position of a status line tells which request it answers.
    ASSERT_TRUE(connection.Send(Get(coverPath) + Get("/nothing-here") + Get(coverPath, "Range: bytes=0-9\r\n") +
                                Get("/apiv2/course/x")));
    const std::string replies = connection.ReadUntil("HTTP/1.1 ", 4, 10s);
    ASSERT_EQ(Occurrences(replies, "HTTP/1.1 "), 4) << replies;
    const auto first = replies.find("HTTP/1.1 200 ");
    const auto second = replies.find("HTTP/1.1 404 ");
    const auto third = replies.find("HTTP/1.1 206 ");
    const auto fourth = replies.find("HTTP/1.1 401 ");
    // Only the last position needs this check. A missing reply gives npos, the largest value,
    // which fails one of the comparisons below when it is any of the first three, but would pass
    // as the fourth.
    ASSERT_NE(fourth, std::string::npos) << replies;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_LT(third, fourth);
    // The whole cover precedes the next reply, and the range holds the file's first bytes.
    EXPECT_NE(replies.substr(first, second - first).find(coverBytes), std::string::npos);
    // The range 0-9 includes both ends, so it is ten bytes; the blank line in front ties them to
    // the start of the body.
    EXPECT_NE(replies.substr(third, fourth - third).find("\r\n\r\n" + coverBytes.substr(0, 10)), std::string::npos);
    // Neither the 404 nor the 401 may end a connection that carries further requests.
    EXPECT_FALSE(connection.PeerClosed());
}

// A body larger than the service takes is refused as soon as its length is known,
// without waiting for it; the limit itself is accepted.
TEST_F(WireTest, OversizedBodiesAreRefusedWithoutBeingRead) {
    // This is 65536 bytes. The chunked case gives its size in hex: 10001 is 65537, one byte over.
    const std::size_t limit = 64 * 1024;
    const struct {
        const char* name;
        std::string headers;
        std::string body;
        int status;
    } cases[] = {
        {"a length far too large, no body sent", "Content-Length: 1000000000000\r\n", "", 413},
        {"one byte over the limit, no body sent", "Content-Length: " + std::to_string(limit + 1) + "\r\n", "", 413},
        {"a length past any number", "Content-Length: 99999999999999999999999\r\n", "", 400},
        {"a chunked body over the limit", "Transfer-Encoding: chunked\r\n",
         "10001\r\n" + std::string(limit + 1, 'x') + "\r\n0\r\n\r\n", 413},
        // The limit itself is read: this form simply lacks its fields.
        {"exactly the limit", "Content-Length: " + std::to_string(limit) + "\r\n", std::string(limit, 'x'), 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(service.Port());
        ASSERT_TRUE(connection.Send(SignInRequest(c.headers, c.body)));
        // Where a length is announced and no body follows, a service that waited for the body
        // would send nothing in these 3 seconds, and the check of the status line would fail on an
        // empty reply.
        const std::string reply = connection.ReadUntil("\r\n\r\n", 1, 3s);
        EXPECT_EQ(reply.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u) << reply;
        // With the body unread, the connection cannot be used again: the remaining bytes would be
        // taken for the next request.
        if (c.status == 413) {
            EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
        }
    }
}

TEST_F(WireTest, ABodyAwaitingContinueIsAskedForAndRead) {
    const std::string body = "email=" + FormEscape(DemoAccounts::kDemoEmail) +
                             "&password=" + Md5Hex(DemoAccounts::kDemoPassword);
    RawConnection connection(service.Port());
    ASSERT_TRUE(connection.Send(
        SignInRequest("Expect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) + "\r\n", "")));
    const std::string interim = connection.ReadUntil("\r\n\r\n", 1, 3s);
    // Compared as a whole, so the final reply must not have come yet: the service has seen only
    // the headers so far.
    EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
    ASSERT_TRUE(connection.Send(body));
    // Waits for text of the body, as stopping at the end of the headers could miss the result.
    const std::string reply = connection.ReadUntil("\"status\":\"success\"", 1, 3s);
    EXPECT_NE(reply.find("HTTP/1.1 200 "), std::string::npos) << reply;
}

TEST_F(WireTest, UnreadableRequestsAreRefusedAndTheConnectionClosed) {
    const struct {
        const char* name;
        std::string request;
        int status;
    } cases[] = {
        {"a header too large", Get(coverPath, "X-Filler: " + std::string(20000, 'a') + "\r\n"), 431},
        {"not HTTP", "HELLO THERE\r\n\r\n", 400},
        {"a bad header line", "GET / HTTP/1.1\r\nno colon here\r\n\r\n", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(service.Port());
        ASSERT_TRUE(connection.Send(c.request));
        // Reads until the service closes. After a request it cannot parse, there is no telling
        // where the next one would begin.
        const std::string reply = connection.ReadToClose(5s);
        EXPECT_EQ(reply.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u) << reply;
        EXPECT_TRUE(connection.PeerClosed());
    }
}

// A client that goes away in the middle of a large file costs the service nothing
// but that connection.
TEST(WireDropTest, PeersLeavingMidFileLeaveTheServiceServing) {
    TempFolder folder;
    const std::string dir = folder.Path() + "/catalogue";
    // A copy, so that overwriting the video below does not change the demo catalogue other tests
    // use.
    std::filesystem::copy(DemoCatalogueDir(), dir, std::filesystem::copy_options::recursive);
    RefServiceOptions options;
    options.catalogueDir = dir;
    RefService service;
    ASSERT_TRUE(service.Start(options));
    const CatalogueCourse& course = service.GetCatalogue()->Courses().front();
    const CatalogueVideo& video = course.chapters.front().sections.front().videos.front();
    // Far more than the socket buffers hold, so the service is still sending when the peer leaves.
    WriteWholeFile(dir + "/" + video.file, std::string(64 * 1024 * 1024, 'v'));
    for (int i = 0; i < 5; ++i) {
        RawConnection connection(service.Port());
        ASSERT_TRUE(connection.Send("GET " + Catalogue::VideoPath(course, video) + " HTTP/1.1\r\nHost: test\r\n\r\n"));
        const std::string start = connection.ReadUntil("\r\n\r\n", 1, 5s);
        ASSERT_EQ(start.rfind("HTTP/1.1 200 ", 0), 0u) << start;
        // Some of the file has come: the service is in the middle of sending it.
        const std::string body = connection.ReadUntil(std::string(64, 'v'), 1, 5s);
        ASSERT_NE(body.find(std::string(64, 'v')), std::string::npos) << "no part of the file came";
        connection.Reset();
        // The next peer is served while the service meets the reset.
        EXPECT_EQ(Get(service.BaseUrl() + Catalogue::CoverPath(course)).status, 200) << "after peer " << i;
    }
    // Asked once more after the last peer has gone, on a connection of its own.
    EXPECT_EQ(Get(service.BaseUrl() + Catalogue::CoverPath(course)).status, 200);
}

} // namespace
