// One request carried by libcurl: its easy handle, the redirects it follows itself
// (so that credentials never travel to another origin), and where its body goes
// (memory, capped; or a file, written as it arrives). Used on the transport's worker
// thread only; the main thread reads nothing but the progress counters.
#pragma once

#include "platform/net/CurlTransportOptions.h"
#include "platform/net/HttpFileWriter.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <curl/curl.h>
#include <optional>
#include <string>

class CurlTransfer {
public:
    CurlTransfer(std::uint64_t id, HttpRequest request, CurlTransportOptions options);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    std::uint64_t Id() const { return id; }
    // Builds the easy handle for the current address; on false the response holds why.
    bool Prepare();
    CURL* Easy() const { return easy; }
    // libcurl finished the current attempt. True when a redirect was set up and the
    // handle should be added again; false when the response is final.
    bool Complete(CURLcode result);
    // The receive speed cap of a reply written to a file (0: none), kept across
    // redirect hops. The body is paced by pausing the handle whenever it runs ahead
    // of the cap (libcurl 7.88's own limit reads up to a hundred buffers between its
    // checks, so with large buffers it hardly limits at all).
    void SetReceiveLimit(std::uint64_t bytesPerSecond);
    // When a handle paused by the pacing may take its next bytes; empty when it is
    // not paused.
    std::optional<std::chrono::steady_clock::time_point> PausedUntil() const;
    // Lets a paused handle go on (worker, outside libcurl's callbacks).
    void Unpause();
    // Fails the transfer with the given text (used before it could start).
    void Fail(std::string error);
    HttpResponse TakeResponse();

    // Read by the main thread while the transfer runs.
    std::atomic<std::uint64_t> received{0};
    std::atomic<std::int64_t> expected{-1};
    std::atomic<std::uint64_t> resumed{0};

private:
    enum class BodyTarget { Undecided, Memory, File, Discard };

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static int OnProgress(void* self, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t, curl_off_t uploaded);

    void SetOptions();
    void SetHeaders();
    void ResetAttempt();
    void TakeHeaderLine(std::string line);
    bool BeginBody();
    bool BeginFileBody();
    bool BeginMemoryBody();
    bool Abort(std::string reason);
    bool AppendBody(const char* data, std::size_t size);
    bool RunsAheadOfLimit(std::size_t size);
    bool FollowRedirect();
    void FinishSuccess();
    void FinishFailure(CURLcode result);
    static std::string LocalFileAddress(const std::string& url);

    void NoteActivity(curl_off_t bytesSoFar);

    std::uint64_t id;
    HttpRequest request;
    CurlTransportOptions options;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    std::string url;
    int redirects = 0;
    std::uint64_t receiveLimit = 0;
    std::chrono::steady_clock::time_point nextBytesAt; // the pacing's schedule
    bool pausedByLimit = false;
    bool stalled = false; // the stall check ended the attempt

    // State of the current attempt (reset before each redirect hop).
    BodyTarget target = BodyTarget::Undecided;
    std::chrono::steady_clock::time_point lastActivity;
    curl_off_t bytesAtLastActivity = 0;
    std::string abortReason;
    HttpFileWriter file;
    HttpResponse response;
};
