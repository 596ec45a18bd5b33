// The HTTP calls the logic makes. Each returns an operation that runs on the
// current transport (installed once by the app, or by a test); poll it each frame
// or co_await it from a frame task. Releasing the operation cancels it.
#pragma once

#include "platform/net/HttpForm.h"
#include "platform/net/HttpOperation.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpTransport.h"

#include <cstdint>
#include <memory>
#include <string>

class Http {
public:
    using OperationPtr = std::shared_ptr<HttpOperation>;

    // http/https GET, reply kept in memory.
    static OperationPtr Get(std::string url, HttpHeaders headers = {});
    // POST of an "application/x-www-form-urlencoded" form.
    static OperationPtr PostForm(std::string url, const HttpForm& form, HttpHeaders headers = {});
    // Reads a local file through "file://" followed by a plain absolute path (not
    // percent-encoded); the only call that accepts a "file://" address.
    static OperationPtr GetLocalFile(std::string url);
    // http/https GET written straight to a file; with an offset above 0 only the
    // rest is asked for (Range) and appended at that offset.
    static OperationPtr GetToFile(std::string url, std::string path, std::uint64_t resumeOffset = 0,
                                  HttpHeaders headers = {});
    static OperationPtr Send(HttpRequest request);

    static void SetTransport(std::shared_ptr<HttpTransport> transport);
    static std::shared_ptr<HttpTransport> Transport();
    // The frame loop calls this once a frame, at its input-poll phase.
    static void PumpMainThread();
};
