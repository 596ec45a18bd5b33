// The HTTP calls the logic makes. Each returns an operation that runs on the
// current transport (the HttpTransport of the service registry: installed by the
// app, or by a test); co_await it from a frame task. Releasing the operation cancels
// it. The transport hands its news to the main thread through the engine's
// completion queue; nothing needs to pump it by hand while an engine runs frames.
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

    // The transport of the current registry (ServiceRegistry::Current), installed by
    // its owner: ServiceHandle h = engine.Services().Install<HttpTransport>(transport).
    static std::shared_ptr<HttpTransport> Transport();
    // For tools without a frame loop: hands the current transport's news over now.
    static void PumpMainThread();
    // The current transport's cap on downloads written to files (bytes per second, 0
    // for none), for the running transfers too.
    static void SetReceiveLimit(std::uint64_t bytesPerSecond);
};
