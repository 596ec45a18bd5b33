// Which failures are the connection's: a refused or silent peer and a reply broken
// off midway are; an HTTP error, a refused request and a file that cannot be
// written are not (the peer answered, or the fault is ours).
#include "CurlFixture.h"

#include <sys/stat.h>

TEST_F(CurlFixture, OnlyFailuresOfTheConnectionSayTheyAre) {
    Use([] {
        CurlTransportOptions options;
        options.stallSeconds = 1;
        return options;
    }());
    server.Routes().Get("/half", [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(100000, "application/octet-stream",
                                      [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          if (offset >= 50000) return false; // the connection closes
                                          std::string block(50000, 'h');
                                          return sink.write(block.data(), block.size());
                                      });
    });
    server.Routes().Get("/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("no", "text/plain");
    });
    server.Routes().Get("/whole", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("whole", "text/plain");
    });
    StartServer();
    SilentListener silent;
    mkdir((temp / "folder").c_str(), 0755);
    struct Case {
        const char* name;
        std::shared_ptr<HttpOperation> operation;
        bool connectionFailed;
    };
    const std::vector<Case> cases = {
        {"refused", Http::Get("http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/"), true},
        {"silent", Http::Get("http://127.0.0.1:" + std::to_string(silent.Port()) + "/"), true},
        {"broken off", Http::GetToFile(server.Url("/half"), temp / "half.part"), true},
        {"404", Http::Get(server.Url("/missing")), false},
        {"not http", Http::Get("ftp://127.0.0.1/"), false},
        {"file not writable", Http::GetToFile(server.Url("/whole"), temp / "folder"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Finished(c.operation);
        EXPECT_FALSE(c.operation->Error().empty());
        EXPECT_EQ(c.operation->ConnectionFailed(), c.connectionFailed) << c.operation->Error();
    }
}
