// One HTTP request in flight or finished, as the main thread sees it. Everything
// here is read and changed on the main thread only: the transport hands progress
// and the result over in its PumpMainThread(), once a frame, so every reader in a
// frame sees the same state. Releasing the last reference cancels a running transfer.
#pragma once

#include "platform/core/Image.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class HttpTransport;

class HttpOperation {
public:
    explicit HttpOperation(HttpRequest request);
    ~HttpOperation();
    HttpOperation(const HttpOperation&) = delete;
    HttpOperation& operator=(const HttpOperation&) = delete;

    const HttpRequest& Request() const { return request; }
    const std::string& Url() const { return request.url; }

    bool IsDone() const { return done; }
    // Download progress 0..1 of the whole resource; 0 while its length is unknown,
    // 1 once finished with success.
    float Progress() const { return progress; }
    long Status() const { return response.status; }
    // Empty on success; otherwise says what failed: the transport's message or the
    // status line of an HTTP error (status 400 and above).
    const std::string& Error() const { return response.error; }
    // The failure was the connection's (no host, refused, timed out, broken off or
    // silent midway), not an HTTP error, a refused request or a local file's.
    bool ConnectionFailed() const { return response.connectionFailed; }

    // The body kept in memory (an HTTP error's body too); empty while running and
    // when the body went to a file.
    bool HasBody() const { return !response.body.empty(); }
    const std::string& Text() const { return response.body; }
    std::span<const std::uint8_t> Bytes() const;
    // The body decoded by stb_image as RGBA; empty when it is not a picture.
    Image DecodedImage() const;

    // Last value of a reply header by case-insensitive name; empty when absent.
    std::string Header(std::string_view name) const { return response.Header(name); }
    const HttpHeaders& Headers() const { return response.headers; }
    // Body bytes received so far (in memory or written to the output file).
    std::uint64_t BytesReceived() const { return response.bytesReceived; }
    // Length of the whole resource (Content-Range total, else Content-Length), -1
    // when unknown.
    std::int64_t ExpectedLength() const { return response.expectedLength; }
    // Offset in the output file where this reply's bytes begin: the resume offset
    // when the server sent the rest, 0 when it sent the whole resource again.
    std::uint64_t ResumedFrom() const { return response.resumedFrom; }

    // Transport side, main thread only.
    void Attach(std::weak_ptr<HttpTransport> owner, std::uint64_t transferId);
    // Progress is worked out from the counts unless `shown` gives it (scripted replies).
    void ReportProgress(std::uint64_t received, std::int64_t expected, std::uint64_t resumed,
                        std::optional<float> shown = std::nullopt);
    void Finish(HttpResponse result);
    std::uint64_t TransferId() const { return transferId; }

private:
    void UpdateProgress();

    HttpRequest request;
    HttpResponse response;
    bool done = false;
    float progress = 0;
    std::weak_ptr<HttpTransport> transport;
    std::uint64_t transferId = 0;
};
