// The real client against a loopback server: what is sent, what comes back, and
// how failures read.
#include "CurlFixture.h"
#include "tests/Deadline.h"

#include <atomic>
#include <mutex>
#include <stb_image_write.h>

namespace {

// What a handler found in a request. The handler fills it on a server thread and the test reads it
// on its own, so both sides take the mutex first.
struct Seen {
    std::mutex mutex;
    std::string method, body, contentType, authorization, other;
    // A multimap keeps repeated names, so a field sent twice shows up in count().
    std::multimap<std::string, std::string> params;
};

} // namespace

TEST_F(CurlFixture, GetSendsItsHeadersAndReturnsStatusHeadersAndBody) {
    Seen seen;
    server.Routes().Get("/hello", [&](const httplib::Request& request, httplib::Response& response) {
        // Released when the handler returns, so the test can take it once the reply has arrived.
        std::lock_guard lock(seen.mutex);
        seen.authorization = request.get_header_value("X-Authorization");
        seen.other = request.get_header_value("X-Other");
        response.set_header("X-Reply", "yes");
        response.set_content("hello there", "text/plain");
    });
    StartServer();

    auto operation = Finished(Http::Get(server.Url("/hello"), {{"X-Authorization", "Bearer abc"}, {"X-Other", "1"}}));

    EXPECT_EQ(operation->Error(), "");
    EXPECT_EQ(operation->Status(), 200);
    EXPECT_TRUE(operation->HasBody());
    EXPECT_EQ(operation->Text(), "hello there");
    // "hello there" is 11 bytes, the same figure the server declares in Content-Length below.
    EXPECT_EQ(operation->Bytes().size(), 11u);
    // Asked for in lower case although the server sent X-Reply: header names are matched without
    // regard to case.
    EXPECT_EQ(operation->Header("x-reply"), "yes");
    EXPECT_EQ(operation->Header("Content-Type"), "text/plain");
    EXPECT_EQ(operation->Header("Content-Length"), "11");
    EXPECT_FLOAT_EQ(operation->Progress(), 1.0f);
    std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.authorization, "Bearer abc");
    EXPECT_EQ(seen.other, "1");
}

// Checks the raw body as well as the decoded fields: decoding alone would not show the order or
// which characters were escaped.
TEST_F(CurlFixture, PostFormSendsOrderedPercentEncodedUtf8Fields) {
    Seen seen;
    server.Routes().Post("/form", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(seen.mutex);
        seen.method = request.method;
        seen.body = request.body;
        seen.contentType = request.get_header_value("Content-Type");
        // Copied out, because the request is gone once the handler has returned.
        seen.params = {request.params.begin(), request.params.end()};
        response.set_content("{}", "application/json");
    });
    StartServer();
    HttpForm form;
    // The values hold what form encoding could damage: a leading space, a plus, the separators &
    // and =, a percent sign, and characters of two and three UTF-8 bytes.
    form.Add("email", " Zoë+Test@Example.com").Add("password", "a&b=c d/?#%\xE2\x82\xAC");

    auto operation = Finished(Http::PostForm(server.Url("/form"), form));

    EXPECT_EQ(operation->Error(), "");
    std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.contentType, "application/x-www-form-urlencoded");
    // A space becomes %20 and not a plus, while a real plus becomes %2B, so the two cannot be
    // confused. Multi-byte characters are escaped byte by byte: ë gives %C3%AB and the euro sign
    // %E2%82%AC.
    EXPECT_EQ(seen.body, "email=%20Zo%C3%AB%2BTest%40Example.com&password=a%26b%3Dc%20d%2F%3F%23%25%E2%82%AC");
    // An assertion, since the lookup below would otherwise dereference end() if the field were
    // missing.
    ASSERT_EQ(seen.params.count("email"), 1u);
    EXPECT_EQ(seen.params.find("email")->second, " Zoë+Test@Example.com");
    EXPECT_EQ(seen.params.find("password")->second, "a&b=c d/?#%\xE2\x82\xAC");
}

TEST_F(CurlFixture, HttpErrorStatusGivesItsStatusLineAndKeepsTheBody) {
    struct Case {
        int status;
        std::string error;
    };
    // 399 still counts as success while 401 is an error whose text is the reply's status line. 204
    // is a success that has no body.
    const Case cases[] = {{404, "HTTP/1.1 404 Not Found"},
                          {401, "HTTP/1.1 401 Unauthorized"},
                          {500, "HTTP/1.1 500 Internal Server Error"},
                          {399, ""},
                          {204, ""}};
    server.Routes().Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        response.status = std::stoi(request.matches[1]);
        // HTTP allows no body with 204, so that reply is left empty.
        if (response.status != 204) response.set_content("{\"status\":\"error\"}", "application/json");
    });
    StartServer();
    for (const Case& item : cases) {
        SCOPED_TRACE(item.status);
        auto operation = Finished(Http::Get(server.Url("/status/" + std::to_string(item.status))));
        EXPECT_EQ(operation->Status(), item.status);
        EXPECT_EQ(operation->Error(), item.error);
        // The body survives an error status, so a caller can still read the server's own
        // explanation.
        EXPECT_EQ(operation->Text(), item.status == 204 ? "" : "{\"status\":\"error\"}");
        EXPECT_EQ(operation->HasBody(), item.status != 204);
    }
}

// No reply ever arrives, so there is no status line to take the error from: the text comes from
// the failed connection and the status stays 0.
TEST_F(CurlFixture, ConnectionRefusedIsAnErrorWithoutStatusOrBody) {
    auto operation = Finished(Http::Get("http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/x"));
    EXPECT_TRUE(operation->IsDone());
    EXPECT_NE(operation->Error(), "");
    EXPECT_NE(operation->Error().find("connect"), std::string::npos) << operation->Error();
    EXPECT_EQ(operation->Status(), 0);
    EXPECT_FALSE(operation->HasBody());
}

TEST_F(CurlFixture, ReplyCutShortByTheServerIsAnError) {
    server.Routes().Get("/cut", [](const httplib::Request&, httplib::Response& response) {
        // The reply declares 1000 bytes. The first call sends 500, and the second, at offset 500,
        // gives up, leaving the client 500 short.
        response.set_content_provider(1000, "application/octet-stream",
                                      [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          if (offset >= 500) return false; // drops the connection
                                          std::string half(500, 'x');
                                          return sink.write(half.data(), half.size());
                                      });
    });
    server.Routes().Get("/whole", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(1000, 'y'), "application/octet-stream");
    });
    StartServer();

    auto cut = Finished(Http::Get(server.Url("/cut")));
    // Run after the broken transfer, on the same transport, to show that it does not spoil the
    // next one.
    auto whole = Finished(Http::Get(server.Url("/whole")));

    EXPECT_NE(cut->Error(), "");
    // Progress reaches 1 on success, so a body that stopped half-way must stay below it.
    EXPECT_LT(cut->Progress(), 1.0f);
    EXPECT_EQ(whole->Error(), "");
    EXPECT_EQ(whole->Text().size(), 1000u);
}

// The worker thread does the transfer, but its result waits in the transport until the pump
// applies it. Code on the main thread can therefore rely on an operation staying unchanged between
// pumps.
TEST_F(CurlFixture, StateChangesOnlyInsideThePump) {
    server.Routes().Get("/small", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("ok", "text/plain");
    });
    StartServer();
    auto operation = Http::Get(server.Url("/small"));
    // Let the worker finish without pumping: the operation must not change by itself.
    ASSERT_TRUE(WaitWithDeadline([&] { return transport->ReadyCount() > 0; }, "the worker's result",
                                 [&] { transport->WaitForActivity(std::chrono::milliseconds(10)); }));
    // The finished result is waiting, so the checks below prove it is held back and not merely
    // late.
    ASSERT_EQ(transport->ReadyCount(), 1u);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(operation->Progress(), 0.0f);
    EXPECT_EQ(operation->Text(), "");

    // A single pump is enough to apply the status, the body and the end of the operation.
    transport->PumpMainThread();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->Text(), "ok");
}

TEST_F(CurlFixture, ManyRequestsRunSideBySide) {
    server.Routes().Get(R"(/n/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content("reply " + std::string(request.matches[1]), "text/plain");
    });
    StartServer();
    std::vector<std::shared_ptr<HttpOperation>> operations;
    // The twelve are started before the first pump, so they are under way together.
    for (int i = 0; i < 12; ++i) operations.push_back(Http::Get(server.Url("/n/" + std::to_string(i))));

    // The replies may finish in any order. Each carries its own number, so a body delivered to the
    // wrong operation is caught below.
    ASSERT_TRUE(PumpUntil(*transport, [&] {
        return std::all_of(operations.begin(), operations.end(), [](const auto& op) { return op->IsDone(); });
    }));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(operations[static_cast<std::size_t>(i)]->Text(), "reply " + std::to_string(i));
}

TEST_F(CurlFixture, ReplyDecodesAsAnImageOrAsNothing) {
    // Two pixels wide, three high, four bytes each: 24 bytes.
    unsigned char pixels[2 * 3 * 4];
    for (int i = 0; i < 6; ++i) {
        // Red rises by 40 per pixel, from 0 to 200, so each pixel is distinct and a swapped order
        // would show.
        pixels[i * 4 + 0] = static_cast<unsigned char>(i * 40);
        pixels[i * 4 + 1] = 10;
        pixels[i * 4 + 2] = 200;
        pixels[i * 4 + 3] = 255;
    }
    std::string png;
    // The encoder hands its output to the callback, which appends so that several pieces would
    // still join up. The last argument is the row stride: 2 pixels of 4 bytes.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<char*>(data), static_cast<std::size_t>(size));
        },
        &png, 2, 3, 4, pixels, 2 * 4);
    server.Routes().Get("/cover.png", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(png, "image/png");
    });
    server.Routes().Get("/text", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("not a picture", "text/plain");
    });
    StartServer();

    Image image = Finished(Http::Get(server.Url("/cover.png")))->DecodedImage();
    // A successful reply that is not a picture gives an empty image.
    Image none = Finished(Http::Get(server.Url("/text")))->DecodedImage();

    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 3);
    ASSERT_EQ(image.pixels.size(), 24u);
    // Pixel 5 is the last one, in the bottom right corner: its red is 5 * 40 = 200, and blue is
    // 200 throughout.
    EXPECT_EQ(image.pixels[5 * 4 + 0], 200);
    EXPECT_EQ(image.pixels[5 * 4 + 2], 200);
    EXPECT_TRUE(none.IsEmpty());
}

// A refusal is reported through the operation, like other failures, so callers need no second
// error path.
TEST_F(CurlFixture, RefusedRequestsFailWithoutReachingTheNetwork) {
    std::atomic<int> hits{0};
    server.Routes().Get("/any", [&](const httplib::Request&, httplib::Response& response) {
        ++hits;
        response.set_content("x", "text/plain");
    });
    StartServer();
    struct Case {
        const char* what;
        std::shared_ptr<HttpOperation> operation;
    };
    // The requests are made while this table is built. The last two aim at the running server, so
    // hits would count them if they got through; the line break in the header value would
    // otherwise begin a header line of its own.
    const Case cases[] = {
        {"file address through Get", Http::Get("file:///etc/hostname")},
        {"ftp address", Http::Get("ftp://127.0.0.1/x")},
        {"web address through GetLocalFile", Http::GetLocalFile(server.Url("/any"))},
        {"line break in a header", Http::Get(server.Url("/any"), {{"X-Authorization", "Bearer a\r\nX-Evil: 1"}})},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        // The result is read from the table's own pointer, so the return value is not needed.
        Finished(item.operation);
        EXPECT_NE(item.operation->Error(), "");
        EXPECT_FALSE(item.operation->HasBody());
    }
    EXPECT_EQ(hits.load(), 0);
}

TEST_F(CurlFixture, ShuttingTheClientDownFailsWhatStillRuns) {
    SilentListener silent;
    // Still waiting for its reply when the transport goes away. The test holds on to the
    // operation, so it outlives the client that ran it.
    auto operation = Http::Get("http://127.0.0.1:" + std::to_string(silent.Port()) + "/x");
    transportHandle.Reset();
    transport.reset();
    // There is no pump after the reset, so the shutdown itself must complete the operation;
    // otherwise its holder would wait for ever.
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->Error(), "the HTTP client was shut down");
}
