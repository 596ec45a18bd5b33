// The limits the real client keeps: progress, cancelling, stalls, the memory cap,
// redirects and TLS verification.
#include "CurlFixture.h"

#include <atomic>
#include <mutex>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

// Binary unit: the cap cases below sit one byte either side of it, and the expected error text
// names "1 MiB".
constexpr std::size_t kMiB = 1024 * 1024;

// A body of `size` bytes: the first half at once, the rest once the gate opens.
void ServeHalfThenWait(httplib::Response& response, Gate& gate, std::size_t size, bool chunked) {
    // The server calls this after the function has returned, so size is copied. The gate is held
    // by reference and has to outlive the sending.
    auto provide = [&gate, size](std::size_t offset, httplib::DataSink& sink) {
        // Needed for the chunked form, which has no length to stop at: without done() the body
        // would not end. The sized form ends once size bytes are out.
        if (offset >= size) {
            sink.done();
            return true;
        }
        // With 2 MiB the first call sends bytes 0 to 1 MiB, and the second, at offset 1 MiB,
        // blocks here before sending the rest. A failed wait returns false, which makes the server
        // abandon the reply.
        if (offset >= size / 2 && !gate.Wait()) return false;
        std::size_t end = offset < size / 2 ? size / 2 : size;
        std::string block(end - offset, 'p');
        return sink.write(block.data(), block.size());
    };
    if (chunked) {
        response.set_chunked_content_provider("application/octet-stream", provide);
    } else {
        // This overload also passes the bytes still wanted. They can be ignored, since no block
        // built above reaches past size.
        response.set_content_provider(
            size, "application/octet-stream",
            [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) { return provide(offset, sink); });
    }
}

// Writes a self-signed certificate and its key for 127.0.0.1 as PEM files.
bool WriteSelfSignedCertificate(const std::string& certPath, const std::string& keyPath) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    if (!key || !cert) return false;
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour ago to an hour ahead, so the dates are in order and a refusal comes from
    // missing trust instead.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    // The name still belongs to the certificate, so it is edited in place and not freed
    // separately.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer equal to subject, together with signing by its own key, is what makes the certificate
    // self-signed.
    X509_set_issuer_name(cert, name);
    // Signing comes after the fields are set because the signature covers them. X509_sign returns
    // the signature's length, or 0 on failure, hence the comparison with 0.
    bool ok = X509_sign(cert, key, EVP_sha256()) > 0;
    FILE* certFile = std::fopen(certPath.c_str(), "w");
    FILE* keyFile = std::fopen(keyPath.c_str(), "w");
    // The chain stops at the first failure, so nothing is written through a null FILE. The key is
    // stored without a cipher, which lets the server load it without a passphrase.
    ok = ok && certFile && keyFile && PEM_write_X509(certFile, cert) == 1 &&
         PEM_write_PrivateKey(keyFile, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // Closing also flushes the PEM text, which has to be on disk before the server opens the files
    // by path.
    if (certFile) std::fclose(certFile);
    if (keyFile) std::fclose(keyFile);
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

} // namespace

// Both bodies pause at their midpoint behind the same gate, so the half-way state can be checked
// without racing the server.
TEST_F(CurlFixture, ProgressMovesFromZeroToOneAndStaysZeroWithoutALength) {
    server.Routes().Get("/sized", [&](const httplib::Request&, httplib::Response& response) {
        ServeHalfThenWait(response, gate, 2 * kMiB, false);
    });
    server.Routes().Get("/chunked", [&](const httplib::Request&, httplib::Response& response) {
        ServeHalfThenWait(response, gate, 2 * kMiB, true);
    });
    StartServer();

    auto sized = Http::Get(server.Url("/sized"));
    auto chunked = Http::Get(server.Url("/chunked"));
    EXPECT_EQ(sized->Progress(), 0.0f);
    float last = 0;
    bool monotonic = true;
    // Progress is sampled on each poll, so a step backwards between two pumps is caught as well.
    // With the gate shut neither body can pass 1 MiB, so the wait ends at exactly half.
    ASSERT_TRUE(PumpUntil(*transport, [&] {
        monotonic = monotonic && sized->Progress() >= last;
        last = sized->Progress();
        return sized->BytesReceived() >= kMiB && chunked->BytesReceived() >= kMiB;
    }));
    // 1 MiB received of 2 MiB declared.
    EXPECT_FLOAT_EQ(sized->Progress(), 0.5f);
    EXPECT_FALSE(sized->IsDone());
    EXPECT_EQ(chunked->Progress(), 0.0f);
    // -1 stands for a reply that declared no length; without one there is nothing to divide by, so
    // progress holds at 0.
    EXPECT_EQ(chunked->ExpectedLength(), -1);

    gate.Open();
    // last carries over from the first wait, so a drop across the opening of the gate would also
    // count.
    ASSERT_TRUE(PumpUntil(*transport, [&] {
        monotonic = monotonic && sized->Progress() >= last;
        last = sized->Progress();
        return sized->IsDone() && chunked->IsDone();
    }));
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(sized->Error(), "");
    EXPECT_EQ(chunked->Error(), "");
    EXPECT_FLOAT_EQ(sized->Progress(), 1.0f);
    // Without a length, progress goes from 0 straight to 1 on success.
    EXPECT_FLOAT_EQ(chunked->Progress(), 1.0f);
    EXPECT_EQ(chunked->Text().size(), 2 * kMiB);
}

TEST_F(CurlFixture, ReleasingTheOperationClosesTheConnection) {
    // Both are written on a server thread and read by the test, hence atomic.
    std::atomic<bool> released{false}, endedEarly{false};
    server.Routes().Get("/endless", [&](const httplib::Request&, httplib::Response& response) {
        // 1 GiB in 16 KiB pieces is 65,536 pieces, each after at least 1 ms, so the body needs
        // over a minute and cannot end by itself during the test.
        response.set_content_provider(
            std::size_t(1) << 30, "application/octet-stream",
            [](std::size_t, std::size_t, httplib::DataSink& sink) {
                std::string block(16 * 1024, 'e');
                std::this_thread::sleep_for(std::chrono::milliseconds(1)); // paces the server, not the test
                return sink.write(block.data(), block.size());
            },
            [&](bool success) {
                // Stored before released, so once the test sees released as true this value is
                // final.
                endedEarly = !success;
                released = true;
            });
    });
    server.Routes().Get("/after", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("still working", "text/plain");
    });
    StartServer();

    auto operation = Http::GetToFile(server.Url("/endless"), temp / "endless.bin");
    // Waits for body bytes, so that the release below hits a transfer in full flow and not one
    // still connecting.
    ASSERT_TRUE(PumpUntil(*transport, [&] { return operation->BytesReceived() > 0; }));
    // Drops the test's reference. Nothing else here cancels the transfer, so the server's release
    // callback reporting failure is the proof that the connection closed.
    operation.reset();

    ASSERT_TRUE(PumpUntil(*transport, [&] { return released.load(); }));
    EXPECT_TRUE(endedEarly.load());
    EXPECT_EQ(transport->RunningCount(), 0u);
    // A fresh request shows that the cancelled one left the transport usable.
    auto after = Finished(Http::Get(server.Url("/after")));
    EXPECT_EQ(after->Text(), "still working");
}

// Covers a stall in two places: before any reply has come and in the middle of a body.
TEST_F(CurlFixture, TransferWithoutBytesForTheStallTimeFails) {
    CurlTransportOptions options;
    options.stallSeconds = 1;
    Use(options);
    server.Routes().Get("/stalls", [&](const httplib::Request&, httplib::Response& response) {
        // The test body does not open the gate, so this reply halts at 32 KiB of its 64 KiB.
        ServeHalfThenWait(response, gate, 64 * 1024, false);
    });
    StartServer();
    SilentListener silent;

    // Both run together, so the two stall times overlap and do not add up.
    auto silentServer = Http::Get("http://127.0.0.1:" + std::to_string(silent.Port()) + "/x");
    auto stallingBody = Http::Get(server.Url("/stalls"));
    ASSERT_TRUE(PumpUntil(*transport, [&] { return silentServer->IsDone() && stallingBody->IsDone(); }));

    for (const auto& operation : {silentServer, stallingBody}) {
        EXPECT_NE(operation->Error().find("no data for 1 s"), std::string::npos) << operation->Error();
    }
}

// Each size is tried with a declared length and in chunks. The second form gives no size in
// advance, so the excess can only be found by counting the bytes as they come.
TEST_F(CurlFixture, MemoryRepliesAreCappedAndFileRepliesAreNot) {
    CurlTransportOptions options;
    options.memoryCap = kMiB;
    Use(options);
    // The size is part of the path, so one route serves the cases at the cap and the larger file.
    server.Routes().Get(R"(/sized/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(std::string(std::stoul(request.matches[1]), 's'), "application/octet-stream");
    });
    server.Routes().Get(R"(/chunked/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        std::size_t size = std::stoul(request.matches[1]);
        response.set_chunked_content_provider("application/octet-stream",
                                              [size](std::size_t offset, httplib::DataSink& sink) {
                                                  if (offset >= size) {
                                                      sink.done();
                                                      return true;
                                                  }
                                                  // For 1 MiB this gives ten pieces of 100,000 bytes
                                                  // and one of 48,576; one byte more makes the last
                                                  // 48,577, so the cap is crossed inside the final
                                                  // piece.
                                                  std::string block(std::min<std::size_t>(100000, size - offset), 'c');
                                                  return sink.write(block.data(), block.size());
                                              });
    });
    StartServer();
    struct Case {
        std::string path;
        bool fails;
    };
    // The cap is inclusive: 1,048,576 bytes pass and 1,048,577 fail.
    const Case cases[] = {{"/sized/" + std::to_string(kMiB), false},
                          {"/sized/" + std::to_string(kMiB + 1), true},
                          {"/chunked/" + std::to_string(kMiB), false},
                          {"/chunked/" + std::to_string(kMiB + 1), true}};
    for (const Case& item : cases) {
        SCOPED_TRACE(item.path);
        auto operation = Finished(Http::Get(server.Url(item.path)));
        if (item.fails) {
            EXPECT_NE(operation->Error().find("1 MiB memory limit"), std::string::npos) << operation->Error();
        } else {
            EXPECT_EQ(operation->Error(), "");
            EXPECT_EQ(operation->Text().size(), kMiB);
        }
    }
    // Three times the cap, so a file download that fell under the memory limit would fail here.
    auto toFile = Finished(Http::GetToFile(server.Url("/sized/" + std::to_string(3 * kMiB)), temp / "big.bin"));
    EXPECT_EQ(toFile->Error(), "");
    EXPECT_EQ(ReadWholeFile(temp / "big.bin").size(), 3 * kMiB);
}

// An origin here is host and port together: changing either one on the way must strip both
// credential headers.
TEST_F(CurlFixture, RedirectsKeepCredentialsOnlyWithinTheirOrigin) {
    struct Landing {
        std::mutex mutex;
        std::string method, xAuthorization, authorization;
        int hits = 0;
    } landing;
    auto land = [&](const httplib::Request& request, httplib::Response& response) {
        // Requests arrive on server threads, and either server can run this handler, so the record
        // is guarded. Each landing overwrites the one before.
        std::lock_guard lock(landing.mutex);
        ++landing.hits;
        landing.method = request.method;
        landing.xAuthorization = request.get_header_value("X-Authorization");
        landing.authorization = request.get_header_value("Authorization");
        response.set_content("landed", "text/plain");
    };
    other.Routes().Get("/land", land);
    server.Routes().Get("/land", land);
    server.Routes().Get("/land", land);
    server.Routes().Get(R"(/to/(.*))", [&](const httplib::Request& request, httplib::Response& response) {
        std::string where = request.matches[1];
        if (where == "same") response.set_redirect("/land", 302);
        // The same server and port under another host name, which is enough to make it a different
        // origin.
        if (where == "other-host") response.set_redirect(server.Url("/land", "localhost"), 301);
        // The same host on another port, served by the second server.
        if (where == "other-port") response.set_redirect(other.Url("/land"), 307);
        // Two hops: first to localhost, then by the relative /land, which stays on localhost. The
        // second hop is within one origin, but credentials dropped on the first must not come
        // back.
        if (where == "back-home") response.set_redirect(server.Url("/to/same", "localhost"), 302);
    });
    server.Routes().Post("/post-then-see", [&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(other.Url("/land"), 303);
    });
    ASSERT_TRUE(other.Start());
    StartServer();
    struct Case {
        std::string path;
        bool keepsCredentials;
    };
    const Case cases[] = {
        {"/to/same", true}, {"/to/other-host", false}, {"/to/other-port", false}, {"/to/back-home", false}};
    // libcurl's own protection on a change of host covers Authorization but not a custom name such
    // as X-Authorization, so the two are checked separately.
    HttpHeaders credentials = {{"X-Authorization", "Bearer secret"}, {"Authorization", "Basic c2VjcmV0"}};
    for (const Case& item : cases) {
        SCOPED_TRACE(item.path);
        auto operation = Finished(Http::Get(server.Url(item.path), credentials));
        EXPECT_EQ(operation->Error(), "");
        EXPECT_EQ(operation->Status(), 200);
        EXPECT_EQ(operation->Text(), "landed");
        // Taken after the request has finished and let go at the end of each pass. Held across the
        // next request, it would block the handler and the reply with it.
        std::lock_guard lock(landing.mutex);
        EXPECT_EQ(landing.xAuthorization, item.keepsCredentials ? "Bearer secret" : "");
        EXPECT_EQ(landing.authorization, item.keepsCredentials ? "Basic c2VjcmV0" : "");
    }

    auto posted = Finished(Http::PostForm(server.Url("/post-then-see"), HttpForm().Add("a", "b")));
    EXPECT_EQ(posted->Text(), "landed");
    std::lock_guard lock(landing.mutex);
    // A 303 asks for the target to be fetched with GET, so the form's POST must not be repeated
    // there.
    EXPECT_EQ(landing.method, "GET");
}

// /chain/N redirects N times before it answers: /chain/5 goes through 4, 3, 2, 1 and 0, the most
// allowed, and /chain/6 needs a sixth step.
TEST_F(CurlFixture, RedirectsStopAfterFiveAndOnlyGoToWebAddresses) {
    server.Routes().Get(R"(/chain/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        int left = std::stoi(request.matches[1]);
        if (left == 0)
            response.set_content("end of chain", "text/plain");
        else
            response.set_redirect("/chain/" + std::to_string(left - 1), 302);
    });
    server.Routes().Get(R"(/away/(.*))", [](const httplib::Request& request, httplib::Response& response) {
        std::string where = request.matches[1];
        // Addresses of other schemes have to be refused at the redirect too, since the address
        // first asked for was plain http.
        response.set_redirect(where == "file" ? "file:///etc/passwd" : "ftp://127.0.0.1/x", 302);
    });
    StartServer();
    struct Case {
        std::string path;
        std::string errorPart; // empty: success
    };
    const Case cases[] = {{"/chain/5", ""},
                          {"/chain/6", "too many redirects (more than 5)"},
                          {"/away/file", "not http or https"},
                          {"/away/ftp", "not http or https"}};
    for (const Case& item : cases) {
        SCOPED_TRACE(item.path);
        auto operation = Finished(Http::Get(server.Url(item.path)));
        if (item.errorPart.empty()) {
            EXPECT_EQ(operation->Error(), "");
            EXPECT_EQ(operation->Text(), "end of chain");
        } else {
            EXPECT_NE(operation->Error().find(item.errorPart), std::string::npos) << operation->Error();
            // A refused redirect must not hand over the redirect reply's own content as a result.
            EXPECT_FALSE(operation->HasBody());
        }
    }
}

TEST_F(CurlFixture, TlsPeerWithAnUntrustedCertificateIsRefused) {
    std::string cert = temp / "cert.pem", key = temp / "key.pem";
    ASSERT_TRUE(WriteSelfSignedCertificate(cert, key));
    httplib::SSLServer tls(cert.c_str(), key.c_str());
    std::atomic<int> served{0};
    tls.Get("/secret", [&](const httplib::Request&, httplib::Response& response) {
        ++served;
        response.set_content("secret", "text/plain");
    });
    // Binding before the thread starts gives the test the port number it needs for the address.
    int port = tls.bind_to_any_port("127.0.0.1");
    // Checked before the thread exists: returning early with a running std::thread would end the
    // program when it is destroyed.
    ASSERT_GT(port, 0);
    std::thread thread([&] { tls.listen_after_bind(); });

    auto operation = Finished(Http::Get("https://127.0.0.1:" + std::to_string(port) + "/secret"));

    // Stopped and joined before the checks, so the handler can no longer touch served and the
    // thread is not destroyed while joinable.
    tls.stop();
    thread.join();
    EXPECT_NE(operation->Error().find("certificate"), std::string::npos) << operation->Error();
    EXPECT_FALSE(operation->HasBody());
    // Zero shows that the client broke off during the handshake, before the request was handled.
    EXPECT_EQ(served.load(), 0);
}
